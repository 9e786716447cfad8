// The input window's checks of a kind's tables before a save: duplicates of the unique fields (asking
// or refusing by the group table, the record itself left out by its ID, values bound), the contract
// amount limits (an equal total passes), and the automatic codes.
#include "save_fixture.h"

#include "app/sys_parms.h"
#include "forms/field_widgets.h"

using namespace inputtest;

namespace {

const char* kSchema = R"(
table DupRec
    ID long key
    Code text
    Name text
    BillCode text
    BarCode text
)";

class InputChecksTest : public SaveTestBase {
protected:
    void SetUp() override {
        SaveTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        mdlSystem::SetParmValue(QStringLiteral("fieldlistDupRec"), QStringLiteral("Code|Name|"));
        ASSERT_NO_FATAL_FAILURE(addKind(9921, "DupRec", {{"Code"}, {"Name"}, {"BillCode"}, {"BarCode"}}));
        exec(QStringLiteral("Insert Into DupRec (ID, Code, Name) Values (5, 'A5', '甲')"));
        exec(QStringLiteral("Insert Into DupRec (ID, Code, Name) Values (6, 'A6', ?)"),
             {QStringLiteral("O'Brien")});
    }
};

TEST_P(InputChecksTest, DuplicatesAskOrRefuseByTheGroupTable) {
    struct Case {
        const char* group; // the kind's group table
        long operation;
        int id;           // the record edited (-1: a new one)
        const char* code; // typed
        const char* name; // typed
        std::vector<int> answers;
        bool passes;
        std::vector<const char*> prompts;
    };
    const Case cases[] = {
        // Asking group tables, in any letter case: No stops, Yes to every duplicate lets the record through.
        {"Pub_CusGroup", 2, -1, "A5", "乙", {vbNo}, false, {"Code[A5]资料已经存在，是否继续录入？"}},
        {"PUB_cusgroup",
         2,
         -1,
         "A5",
         "甲",
         {vbYes, vbYes},
         true,
         {"Code[A5]资料已经存在，是否继续录入？", "Name[甲]资料已经存在，是否继续录入？"}},
        {"equip_group", 2, -1, "A9", "甲", {vbNo}, false, {"Name[甲]资料已经存在，是否继续录入？"}},
        // Refusing group tables: the first duplicate ends the check.
        {"Sys_UGroup", 2, -1, "A5", "甲", {}, false, {"Code[A5]资料已经存在,不能保存，请修改后再保存!"}},
        // Another group table: no duplicate check.
        {"Other_Group", 2, -1, "A5", "甲", {}, true, {}},
        // An edit leaves out the rows holding its stored code: its own values are no duplicates,
        // another record's code is.
        {"ht_group", 3, 5, "A5", "甲", {}, true, {}},
        {"ht_group", 3, 5, "A6", "甲", {}, false, {"Code[A6]资料已经存在,不能保存，请修改后再保存!"}},
        // Values are bound: a quote is a character, found as it is.
        {"ht_group",
         2,
         -1,
         "Q1",
         "O'Brien",
         {},
         false,
         {"Name[O'Brien]资料已经存在,不能保存，请修改后再保存!"}},
        {"ht_group", 2, -1, "Q1", "D'Arcy", {}, true, {}},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.group) + " " + c.code + " " + c.name;
        dlgInputEx& d =
            open(9921, "DupRec", c.operation, c.id, nullptr, 0, nullptr, QString::fromLatin1(c.group));
        d.TableGroup = QString::fromLatin1(c.group);
        Field(d, "Code")->SetText(QString::fromUtf8(c.code));
        Field(d, "Name")->SetText(QString::fromUtf8(c.name));
        boxes().Clear();
        for (int a : c.answers)
            boxes().Queue({a});
        EXPECT_EQ(d.IsValidTblData(), c.passes) << label;
        ASSERT_EQ(boxes().Count(), int(c.prompts.size())) << label << boxes().LastPrompt().toStdString();
        for (size_t i = 0; i < c.prompts.size(); ++i)
            EXPECT_EQ(boxes().Messages()[i].prompt, QString::fromUtf8(c.prompts[i])) << label;
    }
    // Another row sharing the edited record's stored code is left out too.
    exec(QStringLiteral("Insert Into DupRec (ID, Code, Name) Values (7, 'A5', '丁')"));
    dlgInputEx& d = open(9921, "DupRec", 3, 5, nullptr, 0, nullptr, QStringLiteral("ht_group"));
    d.TableGroup = QStringLiteral("ht_group");
    Field(d, "Name")->SetText(QStringLiteral("丁"));
    boxes().Clear();
    EXPECT_TRUE(d.IsValidTblData());
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
}

TEST_P(InputChecksTest, UniqueFieldsAreCleanedAndBlankOrMissingOnesSkipped) {
    mdlSystem::SetParmValue(QStringLiteral("fieldlistDupRec"), QStringLiteral("Code||Missing|Name"));
    dlgInputEx& d = open(9921, "DupRec", 2, -1, nullptr, 0, nullptr, QStringLiteral("ht_group"));
    Field(d, "Code")->SetText(QStringLiteral("  B7 \r\n"));
    Field(d, "Name")->SetText(QStringLiteral(" \n "));
    EXPECT_TRUE(d.IsValidTblData());
    EXPECT_EQ(boxes().Count(), 0);
    EXPECT_EQ(Field(d, "Code")->Text(), QStringLiteral("B7"));
    EXPECT_EQ(Field(d, "Name")->Text(), QString());
}

TEST_P(InputChecksTest, AutomaticCodesFollowTheKindsNumbering) {
    exec(QStringLiteral("Insert Into DupRec (ID, Code, BillCode) Values (7, 'S0001', 'S0001')"));
    struct Case {
        bool autoCode;
        long kind;
        const char* format;
        const char* code; // after the call
        const char* bill;
        const char* bar;
        const char* result;
    };
    const Case cases[] = {
        {true, 9921, "0000", "S0002", "S0002", "0001", "S0002"},
        {false, 9921, "0000", "typed", "typed", "0001", ""},     // only the bar code, whatever AutoCode says
        {true, 6020, "0000", "typed", "S0002", "0001", "S0002"}, // equipment keeps its code
        {false, 9921, "yymmdd", "typed", "typed", "00000001", ""}, // a format that is no number: 8 digits
    };
    for (const Case& c : cases) {
        dlgInputEx& d = open(9921, "DupRec", 2, -1);
        d.AutoCode = c.autoCode;
        d.mlngGridType = c.kind;
        d.Format = QString::fromLatin1(c.format);
        for (const char* f : {"Code", "BillCode", "BarCode"})
            Field(d, f)->SetText(QStringLiteral("typed"));
        EXPECT_EQ(d.SetAutoCode(), QString::fromLatin1(c.result)) << c.kind << c.format;
        EXPECT_EQ(Field(d, "Code")->Text(), QString::fromLatin1(c.code)) << c.kind << c.format;
        EXPECT_EQ(Field(d, "BillCode")->Text(), QString::fromLatin1(c.bill)) << c.kind << c.format;
        EXPECT_EQ(Field(d, "BarCode")->Text(), QString::fromLatin1(c.bar)) << c.kind << c.format;
    }
}

TEST_P(InputChecksTest, AnAutomaticCodeReplacesATakenOneWithoutAQuestion) {
    dlgInputEx& d = open(9921, "DupRec", 2, -1);
    d.AutoCode = true;
    Field(d, "Code")->SetText(QStringLiteral("A5"));
    Field(d, "Name")->SetText(QStringLiteral("新"));
    EXPECT_TRUE(d.ProcSave(false));
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select Code From DupRec Where Name='新'")).toString(),
              QStringLiteral("S0001"));
}

VR_INSTANTIATE_DB_TEST(InputChecksTest);

// Amount limits of contract tables: the owner contract's total (or its settled amount when above 0)
// against the other rows of the same contract plus the amount typed.
class AmountLimitTest : public SaveTestBase {
protected:
    std::shared_ptr<vdb::Recordset> contract(int id) {
        return conn().OpenRecordset(QStringLiteral("Select * From HTB Where ID=%1").arg(id));
    }
};

TEST_P(AmountLimitTest, PaymentsAndCostLinesStayWithinTheContract) {
    ASSERT_NO_FATAL_FAILURE(addKind(9931, "HT_FKB", {{"FKMoneySQ"}}));
    ASSERT_NO_FATAL_FAILURE(addKind(9932, "HT_COST", {{"CBMoney"}}));
    exec(QStringLiteral(
        "Insert Into HTB (ID, Code, Name, TotalPrice, AuthMoney) Values (1, 'H1', '合同一', 1000, 0)"));
    exec(QStringLiteral(
        "Insert Into HTB (ID, Code, Name, TotalPrice, AuthMoney) Values (2, 'H2', '合同二', 1000, 800)"));
    exec(QStringLiteral("Insert Into HT_FKB (ID, ObjID, FKMoneySQ) Values (1, 1, 400)"));
    exec(QStringLiteral("Insert Into HT_FKB (ID, ObjID, FKMoneySQ) Values (2, 2, 300)"));
    exec(QStringLiteral("Insert Into HT_FKB (ID, ObjID, FKMoneySQ) Values (3, 9, 5000)")); // another contract
    exec(QStringLiteral("Insert Into HT_COST (ID, ObjID, CBLB, CBMoney) Values (1, 1, '材料', 700)"));
    struct Case {
        int kind;
        const char* table;
        int contract;
        int id; // the row edited, -1 a new one
        const char* typed;
        const char* refusal; // "" passes
    };
    const Case cases[] = {
        {9931, "HT_FKB", 1, -1, "600", ""}, // 400 + 600 = the total: passes
        {9931, "HT_FKB", 1, -1, "600.5", "总付款金额[1000.5]合同总金额(或结算)[1000]"},
        {9931, "HT_FKB", 1, 1, "1000", ""}, // its own stored 400 is left out
        {9931, "HT_FKB", 2, -1, "500", ""}, // settled 800 = 300 + 500
        {9931, "HT_FKB", 2, -1, "501",
         "总付款金额[801]合同总金额(或结算)[800]"}, // settled amount is the limit
        {9932, "HT_COST", 1, -1, "300", ""},
        {9932, "HT_COST", 1, -1, "300.01", "成本控制金额[1000.01]大于合同总金额(或结算)[1000]"},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.table) + " " + c.typed;
        dlgInputEx& d =
            open(c.kind, c.table, c.id > 0 ? 3 : 2, c.id, nullptr, c.contract, contract(c.contract));
        Field(d, c.kind == 9931 ? "FKMoneySQ" : "CBMoney")->SetText(QString::fromLatin1(c.typed));
        boxes().Clear();
        const bool refused = *c.refusal != 0;
        EXPECT_EQ(d.IsValidTblData(), !refused) << label;
        EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(c.refusal)) << label;
    }
}

TEST_P(AmountLimitTest, SubContractsStayWithinTheMainContractsCostControl) {
    // 4007 is a contract kind whose sub-contracts are held to the cost lines.
    ASSERT_NO_FATAL_FAILURE(addKind(4007, "HTB", {{"Code"}, {"Name"}, {"CBLB"}, {"TotalPrice"}}));
    ASSERT_NO_FATAL_FAILURE(addKind(9933, "HTB", {{"Code"}, {"Name"}, {"CBLB"}, {"TotalPrice"}}));
    exec(QStringLiteral(
        "Insert Into HTB (ID, Code, Name, TotalPrice, ParentID) Values (1, 'M1', '主合同', 9000, 0)"));
    exec(QStringLiteral("Insert Into HTB (ID, Code, Name, TotalPrice, ParentID, CBLB) Values (2, 'S1', "
                        "'子一', 300, 1, '材料')"));
    exec(QStringLiteral("Insert Into HT_COST (ID, ObjID, CBLB, CBMoney) Values (1, 1, '材料', 1000)"));
    struct Case {
        int kind;
        int pid; // the main contract (SetPID)
        const char* category;
        const char* price;
        const char* refusal;
    };
    const Case cases[] = {
        {4007, 1, "材料", "700", ""},
        {4007, 1, "材料", "700.5",
         "主合同费用类别【材料】成本控制金额为： [1000],新增合同后，总额将为 [1000.5]超过了成本控制无法保存"},
        {4007, 1, "", "1", "出于成本管控需求，子合同必须选择成本类别"},
        {4007, 1, "人工", "1", "主合同还未设置成本属性控制，无法增加子合同"},
        {4007, 0, "", "99999", ""},     // a main contract is not held
        {9933, 1, "材料", "99999", ""}, // nor a contract of another kind
    };
    for (const Case& c : cases) {
        dlgInputEx& d = open(c.kind, "HTB", 2, -1);
        d.SetPID(c.pid);
        Field(d, "CBLB")->SetText(QString::fromUtf8(c.category));
        Field(d, "TotalPrice")->SetText(QString::fromLatin1(c.price));
        boxes().Clear();
        EXPECT_EQ(d.IsValidTblData(), *c.refusal == 0) << c.kind << c.category << c.price;
        EXPECT_EQ(boxes().LastPrompt(), QString::fromUtf8(c.refusal)) << c.kind << c.category << c.price;
    }
}

TEST_P(AmountLimitTest, AReceiptAboveItsPlanAsksAndAnEqualOneDoesNot) {
    ASSERT_NO_FATAL_FAILURE(addKind(9934, "HT_SFB", {{"SSMoney"}, {"YSMoney"}}));
    struct Case {
        const char* received;
        int answer; // 0: no question
        bool passes;
    };
    const Case cases[] = {{"500", 0, true}, {"500.25", vbNo, false}, {"500.25", vbYes, true}};
    for (const Case& c : cases) {
        dlgInputEx& d = open(9934, "HT_SFB", 2, -1);
        Field(d, "SSMoney")->SetText(QString::fromLatin1(c.received));
        Field(d, "YSMoney")->SetText(QStringLiteral("500"));
        boxes().Clear();
        if (c.answer) boxes().Queue({c.answer});
        EXPECT_EQ(d.IsValidTblData(), c.passes) << c.received;
        if (c.answer)
            EXPECT_EQ(boxes().LastPrompt(),
                      QStringLiteral("实际收款[500.25]大于收付款计划金额[500]，是否强制执行本次操作？"));
        else
            EXPECT_EQ(boxes().Count(), 0);
    }
}

VR_INSTANTIATE_DB_TEST(AmountLimitTest);

} // namespace
