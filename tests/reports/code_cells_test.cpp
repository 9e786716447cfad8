// QR and bar code cells as the preview window prints them, on both engines: a code cell takes the
// value a text cell of the same field shows, the shipped goods label carries the goods' bar code
// (its code when it has none), and an empty value prints no symbol.
#include "app/session.h"
#include "app/user_settings.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "media/dlg_qr_code.h"
#include "platform/db/recordset.h"
#include "platform/report/china_excel.h"
#include "records/records_links.h"
#include "reports/frm_preview.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"
#include "support/test_dirs.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

const char* kSchema = "table Goods\n    ID long key\n    Code text\n    Name text\n    BarCode text\n"
                      "    SalePrice double\n";

// A picture's modules read back: the image cut to black and white and taken at one pixel per module.
QImage Modules(const QImage& picture, int modules) {
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    QImage out(modules, modules, QImage::Format_Grayscale8);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x) {
            const int px = (2 * x + 1) * gray.width() / (2 * modules), py = (2 * y + 1) * gray.height() / (2 * modules);
            out.setPixel(x, y, qGray(gray.pixel(px, py)) < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    return out;
}

class CodeCellsTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        vrtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into Goods (ID, Code, Name, BarCode, SalePrice) Values (1, 'SP-001', '轴承', '6901234567892', 12.5),"
            " (2, 'SP-002', '螺栓', Null, 0.8), (3, 'SP-003', '垫圈', '', 0.1)")))
            << conn().LastError().toStdString();
        gSession.DbConn = db->conn;
        keepWork = gSettings.DftPathWork;
        gSettings.DftPathWork = program.path();
        mdlRpt::InstallReportServices();
        vrpt::SetPdfOutputFolder(program.filePath(QStringLiteral("pdf")));
    }
    void TearDown() override {
        gSettings.DftPathWork = keepWork;
        vrpt::SetPdfOutputFolder(QString());
        gSession.DbConn.reset();
        vrtest::DbTest::TearDown();
    }
    std::shared_ptr<vdb::Recordset> goods(const QString& where) {
        return conn().OpenRecordset(QStringLiteral("Select * From Goods ") + where + QStringLiteral(" Order By ID"));
    }
    // The preview window on the template and records, printed with its print button.
    void print(frmPreview& w, const QString& tpl, std::shared_ptr<vdb::Recordset> main,
               std::shared_ptr<vdb::Recordset> detail) {
        w.Init(0, tpl, std::move(main), std::move(detail));
        w.Load();
        ASSERT_TRUE(w.Usable());
        w.show();
        QTest::qWait(10);
        QAction* printKey = w.tbPreview->findChild<QAction*>(QStringLiteral("Print"));
        ASSERT_TRUE(printKey);
        QTest::mouseClick(w.tbPreview->widgetForAction(printKey), Qt::LeftButton);
        EXPECT_EQ(QDir(program.filePath(QStringLiteral("pdf"))).entryList({"*.pdf"}, QDir::Files).size(), 1);
    }
    // The cells holding a picture, as "row,col".
    static QStringList pictureCells(frmPreview& w) {
        QStringList out;
        const vrpt::RptSheet& s = w.ExcelRpt->Sheet();
        for (int r = 1; r <= s.rowCount(); ++r)
            for (int c = 1; c <= s.colCount(); ++c)
                if (!s.at(r, c).picture.isNull()) out << QStringLiteral("%1,%2").arg(r).arg(c);
        return out;
    }
    QStringList codeFiles() const {
        return QDir(program.filePath(QStringLiteral("Image/BarQRCode"))).entryList({"*.jpg"}, QDir::Files);
    }
    vrtest::TestProgramDir program;
    QString keepWork;
    MsgBoxCapture boxes;
    mdlLinks::KeepLinks<RecordsLinks> keep{mdlLinks::Records()};
};

// A QR cell of a field of the main record, whether bound as a field or typed as the designer shows a
// field ("#main.Code"): it encodes the value, as the text cell beside it shows it; an empty value
// prints no symbol.
TEST_P(CodeCellsTest, QrCellsEncodeTheFieldsValue) {
    const struct {
        const char* how;
        QString field;
        bool typed;
        int id;
        QString value; // empty: no symbol
    } cases[] = {
        {"bound", QStringLiteral("main.Code"), false, 1, QStringLiteral("SP-001")},
        {"typed", QStringLiteral("main.Code"), true, 1, QStringLiteral("SP-001")},
        {"typed bar code", QStringLiteral("main.BarCode"), true, 1, QStringLiteral("6901234567892")},
        {"empty", QStringLiteral("main.BarCode"), false, 3, QString()},
        {"null", QStringLiteral("main.BarCode"), true, 2, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QDir(program.filePath(QStringLiteral("Image"))).removeRecursively();
        QDir(program.filePath(QStringLiteral("pdf"))).removeRecursively();
        vrpt::ChinaExcel tpl;
        tpl.Sheet() = vrpt::RptSheet(2, 2);
        tpl.SetCellUserValue(1, 1, 1, 1, 1); // main and detail records
        tpl.SetCellDataField(1, 1, QStringLiteral("main.Name"));
        if (c.typed)
            tpl.SetCellText(1, 2, QLatin1Char('#') + c.field);
        else
            tpl.SetCellDataField(1, 2, c.field);
        tpl.SetCellUserValue(1, 2, 1, 2, 6);
        tpl.SetRowHeight(1, 1, 120);
        tpl.SetColWidth(2, 2, 120);
        tpl.Sheet().isTemplate = true;
        const QString path = program.filePath(QStringLiteral("qr.tab"));
        ASSERT_TRUE(tpl.SaveFile(path));
        frmPreview w;
        const QString where = QStringLiteral("Where ID=%1").arg(c.id);
        ASSERT_NO_FATAL_FAILURE(print(w, path, goods(where), goods(where)));
        EXPECT_FALSE(w.ExcelRpt->GetCellText(1, 1).isEmpty());
        EXPECT_EQ(w.ExcelRpt->GetCellText(1, 2), QString());
        if (c.value.isEmpty()) {
            EXPECT_EQ(codeFiles(), QStringList());
            EXPECT_EQ(pictureCells(w), QStringList());
            continue;
        }
        EXPECT_EQ(codeFiles(), QStringList{c.value + QStringLiteral(".jpg")}) << "the value handed to the encoder";
        const QImage expected = mdlDraw::QRPicture(c.value);
        const QImage printed(program.filePath(QStringLiteral("Image/BarQRCode/") + c.value + QStringLiteral(".jpg")));
        ASSERT_FALSE(printed.isNull());
        EXPECT_EQ(Modules(printed, expected.width()), Modules(expected, expected.width()));
        EXPECT_EQ(pictureCells(w), QStringList{QStringLiteral("1,2")});
    }
}

// The shipped goods label: each goods item's bar code as a Code 128 symbol, its code where it has no
// bar code; an item with neither prints no symbol.
TEST_P(CodeCellsTest, TheShippedGoodsLabelCarriesTheBarCode) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Goods (ID, Code, Name) Values (4, '', '无码件')")));
    const QString label = vrtest::SourcePath("/resources/Report/仓库管理/商品条码标签.tab");
    frmPreview w;
    auto rs = goods("Where ID In (1, 2, 4)");
    ASSERT_NO_FATAL_FAILURE(print(w, label, rs, rs));
    QStringList files = codeFiles();
    files.sort();
    EXPECT_EQ(files, (QStringList{"Bar6901234567892.jpg", "BarSP-002.jpg"}));
    const QImage printed(program.filePath(QStringLiteral("Image/BarQRCode/Bar6901234567892.jpg")));
    const QImage expected = mdlDraw::Bar128Picture(QStringLiteral("6901234567892"));
    ASSERT_FALSE(printed.isNull());
    // The bars read along the middle line: the printed symbol is the expected one, widened.
    QString printedBars, expectedBars;
    for (int x = 0; x < expected.width(); ++x) {
        const int px = (2 * x + 1) * printed.width() / (2 * expected.width());
        printedBars += qGray(printed.pixel(px, printed.height() / 2)) < 128 ? u'1' : u'0';
        expectedBars += qGray(expected.pixel(x, expected.height() / 2)) < 128 ? u'1' : u'0';
    }
    EXPECT_EQ(printedBars, expectedBars);
    // Three labels of four rows: a symbol in the last row of the first two only, no text left there.
    EXPECT_EQ(pictureCells(w), (QStringList{"4,1", "7,1"}));
    for (int r : {4, 7, 10}) EXPECT_EQ(w.ExcelRpt->GetCellText(r, 1), QString()) << r;
}

VR_INSTANTIATE_DB_TEST(CodeCellsTest);

} // namespace
