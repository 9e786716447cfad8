// The designer's Open on a file it cannot use: a workbook past the cells a form may hold, a damaged
// template, a file gone before it is read. The template being edited stays as it was, and the next
// Save writes it, never an empty sheet, over its own file.
#include "core/msg_box.h"
#include "office/crafted_xlsx.h"
#include "platform/report/china_excel.h"
#include "report/rpt_dialog_tools.h"
#include "reports/frm_preview.h"
#include "reports/rpt_fill_steps.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// An unreadable file and an empty one both give an empty array, so a caller comparing contents
// must first make sure its reference is not empty.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so nothing of a longer earlier file remains. A short write counts as
// failure too.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Each case opens the same good template, lets the Open fail, and then checks sheet, modified mark
// and file name before saving. The save matters most: it would put a lost or emptied sheet over
// the good file.
TEST(DesignOpen, AFailedOpenKeepsTheSheetItsMarkAndItsFileForTheNextSave) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    mdlRpt::InstallReportServices();
    MsgBoxCapture boxes;
    const QString tpl = dir.filePath(QStringLiteral("卡片.tab"));
    {
        vrpt::ChinaExcel ctl;
        ctl.Sheet() = vrpt::RptSheet(5, 3);
        ctl.SetCellText(2, 1, QStringLiteral("设备："));
        ctl.SetCellText(4, 3, QStringLiteral("制单"));
        ctl.Sheet().isTemplate = true;
        ASSERT_TRUE(ctl.SaveFile(tpl));
    }
    // The reference for the whole test: it restores the template for each case, supplies the
    // damaged half and is what an unedited save must reproduce.
    const QByteArray original = fileBytes(tpl);
    ASSERT_FALSE(original.isEmpty());

    // Two cells, the first and the last a sheet may have: a used range of 2^20 rows by 2^14 columns.
    const QString huge = vrtest::CraftedXlsx(dir.filePath(QStringLiteral("大.xlsx")),
                                             "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                             "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>");
    ASSERT_FALSE(huge.isEmpty());
    const QString damaged = dir.filePath(QStringLiteral("坏.tab"));
    // The first half of a valid template begins correctly and breaks off, so the failure comes
    // while reading its content.
    ASSERT_TRUE(writeBytes(damaged, original.left(original.size() / 2)));
    const QString gone = dir.filePath(QStringLiteral("没了.tab"));

    struct Case {
        const char* what;
        QString path;
        bool edited; // a cell typed and not saved before the Open
    } const cases[] = {{"too large", huge, false},
                       {"damaged", damaged, true},
                       {"gone once chosen", gone, false},
                       {"too large, edited", huge, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The edited cases save X9 into the template, so it is put back before each round.
        ASSERT_TRUE(writeBytes(tpl, original));
        frmPreview w;
        w.Init(1, tpl, nullptr, nullptr);
        w.Load();
        w.show();
        vrpt::ChinaExcel& x = *w.ExcelRpt;
        ASSERT_EQ(x.GetCellText(2, 1), QStringLiteral("设备："));
        if (c.edited) {
            QTableWidget* view = x.View();
            // The view counts from 0 and the control from 1, so view cell (2, 0) is the control's
            // cell (3, 1), which is empty in the template.
            view->setCurrentCell(2, 0);
            QTest::keyClick(view, Qt::Key_F2);
            // F2 opens the cell editor, and an item view parents its editors to the viewport, so
            // that is where to look for it.
            auto* editor = view->viewport()->findChild<QLineEdit*>();
            ASSERT_TRUE(editor);
            QTest::keyClicks(editor, "X9");
            QTest::keyClick(editor, Qt::Key_Return);
            // The delegate commits the typed text once the key has been handled.
            ASSERT_TRUE(QTest::qWaitFor([&] { return x.GetCellText(3, 1) == QLatin1String("X9"); }, 60000));
        }
        // Kept from before the Open, since a failed Open may neither set the mark nor clear it:
        // clearing it would hide the typed X9 as unsaved.
        const bool modified = x.Modified();
        EXPECT_EQ(modified, c.edited);

        const bool removeOnceChosen = c.path == gone;
        if (removeOnceChosen) {
            // The file has to exist while the dialog takes its name. It is deleted right after
            // Return, so the later read finds nothing.
            ASSERT_TRUE(writeBytes(gone, original));
        }
        const QString path = c.path;
        // Registered before the action is triggered, because the modal dialog holds up trigger()
        // until something closes it. The handler types the path and presses Return.
        vrtest::WhenModal("dlgRptOpen", [path, removeOnceChosen](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            edit->setFocus();
            edit->setText(path);
            QTest::keyClick(edit, Qt::Key_Return);
            if (removeOnceChosen) QFile::remove(path);
        });
        // Cleared so that the count of 1 below stands for the failure message alone.
        boxes.Clear();
        w.tbToolBar->findChild<QAction*>(QStringLiteral("Open"))->trigger();
        ASSERT_EQ(boxes.Count(), 1);
        // Just the beginning is compared, as the reason after the colon differs from case to case.
        // The path is shown with the platform's separators.
        EXPECT_TRUE(boxes.LastPrompt().startsWith(
            QStringLiteral("无法打开报表模板【%1】：").arg(QDir::toNativeSeparators(c.path))))
            << boxes.LastPrompt().toStdString();
        EXPECT_EQ(x.RowCount(), 5);
        EXPECT_EQ(x.ColCount(), 3);
        EXPECT_EQ(x.GetCellText(2, 1), QStringLiteral("设备："));
        EXPECT_EQ(x.GetCellText(4, 3), QStringLiteral("制单"));
        EXPECT_EQ(x.GetCellText(3, 1), c.edited ? QStringLiteral("X9") : QString());
        EXPECT_EQ(x.Modified(), modified);
        // Both names must still point to the template, because Save writes to the current name.
        // Had the failed path been taken over, the sheet would land in the wrong file.
        EXPECT_EQ(x.FileName(), tpl);
        EXPECT_EQ(w.FileName(), tpl);

        w.tbToolBar->findChild<QAction*>(QStringLiteral("Save"))->trigger();
        EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("保存文件【") + tpl + QStringLiteral("】成功！"));
        if (!c.edited) {
            // Without an edit, saving must reproduce the file byte for byte, which also shows that
            // the failed Open left no trace in parts of the sheet not checked above.
            EXPECT_EQ(fileBytes(tpl), original);
        }
        // A fresh control reads the file from disk, so the check does not lean on what the window
        // still holds in memory.
        vrpt::ChinaExcel reread;
        ASSERT_TRUE(reread.OpenFile(tpl));
        EXPECT_EQ(reread.GetCellText(2, 1), QStringLiteral("设备："));
        EXPECT_EQ(reread.GetCellText(3, 1), c.edited ? QStringLiteral("X9") : QString());
    }
}

} // namespace
