// A picture field of a record kept on the attachment server (picture save mode 1), as the user
// meets it in the input window with the links the program installs at start-up: the picture comes
// from the server into the field.
#include "records/input/save_fixture.h"

#include "app/sys_parms.h"
#include "records/list/list_fixture.h"
#include "support/http_stub.h"

#include <QBuffer>
#include <QImage>

namespace {

constexpr int kPictureKind = 9931;

class InputPictureFieldTest : public inputtest::SaveTestBase {
protected:
    ParmsRecord keptParms = gParms;
    void TearDown() override {
        gParms = keptParms;
        inputtest::SaveTestBase::TearDown();
    }
};

TEST_P(InputPictureFieldTest, APictureKeptOnTheAttachmentServerShowsInItsField) {
    ASSERT_NO_FATAL_FAILURE(MakeSchema("table EquipPic\n    ID long key\n    Code text\n    Photo text\n"));
    ASSERT_NO_FATAL_FAILURE(addKind(kPictureKind, "EquipPic", {{"Code"}, {"Photo", 5}}));
    exec(QStringLiteral("Insert Into EquipPic (ID, Code, Photo) Values (1, 'P1', ?)"), {QStringLiteral("img/泵.png")});
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0x22, 0x99, 0x55));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    vrtest::HttpStub server(vrtest::HttpStub::Answer, png);
    gParms.ImgSaveMode = 1;
    gParms.ServerHTTP = server.Host();

    listtest::ProgramLinksForTest links; // as main() installs them
    MsgBoxCapture answers;
    dlgInputEx& d = open(kPictureKind, "EquipPic", 3, 1);
    d.show();
    ControlItem* photo = inputtest::Field(d, "Photo");
    ASSERT_TRUE(photo && photo->picBox);
    const QImage shown = photo->picBox->Picture();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0x22, 0x99, 0x55));
    EXPECT_EQ(server.Paths(), QStringList{QStringLiteral("/img/%E6%B3%B5.png")});
    EXPECT_EQ(answers.Count(), 0);
}

VR_INSTANTIATE_DB_TEST(InputPictureFieldTest);

} // namespace
