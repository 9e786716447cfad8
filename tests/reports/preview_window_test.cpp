// The preview window as a user meets it, on both engines: a record's template filled and shown page
// by page, printed at once (a PDF without a printer, read back with pdftotext) and closed by its
// timer, exported to a workbook LibreOffice opens, switched to the design page and back with the
// save question, and templates that cannot be opened or filled printing nothing.
#include "app/session.h"
#include "app/sys_db.h"
#include "app/user_settings.h"
#include "core/core_links.h"
#include "core/file_dialogs.h"
#include "core/input_box.h"
#include "core/msg_box.h"
#include "data/dlg_input.h"
#include "data/modal_script.h"
#include "office/crafted_xlsx.h"
#include "office/soffice_convert.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "platform/office/xlsx_reader.h"
#include "platform/report/china_excel.h"
#include "records/records_links.h"
#include "report/rpt_dialog_tools.h"
#include "core/error_log.h"
#include "reports/frm_preview.h"
#include "reports/word_print.h"
#include "shell/extern_programs.h"
#include "support/db_test_support.h"
#include "support/desktop_spy.h"
#include "support/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Line.ObjID holds the ID of the Rec row a line belongs to. Sys_Info feeds the company variables
// that InitSys_Info reads and the cell panel offers in its drop-down.
const char* kPreviewSchema = "table Rec\n    ID long key\n    Code text\n    Name text\n"
                             "table Line\n    ID long key\n    ObjID long\n    Item text\n    Qty double\n"
                             "table Sys_Info\n    ID long key\n    Code text\n    Name text\n    Cont text\n";

// One record with ID 7, its lines on demand and templates written to a temporary folder. Tests
// reach the window in two ways: they build a frmPreview themselves and call Init and Load, or they
// call InstallReportLinks and go through mdlLinks::Records().printPreview with a job, as the
// record windows do.
class PreviewWindowTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        vrtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kPreviewSchema));
        // The ID 7 is repeated in record() and lines(), so the three have to change together.
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Rec (ID,Code,Name) Values (?,?,?)"),
                                    {7, QStringLiteral("SB-007"), QStringLiteral("数控车床")}));
        gSession.DbConn = db->conn;
        mdlRpt::InstallReportServices();
        vrpt::SetPdfOutputFolder(dir.filePath(QStringLiteral("pdf")));
    }
    void TearDown() override {
        gSession.DbConn.reset();
        vrpt::SetPdfOutputFolder(QString());
        vrtest::DbTest::TearDown();
    }
    std::shared_ptr<vdb::Recordset> record() {
        return conn().OpenRecordsetP(QStringLiteral("Select * From Rec Where ID=?"), {7});
    }
    std::shared_ptr<vdb::Recordset> lines(int n) {
        for (int i = 1; i <= n; ++i)
            EXPECT_TRUE(
                conn().ExecuteP(QStringLiteral("Insert Into Line (ID,ObjID,Item,Qty) Values (?,?,?,?)"),
                                {i, 7, QStringLiteral("行%1").arg(i), i * 2}));
        return conn().OpenRecordsetP(QStringLiteral("Select * From Line Where ObjID=? Order By ID"), {7});
    }
    // A main/sub template: the record's name, one line per detail record, the parameter "billman".
    QString makeTemplate(int kind = 1, int minRows = 0, const QString& name = QStringLiteral("卡片.tab"),
                         bool templateFlag = true) {
        // Five rows by three columns. Row 1 carries settings in its user values: the kind in (1,1)
        // and the minimum rows in (1,2). Row 2 shows the record, row 3 is the detail row and row 4
        // takes the parameter. Row 5 stays empty, and the tests use it as scratch space for their
        // own edits.
        vrpt::ChinaExcel ctl;
        ctl.Sheet() = vrpt::RptSheet(5, 3);
        ctl.SetCellUserValue(1, 1, 1, 1, kind);
        ctl.SetCellUserValue(1, 2, 1, 2, minRows);
        ctl.SetCellText(2, 1, QStringLiteral("设备："));
        ctl.SetCellDataField(2, 2, QStringLiteral("main.Name"));
        ctl.SetCellDataField(3, 1, QStringLiteral("Item"));
        ctl.SetCellDataField(3, 2, QStringLiteral("Qty"));
        ctl.SetCellText(4, 1, QStringLiteral("制单："));
        // The job passes this parameter as "BillMan": names are matched without regard to case.
        ctl.SetCellUserString(4, 2, 4, 2, QStringLiteral("billman"));
        ctl.Sheet().isTemplate = templateFlag;
        const QString path = dir.filePath(name);
        // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns nothing.
        // A failed save still hands back the path.
        EXPECT_TRUE(ctl.SaveFile(path));
        return path;
    }
    // A job for record 7. It inserts nLines rows through lines(), so the rule about repeated IDs
    // applies to two jobs in one test as well. printPreview reports back through the job's printed
    // field.
    RecordPrintJob job(const QString& tpl, int nLines) {
        RecordPrintJob j;
        j.templateFile = tpl;
        j.main = record();
        j.detail = lines(nLines);
        j.parms.insert(QStringLiteral("BillMan"), QStringLiteral("张三"));
        return j;
    }
    QStringList pdfs() const {
        return QDir(dir.filePath(QStringLiteral("pdf"))).entryList({"*.pdf"}, QDir::Files);
    }
    // The raw output without -layout: cells of one row may come out on separate lines, so callers
    // look for single pieces of text and do not compare whole rows.
    QString pdfText(const QString& name) const {
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {dir.filePath(QStringLiteral("pdf/") + name), QStringLiteral("-")});
        p.waitForFinished(vrtest::kWaitMs);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Runs the window modally: the script acts on it, then it is closed.
    void runModal(std::function<void(QDialog&)> script) {
        mdlLinks::Records().runModal = [script](QDialog& d) {
            d.show();
            QTest::qWait(10);
            script(d);
        };
    }
    // A real click in the middle of the tab, so the switch runs as it does for a user, with its
    // save question. Page 0 is the preview, page 1 the design.
    void clickTab(frmPreview& w, int page) {
        QTest::mouseClick(w.tabRpt, Qt::LeftButton, {}, w.tabRpt->tabRect(page).center());
    }
    QTemporaryDir dir;
    MsgBoxCapture boxes;
    // Tests replace runModal with lambdas that refer to their own local variables and do not put
    // the old one back themselves. That is left to this member.
    mdlLinks::KeepLinks<RecordsLinks> keep{mdlLinks::Records()};
};

TEST_P(PreviewWindowTest, DirectPrintFillsPrintsOnceWithoutShowingAndClosesOnTheTimer) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    mdlRpt::InstallReportLinks();
    RecordPrintJob j = job(makeTemplate(), 3);
    // With direct set, filling and printing are finished when printPreview returns, and printed is
    // already true. The window lives on hidden until Timer1 closes it.
    j.direct = true;
    bool shown = false;
    mdlLinks::Records().runModal = [&](QDialog&) { shown = true; };
    mdlLinks::Records().printPreview(nullptr, j);
    EXPECT_TRUE(j.printed);
    EXPECT_FALSE(shown) << "a direct print never shows the window";
    // The job does not hand out the window, so it is looked up among the top-level widgets, which
    // include hidden ones. The QPointer turns null when the window is destroyed, and that is how
    // the wait below sees that it has gone.
    QPointer<frmPreview> w;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<frmPreview*>(top)) w = p;
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->Timer1->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w; }, vrtest::kWaitMs));
    // Counted after the window has gone, so a second print set off by the timer would be noticed.
    ASSERT_EQ(pdfs().size(), 1) << "printed once";
    const QString text = pdfText(pdfs().first());
    for (const char* expected : {"数控车床", "行1", "行3", "张三"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << text.toStdString();
}

TEST_P(PreviewWindowTest, TheTimerClosesOnlyADirectPrintOfThePreview) {
    // Two conditions must hold together for the timer to close the window: view 0 and a direct
    // value of exactly 1. The second case breaks the direct value (2), the third the view (1), and
    // both windows must stay open.
    const QString tpl = makeTemplate();
    struct Case {
        long view, direct;
        bool closes;
    } const cases[] = {{0, 1, true}, {0, 2, false}, {1, 1, false}};
    for (const Case& c : cases) {
        QPointer<frmPreview> w = new frmPreview;
        // Closing then deletes the window, so the QPointer doubles as the sign that it was closed.
        // This needs a window made with new, never one on the stack.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->Init(c.view, tpl, record(), nullptr);
        w->SetDirectToPrint(c.direct);
        w->Load();
        w->show();
        QSignalSpy ticks(w->Timer1, &QTimer::timeout);
        // Started by the test itself, so the cases that Load does not start the timer for get
        // ticks too. What is tested is the timer's handler.
        w->Timer1->start(20);
        // A closing one is waited for, however slow the machine; one that stays has seen several
        // ticks go by.
        if (c.closes)
            (void)QTest::qWaitFor([&] { return !w; }, vrtest::kWaitMs);
        else
            EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 3; }, vrtest::kWaitMs));
        EXPECT_EQ(!w, c.closes) << c.view << "/" << c.direct;
        if (w) w->close();
        // Deletion on close is deferred to the event loop, so the loop has to run before the next
        // case begins.
        QTest::qWait(10);
    }
}

TEST_P(PreviewWindowTest, PreviewPageShowsTheFilledReportAndPadsToWholePages) {
    // The minimum in cell (1,2) pads the lines to a multiple of itself. With 5, 7 records become
    // 10 rows (two pages of five), 10 stay 10 and 0 stay 0. Without a main record, or with a
    // negative minimum such as -5, the 7 records stay 7.
    const QString tpl5 = makeTemplate(1, 5);
    const QString tplNeg = makeTemplate(1, -5, QStringLiteral("负.tab"));
    struct Case {
        QString tpl;
        bool withMain;
        int records, rows;
    } const cases[] = {{tpl5, true, 7, 10},
                       {tpl5, true, 10, 10},
                       {tpl5, true, 0, 0},
                       {tpl5, false, 7, 7},
                       {tplNeg, true, 7, 7}};
    for (const Case& c : cases) {
        // lines() numbers its rows from 1 each time, so the rows of the case before must go first.
        conn().ExecuteP(QStringLiteral("Delete From Line"), {});
        frmPreview w;
        auto detail = lines(c.records);
        w.Init(0, c.tpl, c.withMain ? record() : nullptr, detail);
        w.Load();
        ASSERT_TRUE(w.Usable());
        ASSERT_TRUE(w.ExcelRpt->DetailTable());
        EXPECT_EQ(int(w.ExcelRpt->DetailTable()->rows.size()), c.rows) << c.records;
        // The padding lives in the window's copy only.
        EXPECT_EQ(detail->RecordCount(), c.records);
        EXPECT_EQ(w.stkRpt->currentWidget(), w.pvwRpt);
        w.show();
        QTest::qWait(10);
        // The page count is asked for after the preview has been laid out again with the window
        // shown.
        w.pvwRpt->updatePreview();
        EXPECT_GE(w.pvwRpt->pageCount(), 1);
        auto count = conn().OpenRecordsetP(QStringLiteral("Select Count(*) From Line"), {});
        EXPECT_EQ(count->Value(0).toInt(), c.records) << "nothing of the padding reached the database";
    }
}

TEST_P(PreviewWindowTest, TemplatesThatCannotBeOpenedPreviewPrintAndExportNothing) {
    mdlRpt::InstallReportLinks();
    QFile bad(dir.filePath(QStringLiteral("坏.tab")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a template");
    bad.close();
    QFile other(dir.filePath(QStringLiteral("报表.doc")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("x");
    other.close();
    // A form of two cells in the sheet's far corners: a grid of its used range would be billions.
    const QString corners = vrtest::CraftedXlsx(dir.filePath(QStringLiteral("角.xlsx")),
                                                "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                                "<row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>");
    ASSERT_FALSE(corners.isEmpty());
    struct Case {
        QString file;
        const char* message;
    } const cases[] = {
        {dir.filePath(QStringLiteral("缺少.tab")), "不存在!"},
        // A file that will not open, or of another kind: logged at most, nothing said.
        {bad.fileName(), ""},
        {other.fileName(), ""},
        {corners, ""}};
    for (const Case& c : cases) {
        // 0 takes the way of a direct print through the job, 2 that of a workbook export. Both
        // must end with no output, whatever the reason the template did not open.
        for (int mode : {0, 2}) {
            boxes.Clear();
            // No lines are inserted, so the job can be made again for each file and mode without a
            // clash of keys.
            RecordPrintJob j = job(c.file, 0);
            j.viewType = mode;
            j.direct = true;
            const QString xlsx = dir.filePath(QStringLiteral("out.xlsx"));
            mdlLinks::Records().runModal = [](QDialog&) { ADD_FAILURE() << "nothing to show"; };
            if (mode == 2) {
                // The workbook path comes from the save dialog; the window is tried directly here.
                frmPreview w;
                // Load does the work, including the export, from what was set before it. Init,
                // SetExportExcel and SetDirectToPrint therefore have to come first.
                w.Init(0, c.file, j.main, j.detail);
                w.SetExportExcel(1, xlsx);
                w.SetDirectToPrint(1);
                w.Load();
                EXPECT_FALSE(w.Usable());
                // An idle timer here means that a window which could not open its template does
                // not plan to close itself as a finished print would.
                EXPECT_FALSE(w.Timer1->isActive());
            } else {
                mdlLinks::Records().printPreview(nullptr, j);
            }
            EXPECT_FALSE(j.printed);
            EXPECT_FALSE(QFile::exists(xlsx));
            EXPECT_TRUE(pdfs().isEmpty());
            // An empty message in the table stands for "no box at all", so the check for a text is
            // left out.
            if (!*c.message) {
                EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
                continue;
            }
            // The first box has to name the reason. Further boxes are allowed after it.
            ASSERT_GE(boxes.Count(), 1);
            EXPECT_TRUE(boxes.Messages().front().prompt.contains(QString::fromUtf8(c.message)))
                << boxes.Messages().front().prompt.toStdString();
        }
    }
    // The files that would not open are in the error log.
    QFile log(mdlFile::LogFolder() + QStringLiteral("/ErrorOper.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("OpenRptFile"));
}

// A template whose own list reads the users' table prints nothing, and the user is told which table
// is not his to see; the same template reading the record's lines prints for the administrator.
TEST_P(PreviewWindowTest, ATemplateReadingTheUsersTablePrintsNothingAndSaysWhy) {
    mdlRpt::InstallReportLinks();
    // Even the administrator is refused, so the flag is set to show that the refusal does not come
    // from missing rights of an ordinary user.
    gSession.IsAdmin = true;
    struct Restore {
        // The flag is global. The destructor clears it even when an ASSERT leaves the test early,
        // so later tests do not run as administrator.
        ~Restore() { gSession.IsAdmin = false; }
    } restore;
    // Makes the standard template, adds a list "q" over one column of the given table, binds the
    // free cell (5,1) to that column and saves over the same file. The binding has the form list
    // name, dot, column, for example "q.Item".
    const auto withList = [&](const char* name, const char* table, const char* column) {
        vrpt::ChinaExcel ctl;
        EXPECT_TRUE(ctl.OpenFile(makeTemplate(1, 0, QString::fromLatin1(name))));
        EXPECT_TRUE(ctl.SetQuery({"q", QString::fromLatin1(table), {QString::fromLatin1(column)}, "", ""}));
        ctl.SetCellDataField(5, 1, QStringLiteral("q.") + QString::fromLatin1(column));
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(ctl.SaveFile(path));
        return path;
    };
    mdlLinks::Records().runModal = [](QDialog&) { ADD_FAILURE() << "nothing to show"; };
    RecordPrintJob refused = job(withList("users.tab", "Sys_Users", "Pwd"), 1);
    refused.direct = true;
    mdlLinks::Records().printPreview(nullptr, refused);
    EXPECT_FALSE(refused.printed);
    EXPECT_TRUE(pdfs().isEmpty());
    ASSERT_GE(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Messages().front().prompt.contains(QStringLiteral("您没有查看“Sys_Users”的权限")))
        << boxes.Messages().front().prompt.toStdString();

    boxes.Clear();
    // Zero new lines, but the one inserted for the refused job is still in the table, so both the
    // detail and the template's own list have a row to print.
    RecordPrintJob allowed = job(withList("lines.tab", "Line", "Item"), 0);
    allowed.direct = true;
    mdlLinks::Records().printPreview(nullptr, allowed);
    EXPECT_TRUE(allowed.printed);
    EXPECT_EQ(pdfs().size(), 1);
}

// The administrator's print of a template whose list reads the engine's catalogue prints nothing
// and says which table it was refused, on either engine.
TEST_P(PreviewWindowTest, ATemplateReadingTheServersCataloguePrintsNothingEvenForTheAdministrator) {
    mdlRpt::InstallReportLinks();
    gSession.IsAdmin = true;
    struct Restore {
        ~Restore() { gSession.IsAdmin = false; }
    } restore;
    mdlLinks::Records().runModal = [](QDialog&) { ADD_FAILURE() << "nothing to show"; };
    // The first two names belong to PostgreSQL and the third to SQLite. All three are tried on
    // each engine, so a name the running engine does not even have must get the same answer.
    for (const char* table : {"pg_authid", "pg_stat_activity", "sqlite_master"}) {
        SCOPED_TRACE(table);
        boxes.Clear();
        vrpt::ChinaExcel ctl;
        // Each table gets a template file of its own, opened, given the list and saved again
        // before the job reads it.
        ASSERT_TRUE(ctl.OpenFile(makeTemplate(1, 0, QString::fromLatin1(table) + QStringLiteral(".tab"))));
        ASSERT_TRUE(ctl.SetQuery({"q", QString::fromLatin1(table), {QStringLiteral("Name")}, "", ""}));
        ctl.SetCellDataField(5, 1, QStringLiteral("q.Name"));
        const QString path = dir.filePath(QString::fromLatin1(table) + QStringLiteral(".tab"));
        ASSERT_TRUE(ctl.SaveFile(path));
        RecordPrintJob j = job(path, 0);
        j.direct = true;
        mdlLinks::Records().printPreview(nullptr, j);
        EXPECT_FALSE(j.printed);
        EXPECT_TRUE(pdfs().isEmpty());
        ASSERT_GE(boxes.Count(), 1);
        EXPECT_TRUE(boxes.Messages().front().prompt.contains(QStringLiteral("您没有查看“%1”的权限").arg(QLatin1String(table))))
            << boxes.Messages().front().prompt.toStdString();
    }
}

TEST_P(PreviewWindowTest, AFillThatFailsIsLoggedShowsTheTemplateAndPrintsNothing) {
    auto detail = lines(2);
    // A closed recordset lets the template open normally and makes only the filling fail. This
    // separates the failure from that of a template which cannot be opened.
    detail->Close();
    frmPreview w;
    w.Init(0, makeTemplate(), record(), detail);
    w.SetDirectToPrint(1);
    w.Load();
    // The window is no longer usable and the timer is idle, so the direct print asked for above
    // neither prints nor closes the window. No box tells the user; the log entry checked below is
    // the only trace.
    EXPECT_FALSE(w.Usable());
    EXPECT_FALSE(w.Printed());
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_TRUE(pdfs().isEmpty());
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(w.stkRpt->currentWidget(), w.pvwRpt);
    QFile log(mdlFile::LogFolder() + QStringLiteral("/ErrorOper.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("BuildRptData"));
}

TEST_P(PreviewWindowTest, GridKindsWithoutAGridShowTheTemplateUnfilled) {
    frmPreview w;
    // Kind 1000 is one of the grid kinds, which take their rows from a grid handed to the window.
    // Init passes none, so the window must stay usable and leave the kind in cell (1,1) as it was.
    w.Init(0, makeTemplate(1000), record(), lines(2));
    w.Load();
    EXPECT_TRUE(w.Usable());
    EXPECT_FALSE(w.chkMainSub->isChecked());
    EXPECT_EQ(w.ExcelRpt->GetCellUserValue(1, 1), 1000);
}

TEST_P(PreviewWindowTest, ATemplateWithoutTheOptionIsSavedWithItOnceOnOpening) {
    const QString tpl = makeTemplate(1, 0, QStringLiteral("旧.tab"), false);
    // Reads the flag from the file through a separate control. The window's own copy could show
    // the option without its having been saved.
    auto stored = [&] {
        vrpt::ChinaExcel ctl;
        EXPECT_TRUE(ctl.OpenFile(tpl));
        return ctl.TemplateFlag();
    };
    ASSERT_FALSE(stored());
    {
        // The window lives in a block of its own and is gone before the file is read again.
        frmPreview w;
        w.Init(0, tpl, record(), lines(1));
        w.Load();
        EXPECT_TRUE(w.Usable());
    }
    EXPECT_TRUE(stored());
    // The template is rewritten on opening without asking or telling the user.
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_P(PreviewWindowTest, KindsShowTheMainSubBoxAndTheBoxWarnsBeforeItChangesTheKind) {
    // The box is ticked for kind 1 and for no other kind in the list. Ticking it while loading
    // must not run the code that answers a user's click, or 1001 would turn into 0 or 1 just by
    // being shown.
    for (int kind : {1, 1000, 1001, 1003, 0}) {
        frmPreview w;
        w.Init(1, makeTemplate(kind, 0, QStringLiteral("k%1.tab").arg(kind)), nullptr, nullptr);
        w.Load();
        EXPECT_EQ(w.chkMainSub->isChecked(), kind == 1) << kind;
        EXPECT_EQ(w.ExcelRpt->GetCellUserValue(1, 1), kind) << "showing the box writes nothing";
    }
    frmPreview w;
    w.Init(1, makeTemplate(1001), nullptr, nullptr);
    w.Load();
    w.show();
    EXPECT_EQ(w.chkMainSub->text(), QStringLiteral("是否为主从"));
    boxes.Clear();
    // The click goes near the left edge, where the tick box itself is. The middle of a wide check
    // box can lie beyond its text, where a click does nothing.
    QTest::mouseClick(w.chkMainSub, Qt::LeftButton, {}, QPoint(5, w.chkMainSub->height() / 2));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("切勿随意更改")));
    EXPECT_EQ(boxes.Messages().back().Icon(), vbExclamation);
    // After the click the kind is a plain 1: the 1001 that stood in the cell is overwritten, which
    // is what the warning is about.
    EXPECT_EQ(w.ExcelRpt->GetCellUserValue(1, 1), 1);
}

TEST_P(PreviewWindowTest, PageSwitchAsksToSaveDropsOrKeepsEditsAndStartsFromTheSnapshot) {
    const QString tpl = makeTemplate();
    frmPreview w;
    w.Init(0, tpl, record(), lines(3));
    w.Load();
    w.show();
    QTest::qWait(10);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("报表预览"));
    // The preview page holds the filled sheet, so the detail row shows the first record in place
    // of its binding.
    EXPECT_EQ(w.ExcelRpt->GetCellText(3, 1), QStringLiteral("行1"));
    EXPECT_FALSE(w.tbToolBar->isVisible());

    // The design page goes back to the template as it was before filling. The texts of the lines
    // are gone and the bindings are there again, which keeps a save from writing a record's data
    // into the template.
    clickTab(w, 1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("报表设计"));
    EXPECT_TRUE(w.tbToolBar->isVisible());
    EXPECT_TRUE(w.grdPropEx->isVisible());
    EXPECT_EQ(w.ExcelRpt->GetCellText(3, 1), QString()) << "the design page shows no data";
    EXPECT_EQ(w.ExcelRpt->GetCellDataField(3, 1), QStringLiteral("Item"));
    EXPECT_FALSE(w.DesignEdited());
    w.resize(w.width() + 40, w.height());
    QTest::qWait(10);
    EXPECT_TRUE(w.grdPropEx->isVisible()) << "a resize keeps the property grid";

    // No: the edit is dropped in the design view as well.
    w.ExcelRpt->View()->setCurrentCell(4, 2);
    EXPECT_TRUE(w.DesignEdited());
    w.ExcelRpt->SetCellText(5, 3, QStringLiteral("新文字"));
    // The answer has to be queued before the click, because the question is asked and answered
    // inside it.
    boxes.Queue({vbNo});
    clickTab(w, 0);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("报表已经修改,是否保存更改?"));
    clickTab(w, 1);
    // Coming back shows the template without the dropped text, so the snapshot was not touched by
    // the edit.
    EXPECT_EQ(w.ExcelRpt->GetCellText(5, 3), QString());

    // Yes: saved to the file, and the next design view starts from it.
    w.ExcelRpt->View()->setCurrentCell(3, 2);
    w.ExcelRpt->View()->setCurrentCell(4, 2);
    w.ExcelRpt->SetCellText(5, 3, QStringLiteral("新文字"));
    boxes.Queue({vbYes});
    clickTab(w, 0);
    // The boxes are not cleared in between, so the count of 2 is the question of the first switch
    // plus this one.
    EXPECT_EQ(boxes.Count(), 2);
    EXPECT_EQ(w.ExcelRpt->GetCellText(3, 1), QStringLiteral("行1")) << "the preview is filled again";
    clickTab(w, 1);
    EXPECT_EQ(w.ExcelRpt->GetCellText(5, 3), QStringLiteral("新文字"));
    // Read back from disk with a fresh control, so that the window's memory cannot hide a file
    // that was not written.
    vrpt::ChinaExcel reread;
    ASSERT_TRUE(reread.OpenFile(tpl));
    EXPECT_EQ(reread.GetCellText(5, 3), QStringLiteral("新文字"));
    EXPECT_EQ(reread.GetCellText(3, 1), QString()) << "no data reaches the file";

    // A template that cannot be written ends the switch, logged: the edit stays on the design page.
    w.ExcelRpt->View()->setCurrentCell(2, 2);
    w.ExcelRpt->SetCellText(5, 2, QStringLiteral("再改"));
    const QString moved = dir.path() + QStringLiteral("_moved");
    // Renaming the whole folder makes the template's path invalid, so the save after Yes must
    // fail. The folder gets its name back right after the click, before the checks and the
    // temporary folder's own cleanup.
    ASSERT_TRUE(QDir().rename(dir.path(), moved));
    boxes.Clear();
    boxes.Queue({vbYes});
    clickTab(w, 0);
    ASSERT_TRUE(QDir().rename(moved, dir.path()));
    EXPECT_EQ(boxes.Count(), 1) << boxes.LastPrompt().toStdString(); // the save question only
    QFile log(mdlFile::LogFolder() + QStringLiteral("/ErrorOper.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("tabRpt_Switch"));
    // The tab returns to the design page along with the edit. A switch that went on would fill the
    // preview and lose the text.
    EXPECT_EQ(w.tabRpt->currentIndex(), 1);
    EXPECT_EQ(w.ExcelRpt->GetCellText(5, 2), QStringLiteral("再改"));
}

TEST_P(PreviewWindowTest, ThePagesShowTheDesignToolbarsAndCaptionOfTheirView) {
    frmPreview w;
    w.Init(0, makeTemplate(), record(), lines(1));
    w.Load();
    w.show();
    QTest::qWait(10);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("报表预览"));
    // Two toolbars, tbToolBar and tbRptEx, come and go with the design page. tbToolBarEx is
    // visible on both pages.
    EXPECT_FALSE(w.tbToolBar->isVisible());
    EXPECT_FALSE(w.tbRptEx->isVisible());
    EXPECT_TRUE(w.tbToolBarEx->isVisible()) << "the layout toolbar is not one the view switch hides";
    clickTab(w, 1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("报表设计"));
    EXPECT_TRUE(w.tbToolBar->isVisible());
    EXPECT_TRUE(w.tbRptEx->isVisible());
    EXPECT_TRUE(w.tbToolBarEx->isVisible());
}

TEST_P(PreviewWindowTest, SwitchingWithoutATemplateChangesThePageOnly) {
    frmPreview w;
    // Without a template name there is nothing to design. The tab moves, but the caption and
    // toolbars stay those of the preview, and no save question or error appears.
    w.Init(0, QString(), nullptr, nullptr);
    w.Load();
    w.show();
    boxes.Clear();
    clickTab(w, 1);
    EXPECT_EQ(w.tabRpt->currentIndex(), 1);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("报表预览"));
    EXPECT_FALSE(w.tbToolBar->isVisible());
}

TEST_P(PreviewWindowTest, ExportAsksToOpenTheWorkbookAndLibreOfficeReadsIt) {
    // Stands in for the hook that opens files on the desktop: it records the paths it is asked
    // for, so the test can check them and no program starts.
    vrtest::DesktopSpy desktop{mdlSystem::Extern().openTarget};
    const QString tpl = makeTemplate();
    const QString xlsx = dir.filePath(QStringLiteral("导出.xlsx"));
    {
        QPointer<frmPreview> w = new frmPreview;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->Init(0, tpl, record(), lines(2));
        w->SetExportExcel(1, xlsx);
        // With an export set, Load writes the workbook and asks its question before it returns, so
        // the answer must be waiting already.
        boxes.Queue({vbNo});
        w->Load();
        EXPECT_TRUE(w->Printed());
        EXPECT_EQ(boxes.LastPrompt(),
                  QStringLiteral("已成功导出,是否打开相应的文件? 单击是打开相应的文件！"));
        // This window is never shown, so its visibility cannot tell whether it was closed. The
        // "closed" property can.
        EXPECT_FALSE(w->property("closed").toBool()) << "No leaves the window";
        EXPECT_TRUE(desktop.asked.isEmpty());
        w->close();
    }
    // The first workbook is removed so that the checks at the end read what the second export
    // wrote. The lines go too, since lines(2) uses the IDs 1 and 2 again.
    QFile::remove(xlsx);
    conn().ExecuteP(QStringLiteral("Delete From Line"), {});
    {
        QPointer<frmPreview> w = new frmPreview;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->Init(0, tpl, record(), lines(2));
        w->SetExportExcel(1, xlsx);
        boxes.Queue({vbYes});
        w->Load();
        EXPECT_TRUE(w->property("closed").toBool()) << "Yes opens the workbook and closes";
        EXPECT_EQ(desktop.asked, QStringList{xlsx});
    }
    {
        // A workbook that cannot be written: no word, the window stays.
        frmPreview w;
        // lines(0) adds nothing but opens the two rows already in the table, so the export has
        // data and fails only because its folder does not exist.
        w.Init(0, tpl, record(), lines(0));
        w.SetExportExcel(1, dir.filePath(QStringLiteral("无此目录/导出.xlsx")));
        boxes.Clear();
        w.Load();
        EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
        EXPECT_FALSE(w.Printed());
        EXPECT_FALSE(w.property("closed").toBool());
    }
    // The workbook is read first with the program's own reader. The cells of its sheets are joined
    // into one string, since the test cares that the texts arrived and not where they stand.
    voffice::Workbook book;
    QString error;
    ASSERT_TRUE(voffice::ReadXlsx(xlsx, book, &error)) << error.toStdString();
    QString cells;
    for (const auto& sheet : book.sheets)
        for (const auto& [at, cell] : sheet->cells())
            cells += sheet->text(at.first, at.second) + u'\n';
    EXPECT_TRUE(cells.contains(QStringLiteral("数控车床"))) << cells.toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("行2"))) << cells.toStdString();
    // LibreOffice is consulted only where the helper allows it for this engine. The checks with
    // the own reader have been made by then, so a plain return is enough.
    if (!vrtest::SofficeReadsOn(GetParam())) return;
    const QString csv = vrtest::SofficeConvert(
        xlsx, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), dir.path(), QStringLiteral("csv"));
    ASSERT_FALSE(csv.isEmpty()) << "LibreOffice opens the workbook";
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("数控车床")));
    EXPECT_TRUE(text.contains(QStringLiteral("行2")));
}

TEST_P(PreviewWindowTest, PrintPreviewKeyOpensTheTitledPreviewDialog) {
    frmPreview w;
    w.Init(0, makeTemplate(), record(), lines(2));
    w.Load();
    w.show();
    QString title;
    // Looks until the dialog is up: a busy machine may take longer than any fixed wait to show it.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            // Stopped first, so that no further tick meets the same dialog while it is being
            // closed.
            closer.stop();
            title = dlg->windowTitle();
            dlg->reject();
        }
    });
    closer.start();
    QAction* key = w.tbPreview->findChild<QAction*>(QStringLiteral("PrintPreview"));
    ASSERT_TRUE(key);
    // Returns after the timer has dismissed the dialog, so the title has been filled in when it is
    // compared.
    key->trigger();
    EXPECT_EQ(title, QStringLiteral("卓衡打印预览"));
}

TEST_P(PreviewWindowTest, ParametersAndCompanyVariables) {
    frmPreview w;
    // Names differ only in case and count as one parameter. The second call replaces the value and
    // does not add an entry.
    w.AddParm(QStringLiteral("BeginDate"), QStringLiteral("2026-01-01"));
    w.AddParm(QStringLiteral("begindate"), QStringLiteral("2026-02-01"));
    EXPECT_EQ(w.Parms().Count(), 1);
    ASSERT_TRUE(w.Parms().Find(QStringLiteral("begindate")));
    EXPECT_EQ(*w.Parms().Find(QStringLiteral("begindate")), QStringLiteral("2026-02-01"));
    mdlRpt::RptParmDict callers;
    // From here on the window works on the caller's dictionary and not on a copy, so the
    // dictionary has to live as long as the window uses it. The parameter "X" added through the
    // window is found in it as "x".
    w.SetParms(&callers, QStringLiteral("标题"), nullptr);
    w.AddParm(QStringLiteral("X"), 1);
    EXPECT_TRUE(callers.Exists(QStringLiteral("x"))) << "the window adds to the caller's dictionary";

    ASSERT_TRUE(
        conn().ExecuteP(QStringLiteral("Insert Into Sys_Info (ID,Code,Name,Cont) Values (?,?,?,?)"),
                        {1, QStringLiteral("Company"), QStringLiteral("公司名称"), QStringLiteral("卓衡")}));
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Sys_Info (ID,Code,Name,Cont) Values (?,?,?,?)"),
                                {2, QStringLiteral("Tel"), QStringLiteral("电话"), QStringLiteral("1")}));
    // Builds two things from Sys_Info: a list for the drop-down, starting with 无 and joined by
    // bars, and a dictionary from "l_" plus the code to the name. The row Company / 公司名称 is found
    // under "l_company".
    w.InitSys_Info();
    EXPECT_EQ(w.SysInfoList(), QStringLiteral("无|公司名称|电话"));
    ASSERT_TRUE(w.SysInfo().Find(QStringLiteral("l_company")));
    EXPECT_EQ(*w.SysInfo().Find(QStringLiteral("l_company")), QStringLiteral("公司名称"));
    // "TEL" and "Tel" give the same key once case is ignored. Unlike AddParm, which replaces the
    // value, InitSys_Info throws on such a duplicate.
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Sys_Info (ID,Code,Name,Cont) Values (?,?,?,?)"),
                                {3, QStringLiteral("TEL"), QStringLiteral("电话2"), QStringLiteral("2")}));
    EXPECT_THROW(w.InitSys_Info(), vb::VbError);
}

// Answers the input boxes from a list (nullopt: cancelled), keeping the last default text.
class InputBoxScript {
public:
    // The hook keeps a pointer to this object, so the object has to outlive the input boxes it
    // answers. The answers are used up in order, one for each box.
    explicit InputBoxScript(std::vector<std::optional<QString>> answers) : m_answers(std::move(answers)) {
        mdlLinks::Core().inputBox = [this](const InputBoxRequest& r) -> std::optional<QString> {
            ++asked;
            lastDefault = r.defaultText;
            // Once the list is empty, each further box counts as cancelled. InputBoxScript with no
            // answers at all therefore dismisses whatever is asked.
            if (m_answers.empty()) return std::nullopt;
            const bool given = m_answers.front().has_value();
            // The text is copied out before the entry is erased. An empty text and a cancelled box
            // are different answers, which is why the flag is kept apart from the text.
            const QString text = m_answers.front().value_or(QString());
            m_answers.erase(m_answers.begin());
            if (!given) return std::nullopt;
            return text;
        };
    }
    // Clears the hook and does not put back an earlier one, so two scripts must not be alive at
    // the same time.
    ~InputBoxScript() { mdlLinks::Core().inputBox = nullptr; }
    int asked = 0;
    QString lastDefault;

private:
    std::vector<std::optional<QString>> m_answers;
};

// The save dialog answered with a path the test sets; the request kept.
class PreviewSaveDialog : public mdlFile::FileDialogProvider {
public:
    // An empty path means that the user cancelled the dialog. The open and folder dialogs below
    // always answer as cancelled.
    QString path;
    mdlFile::FileDialogRequest asked;
    QStringList OpenFiles(const mdlFile::FileDialogRequest&) override { return {}; }
    QString SaveFile(const mdlFile::FileDialogRequest& r) override {
        asked = r;
        return path;
    }
    QString Folder(const mdlFile::FolderDialogRequest&) override { return QString(); }
};

// The toolbar's 导出 answered 是: the workbook opens in the preview's place; where the desktop cannot
// open it, nothing more is said. The preview closes either way.
TEST_P(PreviewWindowTest, ExportKeyOpensTheWorkbookAndCloses) {
    auto dialogs = std::make_shared<PreviewSaveDialog>();
    // The file dialogs belong to the core links, which the fixture does not keep, so a test that
    // replaces them looks after them itself.
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::Core().fileDialogs = dialogs;
    vrtest::DesktopSpy desktop{mdlSystem::Extern().openTarget};
    const QString tpl = makeTemplate();
    // The lines are inserted once, ahead of the loop. Each case opens its own recordset over them,
    // since inserting again would repeat the keys.
    lines(2);
    const struct {
        const char* file;
        bool opens;
    } cases[] = {{"打开.xlsx", true}, {"打不开.xlsx", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString xlsx = dir.filePath(QString::fromUtf8(c.file));
        dialogs->path = xlsx;
        desktop.opens = c.opens;
        desktop.asked.clear();
        frmPreview w;
        w.Init(0, tpl, record(),
               conn().OpenRecordsetP(QStringLiteral("Select * From Line Where ObjID=? Order By ID"), {7}));
        w.Load();
        // The window must be shown for the click on the button to work, and for the check that it
        // is no longer visible to mean anything.
        w.show();
        boxes.Clear();
        boxes.Queue({vbYes});
        QTest::mouseClick(w.tbPreview->widgetForAction(w.tbPreview->findChild<QAction*>(QStringLiteral("Export"))),
                          Qt::LeftButton);
        EXPECT_TRUE(QFile::exists(xlsx));
        EXPECT_TRUE(w.Printed());
        EXPECT_EQ(desktop.asked, QStringList{xlsx});
        // A desktop that cannot open it is passed over without a word.
        EXPECT_EQ(boxes.Count(), 1);
        EXPECT_FALSE(w.isVisible()) << "the workbook is written: the preview closes either way";
        EXPECT_TRUE(w.property("closed").toBool());
    }
}

TEST_P(PreviewWindowTest, WorkbookJobsAskForTheFileAndThePrintKeyPrints) {
    auto dialogs = std::make_shared<PreviewSaveDialog>();
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::Core().fileDialogs = dialogs;
    mdlRpt::InstallReportLinks();
    RecordPrintJob j = job(makeTemplate(), 2);
    j.viewType = RecordPrintJob::Workbook;
    // Closes the window as soon as it would be run modally, so that the test does not wait for a
    // user.
    mdlLinks::Records().runModal = [](QDialog& d) { d.close(); };
    mdlLinks::Records().printPreview(nullptr, j); // cancelled: nothing
    EXPECT_FALSE(j.printed);
    const QString xlsx = dir.filePath(QStringLiteral("工作簿.xlsx"));
    // Until now the dialog's path was empty, so the first call counted as cancelled and wrote
    // nothing. With a path set, the same job goes through.
    dialogs->path = xlsx;
    boxes.Queue({vbNo});
    mdlLinks::Records().printPreview(nullptr, j);
    EXPECT_TRUE(j.printed);
    EXPECT_TRUE(QFile::exists(xlsx));

    // A return and not a skip: the workbook half has already been checked, and only the printed
    // text needs pdftotext.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) return;
    RecordPrintJob p = j;
    p.viewType = RecordPrintJob::Preview;
    mdlLinks::Records().runModal = [](QDialog& d) {
        // runModal receives a plain QDialog. The cast holds because a preview job runs a
        // frmPreview here, whose toolbar has the "Print" key. This print comes from the key, as
        // the job has no direct flag.
        auto* w = static_cast<frmPreview*>(&d);
        w->tbPreview->findChild<QAction*>(QStringLiteral("Print"))->trigger();
    };
    mdlLinks::Records().printPreview(nullptr, p);
    EXPECT_TRUE(p.printed);
    ASSERT_EQ(pdfs().size(), 1);
    EXPECT_TRUE(pdfText(pdfs().first()).contains(QStringLiteral("行2")));
}

TEST_P(PreviewWindowTest, TheReportWindowsPreviewCopiesItsGridAndTitle) {
    vrpt::ChinaExcel tplCtl;
    tplCtl.Sheet() = vrpt::RptSheet(5, 3);
    // Kind 1000 takes its rows from a grid. Cell (1,1) carries both the kind as its user value and
    // the title's parameter as its user string; the two are stored side by side and do not disturb
    // each other.
    tplCtl.SetCellUserValue(1, 1, 1, 1, 1000);
    tplCtl.SetCellUserString(1, 1, 1, 1, QStringLiteral("rpttitle"));
    const QString tpl = dir.filePath(QStringLiteral("网格.tab"));
    ASSERT_TRUE(tplCtl.SaveFile(tpl));
    vgrid::FlexGrid grid;
    grid.SetCols(2);
    grid.SetFixedCols(0);
    // The first of the three rows is the heading, so the grid has two rows of data.
    grid.SetFixedRows(1);
    grid.SetRows(3);
    const char* cells[3][2] = {{"名称", "数量"}, {"车床", "2"}, {"铣床", "3"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            grid.SetTextMatrix(r, c, QString::fromUtf8(cells[r][c]));
    mdlRpt::RptParmDict parms;
    parms.Add(QStringLiteral("billman"), QStringLiteral("张三"));
    // The window is modeless and deletes itself when closed, so the caller keeps a QPointer. The
    // dictionary and the grid are handed over as pointers to the caller's own objects, and the
    // title is added to that dictionary as "rpttitle".
    QPointer<frmPreview> w = mdlRpt::ShowReportPreview(nullptr, tpl, &parms, QStringLiteral("月报"), &grid);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible()) << "modeless";
    ASSERT_TRUE(parms.Find(QStringLiteral("rpttitle"))) << "the title reaches the caller's dictionary";
    EXPECT_EQ(*parms.Find(QStringLiteral("rpttitle")), QStringLiteral("月报"));
    EXPECT_EQ(w->ExcelRpt->GetCellText(1, 1), QStringLiteral("月报"));
    QStringList texts;
    // The sheet is searched cell by cell, because the test asks only that the last grid row
    // arrived, wherever the grid was placed.
    for (int r = 1; r <= w->ExcelRpt->RowCount(); ++r)
        for (int c = 1; c <= w->ExcelRpt->ColCount(); ++c)
            texts << w->ExcelRpt->GetCellText(r, c);
    EXPECT_TRUE(texts.contains(QStringLiteral("铣床"))) << texts.join('|').toStdString();
    w->close();
    QTest::qWait(10);
    EXPECT_FALSE(w);
}

// Types a value into the value column of a panel row as a user does, ending with Enter.
void TypeIntoPanel(QTableWidget* grid, int row, const QString& text) {
    // Column 2 of both panels holds the value. The flags are checked first, since a read-only row
    // would open no editor to type into.
    QTableWidgetItem* it = grid->item(row, 2);
    ASSERT_TRUE(it);
    ASSERT_TRUE(it->flags() & Qt::ItemIsEditable) << row;
    grid->setCurrentItem(it);
    grid->editItem(it);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(row, 2)));
    ASSERT_TRUE(editor);
    editor->selectAll();
    editor->insert(text); // typed (keyClicks takes ASCII only)
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(5);
    // Qt deletes a closed editor later, from the event loop. Forcing the deletion here keeps the
    // next call from finding the old editor in the same cell.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Chooses an entry of a panel row's drop-down with the keyboard.
void ChooseInPanel(QTableWidget* grid, int row, const QString& text) {
    auto* combo = qobject_cast<QComboBox*>(grid->cellWidget(row, 2));
    ASSERT_TRUE(combo) << row;
    const int target = combo->findText(text);
    ASSERT_GE(target, 0) << text.toStdString() << " in " << combo->count();
    // Keys are used because choosing by keyboard raises the signals of a user's choice, while
    // setCurrentIndex reports only a changed index. Home goes to the first entry and then one Down
    // per step leads to the target. Entries on the way are chosen in passing, so a test can rely
    // on the final state only.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < target; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    QTest::qWait(5);
}

QString PanelValue(QTableWidget* grid, int row) {
    // A row whose value cell has no item reads as empty text.
    return grid->item(row, 2) ? grid->item(row, 2)->text() : QString();
}

TEST_P(PreviewWindowTest, CellPanelShowsTheSelectedCellAndWritesAcceptedEdits) {
    ASSERT_TRUE(
        conn().ExecuteP(QStringLiteral("Insert Into Sys_Info (ID,Code,Name,Cont) Values (?,?,?,?)"),
                        {1, QStringLiteral("Company"), QStringLiteral("公司名称"), QStringLiteral("卓衡")}));
    frmPreview w;
    w.Init(1, makeTemplate(), nullptr, nullptr);
    w.Load();
    w.show();
    QTest::qWait(10);
    vrpt::ChinaExcel& x = *w.ExcelRpt;
    // Zero-based (2, 0) is cell (3,1) of the sheet. The first three panel rows show its row, its
    // column and its bound field, and none of them can be edited.
    x.View()->setCurrentCell(2, 0);
    EXPECT_EQ(PanelValue(w.grdPropEx, 1), QStringLiteral("3"));
    EXPECT_EQ(PanelValue(w.grdPropEx, 2), QStringLiteral("1"));
    EXPECT_EQ(PanelValue(w.grdPropEx, 3), QStringLiteral("Item"));
    for (int row : {1, 2, 3})
        EXPECT_FALSE(w.grdPropEx->item(row, 2)->flags() & Qt::ItemIsEditable) << row;

    x.View()->setCurrentCell(4, 2);
    // The leading "=" marks a formula and is not stored: "=1+2" is kept as "1+2".
    TypeIntoPanel(w.grdPropEx, 4, QStringLiteral("=1+2"));
    EXPECT_EQ(x.GetCellFormula(5, 3), QStringLiteral("1+2"));
    TypeIntoPanel(w.grdPropEx, 4, QStringLiteral("@公式"));
    EXPECT_EQ(x.GetCellFormula(5, 3), QStringLiteral("1+2")) << "@公式 writes nothing";

    // Panel rows 5, 6 and 7 are three views of the cell's one user value. 是 in row 5 stores 1005,
    // 二维码 in row 6 replaces it with 6, and row 7 shows and takes the bare number. A change in one
    // therefore undoes the others.
    ChooseInPanel(w.grdPropEx, 5, QStringLiteral("是"));
    EXPECT_EQ(x.GetCellUserValue(5, 3), 1005);
    ChooseInPanel(w.grdPropEx, 6, QStringLiteral("二维码"));
    EXPECT_EQ(x.GetCellUserValue(5, 3), 6);
    EXPECT_EQ(PanelValue(w.grdPropEx, 7), QStringLiteral("6"));
    boxes.Clear();
    // "7行" is refused although it begins with a number. The report panel is more lenient and reads
    // "2行" as 2.
    for (const char* text : {"abc", "7行"}) {
        TypeIntoPanel(w.grdPropEx, 7, QString::fromUtf8(text));
        EXPECT_EQ(boxes.Count(), 0) << "a value that is no whole number is refused and logged, not said";
        EXPECT_EQ(x.GetCellUserValue(5, 3), 6) << text;
    }
    TypeIntoPanel(w.grdPropEx, 7, QStringLiteral("12"));
    EXPECT_EQ(x.GetCellUserValue(5, 3), 12);

    // The drop-down shows the company variable by name, but the cell stores its key, "l_company".
    // 无 empties the user string again.
    ChooseInPanel(w.grdPropEx, 9, QStringLiteral("公司名称"));
    EXPECT_EQ(x.GetCellUserString(5, 3), QStringLiteral("l_company"));
    EXPECT_EQ(PanelValue(w.grdPropEx, 9), QStringLiteral("公司名称"));
    ChooseInPanel(w.grdPropEx, 9, QStringLiteral("无"));
    EXPECT_EQ(x.GetCellUserString(5, 3), QString());

    // The script must be ready before the button is clicked, because the click does not return
    // while the dialog is open.
    vrtest::ModalScript script("dlgInput", [](QWidget* box) {
        auto* d = static_cast<dlgInput*>(box);
        d->txtEditMul->setPlainText(QStringLiteral("billman|begindate"));
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTest::qWait(10);
    auto* button = w.grdPropEx->cellWidget(8, 2)->findChild<QToolButton*>(QStringLiteral("cmdUserString"));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(script.shown, 1);
    EXPECT_EQ(x.GetCellUserString(5, 3), QStringLiteral("billman|begindate"));

    // The row also takes typed text, written as it stands.
    auto* typed = w.grdPropEx->cellWidget(8, 2)->findChild<QLineEdit*>(QStringLiteral("txtUserString"));
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->text(), QStringLiteral("billman|begindate"));
    typed->setFocus();
    typed->selectAll();
    // The spaces at both ends are kept here, while row 9 of the report panel trims its text.
    QTest::keyClicks(typed, QStringLiteral(" enddate "));
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(x.GetCellUserString(5, 3), QStringLiteral(" enddate "));
    EXPECT_EQ(PanelValue(w.grdPropEx, 8), QStringLiteral(" enddate "));
}

TEST_P(PreviewWindowTest, ReportPanelWritesPagingAndKindAndRefusesNumbersOutOfRange) {
    frmPreview w;
    w.Init(1, makeTemplate(1003), nullptr, nullptr);
    w.Load();
    w.show();
    QTest::qWait(10);
    vrpt::ChinaExcel& x = *w.ExcelRpt;
    x.MergeCells(2, 2, 1, 2);
    x.View()->setCurrentCell(0, 0);
    EXPECT_EQ(PanelValue(w.grdProp, 1), QStringLiteral("5"));
    EXPECT_EQ(PanelValue(w.grdProp, 2), QStringLiteral("3"));
    EXPECT_EQ(PanelValue(w.grdProp, 10), QStringLiteral("1003"));
    for (int row : {1, 2})
        EXPECT_FALSE(w.grdProp->item(row, 2)->flags() & Qt::ItemIsEditable) << row;

    // The yes/no row writes 0 or 1 over the kind, so the template's 1003 is lost with the first
    // choice and 是 does not bring it back.
    ChooseInPanel(w.grdProp, 3, QStringLiteral("否"));
    EXPECT_EQ(x.GetCellUserValue(1, 1), 0);
    EXPECT_EQ(PanelValue(w.grdProp, 10), QStringLiteral("0"));
    ChooseInPanel(w.grdProp, 3, QStringLiteral("是"));
    EXPECT_EQ(x.GetCellUserValue(1, 1), 1);

    // The cases run in order on one window, and each expected value builds on the one before.
    // After "20", the text "40000" lies outside the 16-bit range up to 32767, so it is refused
    // with a box and 20 stays. "2.5" gives 2 and "3.5" gives 4, as halves go to the even number. A
    // refusal by the control itself shows no box.
    struct Case {
        int row;
        const char* text;
        bool refused;
        std::function<int()> read;
        int expected;
    } const cases[] = {
        {5, "20", false, [&] { return x.DetailRowsPerPage(); }, 20},
        {5, "40000", true, [&] { return x.DetailRowsPerPage(); }, 20},
        {5, "-1", false, [&] { return x.DetailRowsPerPage(); }, 0}, // 16-bit: the control takes no rows
        {5, "-32769", true, [&] { return x.DetailRowsPerPage(); }, 0},
        {5, "20", false, [&] { return x.DetailRowsPerPage(); }, 20},
        {6, "2.5", false, [&] { return x.GetCellUserValue(1, 2); }, 2},
        {6, "3.5", false, [&] { return x.GetCellUserValue(1, 2); }, 4},
        {6, "99999999999", true, [&] { return x.GetCellUserValue(1, 2); }, 4},
        {7, "2行", false, [&] { return x.PageFooterRows(); }, 2},
        {8, "1", false, [&] { return x.PagePreFooterRows(); }, 1},
        {8, "无", false, [&] { return x.PagePreFooterRows(); }, 0}, // no number counts as 0
        {4, "1", false, [&] { return x.FixedHeaderRows(); }, 1},
        {4, "-3", false, [&] { return x.FixedHeaderRows(); }, 1}, // the control refuses it, unsaid
        {4, "2", false, [&] { return x.FixedHeaderRows(); }, 1}, // row 2 holds a merged range: not taken, not said
        {10, "abc", false, [&] { return x.GetCellUserValue(1, 1); }, 0},
        {10, "1000", false, [&] { return x.GetCellUserValue(1, 1); }, 1000},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        TypeIntoPanel(w.grdProp, c.row, QString::fromUtf8(c.text));
        EXPECT_EQ(boxes.Count(), c.refused ? 1 : 0) << c.row << " " << c.text;
        EXPECT_EQ(c.read(), c.expected) << c.row << " " << c.text;
    }
    // Stored trimmed in the user string of cell (2,2), the same place the SetSubRptList prompt
    // writes to.
    TypeIntoPanel(w.grdProp, 9, QStringLiteral(" 1001,资产 "));
    EXPECT_EQ(x.GetCellUserString(2, 2), QStringLiteral("1001,资产"));
}

// A design window over a 5 x 3 template, shown.
class DesignWindow {
public:
    // Opens in view 1, the design page, without a record or lines, so the sheet shows the bare
    // template.
    explicit DesignWindow(const QString& tpl) {
        w.Init(1, tpl, nullptr, nullptr);
        w.Load();
        w.show();
        QTest::qWait(10);
    }
    void select(int r1, int c1, int r2, int c2) {
        // The current cell and the selection are set separately. Toolbar commands work on the
        // selection, while panels and pressed states follow the current cell. The view counts from
        // 0 and SetSelection from 1, hence the subtraction on this line alone.
        w.ExcelRpt->View()->setCurrentCell(r1 - 1, c1 - 1);
        w.ExcelRpt->SetSelection(r1, c1, r2, c2);
    }
    QAction* key(QToolBar* bar, const char* k) {
        auto* a = bar->findChild<QAction*>(QString::fromUtf8(k));
        // A missing key is reported here and returned as null. click() checks for that, while
        // callers that use the result directly depend on the key being there.
        EXPECT_TRUE(a) << k;
        return a;
    }
    void click(QToolBar* bar, const char* k) {
        if (QAction* a = key(bar, k)) a->trigger();
    }
    void menuItem(const char* menu, const char* k) {
        auto* m = w.findChild<QMenu*>(QString::fromUtf8(menu));
        // A failed ASSERT leaves this helper but not the test that called it. A test that must not
        // go on wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(m) << menu;
        auto* a = m->findChild<QAction*>(QString::fromUtf8(k));
        ASSERT_TRUE(a) << k;
        a->trigger();
    }
    frmPreview w;
};

TEST_P(PreviewWindowTest, TheWrapItemOfTheReportSettingsButtonChangesNothing) {
    DesignWindow d(makeTemplate());
    d.select(2, 1, 2, 1);
    const bool before = d.w.ExcelRpt->AutoWrap();
    // The item of the same name on the main toolbar does switch the wrapping. This one, in the
    // FormatMenu, can be chosen but leaves both the wrapping and the modified flag alone.
    auto* item = d.w.findChild<QMenu*>(QStringLiteral("FormatMenu"))->findChild<QAction*>(QStringLiteral("AutoWrap"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(d.w.ExcelRpt->AutoWrap(), before);
    EXPECT_FALSE(d.w.ExcelRpt->Modified());
}

// A workbook opened as the form: cells on a diagonal span rows by columns of their own number
// squared; past the cells a workbook may hold it is refused before the grid is built, and the
// designer's file stays the one it had.
TEST_P(PreviewWindowTest, TheDesignersOpenRefusesAWorkbookWhoseUsedRangeIsTooBig) {
    const QString tpl = makeTemplate();
    DesignWindow d(tpl);
    QByteArray diagonal;
    // One cell per row on the diagonal makes the used range 1733 x 1733 = 3003289 cells, just over
    // the limit of 3000000. One step less, 1732 x 1732 = 2999824, would still fit.
    for (int i = 1; i <= 1733; ++i) {
        const QByteArray r = QByteArray::number(i);
        diagonal += "<row r=\"" + r + "\"><c r=\"" + voffice::ColumnName(i).toLatin1() + r + "\"><v>" + r +
                    "</v></c></row>";
    }
    const QString path = vrtest::CraftedXlsx(dir.filePath(QStringLiteral("对角.xlsx")), diagonal);
    ASSERT_FALSE(path.isEmpty());
    // The file itself is below 65536 bytes, so its size on disk says nothing about the grid it
    // would need.
    EXPECT_LT(QFileInfo(path).size(), 64 << 10);
    vrtest::AnswerFileDialog("dlgRptOpen", path);
    d.click(d.w.tbToolBar, "Open");
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.LastPrompt(),
              QStringLiteral("无法打开报表模板【%1】：文件太大，无法读取：工作表[Sheet1]用到的 1733 行 × "
                             "1733 列超过 3000000 个单元格")
                  .arg(QDir::toNativeSeparators(path)));
    // The refusal leaves the window on its own template: a later save would go to that file and
    // not to the workbook.
    EXPECT_EQ(d.w.ExcelRpt->FileName(), tpl);
    EXPECT_LE(d.w.ExcelRpt->Sheet().rowCount(), 5);

    // A form within it opens as its used range.
    const QString small = vrtest::CraftedXlsx(dir.filePath(QStringLiteral("小.xlsx")),
                                              "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                              "<row r=\"20\"><c r=\"J20\"><v>2</v></c></row>");
    boxes.Clear();
    // The used range runs from A1 to J20, which is 20 rows by 10 columns, with nearly all its
    // cells empty.
    vrtest::AnswerFileDialog("dlgRptOpen", small);
    d.click(d.w.tbToolBar, "Open");
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(d.w.ExcelRpt->FileName(), small);
    EXPECT_EQ(d.w.ExcelRpt->Sheet().rowCount(), 20);
    EXPECT_EQ(d.w.ExcelRpt->Sheet().colCount(), 10);
    EXPECT_EQ(d.w.ExcelRpt->GetCellText(20, 10), QStringLiteral("2"));
}

TEST_P(PreviewWindowTest, DesignToolbarKeysActOnTheSelectionAndPressedStatesFollowTheCell) {
    DesignWindow d(makeTemplate());
    vrpt::ChinaExcel& x = *d.w.ExcelRpt;
    d.select(2, 1, 2, 1);
    d.click(d.w.tbToolBar, "Bold");
    EXPECT_TRUE(x.SelBold());
    EXPECT_TRUE(d.key(d.w.tbToolBar, "Bold")->isChecked());
    d.click(d.w.tbToolBar, "Bold");
    EXPECT_FALSE(x.SelBold());
    EXPECT_FALSE(d.key(d.w.tbToolBar, "Bold")->isChecked());

    struct Case {
        const char* key;
        std::function<bool()> done;
    } const cases[] = {
        {"Italic", [&] { return x.SelItalic(); }},
        {"Underline", [&] { return x.SelUnderline(); }},
        {"AutoWrap", [&] { return x.AutoWrap(); }},
        {"Horz Left", [&] { return x.SelHorzAlign() == 1; }},
        {"Horz Center", [&] { return x.SelHorzAlign() == 2; }},
        {"Horz Right", [&] { return x.SelHorzAlign() == 3; }},
        {"Vert Top", [&] { return x.SelVertAlign() == 1; }},
        {"Vert Bottom", [&] { return x.SelVertAlign() == 3; }},
        {"Vert Center", [&] { return x.SelVertAlign() == 2; }},
    };
    // The cases are applied to one cell one after the other, and their effects add up. Of the
    // three vertical positions the last one, Vert Center, remains, and the check of the pressed
    // states further down relies on that.
    for (const Case& c : cases) {
        d.select(2, 1, 2, 1);
        d.click(d.w.tbToolBar, c.key);
        EXPECT_TRUE(c.done()) << c.key;
        EXPECT_TRUE(d.w.OnTop()) << "the designer stays above other windows after " << c.key;
    }
    // Moving away and back: the pressed states follow the current cell.
    d.select(4, 3, 4, 3);
    EXPECT_FALSE(d.key(d.w.tbToolBar, "Italic")->isChecked());
    d.select(2, 1, 2, 1);
    EXPECT_TRUE(d.key(d.w.tbToolBar, "Italic")->isChecked());
    EXPECT_TRUE(d.key(d.w.tbToolBar, "Vert Center")->isChecked());
    // The wrap button keeps its own press: the sheet's state is not written back to it.
    QAction* wrap = d.key(d.w.tbToolBar, "AutoWrap");
    ASSERT_TRUE(wrap->isChecked());
    x.SetAutoWrap(false); // as the sheet's own menu item does
    // The command flips the sheet's own state and does not take over the button's. The sheet was
    // off and the button still pressed, so this click turns wrapping on and releases the button.
    d.click(d.w.tbToolBar, "AutoWrap");
    EXPECT_TRUE(x.AutoWrap());
    EXPECT_FALSE(wrap->isChecked());

    // Cell keys.
    d.select(2, 1, 2, 2);
    d.click(d.w.tbRptEx, "cell combination");
    EXPECT_EQ(x.Sheet().merges().size(), 1);
    d.click(d.w.tbRptEx, "cell uncombination");
    EXPECT_TRUE(x.Sheet().merges().empty());
    d.select(3, 1, 3, 1);
    // The new row takes the place of row 3 and pushes the detail row down to 4, so its binding is
    // now found in (4,1). Deleting the row afterwards restores the five rows.
    d.click(d.w.tbRptEx, "insert row");
    EXPECT_EQ(x.RowCount(), 6);
    EXPECT_EQ(x.GetCellDataField(4, 1), QStringLiteral("Item")) << "the row goes in before the selection";
    d.click(d.w.tbRptEx, "DeleteRow");
    EXPECT_EQ(x.RowCount(), 5);
    d.click(d.w.tbRptEx, "insert col");
    EXPECT_EQ(x.ColCount(), 4);
    d.click(d.w.tbRptEx, "DeleteCol");
    EXPECT_EQ(x.ColCount(), 3);
    d.select(4, 1, 4, 1);
    d.click(d.w.tbRptEx, "ClearCell");
    EXPECT_EQ(x.GetCellText(4, 1), QString());

    // Borders: the fifth item draws (and clears) the left lines, with no line style chosen.
    d.select(3, 1, 4, 2);
    EXPECT_EQ(d.w.cmbLineStyle->currentIndex(), -1);
    auto* drawMenu = d.w.findChild<QMenu*>(QStringLiteral("DrawLineMenu"));
    // The items are picked by position, so the order and number of the menu entries matter. Index
    // 4 is the fifth entry.
    ASSERT_EQ(drawMenu->actions().size(), 11);
    drawMenu->actions()[4]->trigger();
    // In the border bits of a cell, 1 is the left line. Bit 2 must stay clear, which shows that
    // the item draws no other line along with it.
    EXPECT_TRUE(x.Sheet().at(3, 1).borders & 1);
    EXPECT_FALSE(x.Sheet().at(3, 1).borders & 2);
    auto* clearMenu = d.w.findChild<QMenu*>(QStringLiteral("ClearCellBorderMenu"));
    ASSERT_EQ(clearMenu->actions().size(), 11);
    clearMenu->actions()[4]->trigger();
    EXPECT_FALSE(x.Sheet().at(3, 1).borders & 1);

    // New, Cut, Copy, Paste and the faces of the border buttons change nothing; SetLabel is offered
    // and changes nothing either.
    const QVariant before = x.SaveSnapshot();
    boxes.Clear();
    for (const char* k : {"New", "Cut", "Copy", "Paste", "DrawLine", "ClearCellBorder"})
        d.click(d.w.tbToolBar, k);
    EXPECT_EQ(x.SaveSnapshot(), before);
    EXPECT_EQ(boxes.Count(), 0);
    QAction* label = d.w.tbRptEx->findChild<QAction*>(QStringLiteral("SetLabel"));
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isEnabled());
    d.click(d.w.tbRptEx, "SetLabel");
    EXPECT_EQ(x.SaveSnapshot(), before);
    EXPECT_EQ(boxes.Count(), 0);

    // The fixed header rows toggle.
    d.select(3, 2, 3, 2);
    boxes.Clear();
    // The current row decides how many rows are fixed: with row 3 selected, rows 1 to 3 become the
    // header. A second press takes the header away without a message.
    d.click(d.w.tbRptEx, "SetRowLabel");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经成功设置将前【3】行固定行表头！"));
    EXPECT_EQ(x.FixedHeaderRows(), 3);
    EXPECT_TRUE(d.key(d.w.tbRptEx, "SetRowLabel")->isChecked());
    d.click(d.w.tbRptEx, "SetRowLabel");
    EXPECT_EQ(x.FixedHeaderRows(), 0);
    EXPECT_EQ(boxes.Count(), 1) << "removing asks nothing";
    EXPECT_FALSE(d.key(d.w.tbRptEx, "SetRowLabel")->isChecked());
    x.MergeCells(2, 2, 1, 2);
    d.click(d.w.tbRptEx, "SetRowLabel");
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("设置固定表头失败")));
    EXPECT_EQ(boxes.Messages().back().Icon(), vbCritical);
    EXPECT_EQ(x.FixedHeaderRows(), 0);
    EXPECT_TRUE(d.key(d.w.tbRptEx, "SetRowLabel")->isChecked()) << "a refusal writes no button state";

    // Sum writes a total below the selection.
    d.select(3, 2, 3, 2);
    // The formula goes into (4,2), the cell under the selected one, and replaces nothing in the
    // selection itself.
    d.click(d.w.tbRptEx, "Sum");
    EXPECT_TRUE(x.GetCellFormula(4, 2).startsWith(QStringLiteral("Sum("), Qt::CaseInsensitive))
        << x.GetCellFormula(4, 2).toStdString();

    // A layout item leaves the always-on-top state.
    InputBoxScript none({});
    d.menuItem("CommonMenu", "SetMinRows");
    EXPECT_FALSE(d.w.OnTop());
}

// The design sheet as the user sees it, with the current cell moved away from the cells looked at.
QImage designSheet(DesignWindow& d) {
    // Moves the current cell to (1,1), so that its highlight does not colour the pixels the tests
    // look at, and gives the view time to repaint.
    d.select(1, 1, 1, 1);
    QTest::qWait(20);
    return d.w.ExcelRpt->View()->viewport()->grab().toImage();
}
QRect cellBox(DesignWindow& d, int r, int c) {
    QTableWidget* v = d.w.ExcelRpt->View();
    // The cell is counted from 1 and the model from 0. The rectangle is in the viewport's
    // coordinates, which match the picture from designSheet as long as the screen is not scaled.
    return v->visualRect(v->model()->index(r - 1, c - 1));
}
// Below 100 on the scale from 0 to 255 counts as ink. The grey lines of the money columns lie
// between 100 and 200 and are not taken for it.
bool dark(const QImage& img, const QPoint& at) { return qGray(img.pixel(at)) < 100; }
// Where the ink of a cell's text lies (inside its edges).
QRect inkIn(const QImage& img, const QRect& box) {
    // Grows by one pixel for each dark one found, so the result is the smallest rectangle round
    // the text, or an empty one when there is none. The two pixels left out at each edge keep
    // border lines from counting as text.
    QRect ink;
    for (int y = box.top() + 2; y < box.bottom() - 1; ++y)
        for (int x = box.left() + 2; x < box.right() - 1; ++x)
            if (dark(img, {x, y})) ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST_P(PreviewWindowTest, TheDesignSheetShowsLinesSlashesAndMoneyColumnsAsTheyPrint) {
    DesignWindow d(makeTemplate());
    vrpt::ChinaExcel& x = *d.w.ExcelRpt;
    x.SetCellText(5, 3, QStringLiteral("1234.56"));
    x.SetColWidth(3, 3, 140);

    // All lines round a cell: each edge, the shared right and bottom ones too.
    d.select(5, 1, 5, 1);
    auto* drawMenu = d.w.findChild<QMenu*>(QStringLiteral("DrawLineMenu"));
    ASSERT_TRUE(drawMenu);
    // The first entry of the menu draws the lines on all four sides.
    drawMenu->actions()[0]->trigger();
    // A slash from top left to bottom right, chosen in its dialog.
    vrtest::ModalScript slash("dlgRptSlash", [](QWidget* dlg) {
        auto* down = dlg->findChild<QRadioButton*>(QStringLiteral("optSlashDown"));
        ASSERT_TRUE(down);
        QTest::keyClick(down, Qt::Key_Space);
        auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("cmdOK"));
        ASSERT_TRUE(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    d.select(5, 2, 5, 2);
    d.click(d.w.tbToolBar, "SlashLine");
    EXPECT_EQ(slash.shown, 1);
    EXPECT_EQ(x.Sheet().at(5, 2).slash, vrpt::SlashDown);
    // An amount in money columns.
    d.select(5, 3, 5, 3);
    // The helper's own failure would not stop this test, and the checks of the digit columns below
    // make no sense without the money type.
    ASSERT_NO_FATAL_FAILURE(d.menuItem("CommonMenu", "SetCellFinanceType"));

    const QImage sheet = designSheet(d);
    const QRect lined = cellBox(d, 5, 1);
    const int midY = lined.center().y(), midX = lined.center().x();
    // The right and bottom lines are looked for one pixel outside the cell's rectangle, because
    // that is where the line shared with the neighbour is drawn. The left and top ones lie on its
    // edge.
    for (const QPoint& edge : {QPoint(lined.left(), midY), QPoint(midX, lined.top()),
                               QPoint(lined.right() + 1, midY), QPoint(midX, lined.bottom() + 1)})
        EXPECT_TRUE(dark(sheet, edge)) << edge.x() << "," << edge.y();

    const QRect slashed = cellBox(d, 5, 2);
    // Three points along the diagonal are tested. The line may fall on the next pixel to the right
    // or below through rounding, so those count as well.
    for (double t : {0.25, 0.5, 0.75}) {
        const QPoint on(slashed.left() + int(t * slashed.width()), slashed.top() + int(t * slashed.height()));
        const bool near = dark(sheet, on) || dark(sheet, on + QPoint(1, 0)) || dark(sheet, on + QPoint(0, 1));
        EXPECT_TRUE(near) << "slash at " << t;
    }
    EXPECT_FALSE(dark(sheet, QPoint(slashed.right() - 3, slashed.top() + 3))) << "no slash the other way";

    // The digit columns: grey lines across the whole cell, ten between eleven digits.
    const QRect money = cellBox(d, 5, 3);
    int columns = 0;
    // A pixel column counts when it is grey both at the top and at the bottom of the cell, so
    // digits, which do not reach both, are left out. Eleven digit columns have ten lines between
    // them. Each line has to be one pixel wide, as a wider one would be counted twice.
    for (int xx = money.left() + 1; xx < money.right(); ++xx) {
        bool across = true;
        for (int y : {money.top() + 1, money.bottom() - 1})
            across = across && qGray(sheet.pixel(xx, y)) < 200 && qGray(sheet.pixel(xx, y)) > 100;
        columns += across;
    }
    EXPECT_EQ(columns, 10);
    // Its digits stand in the columns, not as the typed number.
    EXPECT_FALSE(inkIn(sheet, money).isEmpty());
}

TEST_P(PreviewWindowTest, TheDesignSheetShowsFontNameSizeAndVerticalPlaceAsTheyPrint) {
    DesignWindow d(makeTemplate());
    vrpt::ChinaExcel& x = *d.w.ExcelRpt;
    // The letter i is narrow in a proportional font and as wide as any other in a fixed-pitch one,
    // so the change of font shows in the width of the text. The wide columns and the tall row
    // leave room for the text to grow and move.
    x.SetCellText(5, 1, QStringLiteral("iiiiii"));
    x.SetCellText(5, 2, QStringLiteral("Ag"));
    x.SetColWidth(1, 2, 200);
    x.SetRowHeight(5, 5, 90);
    // Measured before any change, so later widths and heights are compared with the same texts in
    // the starting font.
    const QImage before = designSheet(d);
    const QRect named = cellBox(d, 5, 1), placed = cellBox(d, 5, 2);
    const QRect narrow = inkIn(before, named), plain = inkIn(before, placed);
    ASSERT_FALSE(narrow.isEmpty());
    ASSERT_FALSE(plain.isEmpty());

    // A fixed-pitch font makes the row of i's far wider.
    d.select(5, 1, 5, 1);
    QComboBox* name = d.w.cmbFontName;
    const int mono = name->findText(QStringLiteral("DejaVu Sans Mono"));
    // Must be above 0, since the entry before it is set first and the key Down then makes the
    // choice as a user would. The font has to be installed for this test.
    ASSERT_GT(mono, 0);
    name->setCurrentIndex(mono - 1);
    QTest::keyClick(name, Qt::Key_Down);
    ASSERT_EQ(x.Sheet().at(5, 1).fontName, QStringLiteral("DejaVu Sans Mono"));
    // A size typed into the size box.
    d.select(5, 2, 5, 2);
    d.w.cmbFontSize->setEditText(QStringLiteral("28"));
    QTest::keyClick(d.w.cmbFontSize->lineEdit(), Qt::Key_Return);
    ASSERT_DOUBLE_EQ(x.Sheet().at(5, 2).fontSize, 28);
    // At least twice as wide or high is asked for, which leaves room for differences between
    // machines in how text is drawn.
    const QRect wide = inkIn(designSheet(d), named);
    EXPECT_GT(wide.width(), narrow.width() * 2) << narrow.width() << " -> " << wide.width();
    const QRect big = inkIn(designSheet(d), placed);
    EXPECT_GT(big.height(), plain.height() * 2) << plain.height() << " -> " << big.height();

    // Top and bottom of a tall row.
    struct Case {
        const char* key;
        std::function<bool(const QRect& ink)> placedRight;
    } const cases[] = {
        {"Vert Top", [&](const QRect& ink) { return ink.top() < placed.top() + placed.height() / 4; }},
        {"Vert Bottom", [&](const QRect& ink) { return ink.bottom() > placed.bottom() - placed.height() / 4; }},
    };
    // The text keeps its size of 28 from above. For the top it has to begin in the upper quarter
    // of the cell, for the bottom it has to end in the lower one.
    for (const Case& c : cases) {
        d.select(5, 2, 5, 2);
        d.click(d.w.tbToolBar, c.key);
        const QRect ink = inkIn(designSheet(d), placed);
        EXPECT_TRUE(c.placedRight(ink)) << c.key << ": ink " << ink.top() << ".." << ink.bottom() << " in "
                                        << placed.top() << ".." << placed.bottom();
    }
}

TEST_P(PreviewWindowTest, FontBoxesSetTheSelectionsFontAndFollowTheCell) {
    DesignWindow d(makeTemplate());
    vrpt::ChinaExcel& x = *d.w.ExcelRpt;
    d.select(2, 1, 2, 1);
    QComboBox* size = d.w.cmbFontSize;
    const int twelve = size->findText(QStringLiteral("12"));
    ASSERT_GE(twelve, 0);
    ASSERT_GT(twelve, 0);
    // Setting the index only prepares the box. The key Down that follows makes the choice that
    // reaches the cell.
    size->setCurrentIndex(twelve - 1);
    QTest::keyClick(size, Qt::Key_Down); // chosen from the list
    ASSERT_EQ(size->currentIndex(), twelve);
    // The entries carry their size in quarter points: data of 48 would mean 48 / 4 = 12 points.
    EXPECT_DOUBLE_EQ(x.SelFontSize(), size->itemData(twelve).toDouble() / 4);
    // A typed size that is not in the list.
    size->setEditText(QStringLiteral("13"));
    QTest::keyClick(size->lineEdit(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(x.SelFontSize(), 13);
    QComboBox* name = d.w.cmbFontName;
    ASSERT_GT(name->count(), 0);
    ASSERT_GT(name->count(), 1);
    name->setCurrentIndex(name->count() - 2);
    QTest::keyClick(name, Qt::Key_Down);
    EXPECT_EQ(x.SelFontName(), name->itemText(name->count() - 1));
    // The box still holds the typed 13, so the current cell goes away and comes back. Only then
    // does the text come from the cell.
    d.select(4, 3, 4, 3);
    d.select(2, 1, 2, 1);
    EXPECT_EQ(size->currentText(), QStringLiteral("13")) << "the size box follows the current cell";
}

TEST_P(PreviewWindowTest, SaveWritesTheTemplateAndSaveAsAnotherFileOnly) {
    // The answer of the save dialog is changed through this pointer during the test, while the
    // program holds the same object.
    auto dialogs = std::make_shared<PreviewSaveDialog>();
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::Core().fileDialogs = dialogs;
    gSettings.DftPathRpt = dir.filePath(QStringLiteral("Report"));
    const QString tpl = makeTemplate(1, 0, QStringLiteral("单据.tab"));
    DesignWindow d(tpl);
    vrpt::ChinaExcel& x = *d.w.ExcelRpt;
    x.SetCellText(5, 1, QStringLiteral("第一次"));
    d.click(d.w.tbToolBar, "Save");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("保存文件【") + tpl + QStringLiteral("】成功！"));
    vrpt::ChinaExcel reread;
    ASSERT_TRUE(reread.OpenFile(tpl));
    EXPECT_EQ(reread.GetCellText(5, 1), QStringLiteral("第一次"));

    const QString other = dir.filePath(QStringLiteral("另存.tab"));
    dialogs->path = other;
    x.SetCellText(5, 1, QStringLiteral("第二次"));
    d.click(d.w.tbToolBar, "SaveAs");
    // The dialog is offered the report folder and the template's name without its extension.
    // Folder and name are joined before comparing, so it does not matter how the request splits
    // them.
    EXPECT_EQ(QDir(dialogs->asked.folder).filePath(dialogs->asked.fileName),
              QDir(gSettings.DftPathRpt).filePath(QStringLiteral("单据")))
        << dialogs->asked.folder.toStdString() << " " << dialogs->asked.fileName.toStdString();
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("另存为文件【") + other + QStringLiteral("】成功！"));
    ASSERT_TRUE(reread.OpenFile(other));
    EXPECT_EQ(reread.GetCellText(5, 1), QStringLiteral("第二次"));
    ASSERT_TRUE(reread.OpenFile(tpl));
    EXPECT_EQ(reread.GetCellText(5, 1), QStringLiteral("第一次")) << "save as leaves the template";
    // Saving under another name does not move the window to that file: the next plain save goes to
    // the original template again.
    EXPECT_EQ(d.w.FileName(), tpl);
    d.click(d.w.tbToolBar, "Save");
    ASSERT_TRUE(reread.OpenFile(tpl));
    EXPECT_EQ(reread.GetCellText(5, 1), QStringLiteral("第二次")) << "a later save writes the template again";

    // Cancelled: nothing written, nothing said.
    dialogs->path.clear();
    boxes.Clear();
    d.click(d.w.tbToolBar, "SaveAs");
    EXPECT_EQ(boxes.Count(), 0);

    // Saved as: the sheet counts as saved, so leaving the design page asks nothing.
    dialogs->path = dir.filePath(QStringLiteral("另存3.tab"));
    // Selecting a cell marks the sheet as edited, as in the page switch test, so without the save
    // that follows the switch would ask its question.
    d.select(5, 1, 5, 1);
    x.SetCellText(5, 1, QStringLiteral("第三次"));
    d.click(d.w.tbToolBar, "SaveAs");
    boxes.Clear();
    clickTab(d.w, 0);
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();

    // A template in a folder whose name begins with "表格" is saved to its file like any other.
    const QString named = makeTemplate(1, 0, QStringLiteral("表格1.tab"));
    DesignWindow t(named);
    t.w.ExcelRpt->SetCellText(5, 1, QStringLiteral("表格"));
    t.click(t.w.tbToolBar, "Save");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("保存文件【") + named + QStringLiteral("】成功！"));

    // A write that fails ends the command: logged, nothing said.
    dialogs->path = dir.filePath(QStringLiteral("无此目录/另存.tab"));
    boxes.Clear();
    t.click(t.w.tbToolBar, "SaveAs");
    // The template is replaced by a folder of the same name. A file cannot be written there,
    // whatever rights the user running the test has.
    ASSERT_TRUE(QFile::remove(named));
    ASSERT_TRUE(QDir().mkdir(named));
    t.click(t.w.tbToolBar, "Save");
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    QFile log(mdlFile::LogFolder() + QStringLiteral("/ErrorOper.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // One entry for each of the two failed commands, the save under a path without a folder and
    // the plain save.
    EXPECT_EQ(log.readAll().count("tbToolBar_ButtonClick"), 2);
    gSettings.DftPathRpt.clear();
}

// Another template that cannot be opened leaves the window on the one it had: 保存 afterwards writes
// that template as it was, never an empty sheet over it.
TEST_P(PreviewWindowTest, ATemplateThatFailsToOpenLeavesTheOpenOneForSave) {
    const struct {
        const char* name;
        // The first file has the right format but places a cell in row 9 of a sheet of two rows.
        // The second bears the name of a workbook and is none.
        QByteArray bytes;
    } cases[] = {{"坏.tab", R"({"format":"vr-report-template","version":1,"rows":2,"cols":2,"cells":[{"r":9,"c":1}]})"},
                 {"坏.xlsx", "PK\x03\x04 not a workbook"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tpl = makeTemplate(1, 0, QStringLiteral("单据.tab"));
        QFile read(tpl);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        // Taken before the window opens the template, so the comparison at the end covers opening,
        // the failed attempt and saving. The template already has its option set, so opening alone
        // does not rewrite it.
        const QByteArray bytes = read.readAll();
        read.close();
        const QString bad = dir.filePath(QString::fromUtf8(c.name));
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        DesignWindow d(tpl);
        boxes.Clear();
        d.w.OpenRptFile(bad, 1);
        EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString(); // logged, not said
        EXPECT_EQ(d.w.FileName(), tpl);
        EXPECT_EQ(d.w.ExcelRpt->GetCellText(2, 1), QStringLiteral("设备："));
        // The save shows which file and which content the window still holds. A sheet cleared by
        // the failed attempt would be written over the template here.
        d.click(d.w.tbToolBar, "Save");
        EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("保存文件【") + tpl + QStringLiteral("】成功！"));
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), bytes) << "the template open before is written as it was";
        read.close();
    }
}

TEST_P(PreviewWindowTest, LayoutPromptsRoundHalvesToEvenAndRefuseWhatIsNoNumber) {
    DesignWindow d(makeTemplate());
    vrpt::ChinaExcel& x = *d.w.ExcelRpt;
    // The cases run in order, and a refused answer leaves the value of the case before. 12.5 gives
    // 12 and 13.5 gives 14. An empty answer keeps 14 and is not an error, while a single space is
    // refused. 40000 does not fit 16 bits, nor 3000000000 32 bits. -1 is accepted as a number and
    // gives 0.
    struct Case {
        const char* key;
        const char* answer;
        std::function<int()> read;
        int expected;
        bool refused;
    } const cases[] = {
        {"SetOnePrintPageDetailZoneRows", "12.5", [&] { return x.DetailRowsPerPage(); }, 12, false},
        {"SetOnePrintPageDetailZoneRows", "13.5", [&] { return x.DetailRowsPerPage(); }, 14, false},
        {"SetOnePrintPageDetailZoneRows", "", [&] { return x.DetailRowsPerPage(); }, 14, false},
        {"SetOnePrintPageDetailZoneRows", "abc", [&] { return x.DetailRowsPerPage(); }, 14, true},
        {"SetOnePrintPageDetailZoneRows", "40000", [&] { return x.DetailRowsPerPage(); }, 14, true},
        {"SetMinRows", "5", [&] { return x.GetCellUserValue(1, 2); }, 5, false},
        {"SetMinRows", "3000000000", [&] { return x.GetCellUserValue(1, 2); }, 5, true},
        {"SetPageFooterRows", "2", [&] { return x.PageFooterRows(); }, 2, false},
        {"SetPagePreFooterRows", "1", [&] { return x.PagePreFooterRows(); }, 1, false},
        {"SetPagePreFooterRows", " ", [&] { return x.PagePreFooterRows(); }, 1, true},
        {"SetPagePreFooterRows", "-1", [&] { return x.PagePreFooterRows(); }, 0, false},
        {"SetPageFooterRows", "-40000", [&] { return x.PageFooterRows(); }, 2, true},
    };
    // The log grows through the whole test, so each case compares the number of entries before and
    // after. A log that does not exist yet counts as 0.
    auto logged = [] {
        QFile log(QDir(mdlFile::LogFolder()).filePath(QStringLiteral("ErrorOper.log")));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("tbToolBarEx_ButtonMenuClick")) : 0;
    };
    for (const Case& c : cases) {
        boxes.Clear();
        const int before = logged();
        InputBoxScript answer({QString::fromUtf8(c.answer)});
        d.menuItem("CommonMenu", c.key);
        EXPECT_EQ(c.read(), c.expected) << c.key << " " << c.answer;
        EXPECT_EQ(boxes.Count(), 0) << c.key << " " << c.answer << ": a refused answer is only logged";
        EXPECT_EQ(logged() - before, c.refused ? 1 : 0) << c.key << " " << c.answer;
        // A refused answer is not asked for again.
        EXPECT_EQ(answer.asked, 1);
    }
    {
        InputBoxScript answer({QStringLiteral("2,7010|15,7012")});
        // The list is stored as typed in the user string of cell (2,2), and the next prompt offers
        // it as its default text.
        d.menuItem("CommonMenu", "SetSubRptList");
        EXPECT_EQ(x.GetCellUserString(2, 2), QStringLiteral("2,7010|15,7012"));
        EXPECT_EQ(answer.lastDefault, QString());
    }
    {
        // nullopt stands for the cancelled box. Cancelling empties the list, whereas an empty
        // answer to the detail rows prompt above leaves its number alone.
        InputBoxScript cancel({std::nullopt});
        d.menuItem("CommonMenu", "SetSubRptList");
        EXPECT_EQ(cancel.lastDefault, QStringLiteral("2,7010|15,7012"));
        EXPECT_EQ(x.GetCellUserString(2, 2), QString()) << "cancel clears the list";
    }
}

TEST_P(PreviewWindowTest, CodeAndPictureMarksToggleWithTheirQuestions) {
    DesignWindow d(makeTemplate());
    vrpt::ChinaExcel& x = *d.w.ExcelRpt;
    d.select(3, 1, 4, 2);
    // The marks are kept in the user value: 5 for a barcode, 6 for a QR code, 1005 for a picture.
    // Only a cell that already has the asked-for mark leads to the question, so the 5 here is
    // replaced without one.
    x.SetCellUserValue(3, 1, 3, 1, 5);
    boxes.Clear();
    d.menuItem("CommonMenu", "setqrcode");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经成功设置二维码")) << "a barcode cell is no QR cell";
    // The mark goes to each of the four selected cells, not just to the current one.
    for (auto [r, c] : {std::pair{3, 1}, {3, 2}, {4, 1}, {4, 2}})
        EXPECT_EQ(x.GetCellUserValue(r, c), 6);
    x.SetCellUserString(3, 1, 4, 2, QStringLiteral("[Code]"));
    boxes.Queue({vbNo});
    d.menuItem("CommonMenu", "setqrcode");
    EXPECT_EQ(x.GetCellUserValue(4, 2), 6) << "No keeps the marks";
    // Yes clears the user value and the user string of the selection together, so no text is left
    // behind for a code that is no longer drawn.
    boxes.Queue({vbYes});
    d.menuItem("CommonMenu", "setqrcode");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经是二维码，是否取消二维码效果，单击是取消二维码"));
    EXPECT_EQ(x.GetCellUserValue(4, 2), 0);
    EXPECT_EQ(x.GetCellUserString(4, 2), QString()) << "the QR text goes with the mark";

    d.menuItem("CommonMenu", "barcode");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经成功设置一维码"));
    EXPECT_EQ(x.GetCellUserValue(3, 2), 5);
    boxes.Queue({vbYes});
    d.menuItem("CommonMenu", "barcode");
    EXPECT_EQ(x.GetCellUserValue(3, 2), 0);

    // The picture mark toggles in the same way: the first call sets it and reports, the second
    // asks and takes it away.
    d.menuItem("CommonMenu", "SetAutoImg");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("已经成功设置为图片打印状态"));
    EXPECT_EQ(x.GetCellUserValue(4, 1), 1005);
    boxes.Queue({vbYes});
    d.menuItem("CommonMenu", "SetAutoImg");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("当前状态已经是动态图片打印状态,单击是取消图片打印状态"));
    EXPECT_EQ(x.GetCellUserValue(4, 1), 0);

    // The money type is a flag of its own beside the user value. Going back to the normal type has
    // to clear it in all four cells.
    d.menuItem("CommonMenu", "SetCellFinanceType");
    EXPECT_TRUE(x.Sheet().at(4, 2).money);
    d.menuItem("CommonMenu", "SetCellNormalType");
    for (auto [r, c] : {std::pair{3, 1}, {3, 2}, {4, 1}, {4, 2}})
        EXPECT_FALSE(x.Sheet().at(r, c).money) << r << c;

    vrtest::ModalScript script("dlgQRCode", [](QWidget* box) { box->close(); });
    d.menuItem("CommonMenu", "seecode");
    EXPECT_EQ(script.shown, 1);
}

TEST_P(PreviewWindowTest, FormulaItemsWriteTheirFormulasAndCheckTheFooter) {
    DesignWindow d(makeTemplate());
    vrpt::ChinaExcel& x = *d.w.ExcelRpt;
    x.SetRowCount(20);
    d.select(7, 3, 7, 3);
    // The sum is written under the selected cell: from (7,3) it goes to (8,3) and begins at C7,
    // column 3 being C. The end of the range is expected exactly as C0.
    d.menuItem("FuncMenu", "SumVert");
    EXPECT_EQ(x.GetCellFormula(8, 3), QStringLiteral("Sum(C7:C0)"));
    d.select(18, 1, 18, 1);
    boxes.Clear();
    // Without footer rows the page subtotal could not work, so the command warns and writes
    // nothing.
    d.menuItem("FuncMenu", "FieldPageCount");
    EXPECT_EQ(boxes.LastPrompt(),
              QStringLiteral("还未设置页脚行数或者页前脚行数，设置分页小计将无法起作用！"));
    // With 20 rows and a footer of 2, the subtotal is allowed in rows 19 and 20. Row 18 is one too
    // high and is refused with the number of rows in the message; row 19 is accepted.
    x.SetPageFooterRows(2);
    d.menuItem("FuncMenu", "FieldPageCount");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("页脚行数为 2行，设置分页小计必须在倒数 2行设置！"));
    EXPECT_EQ(x.GetCellFormula(18, 1), QString());
    d.select(19, 1, 19, 1);
    d.menuItem("FuncMenu", "FieldPageCount");
    EXPECT_EQ(x.GetCellFormula(19, 1), QStringLiteral("FieldPageCount(\"@SumP\",0)"));
    d.select(20, 1, 20, 1);
    // Unlike the sum, these items write into the selected cell itself.
    d.menuItem("FuncMenu", "PAGE");
    EXPECT_EQ(x.GetCellFormula(20, 1), QStringLiteral("\"第\"&Page()&\"页  共\"& MaxPage()&\"页\""));
    d.select(20, 2, 20, 2);
    d.menuItem("FuncMenu", "Now");
    EXPECT_EQ(x.GetCellFormula(20, 2), QStringLiteral("Now()"));
}

// Runs each test above once for every engine the macro names. A TEST_P without such a line has no
// parameters to run with.
VR_INSTANTIATE_DB_TEST(PreviewWindowTest);

} // namespace

