// Printing from the order window, on both engines: the print right, the print-once rule with and
// without the administrator's rights, the executed mark only for a print really made, the modes,
// a missing template, and the size matrix of the lines.
#include "forms/field_widgets.h"
#include "order_form_fixture.h"

#include <QDir>
#include <QFile>
#include <QToolBar>

namespace {

using ordertest::OrderFormTest;

// Gives each print test the stored order RK-1 of kind 31 with two lines, a template file on disk
// and a preview hook that records jobs instead of showing them. A test sets flags and rights,
// opens the window, prints, then compares the recorded jobs, the message boxes and the FlagE read
// back from the table. The report path is a global, so SetUp keeps the old one and TearDown puts
// it back.
class OrderFormPrintTest : public OrderFormTest {
protected:
    ParmsRecord keptParms;
    QString keptRpt;
    std::vector<RecordPrintJob> jobs;
    // What the replaced preview reports as its result; false stands for a preview the user left
    // without printing.
    bool answerPrinted = true;

    void SetUp() override {
        OrderFormTest::SetUp();
        // A skip or fatal failure in the base SetUp ends just that function, so it is checked here
        // before the folder and the database are used.
        if (IsSkipped() || HasFatalFailure()) return;
        keptRpt = gSettings.DftPathRpt;
        gSettings.DftPathRpt = folder->work + QStringLiteral("/Report");
        // Opening a QFile for writing creates no folders, so the subfolder has to exist before
        // writeTemplate runs.
        QDir().mkpath(gSettings.DftPathRpt + QStringLiteral("/出入库"));
        writeTemplate(true);
        // The answer goes back to the window through job.printed, and it is set before the copy is
        // taken, so the recorded job carries it too.
        mdlLinks::Records().printPreview = [this](QWidget*, const RecordPrintJob& job) {
            job.printed = answerPrinted;
            jobs.push_back(job);
        };
        exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, Vender, FlagE, SKType, FKType, TKType, BillDate) "
                            "Values (1, 'RK-1', 31, 'V1', 0, 1, 2, 1, '2024-05-01 00:00:00')"));
        // The tests count on these two lines: the job's detail must hold 2 records, and the size
        // matrix expects M1 first and M2 second.
        exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, OrderNo, BillCode, CLCode, CLName, Amount, Price, IOType) "
                            "Values (1, 1, 'RK-1', 'M1', '轴承', 2, 5, 1), (2, 2, 'RK-1', 'M2', '皮带', 3, 1, 1)"));
    }
    void TearDown() override {
        gSettings.DftPathRpt = keptRpt;
        OrderFormTest::TearDown();
    }
    // With false it removes the template, which is how a case gets a missing one. The ASSERT
    // leaves just this helper and not the calling test.
    void writeTemplate(bool present) {
        const QString path = gSettings.DftPathRpt + QStringLiteral("/出入库/出入库单.tab");
        if (!present) {
            QFile::remove(path);
            return;
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("template");
    }
    // Command 1381 is the one whose rights string the cases vary, so the window must carry that
    // number before it prints. A window that failed to open comes back null for the caller to
    // assert on.
    std::unique_ptr<dlgOrder> openStored(const QString& code = QStringLiteral("RK-1")) {
        auto w = open(31, orderOf(31, code));
        if (w) w->SetMsgID(1381);
        return w;
    }
    // A missing row gives -99, which no case expects, so it can't pass for one of the FlagE values
    // -1, 0 or 1.
    int storedFlagE() {
        auto rs = conn().OpenRecordset(QStringLiteral("Select FlagE From JXC_IOCK Where Code='RK-1'"));
        return rs && !rs->EOF_() ? rs->Value(0).toInt() : -99;
    }
};

// The cases together fix the order of steps: the print right, then the print-once rule, then the
// mark, then the template, then the preview. The missing template still leaves FlagE at 1, and so
// does a preview that answers "not printed", so the mark does not depend on the preview's result.
TEST_P(OrderFormPrintTest, PrintOnceAndTheExecutedMarkFollowTheRightsAndComeBeforeThePreview) {
    struct Case {
        const char* name;
        int flagE, printOne, printExec;
        bool admin, printed, templ;
        // The cases differ in the seventh letter alone: N there takes the print right away.
        const char* perm; // rights of the window's command
        bool previewed;
        // Part of the expected prompt; an empty text means that no box may appear at all.
        const char* message;
        int flagEAfter;
    } cases[] = {
        {"first print marks the order", 0, 1, 1, false, true, true, "AAAAAAA", true, "", 1},
        {"a cancelled print marks the order all the same", 0, 0, 1, false, false, true, "AAAAAAA", true, "", 1},
        {"the mark is written before the template is looked for", 0, 0, 1, true, true, false, "AAAAAAA", false, "不存在", 1},
        {"a reprint is refused", 1, 1, 0, false, true, true, "AAAAAAA", false, "该单据已经打印过", 1},
        {"the administrator reprints", 1, 1, 1, true, true, true, "AAAAAAA", true, "", 1},
        {"a voided order is neither refused nor marked", -1, 1, 1, false, true, true, "AAAAAAA", true, "", -1},
        {"without the print right nothing happens", 0, 0, 1, true, true, true, "AAAAAAN", false, "没有", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have left the order marked, so the flag is set again, and before the
        // window opens and loads it.
        exec(QStringLiteral("Update JXC_IOCK Set FlagE=? Where Code='RK-1'"), {c.flagE});
        gParms.PrintOne = c.printOne;
        gParms.PrintExec = c.printExec;
        // Command 1249 carries the administrator's right of the case; 1073 is granted throughout.
        shelltest::SetRights(false, {{1381, QString::fromLatin1(c.perm)},
                                     {1073, QStringLiteral("A")},
                                     {1249, QString::fromLatin1(c.admin ? "A" : "N")}});
        // Written anew each time, because the missing-template case deletes the file and the cases
        // after it need it back.
        writeTemplate(c.templ);
        answerPrinted = c.printed;
        jobs.clear();
        boxes().Clear();
        auto w = openStored();
        ASSERT_TRUE(w);
        w->ProcPrintPreview(0, 0, 0, 0);
        EXPECT_EQ(jobs.size(), c.previewed ? 1u : 0u);
        if (*c.message)
            EXPECT_TRUE(boxes().LastPrompt().contains(QString::fromUtf8(c.message))) << boxes().LastPrompt().toStdString();
        else
            EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(storedFlagE(), c.flagEAfter);
    }
}

// The executed mark the window's own print wrote is no other user's change: the window's next
// command goes on from it.
TEST_P(OrderFormPrintTest, TheWindowGoesOnFromTheMarkItsOwnPrintWrote) {
    // Without this parameter the print would leave FlagE at 0 and there would be no mark of its
    // own for the window to go on from.
    gParms.PrintExec = 1;
    auto w = openStored();
    ASSERT_TRUE(w);
    // Clicks the visible button whose action has this name, on whichever bar holds it; a null bar
    // counts as empty. FAIL returns from the lambda alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    const auto press = [&](const char* key) {
        for (QToolBar* bar : w->tbrTop)
            for (QAction* action : bar ? bar->actions() : QList<QAction*>{})
                if (action->objectName() == QLatin1String(key) && action->isVisible()) {
                    QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
                    return;
                }
        FAIL() << "no button " << key;
    };
    ASSERT_NO_FATAL_FAILURE(press("PrintPreview"));
    ASSERT_EQ(jobs.size(), 1u);
    // The mark must already be in the table here, otherwise the audit below would prove nothing
    // about it.
    ASSERT_EQ(storedFlagE(), 1);
    boxes().Clear();
    ASSERT_NO_FATAL_FAILURE(press("Audit"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select CheckFlag From JXC_IOCK Where Code='RK-1'")).toInt(), 1)
        << boxes().LastPrompt().toStdString();
}

// All four modes reach the preview with the template and the header record. Mode 1 goes without
// the lines, and mode 0 alone turns FlagE from 0 to 1.
TEST_P(OrderFormPrintTest, EachModeGetsItsJobAndOnlyThePrintMarks) {
    gParms.PrintExec = 1;
    const struct {
        long mode;
        bool lines;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        exec(QStringLiteral("Update JXC_IOCK Set FlagE=0 Where Code='RK-1'"));
        jobs.clear();
        auto w = openStored();
        ASSERT_TRUE(w);
        w->ProcPrintPreview(c.mode, 0, 0, 0);
        // Asserted and not just expected, since front() on an empty vector is undefined.
        ASSERT_EQ(jobs.size(), 1u);
        const RecordPrintJob& job = jobs.front();
        EXPECT_EQ(job.viewType, int(c.mode));
        EXPECT_TRUE(job.templateFile.endsWith(QStringLiteral("出入库/出入库单.tab")));
        EXPECT_TRUE(job.connection.isEmpty()); // never the account set's login
        ASSERT_TRUE(job.main);
        EXPECT_EQ(job.main->Value(QStringLiteral("Code")).toString(), QStringLiteral("RK-1"));
        EXPECT_EQ(bool(job.detail), c.lines);
        if (c.lines) {
            EXPECT_EQ(job.detail->RecordCount(), 2);
        }
        EXPECT_EQ(storedFlagE(), c.mode == 0 ? 1 : 0);
    }
}

// Fills two size columns in the window's grid, reads the matrix back through GetSubRsEx, then
// prints kind 31 with the size box ticked.
TEST_P(OrderFormPrintTest, TheSizeMatrixReplacesOnlyThisOrdersRowsAndKind57PrintsItsOutgoingLines) {
    exec(QStringLiteral("Insert Into JXC_IOCKCJBEx (ID, BillCode, CLCode, Amount) Values (50, 'OTHER', 'M9', 1)"));
    // The transfer holds the same goods twice, outgoing with IOType -1 and incoming with 1; just
    // the outgoing one may appear in the matrix.
    exec(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, FlagE, BillDate) Values "
                        "(2, 'DB-1', 57, 0, '2024-05-01 00:00:00')"));
    exec(QStringLiteral("Insert Into JXC_IOCKCJB (ID, OrderNo, BillCode, CLCode, Amount, IOType) Values "
                        "(3, 1, 'DB-1', 'M1', 4, -1), (4, 2, 'DB-1', 'M1', 4, 1)"));
    struct Case {
        long kind;
        const char* code;
        // The first size column comes back as field M1 and the second as M2, so "M1|1|2" is goods
        // M1 with 1 and 2 pieces. The goods codes happen to look like the field names.
        const char* expected; // CLCode|M1|M2 per printed line
    } cases[] = {{31, "RK-1", "M1|1|2;M2|3|0"}, {57, "DB-1", "M1|1|2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto w = open(c.kind, orderOf(c.kind, QString::fromLatin1(c.code)));
        ASSERT_TRUE(w);
        vgrid::FlexGrid* g = w->grdPage;
        // The new columns go behind the existing ones: two sizes at first and first + 1, then the
        // column keyed SizeEx.
        const int first = g->Cols();
        g->SetCols(first + 3);
        g->SetTextMatrix(0, first, QStringLiteral("尺码S"));
        g->SetTextMatrix(0, first + 1, QStringLiteral("尺码M"));
        g->SetColKey(first + 2, QStringLiteral("SizeEx"));
        const int rows = g->Rows() - g->FixedRows(); // a transfer shows each pair of lines once
        ASSERT_GE(rows, 1);
        for (int i = 0; i < rows; ++i) {
            // The first line gets 1 and 2, a later one 3 and 0, which gives "M1|1|2;M2|3|0" for
            // the two lines of RK-1.
            g->SetTextMatrix(g->FixedRows() + i, first, QString::number(i == 0 ? 1 : 3));
            g->SetTextMatrix(g->FixedRows() + i, first + 1, QString::number(i == 0 ? 2 : 0));
        }
        auto rs = w->GetSubRsEx();
        ASSERT_TRUE(rs);
        QStringList got;
        for (; !rs->EOF_(); rs->MoveNext())
            got << QStringLiteral("%1|%2|%3")
                       .arg(rs->Value(QStringLiteral("CLCode")).toString())
                       .arg(rs->Value(QStringLiteral("M1")).toDouble())
                       .arg(rs->Value(QStringLiteral("M2")).toDouble());
        EXPECT_EQ(got.join(QLatin1Char(';')), QString::fromLatin1(c.expected));
        // The user asks for the size matrix with the window's 打印尺码 box.
        if (c.kind != 31) continue;
        ASSERT_TRUE(w->chkPrintCM->isVisibleTo(w.get()));
        // Clicks near the left edge, over the tick box, because the middle of a wide check box can
        // lie outside the part that reacts.
        QTest::mouseClick(w->chkPrintCM, Qt::LeftButton, {}, QPoint(4, w->chkPrintCM->height() / 2));
        ASSERT_TRUE(w->chkPrintCM->isChecked());
        jobs.clear();
        w->ProcPrintPreview(0, 0, 0, 0);
        ASSERT_EQ(jobs.size(), 1u);
        ASSERT_TRUE(jobs[0].detail);
        // A field M1 in the detail tells the size matrix from the plain lines.
        EXPECT_TRUE(jobs[0].detail->HasField(QStringLiteral("M1")));
    }
    // Counted after both orders built their matrix: the row of the foreign bill must have outlived
    // each rebuild.
    auto other = conn().OpenRecordset(QStringLiteral("Select Count(*) From JXC_IOCKCJBEx Where BillCode='OTHER'"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Value(0).toInt(), 1);
}

VR_INSTANTIATE_DB_TEST(OrderFormPrintTest);

} // namespace
