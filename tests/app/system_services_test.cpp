// Font lists, pictures by path and picture files stored in binary fields.
#include "app/system_services.h"
#include "core/msg_box.h"
#include "platform/db/recordset.h"
#include "support/db_test_support.h"

#include <QComboBox>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Checks the system helpers against real combo boxes, picture files and a database table. The
// first test fills the size and font lists and loads a picture from a temporary folder. The second
// saves files of several sizes into a binary field, updates the recordset and reads the bytes back
// through a second recordset. Its rounds share one row, so what one round stored is the starting
// value of the next.
TEST(SystemServices, FontListsAndPictures) {
    QComboBox sizes;
    mdlSystem::LoadFontSizeList(&sizes);
    ASSERT_EQ(sizes.count(), 30);
    EXPECT_EQ(sizes.currentText(), QStringLiteral("小五"));
    // The item data is four times the point size, which keeps half points whole: 五号 is 10.5 points
    // and gives 42, 36 gives 144.
    EXPECT_EQ(sizes.itemData(sizes.findText(QStringLiteral("五号"))).toInt(), 42);
    EXPECT_EQ(sizes.itemData(sizes.findText(QStringLiteral("36"))).toInt(), 144);
    EXPECT_EQ(sizes.itemText(14), QStringLiteral("8"));
    EXPECT_EQ(sizes.itemText(29), QStringLiteral("36"));

    QComboBox fonts;
    // An editable box can show a text that is not in its list, so 宋体 can be current even where
    // that font is not installed.
    fonts.setEditable(true);
    mdlSystem::LoadFontList(&fonts);
    EXPECT_GT(fonts.count(), 0);
    EXPECT_EQ(fonts.currentText(), QStringLiteral("宋体"));

    QTemporaryDir dir;
    // Starts as false, so the check below proves that the call itself sets it.
    bool ok = false;
    EXPECT_TRUE(mdlSystem::LoadPicByPath(dir.filePath("missing.png"), &ok).isNull());
    EXPECT_TRUE(ok); // nothing to show, and no failure
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath("p.png")));
    EXPECT_EQ(mdlSystem::LoadPicByPath(dir.filePath("p.png"), &ok).size(), QSize(4, 3));
    EXPECT_GE(mdlSystem::GetWinVersion(), 0);
}

class SavePicTest : public vrtest::DbTest {};

TEST_P(SavePicTest, TheFieldHoldsExactlyTheFilesBytes) {
    const QString blob = isPg() ? QStringLiteral("bytea") : QStringLiteral("blob");
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Create Table Pics (ID integer primary key, Pic %1, Note varchar(20))").arg(blob)));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Pics (ID, Note) Values (1, 'x')")));
    QTemporaryDir dir;
    MsgBoxCapture boxes;
    // 2049 is one byte past 2048, which catches a copy in blocks that loses its rest. The empty
    // file comes last, when the field already holds the byte of size 1, so "unchanged" differs
    // from "cleared".
    for (int size : {2048, 2049, 1, 0}) {
        SCOPED_TRACE(size);
        // The pattern runs through all 256 byte values, zero included, before it repeats, so a
        // copy that stops at a zero byte fails.
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7 % 256);
        const QString file = dir.filePath(QStringLiteral("f%1.bin").arg(size));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        vdb::RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From Pics Where ID=1"));
        ASSERT_TRUE(rs && !rs->EOF_());
        const QByteArray before = rs->Value(QStringLiteral("Pic")).toByteArray();
        // An empty file also returns true: it is reported in a message box and the field stays as
        // it was. A missing file, further down, returns false.
        EXPECT_TRUE(mdlSystem::SavePicToField(rs->Fields(QStringLiteral("Pic")), file));
        rs->Update();
        vdb::RecordsetPtr back = conn().OpenRecordset(QStringLiteral("Select Pic From Pics Where ID=1"));
        if (size == 0) {
            EXPECT_EQ(boxes.LastPrompt(), file + QStringLiteral(" 无 内 容 或 不 存 在 !"));
            EXPECT_EQ(back->Value(0).toByteArray(), before); // unchanged
        } else {
            EXPECT_EQ(back->Value(0).toByteArray(), bytes);
        }
    }
    vdb::RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From Pics Where ID=1"));
    EXPECT_FALSE(mdlSystem::SavePicToField(rs->Fields(QStringLiteral("Pic")), dir.filePath("none.bin")));
    // f1.bin exists and has one byte, so the refusal comes from the text field and not from the
    // file.
    EXPECT_FALSE(mdlSystem::SavePicToField(rs->Fields(QStringLiteral("Note")), dir.filePath("f1.bin")));
}

VR_INSTANTIATE_DB_TEST(SavePicTest);
