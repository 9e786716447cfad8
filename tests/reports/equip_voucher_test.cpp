// Equipment vouchers on both engines: the selection rules, the voucher with its split amounts and
// the rows' codes, a voucher printed again, a failure at each write leaving nothing, and two
// sessions getting distinct codes.
#include "app/session.h"
#include "app/sys_db.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "reports/equip_voucher.h"
#include "security/perm_cache.h"
#include "support/db_test_support.h"
#include "support/fail_each_statement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One equipment record for addRows. source goes to EquipAddType and ly to LYType, the two values
// that decide which split columns of the voucher receive the sum. amount goes to AmountDJ and code
// to CWCode, where an empty text means no voucher yet.
struct VoucherRow {
    int id;
    const char* auth;
    const char* dept;
    const char* source;
    const char* ly;
    const char* code;
    double amount, price;
};

// The tests drive the print command through a grid and look at three places afterwards: the
// voucher table Equip_LSM, the CWCode of the source rows and the grid. The preview is replaced by
// a recorder, so printed counts the jobs that got all the way through.
class EquipVoucherTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        // Set ahead of the base SetUp so that the base already finds it, and with the same prefix
        // the schema is created with below.
        shippedTables = QStringLiteral("tmpvr");
        vrtest::DbTest::SetUp();
        // A skip or fatal failure in the base SetUp merely returns from that function. Without
        // this check the code below would go on with a connection that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        QString error;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &error)) << error.toStdString();
        // The print command is handed no connection, so the shared session has to carry the test's
        // own. TearDown releases it before the base closes the database.
        gSession.DbConn = db->conn;
        gSession.UserName = QStringLiteral("张三");
        gPermCache = std::make_shared<PermDictionary>();
        gPermCache->Loaded = true;
        // The template just has to exist, since the recorder below does not read it. Its path is
        // kept for print().
        QFile tpl(dir.filePath(QStringLiteral("凭证.tab")));
        ASSERT_TRUE(tpl.open(QIODevice::WriteOnly));
        tpl.write("{}");
        tpl.close();
        templateFile = tpl.fileName();
        // Stands in for the preview window. A missing recordset is recorded as -1, which keeps it
        // apart from an empty one, and the job is copied so that a test can still read its records
        // after the command has returned.
        mdlLinks::Records().printPreview = [this](QWidget*, const RecordPrintJob& j) {
            ++printed;
            lastMain = j.main ? j.main->RecordCount() : -1;
            lastDetail = j.detail ? j.detail->RecordCount() : -1;
            lastJob = j;
        };
    }
    void TearDown() override {
        gSession.DbConn.reset();
        gPermCache.reset();
        vrtest::DbTest::TearDown();
    }
    // Puts each record into the table and into the grid, because the selection rules and the
    // voucher draw on both. makeGrid must have run before, and the grid values must stay in the
    // order of its keys.
    void addRows(std::initializer_list<VoucherRow> rows) {
        for (const VoucherRow& r : rows) {
            ASSERT_TRUE(conn().ExecuteP(
                QStringLiteral(
                    "Insert Into EquipMent (ID,AuthStatus,EquipType,DepartMent,UseDepartMent,AccountType,"
                    "LBSubject,EquipAddType,LYType,CWCode,AmountDJ,Price) Values (?,?,?,?,?,?,?,?,?,?,?,?)"),
                {r.id, QString::fromUtf8(r.auth), QStringLiteral("固定资产"), QString::fromUtf8(r.dept),
                 QStringLiteral("车间"), QStringLiteral("财务"), QStringLiteral("科目"),
                 QString::fromUtf8(r.source), QString::fromUtf8(r.ly), QString::fromUtf8(r.code), r.amount,
                 r.price}));
            // The old row count is the index of the new last row. Row 0 is the header, so with IDs
            // running from 1 the grid row equals the ID, which the tests rely on when they select
            // rows.
            const int g = grid.Rows();
            grid.SetRows(g + 1);
            const QVariantList values = {r.id,
                                         QString::fromUtf8(r.auth),
                                         QStringLiteral("固定资产"),
                                         QString::fromUtf8(r.dept),
                                         QStringLiteral("财务"),
                                         QStringLiteral("科目"),
                                         QString::fromUtf8(r.source),
                                         QString::fromUtf8(r.code)};
            for (int c = 0; c < values.size(); ++c)
                grid.SetTextMatrix(g, c, values[c].toString());
        }
    }
    // Leaves a grid with nothing but its header row. CWCode is column 7, the number used directly
    // in the tests. LYType has no column here, so differences in it cannot be seen in the grid.
    void makeGrid() {
        const char* keys[] = {"ID",          "AuthStatus", "EquipType",    "DepartMent",
                              "AccountType", "LBSubject",  "EquipAddType", "CWCode"};
        grid.SetCols(int(std::size(keys)));
        grid.SetFixedRows(1);
        grid.SetRows(1);
        for (int c = 0; c < int(std::size(keys)); ++c)
            grid.SetColKey(c, QString::fromLatin1(keys[c]));
    }
    // Clears the old selection first, so the list given is the whole selection and an empty list
    // selects nothing.
    void select(std::initializer_list<int> rows) {
        for (int r = 1; r < grid.Rows(); ++r)
            grid.SetIsSelected(r, false);
        for (int r : rows)
            grid.SetIsSelected(r, true);
    }
    // A failed query or an empty result gives -1, so a check for 0 vouchers cannot pass because of
    // a broken query.
    int count(const QString& sql) {
        auto rs = conn().OpenRecordsetP(sql, {});
        return rs && !rs->EOF_() ? rs->Value(0).toInt() : -1;
    }
    // A missing row gives "?", while a row whose code is empty or null gives an empty text. A
    // check for "no code" therefore also proves that the row is there.
    QString rowCode(int id) {
        auto rs = conn().OpenRecordsetP(QStringLiteral("Select CWCode From EquipMent Where ID=?"), {id});
        return rs && !rs->EOF_() ? rs->Value(0).toString() : QStringLiteral("?");
    }
    // The second argument from the end is 0 for printing and 1 for designing, which one test
    // passes directly.
    void print(long kind = 5106) { mdlRpt::PrintPreviewGrid(kind, &grid, 0, templateFile, 0, 0); }
    vgrid::FlexGrid grid;
    QTemporaryDir dir;
    QString templateFile;
    // Every question is answered with OK unless a test puts another capture in place.
    MsgBoxCapture boxes{vbOK};
    mdlLinks::KeepLinks<RecordsLinks> keep{mdlLinks::Records()};
    int printed = 0, lastMain = 0, lastDetail = 0;
    RecordPrintJob lastJob;
};

TEST_P(EquipVoucherTest, SelectionRulesRefuseBeforeAnyWrite) {
    makeGrid();
    // Row 2 is the plain, printable record. The others depart from it in one respect: 1 and 3 have
    // no department, 4 is not approved, 5 has another EquipAddType, 6 and 7 carry codes. Row 8
    // equals row 2 and comes after the coded rows.
    addRows({{1, "办理审结", "", "上级调拨", "供应部队", "", 1, 10},
             {2, "办理审结", "一车间", "上级调拨", "供应部队", "", 1, 10},
             {3, "办理审结", "", "上级调拨", "供应部队", "", 1, 10},
             {4, "审批中", "一车间", "上级调拨", "供应部队", "", 1, 10},
             {5, "办理审结", "一车间", "本级自筹", "供应部队", "", 1, 10},
             {6, "办理审结", "一车间", "上级调拨", "供应部队", "77", 1, 10},
             {7, "办理审结", "一车间", "上级调拨", "供应部队", "78", 1, 10},
             {8, "办理审结", "一车间", "上级调拨", "供应部队", "", 1, 10}});
    // The order of the rows counts. A filled department followed by an empty one (2, 3) is
    // refused, and so is a code followed by none (6, 8), where the message lists "77," with
    // nothing behind the comma. The opposite orders pass these checks and are tried after the
    // loop.
    struct Case {
        std::initializer_list<int> rows;
        long kind;
        const char* message; // empty: printed
    } const cases[] = {
        {{}, 5106, "请先选中要打印的记录！"},
        {{2, 4}, 5106, "还未通过最后审批，暂时不能打印！"},
        {{2, 3}, 5106, "必须是同一个部门才能在一起打印，不同部门的不能混合在一起打印！"},
        {{2, 5}, 5106, "选定的库存物资资产来源必须一致才能一起打印！"},
        {{6, 8}, 5106, "同一个流水码才能一起打印，不同部门的不能混合在一起打印！流水码[77,]"},
        {{6, 7}, 5106, "同一个流水码才能一起打印，不同部门的不能混合在一起打印！流水码[77,78]"},
        {{2}, 4242, ""}, // a kind without voucher tables: logged, nothing said
    };
    for (const Case& c : cases) {
        select(c.rows);
        boxes.Clear();
        print(c.kind);
        EXPECT_EQ(boxes.LastPrompt(), QString::fromUtf8(c.message))
            << c.message << " / " << boxes.LastPrompt().toStdString();
        // A refusal must come before the first write, so neither a voucher nor a print job may
        // exist after any case.
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_LSM")), 0) << c.message;
        EXPECT_EQ(printed, 0) << c.message;
    }
    // Rows without a voucher ahead of one with a voucher print that voucher: nothing is made and the
    // rows without one keep no code.
    select({2, 6});
    boxes.Clear();
    print();
    EXPECT_EQ(printed, 1) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_LSM")), 0);
    // Printing the existing voucher 77 must not spread its code to row 2, neither in the grid nor
    // in the table.
    EXPECT_EQ(grid.TextMatrix(2, 7), QString());
    EXPECT_EQ(rowCode(2), QString());
    printed = 0;

    // An empty department followed by a filled one passes the checks; the two departments still
    // make two groups, which one voucher cannot sum.
    select({1, 2});
    boxes.Clear();
    print();
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("不能在一张凭证上打印")))
        << boxes.LastPrompt().toStdString();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_LSM")), 0);
}

TEST_P(EquipVoucherTest, CountsAskAndRefuseAboveEight) {
    makeGrid();
    // Nine records alike in all but the ID, so the number selected is all that can change the
    // outcome.
    for (int i = 1; i <= 9; ++i)
        addRows({{i, "办理审结", "一车间", "上级调拨", "供应部队", "", 1, 10}});
    // Six rows bring one question and seven bring a second. Nine bring both questions and are then
    // refused, so the limit is checked after the asking.
    struct Case {
        int n, questions;
        bool refused;
    } const cases[] = {{6, 1, false}, {7, 2, false}, {9, 2, true}};
    for (const Case& c : cases) {
        // The round before left a voucher and codes behind. Without clearing table and grid, the
        // next selection would be taken as rows of an existing voucher and not as new ones.
        conn().Execute(QStringLiteral("Delete From Equip_LSM"));
        conn().Execute(QStringLiteral("Update EquipMent Set CWCode=''"));
        for (int r = 1; r < grid.Rows(); ++r)
            grid.SetTextMatrix(r, 7, QString());
        for (int r = 1; r < grid.Rows(); ++r)
            grid.SetIsSelected(r, r <= c.n);
        boxes.Clear();
        printed = 0;
        print();
        int questions = 0;
        // Adds 1 for each box with the question icon, so other messages do not count.
        for (const auto& m : boxes.Messages())
            questions += m.Icon() == vbQuestion;
        EXPECT_EQ(questions, c.questions) << c.n;
        EXPECT_EQ(printed, c.refused ? 0 : 1) << c.n;
        if (c.refused) {
            EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("选中超过8条记录，请选中不要超过8条记录!"));
        }
    }
    // Cancel at the first question stops.
    boxes.Clear();
    printed = 0;
    // Created while the first capture is still alive, it takes over the answers for the rest of
    // the test. One selected row is enough, as the first question is asked even then.
    MsgBoxCapture cancel(vbCancel);
    select({1});
    print();
    EXPECT_EQ(printed, 0);
}

// The sum is 2 x 30 + 1 x 40 = 100 and the quantity 2 + 1 = 3, so a sum that ignored the
// quantities would give 70 and be noticed.
TEST_P(EquipVoucherTest, TheVoucherSumsSplitsAndCodesItsRowsAndPrintsAgain) {
    makeGrid();
    addRows({{1, "办理审结", "一车间", "上级调拨", "供应部队", "", 2, 30},
             {2, "办理审结", "一车间", "上级调拨", "供应部队", "", 1, 40}});
    select({1, 2});
    print();
    ASSERT_EQ(printed, 1) << boxes.LastPrompt().toStdString();
    auto v = conn().OpenRecordsetP(QStringLiteral("Select * From Equip_LSM"), {});
    ASSERT_TRUE(v && !v->EOF_());
    // The voucher's own ID doubles as its code: CWCode of the voucher, of both records and of the
    // grid rows must all equal it.
    const QString code = v->Value(QStringLiteral("ID")).toString();
    EXPECT_EQ(v->Value(QStringLiteral("CWCode")).toString(), code);
    EXPECT_EQ(v->Value(QStringLiteral("BillMan")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(v->Value(QStringLiteral("ObjIDList")).toString(), QStringLiteral("1,2"));
    EXPECT_DOUBLE_EQ(v->Value(QStringLiteral("TotalAmount")).toDouble(), 3);
    // Both records have the same EquipAddType and LYType, so the full 100 goes to TotalPrice1 and
    // within it to TotalPrice11, and the other branch stays 0. The accessory test further down
    // takes the opposite values and fills TotalPrice2 and TotalPrice22.
    struct Split {
        const char* col;
        double value;
    } const splits[] = {{"TotalPrice", 100}, {"TotalPrice1", 100}, {"TotalPrice11", 100}, {"TotalPrice2", 0},
                        {"TotalPrice12", 0}, {"TotalPrice21", 0},  {"TotalPrice22", 0}};
    for (const Split& s : splits)
        EXPECT_DOUBLE_EQ(v->Value(QString::fromLatin1(s.col)).toDouble(), s.value) << s.col;
    EXPECT_EQ(rowCode(1), code);
    EXPECT_EQ(rowCode(2), code);
    EXPECT_EQ(grid.TextMatrix(1, 7), code) << "the grid shows the code at once";
    // The main recordset is the one voucher and the detail recordset its two lines.
    EXPECT_EQ(lastMain, 1);
    EXPECT_EQ(lastDetail, 2);

    // Printed again: the same voucher, nothing new.
    print();
    // The selection is unchanged, but both rows now carry the code, so the command finds the
    // voucher instead of making a second one.
    EXPECT_EQ(printed, 2);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_LSM")), 1);
    EXPECT_EQ(lastDetail, 2);
}

// The two records differ in LYType alone. The grid has no such column, so the selection checks let
// them through, and the difference first shows when the records are grouped for the voucher.
TEST_P(EquipVoucherTest, RowsOfTwoGroupsAreRefusedAndAMissingTemplateIsToldAtThePreview) {
    makeGrid();
    addRows({{1, "办理审结", "一车间", "上级调拨", "供应部队", "", 1, 10},
             {2, "办理审结", "一车间", "上级调拨", "其他", "", 1, 10}});
    select({1, 2});
    print();
    EXPECT_EQ(printed, 0);
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("不能在一张凭证上打印")))
        << boxes.LastPrompt().toStdString();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_LSM")), 0);
    // The refusal comes from the step that builds the voucher, so it must leave the rows without a
    // code as well.
    EXPECT_EQ(rowCode(1), QString());

    // A missing template is found where the voucher goes to the preview: the voucher and the codes
    // are made by then; a design checks it before anything else.
    select({1});
    boxes.Clear();
    // With 1 for design, the missing file is the first and only message and no voucher is made.
    mdlRpt::PrintPreviewGrid(5106, &grid, 0, dir.filePath(QStringLiteral("没有.tab")), 1, 0);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("报表文件[")));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_LSM")), 0);
    boxes.Clear();
    mdlRpt::PrintPreviewGrid(5106, &grid, 0, dir.filePath(QStringLiteral("没有.tab")), 0, 0);
    EXPECT_TRUE(boxes.LastPrompt().startsWith(QStringLiteral("报表文件[")));
    EXPECT_EQ(boxes.Messages().front().Icon(), vbQuestion) << "the selection is asked about first";
    EXPECT_EQ(printed, 0);
    // Unlike a failed write, a missing template does not take the voucher back: it stays in the
    // table and its row keeps the code.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_LSM")), 1);
    EXPECT_FALSE(rowCode(1).isEmpty());
}

TEST_P(EquipVoucherTest, AFailureAtEachWriteLeavesNothing) {
    makeGrid();
    // The recount of the equipment joins the voucher's transaction.
    grid.SetCols(grid.Cols() + 1);
    // Added before addRows, which fills just the first eight columns, so ObjID is written by hand
    // below.
    grid.SetColKey(grid.Cols() - 1, QStringLiteral("ObjID"));
    addRows({{1, "办理审结", "一车间", "上级调拨", "供应部队", "", 1, 10},
             {2, "办理审结", "一车间", "上级调拨", "供应部队", "", 1, 10}});
    // Both rows point to equipment 50, which has to exist for the recount to have a record to work
    // on.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into EquipMent (ID, Name) Values (50, '主设备')")));
    grid.SetTextMatrix(1, grid.Cols() - 1, QStringLiteral("50"));
    grid.SetTextMatrix(2, grid.Cols() - 1, QStringLiteral("50"));
    select({1, 2});
    // Runs the print again and again with a different statement failing each time, so every point
    // at which the work can break off is tried. The callbacks reset the state, run the command and
    // judge the result, depending on whether the print still went through.
    vrtest::FailEachStatementInTurn(
        vrtest::FaultOn(conn()),
        {.prepare =
             [&] {
                 // Vouchers and codes from the round before are removed from table and grid.
                 // Otherwise the command would print an existing voucher and skip the writes under
                 // test.
                 ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Equip_LSM")));
                 ASSERT_TRUE(conn().Execute(QStringLiteral("Update EquipMent Set CWCode=''")));
                 for (int r = 1; r < grid.Rows(); ++r)
                     grid.SetTextMatrix(r, 7, QString());
                 printed = 0;
                 boxes.Clear();
             },
         .op =
             [&] {
                 print();
                 // A job reaching the preview is the sign of success. A failed write stops the
                 // command before that.
                 return printed != 0;
             },
         .afterFailure =
             [&](int) {
                 // Voucher, record and grid are checked together, since a code shown in the grid
                 // for a voucher that was rolled back would mislead the user and the next print.
                 ASSERT_EQ(count(QStringLiteral("Select Count(*) From Equip_LSM")), 0);
                 ASSERT_EQ(rowCode(1), QString());
                 ASSERT_EQ(grid.TextMatrix(1, 7), QString());
                 // Logged only: after the questions nothing more is shown.
                 for (const MsgBoxRequest& m : boxes.Messages())
                     EXPECT_TRUE(m.prompt.startsWith(QStringLiteral("请确认是打印单挑还是打印多条")))
                         << m.prompt.toStdString();
             },
         // A catalogue question the engine can do without: the voucher then lands whole.
         .afterPassedOver =
             [&](int) {
                 // Here a statement failed and the print still succeeded, so half a result is not
                 // allowed either: one voucher, its code on the row and in the grid, and both
                 // lines in the detail.
                 ASSERT_EQ(count(QStringLiteral("Select Count(*) From Equip_LSM")), 1);
                 EXPECT_NE(rowCode(1), QString());
                 EXPECT_EQ(grid.TextMatrix(1, 7), rowCode(1));
                 EXPECT_EQ(lastDetail, 2);
             },
         .maxRounds = 40});
    // The last round has to end in a complete print. Without this check a command that failed
    // every time would pass the test.
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_LSM")), 1);
    EXPECT_EQ(lastDetail, 2);
}

TEST_P(EquipVoucherTest, TwoSessionsGetDistinctCodes) {
    makeGrid();
    addRows({{1, "办理审结", "一车间", "上级调拨", "供应部队", "", 1, 10},
             {2, "办理审结", "一车间", "上级调拨", "供应部队", "", 1, 10}});
    // Declared outside the block because the other session fills it. It is read after Finish, when
    // that session is done.
    QString otherCode;
    {
        // The other user's voucher, made on its own connection and held open while this one prints.
        vrtest::OtherSession other(*db, [&](Vollex11Conn& c) {
            // Called directly with its own connection for record 2, so the grid and the shared
            // session stay with the user who prints record 1.
            otherCode = mdlRpt::BuildEquipLSM(5106, QStringLiteral("v_EquipMentEx"),
                                              QStringLiteral("EquipMent"), {2}, &c);
        });
        // Makes sure the other session has started before this one prints. Without the wait the
        // two could simply run one after the other and the clash over the code would not be
        // tested.
        other.WaitStarted();
        select({1});
        print();
        // Finish ends the other session and returns its error text, which is empty when all went
        // well.
        EXPECT_EQ(other.Finish(), QString());
    }
    ASSERT_EQ(printed, 1);
    EXPECT_FALSE(otherCode.isEmpty());
    EXPECT_NE(rowCode(1), otherCode);
    // Both vouchers must have landed: distinct codes would be worth little if one of the sessions
    // had lost its voucher.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_LSM")), 2);
}

// The accessory lines of an acceptance (page grid 6094, table Equip_FS): no approval needed, their own
// voucher with the lines' codes, refusals for departments and for groups one voucher cannot sum.
TEST_P(EquipVoucherTest, AccessoryLinesPrintOnAVoucherOfTheirOwn) {
    // There is no AuthStatus column here, and LYType is present. CWCode is the tenth column, so
    // its index is 9 and not 7 as in the equipment grid.
    const char* keys[] = {"ID",          "Code",      "ObjID",        "DepartMent", "UseDepartMent",
                          "AccountType", "LBSubject", "EquipAddType", "LYType",     "CWCode"};
    grid.SetCols(int(std::size(keys)));
    grid.SetFixedRows(1);
    grid.SetRows(1);
    for (int c = 0; c < int(std::size(keys)); ++c)
        grid.SetColKey(c, QString::fromLatin1(keys[c]));
    struct Line {
        int id;
        const char* dept;
        const char* ly;
        double amount, price;
    } const lines[] = {{1, "一车间", "其他", 2, 30},
                       {2, "一车间", "其他", 1, 40},
                       {3, "二车间", "其他", 1, 10},
                       {4, "一车间", "供应部队", 1, 10}};
    for (const Line& l : lines) {
        // Nine values for ten columns: the grid's CWCode stays empty, as the lines have no voucher
        // yet. The same list also starts the insert, where PID, AmountEx and Price bring it to
        // twelve, so its order must match both the keys and the insert.
        const QVariantList values = {l.id,
                                     QStringLiteral("FS%1").arg(l.id),
                                     80,
                                     QString::fromUtf8(l.dept),
                                     QStringLiteral("车间"),
                                     QStringLiteral("财务"),
                                     QStringLiteral("科目"),
                                     QStringLiteral("本级自筹"),
                                     QString::fromUtf8(l.ly)};
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral(
                "Insert Into Equip_FS (ID,Code,ObjID,DepartMent,UseDepartMent,AccountType,LBSubject,"
                "EquipAddType,LYType,PID,AmountEx,Price) Values (?,?,?,?,?,?,?,?,?,?,?,?)"),
            values + QVariantList{90, l.amount, l.price}))
            << conn().LastError().toStdString();
        const int g = grid.Rows();
        grid.SetRows(g + 1);
        for (int c = 0; c < values.size(); ++c)
            grid.SetTextMatrix(g, c, values[c].toString());
    }
    // The main equipment the lines point to. Its quantity of 9 is unlike that of any line, so it
    // would stand out if it got into the detail.
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Insert Into EquipMent (ID, Name, AmountDJ) Values (80, '主设备', 9)")));
    auto fsCode = [&](int id) {
        return conn().Scalar(QStringLiteral("Select CWCode From Equip_FS Where ID=?"), {id}).toString();
    };
    // The department is refused by the selection check. LYType gets past that and is refused as a
    // group that one voucher cannot sum, with a message of its own.
    struct Case {
        std::initializer_list<int> rows;
        const char* message;
    } const refused[] = {
        {{1, 3}, "必须是同一个部门才能在一起打印，不同部门的不能混合在一起打印！"},
        {{1, 4}, "选中的记录来源、使用部门或经费科目不一致，不能在一张凭证上打印！"},
    };
    for (const Case& c : refused) {
        select(c.rows);
        boxes.Clear();
        print(6094);
        EXPECT_EQ(boxes.LastPrompt(), QString::fromUtf8(c.message)) << boxes.LastPrompt().toStdString();
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_LSM")), 0) << c.message;
        EXPECT_EQ(printed, 0) << c.message;
    }

    select({1, 2});
    boxes.Clear();
    print(6094);
    ASSERT_EQ(printed, 1) << boxes.LastPrompt().toStdString();
    auto v = conn().OpenRecordsetP(QStringLiteral("Select * From Equip_LSM"), {});
    ASSERT_TRUE(v && !v->EOF_());
    const QString code = v->Value(QStringLiteral("ID")).toString();
    // The kind passed to print is stored with the voucher, which tells it apart from a voucher for
    // equipment of kind 5106.
    EXPECT_EQ(v->Value(QStringLiteral("DBID")).toInt(), 6094);
    EXPECT_EQ(v->Value(QStringLiteral("DepartMent")).toString(), QStringLiteral("一车间"));
    EXPECT_EQ(v->Value(QStringLiteral("LYType")).toString(), QStringLiteral("其他"));
    // Again 2 x 30 + 1 x 40 = 100, but with the other EquipAddType and LYType, so the sum goes to
    // TotalPrice2 and TotalPrice22 and the first branch stays 0.
    struct Split {
        const char* col;
        double value;
    } const splits[] = {{"TotalAmount", 3}, {"TotalPrice", 100}, {"TotalPrice2", 100}, {"TotalPrice22", 100},
                        {"TotalPrice1", 0}, {"TotalPrice11", 0}, {"TotalPrice12", 0},  {"TotalPrice21", 0}};
    for (const Split& s : splits)
        EXPECT_DOUBLE_EQ(v->Value(QString::fromLatin1(s.col)).toDouble(), s.value) << s.col;
    EXPECT_EQ(fsCode(1), code);
    EXPECT_EQ(fsCode(2), code);
    EXPECT_EQ(fsCode(3), QString()) << "lines off the voucher keep no code";
    EXPECT_EQ(grid.TextMatrix(1, 9), code);
    ASSERT_TRUE(lastJob.detail);
    EXPECT_EQ(lastDetail, 2);
    // The table has its quantity in AmountEx, while the voucher prints AmountDJ, so the detail
    // must offer it under that name. The current line has to show its own 2 or 1, not the 9 of the
    // main equipment.
    EXPECT_DOUBLE_EQ(lastJob.detail->Value(QStringLiteral("AmountDJ")).toDouble(),
                     lastJob.detail->Value(QStringLiteral("AmountEx")).toDouble())
        << "the lines carry the quantity a voucher prints";
    // Printed again: the same voucher.
    print(6094);
    EXPECT_EQ(printed, 2);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Equip_LSM")), 1);
}

VR_INSTANTIATE_DB_TEST(EquipVoucherTest);

} // namespace
