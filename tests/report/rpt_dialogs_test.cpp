// The report control's dialogs as a designer meets them: opened by the control's commands, filled in
// by typing and clicking, and read back from the sheet, the saved file or the printed PDF.
#include "pdf_tools.h"
#include "platform/report/china_excel.h"
#include "platform/report/rpt_file.h"
#include "rpt_dialog_tools.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPrinterInfo>
#include <QSignalSpy>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vrpt;
using vrtest::AnswerFileDialog;
using vrtest::ClickButton;
using vrtest::TypeInto;
using vrtest::WhenModal;

namespace {

// The tests drive the report control's modal dialogs and check what they leave behind. An answer
// is queued with WhenModal or AnswerFileDialog before the call that opens the dialog, because that
// call does not return until the dialog closes; the queued timer runs the answer inside the
// dialog's own event loop. Afterwards the result is read from the sheet, from a saved file opened
// in a second control, or from a printed PDF. The fixture shares one control, one temporary
// directory and one list of notices across a test, so sheet contents and notice counts carry over
// from one dialog to the next.
class RptDialogs : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works without its
    // directory. The sheet has rows 1 to 6 and columns 1 to 4, and the tests address cells as row,
    // column from 1.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ctl.SetRowCount(6);
        ctl.SetColCount(4);
        ctl.SetDesignMode(true);
    }
    // Both programs are required together, as the PDF checks use pdftotext for contents and
    // pdfinfo for the page size.
    bool havePoppler() const { return vrtest::HaveTool("pdftotext") && vrtest::HaveTool("pdfinfo"); }
    // Prints the sheet as it stands now, so cells must be filled before the call. A failed print
    // is recorded but the path is still returned, and the caller's own check then fails too.
    QString pdf(const char* name = "r.pdf") {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(ctl.PrintToPdf(path));
        return path;
    }
    QTemporaryDir dir;
    ChinaExcel ctl;
    // Declared last and so destroyed first: its destructor takes the notice handler, which points
    // into this object, away before the control goes.
    vrtest::NoticeCatcher notices;
};

TEST_F(RptDialogs, PageSetupChangesPaperOrientationAndMarginsOfTheTemplate) {
    WhenModal("dlgRptPageSetup", [](QDialog* d) {
        auto* paper = d->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
        ASSERT_TRUE(paper);
        paper->setCurrentIndex(paper->findText(QStringLiteral("A5")));
        vrtest::PressSpace(d, "landscape");
        auto* left = d->findChild<QDoubleSpinBox*>(QStringLiteral("leftMargin"));
        // Selecting the old value first makes the typed digits replace it instead of being added
        // to it.
        left->selectAll();
        QTest::keyClicks(left, "25");
        d->accept();
    });
    ctl.PageSetupDialog();
    EXPECT_EQ(ctl.Sheet().page.paper, "A5");
    EXPECT_TRUE(ctl.Sheet().page.landscape);
    EXPECT_NEAR(ctl.Sheet().page.marginLeft, 25, 0.01);
    EXPECT_TRUE(ctl.Modified());
    // The sheet checks above have already run, so a machine without poppler ends the test here as
    // passed rather than skipped.
    if (!havePoppler()) return;
    ctl.SetCellText(1, 1, QStringLiteral("横向"));
    const QString info = vrtest::RunTool(QStringLiteral("pdfinfo"), {pdf()});
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    // pdfinfo reports points of 1/72 inch. A5 is 148 × 210 mm, so landscape is 210 / 25.4 * 72 =
    // 595.3 across and 148 / 25.4 * 72 = 419.5 high, hence the tolerance of 1.
    EXPECT_NEAR(size.captured(1).toDouble(), 595, 1) << "A5 across";
    EXPECT_NEAR(size.captured(2).toDouble(), 420, 1);

    // Cancelled: nothing changes.
    WhenModal("dlgRptPageSetup", [](QDialog* d) {
        // The choice is really changed before the reject, so the check after it proves that
        // cancelling discards an edit and not merely that an untouched dialog changes nothing.
        vrtest::PressSpace(d, "portrait");
        d->reject();
    });
    ctl.PageSetupDialog();
    EXPECT_TRUE(ctl.Sheet().page.landscape);
}

TEST_F(RptDialogs, PrintDialogPrintsToTheChosenFileAndPrintSetupKeepsThePrinter) {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils missing";
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a real printer is installed";
    ctl.SetCellText(2, 2, QStringLiteral("对话框打印"));
    const QString out = dir.filePath("printed.pdf");
    WhenModal("dlgRptPrint", [out](QDialog* d) {
        auto* file = d->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_TRUE(file);
        file->setText(out);
        d->accept();
    });
    EXPECT_TRUE(ctl.PrintDialog());
    EXPECT_EQ(ctl.LastPdf(), out);
    EXPECT_TRUE(vrtest::PdfText(out).contains(QStringLiteral("对话框打印")));
    // Rejecting must come back as false, which is how a caller tells a cancelled print from a
    // finished one.
    WhenModal("dlgRptPrint", [](QDialog* d) { d->reject(); });
    EXPECT_FALSE(ctl.PrintDialog());

    // The printer settings choose and print nothing: without printers the default (a PDF) stays,
    // and the copies are kept for direct printing.
    const QString setupFile = dir.filePath("setup.pdf");
    WhenModal("dlgRptPrintSetup", [setupFile](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(setupFile);
        auto* copies = d->findChild<QSpinBox*>(QStringLiteral("copies"));
        ASSERT_TRUE(copies);
        copies->setValue(2);
        d->accept();
    });
    ctl.PrintSetupDialog();
    EXPECT_EQ(ctl.PrinterName(), "");
    EXPECT_EQ(ctl.Copies(), 2);
    // The file named in the setup dialog must not appear, since accepting the settings prints
    // nothing.
    EXPECT_FALSE(QFileInfo::exists(setupFile));
}

TEST_F(RptDialogs, FunctionDialogWritesAFormulaAndRefusesAMalformedOneWithoutLosingTheOld) {
    ctl.SetCellText(1, 1, "4");
    ctl.SetCellText(2, 1, "6");
    ctl.SetSelection(3, 1, 3, 1);
    WhenModal("dlgRptFunction", [](QDialog* d) {
        // Only the range is typed by hand. The function name and the brackets of the expected
        // Sum(A1:A2) come from choosing the entry with Return, which has to leave the cursor
        // between the brackets.
        vrtest::PickListItem(d, "lstFunction", "Sum");
        QTest::keyClick(d->findChild<QListWidget*>(QStringLiteral("lstFunction")), Qt::Key_Return);
        QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("txtFormula")), "A1:A2");
        ClickButton(d, "cmdOK");
    });
    ctl.FunctionDialog();
    EXPECT_EQ(ctl.GetCellFormula(3, 1), "Sum(A1:A2)");
    EXPECT_EQ(ctl.GetCellText(3, 1), "10");

    // Set from inside the answer, which is safe by reference because FunctionDialog returns only
    // after the dialog has closed. It is read between the refused OK and Cancel; without the
    // Cancel the refused dialog would stay open and the call would not return.
    bool stayed = false;
    WhenModal("dlgRptFunction", [&](QDialog* d) {
        TypeInto(d, "txtFormula", "Sum(A1:A2");
        ClickButton(d, "cmdOK");
        stayed = d->isVisible();
        ClickButton(d, "cmdCancel");
    });
    ctl.FunctionDialog();
    EXPECT_TRUE(stayed) << "a malformed formula keeps the dialog open";
    // One notice in total: the valid formula earlier in the test must not have raised any.
    ASSERT_EQ(notices.texts.size(), 1);
    EXPECT_TRUE(notices.texts[0].contains(QStringLiteral("缺少右括号")));
    EXPECT_EQ(ctl.GetCellFormula(3, 1), "Sum(A1:A2)");
}

TEST_F(RptDialogs, CellFormatDialogSetsNumberDateFontAlignmentWrapAndBorders) {
    ctl.SetCellText(1, 1, "1234.5");
    ctl.SetCellText(1, 2, "2026-03-04 10:20:00");
    ctl.SetSelection(1, 1, 1, 1);
    WhenModal("dlgRptCellFormat", [](QDialog* d) {
        d->findChild<QComboBox*>(QStringLiteral("cboNumber"))->setCurrentIndex(3); // 千分位
        auto* dec = d->findChild<QSpinBox*>(QStringLiteral("spnDecimals"));
        dec->selectAll();
        QTest::keyClicks(dec, "2");
        vrtest::PressSpace(d, "chkBold");
        d->findChild<QComboBox*>(QStringLiteral("cboHAlign"))->setCurrentIndex(3);
        vrtest::PressSpace(d, "chkWrap");
        vrtest::PressSpace(d, "chkBorderBottom");
        // The enum value serves as the list index, so the entries of the combo box have to stay in
        // the order of the line style constants. The alignment box above is likewise expected to
        // store its index, 3, unchanged.
        d->findChild<QComboBox*>(QStringLiteral("cboLineStyle"))->setCurrentIndex(LineDash);
        ClickButton(d, "cmdOK");
    });
    ctl.CellFormatDialog();
    const RptCell& a = ctl.Sheet().at(1, 1);
    EXPECT_EQ(a.numberKind, NumThousands);
    EXPECT_EQ(a.decimals, 2);
    EXPECT_TRUE(a.bold);
    EXPECT_EQ(a.hAlign, 3);
    EXPECT_TRUE(a.wrap);
    EXPECT_EQ(a.borders, BorderBottom);
    EXPECT_EQ(a.borderStyle, LineDash);

    // The date page alone, from the user menu's command.
    ctl.SetSelection(1, 2, 1, 2);
    WhenModal("dlgRptCellFormat", [](QDialog* d) {
        auto* tabs = d->findChild<QTabWidget*>(QStringLiteral("tabFormat"));
        // The command opens the same dialog with the date page in front and the page at index 0
        // hidden, so a renumbering of the tabs breaks this check.
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_FALSE(tabs->isTabVisible(0));
        auto* date = d->findChild<QComboBox*>(QStringLiteral("cboDate"));
        date->setCurrentIndex(date->findText(QStringLiteral("yyyy年M月d日")));
        ClickButton(d, "cmdOK");
    });
    EXPECT_TRUE(ctl.RunCommand(QStringLiteral("ChinaExcel.OnSetCellExcelFormat")));
    EXPECT_EQ(ctl.Sheet().at(1, 2).numberKind, NumDate);
    EXPECT_TRUE(ctl.Sheet().at(1, 1).bold) << "the other cell keeps its format";
    if (!havePoppler()) return;
    const QString text = vrtest::PdfText(pdf());
    // Both cell formats show in print: 1234.5 gains a separator and a second decimal, and the date
    // cell loses its time of day and its leading zeros.
    EXPECT_TRUE(text.contains(QStringLiteral("1,234.50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2026年3月4日"))) << text.toStdString();
}

TEST_F(RptDialogs, UserValueAndStringDialogsWriteTheSelectionAndRefuseNonNumbers) {
    // Rows 2 to 3 and columns 1 to 2. The checks take two opposite corners of the block and one
    // cell just below it, which must keep 0.
    ctl.SetSelection(2, 1, 3, 2);
    WhenModal("dlgRptUserValue", [](QDialog* d) {
        TypeInto(d, "txtUserValue", "1005");
        ClickButton(d, "cmdOK");
    });
    ctl.OnSetCellUserValue();
    EXPECT_EQ(ctl.GetCellUserValue(2, 1), 1005);
    EXPECT_EQ(ctl.GetCellUserValue(3, 2), 1005);
    EXPECT_EQ(ctl.GetCellUserValue(4, 2), 0);

    // No number at all, a fraction, and a whole number too large for 32 bits (the limit is
    // 2147483647). Each must leave the dialog open and the earlier 1005 in place.
    for (const char* bad : {"abc", "12.5", "99999999999"}) {
        bool stayed = false;
        WhenModal("dlgRptUserValue", [&](QDialog* d) {
            TypeInto(d, "txtUserValue", QString::fromLatin1(bad));
            ClickButton(d, "cmdOK");
            stayed = d->isVisible();
            ClickButton(d, "cmdCancel");
        });
        ctl.OnSetCellUserValue();
        EXPECT_TRUE(stayed) << bad;
        EXPECT_EQ(ctl.GetCellUserValue(2, 1), 1005) << bad;
    }
    // One notice for each refused text, none for the accepted 1005.
    EXPECT_EQ(notices.texts.size(), 3);

    WhenModal("dlgRptUserString", [](QDialog* d) {
        TypeInto(d, "txtUserString", "billman|rpttitle");
        ClickButton(d, "cmdOK");
    });
    // The user menu runs the control's own command.
    ctl.AddUserMenuItem(QStringLiteral("设置用户自定义字符串"), QStringLiteral("ChinaExcel.OnSetCellUserStringValue"), 1, false);
    // The signal must stay silent: a menu item whose command belongs to the control is carried out
    // by the control and not passed on to the host.
    QSignalSpy forwarded(&ctl, &ChinaExcel::UserMenuCommand);
    ctl.findChild<QMenu*>(QStringLiteral("mnuUser"))->actions().first()->trigger();
    EXPECT_EQ(ctl.GetCellUserString(3, 2), "billman|rpttitle");
    EXPECT_EQ(forwarded.count(), 0);
}

TEST_F(RptDialogs, ColoursLineStyleAndSlashReachTheSavedTemplate) {
    ctl.SetSelection(2, 2, 3, 3);
    WhenModal("dlgRptBackColor", [](QDialog* d) {
        static_cast<QColorDialog*>(d)->setCurrentColor(QColor("#ffcc00"));
        d->accept();
    });
    ctl.BackColorDialog();
    WhenModal("dlgRptTextColor", [](QDialog* d) { d->reject(); });
    ctl.TextColorDialog();
    WhenModal("dlgRptLineStyle", [](QDialog* d) {
        vrtest::PickListItem(d, "lstLineStyle", QStringLiteral("点线"));
        ClickButton(d, "cmdOK");
    });
    ctl.LineStyleDialog();
    EXPECT_EQ(ctl.CurrentLineStyle(), LineDot);
    // The style -1 stands for the one picked in the dialog, here LineDot. Kind 1 draws the outline
    // only, so cell 2,2 gets its left and top sides.
    ctl.DrawBorder(2, 2, 3, 3, -1, 0xff0000, 1); // no style chosen in the list: the dialog's
    WhenModal("dlgRptSlash", [](QDialog* d) {
        vrtest::PressSpace(d, "optSlashUp");
        ClickButton(d, "cmdOK");
    });
    ctl.SlashLine();
    const QString file = dir.filePath("looks.tab");
    ASSERT_TRUE(ctl.SaveFile(file));
    // A fresh control reads the file, so the checks below show what was saved and not what the
    // first control still holds in memory.
    ChinaExcel back;
    ASSERT_TRUE(back.OpenFile(file));
    const RptCell& c = back.Sheet().at(2, 2);
    EXPECT_EQ(c.backColor, QColor("#ffcc00"));
    EXPECT_FALSE(c.textColor.isValid()) << "cancelled";
    EXPECT_EQ(c.borderStyle, LineDot);
    // 0xff0000 comes back as #ff0000, so the number carries red in its high byte.
    EXPECT_EQ(c.borderColor, QColor("#ff0000"));
    EXPECT_EQ(back.GetCellBorder(2, 2, 0), 0xff0000);
    EXPECT_EQ(c.slash, SlashUp);
    EXPECT_EQ(back.Sheet().at(3, 3).slash, SlashNone) << "the slash goes into the current cell only";
    EXPECT_EQ(back.Sheet().at(3, 3).backColor, QColor("#ffcc00"));
}

TEST_F(RptDialogs, PicturesGoOverTheSheetOrIntoTheCellAndAFileThatIsNoPictureIsSaid) {
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString png = dir.filePath("logo.png");
    ASSERT_TRUE(img.save(png));
    ctl.SetSelection(2, 3, 2, 3);
    AnswerFileDialog("dlgRptPicture", png);
    EXPECT_TRUE(ctl.InsertImageDialog(false));
    ASSERT_EQ(ctl.Sheet().pictures.size(), 1u);
    EXPECT_EQ(ctl.Sheet().pictures[0].row, 2);
    EXPECT_EQ(ctl.Sheet().pictures[0].col, 3);
    AnswerFileDialog("dlgRptPicture", png);
    EXPECT_TRUE(ctl.InsertImageDialog(true));
    // The picture in the cell is kept with the cell and does not join the sheet's list, which is
    // why the count further down is 2 and not 3.
    EXPECT_FALSE(ctl.Sheet().at(2, 3).picture.isNull());

    // A picture stretched over a range (the preview's picture print).
    ctl.SetColWidth(1, 2, 50);
    ASSERT_TRUE(ctl.LoadRangePicture(true, png, 1, 1, 2, 2));
    ASSERT_EQ(ctl.Sheet().pictures.size(), 2u);
    // Two columns of 50 give 100, and two rows of default height give the height; the 40 × 20 size
    // of the image itself plays no part.
    EXPECT_EQ(ctl.Sheet().pictures[1].width, 100);
    EXPECT_EQ(ctl.Sheet().pictures[1].height, 2 * ctl.Sheet().defaultRowHeight);

    // The name ends in .png but the content is plain text, so the refusal has to come from reading
    // the file. It is closed first so that the bytes are on disk when the dialog loads it.
    QFile fake(dir.filePath("fake.png"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a picture");
    fake.close();
    ctl.SetSelection(4, 1, 4, 1);
    AnswerFileDialog("dlgRptPicture", fake.fileName());
    EXPECT_FALSE(ctl.InsertImageDialog(true));
    EXPECT_TRUE(ctl.Sheet().at(4, 1).picture.isNull());
    ASSERT_EQ(notices.texts.size(), 1);
    EXPECT_TRUE(notices.texts[0].contains(QStringLiteral("无法载入")));
}

TEST_F(RptDialogs, ChartWizardDrawsTheRangeAndRefusesABadRange) {
    const char* rows[][3] = {{"", "台数", "金额"}, {"车床", "3", "30"}, {"铣床", "5", "50"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) ctl.SetCellText(r + 1, c + 1, QString::fromUtf8(rows[r][c]));
    ctl.SetSelection(1, 1, 3, 3);
    bool stayed = false;
    WhenModal("dlgRptChart", [&](QDialog* d) {
        // A1:A9 is a single column and runs past the sheet's six rows. The same dialog is then
        // corrected and accepted, so one call covers both the refusal and the recovery.
        TypeInto(d, "txtChartRange", "A1:A9");
        ClickButton(d, "cmdOK");
        stayed = d->isVisible();
        TypeInto(d, "txtChartRange", "A1:C3");
        TypeInto(d, "txtChartTitle", QStringLiteral("设备统计"));
        ClickButton(d, "cmdOK");
    });
    ctl.ChartWizard();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(notices.texts.size(), 1);
    ASSERT_EQ(ctl.Sheet().charts.size(), 1u);
    // The rectangle has columns as x and rows as y, and both corner points belong to it. The range
    // ends at column 3, so the chart starts at column 4.
    EXPECT_EQ(ctl.Sheet().charts[0].range, QRect(QPoint(1, 1), QPoint(3, 3)));
    EXPECT_EQ(ctl.Sheet().charts[0].col, 4) << "beside the range";
    if (!havePoppler()) return;
    EXPECT_TRUE(vrtest::PdfText(pdf()).contains(QStringLiteral("设备统计")));
}

TEST_F(RptDialogs, SaveAsAndOpenDialogsWriteAndReadTheTemplate) {
    ctl.SetCellText(1, 1, QStringLiteral("另存"));
    const QString path = dir.filePath("copy.tab");
    // The name is typed without an extension, and both the file on disk and FileName must end in
    // .tab.
    AnswerFileDialog("dlgRptSaveAs", dir.filePath("copy"));
    EXPECT_TRUE(ctl.SaveAsDialog());
    EXPECT_TRUE(QFileInfo::exists(path)) << "the extension is added";
    EXPECT_EQ(ctl.FileName(), path);
    ChinaExcel other;
    AnswerFileDialog("dlgRptOpen", path);
    EXPECT_TRUE(other.OpenFileDialog());
    EXPECT_EQ(other.FileName(), path);
    EXPECT_EQ(other.GetCellText(1, 1), QStringLiteral("另存"));
    // Cancelled: the file name stays.
    WhenModal("dlgRptOpen", [](QDialog* d) { d->reject(); });
    EXPECT_FALSE(other.OpenFileDialog());
    EXPECT_EQ(other.FileName(), path);
}

} // namespace
