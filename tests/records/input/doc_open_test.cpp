// Opening records as a user does: from the equipment list (edit, add, add child), from a plan row
// and from an approval worklist row; rights, unreadable tables and hostile table names.
#include "input_fixture.h"

#include "forms/field_widgets.h"
#include "records/input/doc_open.h"
#include "shell/nav_recipe.h"

#include <QComboBox>
#include <QLineEdit>

using namespace inputtest;

namespace {

// Calls the functions that open a record and looks at the window from inside, while the call is
// still running. A test builds a grid of text cells, queues a step in script().steps, and then
// makes the call; the step receives the dialog, copies what it needs into locals and clicks
// Cancel, which lets the call return. Steps must therefore be queued before the call and the
// locals checked after it. A cancelled window gives 2 and a call that finds nothing to open gives
// 0, while script().shown tells whether a window really appeared.
class DocOpenTest : public InputTest {};

TEST_P(DocOpenTest, EditFromTheListShowsTheRecordInItsFieldsAndCancelWritesNothing) {
    const auto [groupID, groupName] = firstGroup();
    addEquipment(7, QStringLiteral("SB-007"), QStringLiteral("车床"), groupID);
    // Set before opening, so that the empty Sys_Log at the end is checked with AutoLog at 1 and
    // not at whatever value it had.
    gParmCache.insert(QStringLiteral("AutoLog"), QStringLiteral("1"));
    // The grid has no purchase date or group, so those values in the window must come from the
    // stored record with ID 7.
    auto* grid = listGrid({QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Name")},
                          {{QStringLiteral("7"), QStringLiteral("SB-007"), QStringLiteral("车床")}});
    QString title, code, name, group, buyDate;
    script().steps.push_back([&](QDialog& d) {
        // The cast to a reference throws if the dialog is not the input window, so a different
        // dialog cannot pass unnoticed.
        auto& w = dynamic_cast<dlgInputEx&>(d);
        title = w.windowTitle();
        code = Field(w, "Code")->Text();
        name = Field(w, "Name")->Text();
        group = Field(w, "GroupID")->Text();
        buyDate = Field(w, "BuyDate")->Text();
        ClickTop(w, "Cancel");
    });
    // Operation 3 edits the grid's current record. 6020 is the kind of form, and 16020 the command
    // whose rights are looked up.
    const long ret = mdlDoc::ObjectAddEdit(3, 0, grid, 6020, QStringLiteral("EquipMent"), QString(), nullptr,
                                           QStringLiteral("Equip_Group"), 16020);
    EXPECT_EQ(ret, 2);
    EXPECT_EQ(script().shown, 1);
    EXPECT_EQ(title, QStringLiteral("设备台账_修改"));
    EXPECT_EQ(code, QStringLiteral("SB-007"));
    EXPECT_EQ(name, QStringLiteral("车床"));
    // The field shows the group's name, although the record stores its ID.
    EXPECT_EQ(group, groupName);
    // Compares the date part alone, since a time may follow it.
    EXPECT_TRUE(buyDate.startsWith(QStringLiteral("2024-03-05"))) << buyDate.toStdString();
    // Cancelled: the operation log stays empty.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Sys_Log")).toInt(), 0);
}

TEST_P(DocOpenTest, AddOpensAnEmptyRecordWithItsGroupListsAndTheAddCaption) {
    firstGroup();
    QString title, code;
    int groups = 0;
    script().steps.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<dlgInputEx&>(d);
        title = w.windowTitle();
        code = Field(w, "Code")->Text();
        // If the field or its tree is missing, groups stays 0 and the check after the call fails
        // instead of the step crashing.
        if (ControlItem* g = Field(w, "GroupID"); g && g->cmbTree) groups = g->cmbTree->count();
        ClickTop(w, "Cancel");
    });
    // Adding needs no current row, so the grid may be null here; an edit with a null grid opens
    // nothing.
    EXPECT_EQ(mdlDoc::ObjectAddEdit(2, 0, nullptr, 6020, QStringLiteral("EquipMent"), QString(), nullptr,
                                    QStringLiteral("Equip_Group"), 16020),
              2);
    EXPECT_EQ(title, QStringLiteral("设备台账_增加"));
    EXPECT_TRUE(code.isEmpty());
    EXPECT_GT(groups, 0);
}

TEST_P(DocOpenTest, TheRightIsCheckedAtTheOperationsPosition) {
    addEquipment(7, QStringLiteral("SB-007"), QStringLiteral("车床"), 0);
    auto* grid = listGrid({QStringLiteral("ID"), QStringLiteral("Code")},
                          {{QStringLiteral("7"), QStringLiteral("SB-007")}});
    struct Case {
        long operation;
        const char* perm; // positions 1..5
        bool opens;
    };
    // Both strings of a pair turn on one position: the first denies it and grants the rest, the
    // second does the reverse. For operation 18, ANAAA is refused and NANNN opens, so no other
    // position can be deciding.
    const Case cases[] = {
        {3, "NAAAA", false},  {3, "ANNNN", true},  // edit: position 1
        {18, "ANAAA", false}, {18, "NANNN", true}, // add like: position 2
        {5, "AAAAN", false},  {5, "NNNNA", true},  // approve: position 5
    };
    for (const Case& c : cases) {
        SetRights(false, {{16020, QString::fromLatin1(c.perm)}});
        script().shown = 0;
        boxes().Clear();
        script().steps.push_back([](QDialog& d) { ClickTop(dynamic_cast<dlgInputEx&>(d), "Cancel"); });
        const long ret = mdlDoc::ObjectAddEdit(c.operation, 0, grid, 6020, QStringLiteral("EquipMent"),
                                               QString(), nullptr, QStringLiteral("Equip_Group"), 16020);
        EXPECT_EQ(script().shown, c.opens ? 1 : 0) << c.operation << " " << c.perm;
        EXPECT_EQ(ret, c.opens ? 2 : 0) << c.operation << " " << c.perm;
        if (!c.opens) {
            // A refusal is told in exactly one message.
            EXPECT_EQ(boxes().Count(), 1) << c.operation << " " << c.perm;
        }
        // A refused case never runs its step, which would otherwise still be queued for the next
        // case.
        script().steps.clear();
    }
    // Command id 0: nothing is checked.
    SetRights(false, {{16020, QStringLiteral("NNNNN")}});
    script().shown = 0;
    script().steps.push_back([](QDialog& d) { ClickTop(dynamic_cast<dlgInputEx&>(d), "Cancel"); });
    // The same edit with every right denied opens, because the last argument names no command to
    // check.
    EXPECT_EQ(mdlDoc::ObjectAddEdit(3, 0, grid, 6020, QStringLiteral("EquipMent"), QString(), nullptr,
                                    QStringLiteral("Equip_Group"), 0),
              2);
}

TEST_P(DocOpenTest, NothingOpensWithoutARecordOrOnAnUnreadableTable) {
    // A grid with headers but no data rows, so an edit finds no record ID.
    auto* empty = listGrid({QStringLiteral("ID"), QStringLiteral("Code")}, {});
    EXPECT_EQ(mdlDoc::ObjectAddEdit(3, 0, empty, 6020, QStringLiteral("EquipMent"), QString(), nullptr,
                                    QString(), 0),
              0);
    EXPECT_EQ(mdlDoc::ObjectAddEdit(3, 0, nullptr, 6020, QStringLiteral("EquipMent"), QString(), nullptr,
                                    QString(), 0),
              0);
    // Neither call gives a message: having no record to edit is passed over silently.
    EXPECT_EQ(boxes().Count(), 0);
    // A table the account set lacks: the message with the statement, no window.
    EXPECT_EQ(mdlDoc::ObjectAddEdit(2, 0, nullptr, 6020, QStringLiteral("NoSuchTable"), QString(), nullptr,
                                    QString(), 0),
              0);
    // Must hold before the prompt is read; only the start of its text is compared, up to the
    // failed statement.
    ASSERT_EQ(boxes().Count(), 1);
    EXPECT_TRUE(
        boxes().LastPrompt().startsWith(QStringLiteral("数据库可能是旧版本的Select * From NoSuchTable")));
    EXPECT_EQ(script().shown, 0);
}

TEST_P(DocOpenTest, AChildGoesOnlyUnderATopLevelRow) {
    addEquipment(7, QStringLiteral("SB-007"), QStringLiteral("车床"), 0);
    auto* grid = listGrid(
        {QStringLiteral("ID"), QStringLiteral("Code")},
        {{QStringLiteral("7"), QStringLiteral("SB-007")}, {QStringLiteral("8"), QStringLiteral("SB-008")}});
    // Row 0 holds the headers, so row 2 is SB-008. It is not stored in the table; its outline
    // level in the grid is enough for the refusal.
    grid->SetRowOutlineLevel(2, 1);
    grid->SetRow(2);
    // The closing 1 asks for a child of the current row instead of a top-level record.
    EXPECT_EQ(mdlDoc::ObjectAddEdit(2, 0, grid, 6020, QStringLiteral("EquipMent"), QString(), nullptr,
                                    QString(), 0, nullptr, 1),
              0);
    EXPECT_EQ(boxes().LastPrompt(),
              QStringLiteral("只能增加一个层次的子节点，请移动到该节点的父节点再点击增加子节点！"));
    EXPECT_EQ(script().shown, 0);
    grid->SetRow(1);
    // Starts at -1 so that a step that never ran cannot look like a parent ID.
    long pid = -1;
    script().steps.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<dlgInputEx&>(d);
        pid = w.mlngPID;
        ClickTop(w, "Cancel");
    });
    EXPECT_EQ(mdlDoc::ObjectAddEdit(2, 0, grid, 6020, QStringLiteral("EquipMent"), QString(), nullptr,
                                    QString(), 0, nullptr, 1),
              2);
    // The new record's parent is the ID in the current row, here row 1 with ID 7.
    EXPECT_EQ(pid, 7);
}

TEST_P(DocOpenTest, TheWorklistOpensTheRecordBehindTheRow) {
    addEquipment(9, QStringLiteral("SB-009"), QStringLiteral("铣床"), 0);
    // ID 55 belongs to the worklist row itself. The record is found through OrderID 9 in the table
    // of TableName, and OrderType gives the kind of form.
    auto* grid = listGrid({QStringLiteral("ID"), QStringLiteral("OrderID"), QStringLiteral("OrderType"),
                           QStringLiteral("ObjID"), QStringLiteral("TableName")},
                          {{QStringLiteral("55"), QStringLiteral("9"), QStringLiteral("6020"),
                            QStringLiteral("0"), QStringLiteral("EquipMent")}});
    QString code, title;
    script().steps.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<dlgInputEx&>(d);
        code = Field(w, "Code")->Text();
        title = w.windowTitle();
        ClickTop(w, "Cancel");
    });
    EXPECT_EQ(mdlDoc::ObjectEditFind(grid, nullptr, 0), 2);
    EXPECT_EQ(code, QStringLiteral("SB-009"));
    EXPECT_EQ(title, QStringLiteral("设备台账_修改"));
    // A table name that is not a plain name never reaches a statement.
    grid->SetTextMatrix(1, grid->ColIndex(QStringLiteral("TableName")),
                        QStringLiteral("EquipMent; Delete From EquipMent"));
    script().shown = 0;
    EXPECT_EQ(mdlDoc::ObjectEditFind(grid, nullptr, 0), 0);
    EXPECT_EQ(script().shown, 0);
    // SB-009 is still there, so the Delete inside the table name was not run.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 1);
    // A grid without the record's column opens nothing.
    auto* other = listGrid({QStringLiteral("ID")}, {{QStringLiteral("9")}});
    EXPECT_EQ(mdlDoc::ObjectEditFind(other, nullptr, 0), 0);
    // A table the account set lacks is only written to the error log.
    grid->SetTextMatrix(1, grid->ColIndex(QStringLiteral("TableName")), QStringLiteral("NoSuchTable"));
    EXPECT_EQ(mdlDoc::ObjectEditFind(grid, nullptr, 0), 0);
    // Counts for the whole test: none of the three refusals shows a message, whereas ObjectAddEdit
    // does show one for a missing table.
    EXPECT_EQ(boxes().Count(), 0);
    EXPECT_EQ(script().shown, 0);
}

TEST_P(DocOpenTest, APlanRowMakesAMaintenanceRecordWhenTheUserMayStartItsFlow) {
    auto* plans = listGrid({QStringLiteral("ID")}, {{QStringLiteral("31")}});
    // Maintenance records need approval: a user who may start no flow of the kind gets no window.
    exec(QStringLiteral("Delete From OA_FlowList Where DBID=6003"));
    // The result is 2 although no window opens, so the return value alone cannot tell this refusal
    // from a cancelled window.
    EXPECT_EQ(mdlDoc::ObjectAddExec(plans, QStringLiteral("EQUIP_WXJH"), 7, QString()), 2);
    EXPECT_EQ(script().shown, 0);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("用户张三无发起流程权限，请联系管理员开通"));

    // 张三 stands second in the list of permitted users, so the name has to be found inside the list
    // and not by comparing the whole text.
    exec(QStringLiteral("Insert Into OA_FlowList (ID, DBID, Name, StepS, UserListPerm, OrderNo) "
                        "Values (9001, 6003, '维修审批', '1', '李四,张三', 1)"));
    long relID = -1, kind = 0, owner = 0, flow = 0;
    script().steps.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<dlgInputEx&>(d);
        relID = w.mlngRelID;
        kind = w.mlngGridType;
        owner = w.mlngObjID;
        flow = w.mlngFlowID;
        ClickTop(w, "Cancel");
    });
    EXPECT_EQ(mdlDoc::ObjectAddExec(plans, QStringLiteral("EQUIP_WXJH"), 7, QString()), 2);
    // The plan row's ID becomes the new record's relation, the plan table leads to kind 6003, the
    // 7 of the call becomes the owner, and the flow is the one just inserted.
    EXPECT_EQ(relID, 31);
    EXPECT_EQ(kind, 6003);
    EXPECT_EQ(owner, 7);
    EXPECT_EQ(flow, 9001);
    script().shown = 0;
    // A table that is not such a plan table gives 0 and no window.
    EXPECT_EQ(mdlDoc::ObjectAddExec(plans, QStringLiteral("EquipMent"), 7, QString()), 0);
    EXPECT_EQ(script().shown, 0);
    // An unreadable record table is only written to the error log.
    const int told = boxes().Count();
    // Dropped last, because the calls above need the table. Earlier prompts are already counted in
    // told, so the check below looks for no further one.
    exec(QStringLiteral("Drop Table Equip_WX"));
    EXPECT_EQ(mdlDoc::ObjectAddExec(plans, QStringLiteral("EQUIP_WXJH"), 7, QString()), 0);
    EXPECT_EQ(boxes().Count(), told);
    EXPECT_EQ(script().shown, 0);
}

TEST_P(DocOpenTest, TheNavigationsNewRecordCommandOpensAnEmptyRecord) {
    mdlNav::NavRecipe recipe;
    recipe.window = QStringLiteral("ObjectAddEdit");
    // The arguments stand in the order of a direct ObjectAddEdit call, with empty variants where
    // that call passes null pointers.
    recipe.calls << mdlNav::NavCall{QStringLiteral("ObjectAddEdit"),
                                    {2, 0, QVariant(), 6020, QStringLiteral("EquipMent"), QString(),
                                     QVariant(), QStringLiteral("Equip_Group"), 16020, QVariant(), 0, 0, 0,
                                     0}};
    QString title;
    script().steps.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<dlgInputEx&>(d);
        title = w.windowTitle();
        ClickTop(w, "Cancel");
    });
    EXPECT_EQ(mdlDoc::NavObjectAddEdit(recipe, nullptr), QString());
    EXPECT_EQ(title, QStringLiteral("设备台账_增加"));
    // An empty text means success; a recipe without calls comes back with a text instead.
    EXPECT_FALSE(mdlDoc::NavObjectAddEdit(mdlNav::NavRecipe(), nullptr).isEmpty());
}

VR_INSTANTIATE_DB_TEST(DocOpenTest);

} // namespace
