// Audit and execution from the input window: the states a user moves through, what each command
// refuses, the log entry, the caller's row, and an update that fails changing nothing on screen.
#include "save_fixture.h"

#include "app/user_settings.h"
#include "records/records_links.h"

#include <QAction>
#include <QLabel>

using namespace inputtest;

namespace {

// Checks the audit and execute commands of the record input window against a real database. The
// fixture builds one table with flag columns and one without, registers each as a record kind and
// stores a row with ID 5 in both. The tests open a window on a row, run a command by toolbar click
// or by calling ProcAudit or ProcExec directly, then compare the last message, the stored row and
// what the window shows. Rights, settings and the connection's failure counter are shared state,
// so the order of setting them around a command matters.
constexpr int kKind = 9941;

// CheckFlag, AuthDate and AuthMan carry the audit, FlagE and ExecMan the execution. PlainRec has
// none of them, which is what makes both commands unsupported there.
const char* kSchema = R"(
table FlagRec
    ID long key
    Code text
    Name text
    ObjID long
    CheckFlag long
    AuthDate date
    AuthMan text
    FlagE long
    FKDate date
    ExecMan text
table PlainRec
    ID long key
    Code text
    Name text
)";

class InputAuditTest : public SaveTestBase {
protected:
    void SetUp() override {
        SaveTestBase::SetUp();
        // A return or fatal failure in the base SetUp leaves only that function, so this one has
        // to stop by itself before it uses the connection.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        ASSERT_NO_FATAL_FAILURE(addKind(kKind, "FlagRec", {{"Code"}, {"Name"}}));
        // The ID is written out in the SQL and must stay equal to kKind.
        ASSERT_TRUE(cfg->conn->Execute(QStringLiteral("Update DBTblList Set ShowExec=1 Where ID=9941")));
        ASSERT_NO_FATAL_FAILURE(addKind(9942, "PlainRec", {{"Code"}, {"Name"}}));
        // Both kinds are listed, so a refusal on PlainRec cannot come from its absence here.
        gSoftParm.CheckList = QStringLiteral("9941,9942,");
        exec(QStringLiteral(
            "Insert Into FlagRec (ID, Code, Name, CheckFlag, FlagE) Values (5, 'A5', '甲', 0, 0)"));
        exec(QStringLiteral("Insert Into PlainRec (ID, Code, Name) Values (5, 'A5', '甲')"));
    }
    // Reads row 5 back from the database, not from the window. The column name is spliced into the
    // SQL because a parameter cannot stand for a column, so pass only literal names.
    QVariant stored(const char* field) {
        return scalar(QStringLiteral("Select %1 From FlagRec Where ID=5").arg(QString::fromLatin1(field)));
    }
};

TEST_P(InputAuditTest, AuditAndExecuteMoveThroughTheirStates) {
    struct Case {
        const char* key; // the toolbar button clicked
        long stored;     // the flag before
        const char* message;
        long after;          // the flag stored afterwards
        const char* label;   // the window's label afterwards
        const char* caption; // the button's caption afterwards
        const char* man;     // the person stored afterwards
    };
    const Case cases[] = {
        {"Audit", 0, "单据审核成功！", 1, "已审核", "反审", "张三"},
        {"Audit", 1, "已经审核不能再审核！", 1, "已审核", "审核",
         "王五"}, // the caption offered audit: refused
        {"Exec", 0, "单据执行成功！", 1, "已执行", "反执行", "张三"},
        {"Exec", 1, "已经执行不能再执行！", 1, "已执行", "执行", "王五"},
    };
    for (const Case& c : cases) {
        const bool audit = QLatin1String(c.key) == QLatin1String("Audit");
        const char* flag = audit ? "CheckFlag" : "FlagE";
        const char* man = audit ? "AuthMan" : "ExecMan";
        // Each case resets the row, so the cases do not depend on their order. 王五 is stored
        // beforehand to tell the outcomes apart: success replaces him with 张三, a refusal leaves
        // him.
        exec(QStringLiteral("Update FlagRec Set %1=?, %2='王五' Where ID=5")
                 .arg(QLatin1String(flag), QLatin1String(man)),
             {int(c.stored)});
        dlgInputEx& d = open(kKind, "FlagRec", 3, 5);
        QAction* button = d.TopButton(QString::fromLatin1(c.key));
        ASSERT_TRUE(button);
        // The button offers the command for the record's state; here it is made to offer the first one.
        button->setText(audit ? QStringLiteral("审核") : QStringLiteral("执行"));
        boxes().Clear();
        ClickTop(d, c.key);
        EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(c.message)) << c.key << c.stored;
        EXPECT_EQ(stored(flag).toInt(), c.after) << c.key << c.stored;
        EXPECT_EQ(stored(man).toString(), QString::fromUtf8(c.man)) << c.key << c.stored;
        EXPECT_EQ((audit ? d.lblFlag : d.lblExec)->text(), QString::fromUtf8(c.label)) << c.key << c.stored;
        // After a refusal the caption stays as the test set it: with CheckFlag 1 the label reads
        // 已审核 while the button still says 审核.
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption)) << c.key << c.stored;
    }
    // Taking back works from either state and clears the date and the person.
    for (long before : {1L, 0L}) {
        exec(QStringLiteral(
                 "Update FlagRec Set CheckFlag=?, AuthMan='王五', AuthDate='2024-01-02' Where ID=5"),
             {int(before)});
        dlgInputEx& d = open(kKind, "FlagRec", 3, 5);
        // The caption, not the stored flag, decides the direction of the click: with 反审 on the
        // button, even a row whose flag is already 0 reports success.
        d.TopButton(QStringLiteral("Audit"))->setText(QStringLiteral("反审"));
        boxes().Clear();
        ClickTop(d, "Audit");
        EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("单据反审核成功！"));
        EXPECT_EQ(stored("CheckFlag").toInt(), 0);
        // An empty and a null QString compare equal, so either passes for the person, while the
        // date must be NULL.
        EXPECT_EQ(stored("AuthMan").toString(), QString());
        EXPECT_TRUE(stored("AuthDate").isNull());
        EXPECT_EQ(d.lblFlag->text(), QStringLiteral("未审核"));
        EXPECT_EQ(d.TopButton(QStringLiteral("Audit"))->text(), QStringLiteral("审核"));
    }
}

TEST_P(InputAuditTest, WhatTheCommandsRefuse) {
    // A record not stored yet.
    dlgInputEx& d = open(kKind, "FlagRec", 2, -1);
    // Called directly, the command takes its direction from the argument: 1 sets the flag, 0 takes
    // it back.
    d.ProcAudit(1);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("还未保存不能审核！"));
    d.ProcExec(1);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("还未保存不能执行！"));
    // A table without the flags.
    dlgInputEx& p = open(9942, "PlainRec", 3, 5);
    // The boxes are not cleared between these calls; each expected text differs from the one
    // before, so an old prompt cannot pass for a new one.
    p.ProcAudit(1);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("不支持审核操作！"));
    p.ProcExec(1);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("不支持执行操作！"));
    // Rights 5 and 6 of the window's command.
    SetRights(false, {{kMsg, QStringLiteral("AAAANA")}});
    dlgInputEx& r = open(kKind, "FlagRec", 3, 5);
    boxes().Clear();
    r.ProcAudit(1);
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("没有对该操作的权限")));
    // The window was opened while the sixth letter was still A, so this refusal shows that rights
    // are read when the command runs, not when the window opens.
    SetRights(false, {{kMsg, QStringLiteral("AAAAAN")}});
    r.ProcExec(1);
    EXPECT_TRUE(boxes().LastPrompt().contains(QStringLiteral("没有对该操作的权限")));
    EXPECT_EQ(stored("CheckFlag").toInt(), 0);
    EXPECT_EQ(stored("FlagE").toInt(), 0);
}

TEST_P(InputAuditTest, AFailedUpdateChangesNothingOnScreen) {
    dlgInputEx& d = open(kKind, "FlagRec", 3, 5);
    const QString label = d.lblFlag->text();
    boxes().Clear();
    // The check reads first; the update is the statement after it.
    conn().SetFailAfter(2);
    d.ProcAudit(1);
    // Switched off before the checks, since stored() queries the database too.
    conn().SetFailAfter(0);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("无法完成此操作"));
    EXPECT_EQ(stored("CheckFlag").toInt(), 0);
    // The flag held by the window must still agree with the row after the failure.
    EXPECT_EQ(d.mlngCheckFlag, 0);
    EXPECT_EQ(d.lblFlag->text(), label);
    EXPECT_EQ(d.TopButton(QStringLiteral("Audit"))->text(), QStringLiteral("审核"));
    // A second try, with nothing failing, audits.
    d.ProcAudit(1);
    EXPECT_EQ(stored("CheckFlag").toInt(), 1);
}

TEST_P(InputAuditTest, AnAuditIsLoggedAndRefreshesTheCallersRow) {
    gSettings.AutoLog = 1;
    auto* grid = listGrid({QStringLiteral("ID"), QStringLiteral("CheckFlag"), QStringLiteral("AuthMan")},
                          {{QStringLiteral("5"), QStringLiteral("0"), QString()}});
    dlgInputEx& d = open(kKind, "FlagRec", 3, 5, grid);
    d.ProcAudit(1);
    // Put back before the assertions, because a failing ASSERT_TRUE would leave the test early
    // with logging still on.
    gSettings.AutoLog = 0;
    // Row 0 holds the headings and the named columns start at 1, so CheckFlag is column 2 and
    // AuthMan column 3.
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("1"));
    EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("张三"));
    auto log = conn().OpenRecordset(QStringLiteral("Select BillCode, Operation, Action From Sys_Log"));
    ASSERT_TRUE(log && !log->EOF_());
    EXPECT_EQ(log->Value(0).toString(), QStringLiteral("A5"));
    // Operation receives the record's Name, and Action the window's command followed by the step
    // taken.
    EXPECT_EQ(log->Value(1).toString(), QStringLiteral("甲"));
    EXPECT_EQ(log->Value(2).toString(), QStringLiteral("保存测试:审核"));
}

TEST_P(InputAuditTest, ExecutingAPaymentUpdatesItsContractInTheSameTransaction) {
    ASSERT_NO_FATAL_FAILURE(addKind(9943, "HT_FKB", {{"FKMoneySQ"}}));
    exec(QStringLiteral("Insert Into HT_FKB (ID, ObjID, FKMoneySQ, FlagE) Values (1, 3, 100, 0)"));
    // Taken before the hook is replaced. The replacement captures calls and fail by reference, so
    // it must not stay installed once this test returns.
    mdlLinks::KeepLinks<RecordsLinks> keep{mdlLinks::Records()};
    std::vector<QString> calls;
    bool fail = true;
    mdlLinks::Records().updateHTLR = [&](const QString& parent, int parentID, const QString& child,
                                         int childID) {
        calls.push_back(QStringLiteral("%1 %2 %3 %4").arg(parent).arg(parentID).arg(child).arg(childID));
        // Raised after the call is recorded, so the failed attempt counts as well: one failure and
        // one success make the two calls expected below.
        if (fail) vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("合同汇总失败"));
    };
    dlgInputEx& d = open(9943, "HT_FKB", 3, 1, nullptr, 3);
    d.ProcExec(1);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("无法完成此操作"));
    // The error came from the hook, yet the flag is still 0: the execution and the contract totals
    // succeed or fail together.
    EXPECT_EQ(scalar(QStringLiteral("Select FlagE From HT_FKB Where ID=1")).toInt(), 0);
    fail = false;
    d.ProcExec(1);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("单据执行成功！"));
    EXPECT_EQ(scalar(QStringLiteral("Select FlagE From HT_FKB Where ID=1")).toInt(), 1);
    ASSERT_EQ(calls.size(), 2u);
    // Contract 3 is the owner passed to open, and 1 is the payment's own ID.
    EXPECT_EQ(calls.back(), QStringLiteral("HTB 3 HT_FKB 1"));
    // Without an owning contract the totals are left alone.
    exec(QStringLiteral("Insert Into HT_FKB (ID, ObjID, FKMoneySQ, FlagE) Values (2, 0, 100, 1)"));
    dlgInputEx& e = open(9943, "HT_FKB", 3, 2, nullptr, 0);
    e.ProcExec(0);
    EXPECT_EQ(calls.size(), 2u);
}

// TEST_P bodies run only for an instantiated suite, so the tests above depend on this line.
VR_INSTANTIATE_DB_TEST(InputAuditTest);

} // namespace
