// The shared field logic on both engines: lists filled on the first focus within the user's groups,
// look-ups on Enter with hostile text, the click cases that refill lists and fill related fields,
// dependent field states, and the error rule of a click.
#include "forms_fixture.h"

#include "app/session.h"
#include "core/app_info.h"
#include "core/settings_store.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "forms/field_click.h"
#include "forms/field_lookup.h"
#include "forms/field_values.h"

#include "data/modal_script.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <map>

using namespace formstest;
using mdlControl::CtrlItems_Click;
using mdlControl::LoadItemListOnFocus;
using mdlControl::LookupItemByCode;

namespace {

// Employees and vendors of group 2 are hidden from the user; every other table has no group rights.
struct GroupPerms : mdlSystem::PermissionSource {
    // Names are compared in lower case, so a caller may spell a table in either case. The two
    // group tables get a base of 100 and every other name gets 0, which the tests rely on for
    // lists that show all their rows.
    int GetGroupPermBase(const QString& table) override {
        const QString t = table.toLower();
        return t == QLatin1String("sys_ugroup") || t == QLatin1String("pub_vengroup") ? 100 : 0;
    }
    // The same answer for every argument: group 1 alone. This is what hides the rows inserted
    // below with GroupID 2, employee E3 and vendor V2, while everything in group 1 stays visible.
    QString GetGroupPermList(int, int) override { return QStringLiteral("1"); }
    bool IsOperDenied(int, int) override { return false; }
    bool HasUserOperPerm(int, int, int) override { return false; }
};

// Runs each test against a fresh set of small tables and points the global session, the system
// connection and the link tables at them. Those globals outlive the fixture object, so whatever
// SetUp or a test body puts there has to be taken back in TearDown.
class FieldBehaviourTest : public vrtest::DbTest {
protected:
    ScratchProgram program;
    // The link table holds a plain pointer to this member, so TearDown has to clear the links
    // before the fixture is destroyed.
    GroupPerms perms;
    void SetUp() override {
        DbTest::SetUp();
        // Leaving the base SetUp by a skip or a fatal failure does not end this function, and the
        // code below needs the connection the base opens.
        if (IsSkipped() || HasFatalFailure()) return;
        MakeTables(conn(), "tmpvr",
                   {"RS_Employee", "Pub_Vender", "Equip_Type", "Equip_TypeX", "Sys_UGroup", "Mem_YHType",
                    "Mem_Grade", "HT_SFJH", "Pub_Bank", "Pub_TypeList", "Pub_TypeDetail"},
                   {});
        MakeTables(conn(), "vrcfg", {"AreaGroup", "AreaCity", "GridDisp", "GridList"}, {});
        // The employees with their group, as a table of their own.
        ASSERT_NO_FATAL_FAILURE(MakeSchema(
            "table v_RS_Employee\n    ID long key\n    Name text\n    GroupID long\n    AuthGrade long\n"));
        // The rows are built to catch wrong matches. A doubled quote is SQL for one quote, so
        // 'O''Neil' is stored as O'Neil. The name 机修 stands in list 60 with code X9 and in list 51
        // with code D01. The provinces have an OrderNo that runs against their ID, one member
        // grade has a Null rate, and each of the employee and vendor tables has one row in the
        // hidden group 2.
        const char* rows[] = {
            "Insert Into RS_Employee (ID, Code, Name, GroupID, NewDepartMent, Tel) Values (1, 'E1', '张三', "
            "1, "
            "'机修', '5551'), (2, 'E2', 'O''Neil', 1, '动力', '5552'), (3, 'E3', '李四', 2, '仓库', '5553')",
            "Insert Into Pub_Vender (ID, Code, Name, GroupID, CorpBankNumber, CorpBankName) Values (1, 'V1', "
            "'O''Brien 公司', 1, '6222', '工行'), (2, 'V2', '隐藏厂', 2, '9999', '农行'), (3, 'V3', '甲厂', "
            "1, "
            "'6333', '建行')",
            "Insert Into Equip_TypeX (ID, Name, EquipType) Values (1, '离心泵', '泵''类'), (2, '螺杆泵', "
            "'泵''类'), (3, '车床', '机床')",
            "Insert Into Sys_UGroup (ID, ParentID, Name, OrderNo) Values (1, 0, '总部', 1), (12, 1, '机修', "
            "2), "
            "(13, 12, '机修一班', 3), (14, 12, '机修二班', 4)",
            "Insert Into Mem_YHType (ID, Name, YHType, OrderNo) Values (1, '九折', 1, 1), (2, '十次卡', 3, "
            "2)",
            "Insert Into Mem_Grade (ID, Agio) Values (1, Null), (2, 0.85)",
            "Insert Into Pub_Bank (ID, Code, Name, BankAccount) Values (1, 'B''1', '基本户', '0101')",
            "Insert Into Pub_TypeList (ID, Code, Name) Values (51, 'Department', '部门'), (60, 'Other', "
            "'其他')",
            "Insert Into Pub_TypeDetail (ID, ObjID, Name, Code) Values (1, 60, '机修', 'X9'), (2, 51, "
            "'机修', "
            "'D01')",
            "Insert Into v_RS_Employee (ID, Name, GroupID, AuthGrade) Values (1, '张三', 12, 1), (2, '王五', "
            "12, "
            "0), (3, '赵六', 13, 2)",
            "Insert Into AreaGroup (ID, ParentID, Name, OrderNo) Values (1, 0, '中国', 1), (2, 1, '浙江', "
            "2), (3, "
            "1, '江苏', 1)",
            "Insert Into AreaCity (ID, ObjID, City, OrderNo) Values (310000, 2, '杭州', 1), (315000, 2, "
            "'宁波', 2)",
        };
        // Each statement runs by itself, and the first that fails ends the set-up with its own
        // database message instead of leaving a later test to fail on missing rows.
        for (const char* sql : rows)
            ASSERT_TRUE(conn().Execute(QString::fromUtf8(sql))) << conn().LastError().toStdString();
        // Both globals share one connection, so session tables and system tables are found in the
        // same test database.
        gSession.DbConn = db->conn;
        gDbSys = db->conn;
        // Group use starts switched off; the department case further down switches it on halfway
        // to compare both answers.
        gSession.UseGroup = 0;
        mdlLinks::Data().permissions = &perms;
    }
    void TearDown() override {
        // The links go first: tests store lambdas in them that capture locals of the test body by
        // reference, and those locals no longer exist here. The two global connection handles are
        // then released before the base tears the database down. gtest also calls this after a
        // skipped or failed SetUp.
        mdlLinks::Data() = {};
        mdlLinks::Forms() = {};
        gSession.DbConn.reset();
        gDbSys.reset();
        gSession.UseGroup = 0;
        DbTest::TearDown();
    }
    QByteArray errorLog() const { return program.ErrorLog(); }
};

// Keeps the order of the list, so a comparison with the joined text checks the sorting as well as
// the content.
QStringList entries(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Adds a combo box and finds it again by its field name. Field names therefore have to differ
// within a form; a test that adds a second control under the same name takes it from the end of
// Items() instead.
ControlItem* combo(FormHost& h, const char* field, int top = 120) {
    h.items.AddCtrl(CtrlType::ComboBox, QString::fromLatin1(field), QString(), 1000, top, 2000, 300);
    return h.items.GetItem(QString::fromLatin1(field));
}

// Text boxes start at 4000, clear of the combo boxes, which run from 1000 to 3000, so the same top
// can be used for one of each.
ControlItem* text(FormHost& h, const char* field, int top = 120) {
    h.items.AddCtrl(CtrlType::TextBox, QString::fromLatin1(field), QString(), 4000, top, 2000, 300);
    return h.items.GetItem(QString::fromLatin1(field));
}

// The entry must already be in the list: findText gives -1 for an unknown one, and that index
// clears the selection. The tests call CtrlItems_Click themselves afterwards to run the click
// case.
void choose(ControlItem* item, const QString& entry) {
    item->cmbBox->setCurrentIndex(item->cmbBox->findText(entry));
}

// Each list is loaded by its first focus and marked with IsLoadList. Area, employee and vendor
// lists come from the tables, the last two cut down to group 1, while the unit list comes through
// the loadCmbList link.
TEST_P(FieldBehaviourTest, ListsFillOnTheFirstFocusWithinTheUsersGroups) {
    FormHost h;
    ControlItem* country = combo(h, "CorpCountry");
    ControlItem* province = combo(h, "jiguan", 520);
    ControlItem* city = combo(h, "CorpCity", 920);
    ControlItem* emp = combo(h, "EmpMan", 1320);
    ControlItem* vender = combo(h, "Vender", 1720);
    ControlItem* unit = combo(h, "Unit", 2120);
    std::vector<std::pair<QString, int>> byCode;
    // Records the code and context of each call and adds one entry, so the test can count how
    // often the link was really asked.
    mdlLinks::Forms().loadCmbList = [&](QComboBox& c, const QString& code, bool, int context) {
        byCode.emplace_back(code, context);
        c.addItem(QStringLiteral("台"));
    };

    LoadItemListOnFocus(h.items, *country, 0);
    EXPECT_EQ(entries(country->cmbBox).join(u',').toStdString(), "中国");
    // A second top-level area is added after the first load. If the next focus read the table
    // again, the list would show two entries instead of one.
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Insert Into AreaGroup (ID, ParentID, Name, OrderNo) Values (9, 0, "
                                      "'日本', 2)")));
    LoadItemListOnFocus(h.items, *country, 0); // loaded once
    EXPECT_EQ(country->cmbBox->count(), 1);
    // The provinces are the children of area 1, sorted by OrderNo: 江苏 has ID 3 but order 1 and
    // comes before 浙江, which has ID 2 and order 2.
    LoadItemListOnFocus(h.items, *province, 0);
    EXPECT_EQ(entries(province->cmbBox).join(u',').toStdString(), "江苏,浙江");
    // No province is chosen, so there is nothing to list. The loaded flag stays false, which
    // leaves a later focus free to try again.
    LoadItemListOnFocus(h.items, *city, 0);
    EXPECT_EQ(city->cmbBox->count(), 0);
    EXPECT_FALSE(city->IsLoadList);

    // Qt selects the first entry added to an empty combo box, which would replace typed text. The
    // fill has to put the user's text back.
    emp->SetText(QStringLiteral("手填"));
    LoadItemListOnFocus(h.items, *emp, 0);
    EXPECT_EQ(entries(emp->cmbBox).join(u',').toStdString(), "张三,O'Neil"); // not the hidden group's
    EXPECT_EQ(emp->Text().toStdString(), "手填");
    LoadItemListOnFocus(h.items, *vender, 0);
    EXPECT_EQ(entries(vender->cmbBox).join(u',').toStdString(), "O'Brien 公司,甲厂");

    // Two focuses, one call: the link receives the field name in lower case as the code, and the 7
    // reaches it unchanged as the context.
    LoadItemListOnFocus(h.items, *unit, 7);
    LoadItemListOnFocus(h.items, *unit, 7);
    ASSERT_EQ(byCode.size(), 1u);
    EXPECT_EQ(byCode[0].first.toStdString(), "unit");
    EXPECT_EQ(byCode[0].second, 7);
}

// The card type selects rows by the YHType column: 储值卡 takes type 1 and so 九折, 计次卡 takes type 3
// and so 十次卡, and 折扣卡 has no discount types at all.
TEST_P(FieldBehaviourTest, MemberCardTypesDecideTheDiscountTypes) {
    FormHost h;
    ControlItem* card = combo(h, "MemCardType");
    for (const char* t : {"折扣卡", "储值卡", "计次卡"})
        card->cmbBox->addItem(QString::fromUtf8(t));
    ControlItem* types = combo(h, "YHType", 520);
    ControlItem* pwd = text(h, "pwd");
    ControlItem* pwdex = text(h, "pwdex", 520);

    // With this card the discount list stays empty, and the list and both password fields are
    // disabled. The next choice has to enable them again.
    choose(card, QStringLiteral("折扣卡"));
    LoadItemListOnFocus(h.items, *types, 0);
    EXPECT_EQ(types->cmbBox->count(), 0);
    EXPECT_FALSE(types->Enabled());
    EXPECT_FALSE(pwd->Enabled());
    EXPECT_FALSE(pwdex->Enabled());

    choose(card, QStringLiteral("储值卡")); // by the click on the card type, then again on focus
    CtrlItems_Click(h.items, *card);
    EXPECT_EQ(entries(types->cmbBox).join(u',').toStdString(), "九折");
    LoadItemListOnFocus(h.items, *types, 0);
    EXPECT_EQ(entries(types->cmbBox).join(u',').toStdString(), "九折");
    EXPECT_TRUE(types->Enabled());
    EXPECT_TRUE(pwd->Enabled());
    // The list already holds 九折 from the card before; the click must replace it, not add to it.
    choose(card, QStringLiteral("计次卡"));
    CtrlItems_Click(h.items, *card);
    EXPECT_EQ(entries(types->cmbBox).join(u',').toStdString(), "十次卡");
}

// Typed text goes through three stages: an exact code, an exact name, and then a part of a name,
// which opens the code list. The hidden group has to stay out of all of them.
TEST_P(FieldBehaviourTest, EnterLooksTypedTextUpAsABoundValue) {
    FormHost h;
    ControlItem* emp = combo(h, "EmpMan");
    ControlItem* vender = combo(h, "Vender", 520);
    ControlItem* skCode = text(h, "SKCode");
    ControlItem* bank = text(h, "SKBankName", 520);
    ControlItem* cus = text(h, "CusText1", 920);
    int shown = 0;
    // Closes a code list if one opens, so that an unwanted one cannot block the test, and counts
    // it. The count is checked before the texts that match nothing are tried.
    vrtest::ModalScript pop("popBillCode", [&](QWidget* w) {
        ++shown;
        w->close();
    });

    // An exact code of a visible group: nothing changes and no list opens.
    emp->SetText(QStringLiteral("E1"));
    // 13 is the key code of Enter; the call with 9 at the end of this test shows that another key
    // is ignored.
    LookupItemByCode(h.items, *emp, 13);
    EXPECT_EQ(emp->Text().toStdString(), "E1");

    // A vendor typed by its exact name (a quote in it) is found by name: its bank fields are filled.
    vender->SetText(QStringLiteral("O'Brien 公司"));
    // The vendor's CorpBankNumber goes into SKCode, and its CorpBankName into both SKBankName and
    // CusText1.
    LookupItemByCode(h.items, *vender, 13);
    EXPECT_EQ(skCode->Text().toStdString(), "6222");
    EXPECT_EQ(bank->Text().toStdString(), "工行");
    EXPECT_EQ(cus->Text().toStdString(), "工行");
    EXPECT_EQ(shown, 0);

    // A vendor of a hidden group is not found by name; hostile text finds nothing and harms nothing.
    skCode->SetText(QString());
    // The first text is the exact name of hidden vendor V2 and would bring in 9999. The second
    // would match every row if it were pasted into the SQL, and the third would empty the table.
    for (const char* typed : {"隐藏厂", "x' Or '1'='1", "'; Delete From Pub_Vender; --"}) {
        vender->SetText(QString::fromUtf8(typed));
        LookupItemByCode(h.items, *vender, 13);
        EXPECT_EQ(skCode->Text().toStdString(), "") << typed;
    }
    // Counts the rows themselves, because a delete that had run would not show in the form's
    // fields.
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select Count(*) From Pub_Vender"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->Value(0).toInt(), 3);

    // Part of a name: the code list of the visible vendors opens; the chosen one fills the field and
    // its bank details.
    pop.stop();
    QStringList listed;
    // Replaces the script stopped above, so that only one of them answers the window. It notes the
    // codes offered, then picks the last row with Return as a user would.
    vrtest::ModalScript choosePop("popBillCode", [&](QWidget* w) {
        auto* grid = w->findChild<vgrid::FlexGrid*>(QStringLiteral("grdPage"));
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            listed << grid->TextMatrix(r, grid->ColIndex(QStringLiteral("Code")));
        grid->SetRow(grid->Rows() - 1);
        QTest::keyClick(grid, Qt::Key_Return);
    });
    vender->SetText(QStringLiteral("厂"));
    // 厂 occurs in 甲厂 and in 隐藏厂, but the second is in group 2, so V3 is the only row listed and
    // also the last one picked.
    LookupItemByCode(h.items, *vender, 13);
    choosePop.stop();
    EXPECT_EQ(listed.join(u',').toStdString(), "V3");
    EXPECT_EQ(vender->Text().toStdString(), "甲厂");
    EXPECT_EQ(skCode->Text().toStdString(), "6333");
    // Emptied so that the checks below can tell a look-up that did nothing from one that filled in
    // a number.
    skCode->SetText(QString());

    // Any other key, or a field without a rule: nothing.
    vender->SetText(QStringLiteral("O'Brien 公司"));
    // The field holds a name that Enter would resolve to 6222, so the empty SKCode shows that it
    // is the key that decides.
    LookupItemByCode(h.items, *vender, 9);
    LookupItemByCode(h.items, *skCode, 13);
    EXPECT_EQ(skCode->Text().toStdString(), "");
}

// Total = amount plus the rate in percent: 1000 alone gives 1000, and with a rate of 13 it gives
// 1000 + 130 = 1130. The rate field is added only after the first look-up, so the form without one
// is covered too.
TEST_P(FieldBehaviourTest, EnterInAmountOrRateComputesTheTaxIncludedTotal) {
    FormHost h;
    ControlItem* amount = text(h, "SumNoTax");
    ControlItem* total = text(h, "TotalPrice", 520);
    amount->SetText(QStringLiteral("1000"));
    LookupItemByCode(h.items, *amount, 13);
    EXPECT_EQ(total->Text().toStdString(), "1000");
    ControlItem* rate = text(h, "Cess", 920);
    rate->SetText(QStringLiteral("13"));
    LookupItemByCode(h.items, *rate, 13);
    EXPECT_EQ(total->Text().toStdString(), "1130");
}

// Combo entries carry the ID of their row as item data, and most cases here use that number to
// find dependent rows; others go by the text shown. The whole run must leave the error log empty.
TEST_P(FieldBehaviourTest, ChoicesRefillDependentListsAndFillRelatedFields) {
    FormHost h;
    ControlItem* first = combo(h, "DeptFirst");
    // 12 is the ID of 机修 in Sys_UGroup, so the second list gets the groups whose ParentID is 12,
    // numbers 13 and 14.
    first->cmbBox->addItem(QStringLiteral("机修"), 12);
    ControlItem* second = combo(h, "DeptSecond", 520);
    choose(first, QStringLiteral("机修"));
    CtrlItems_Click(h.items, *first);
    EXPECT_EQ(entries(second->cmbBox).join(u',').toStdString(), "机修一班,机修二班");

    ControlItem* province = combo(h, "CorpProvince", 920);
    province->cmbBox->addItem(QStringLiteral("浙江"), 2);
    ControlItem* city = combo(h, "CorpCity", 1320);
    ControlItem* post = text(h, "CorpPost", 1320);
    choose(province, QStringLiteral("浙江"));
    CtrlItems_Click(h.items, *province);
    EXPECT_EQ(entries(city->cmbBox).join(u',').toStdString(), "杭州,宁波");
    EXPECT_EQ(city->cmbBox->currentText().toStdString(), ""); // nothing chosen for the user
    choose(city, QStringLiteral("宁波"));
    // The postcode is the ID of the city row itself, 315000 for 宁波.
    CtrlItems_Click(h.items, *city);
    EXPECT_EQ(post->Text().toStdString(), "315000");

    // The department's code comes from the department list only, not from a same-named entry elsewhere;
    // with groups in use the managers are the chosen group's employees with an authority grade.
    ControlItem* dept = combo(h, "Department", 1720);
    dept->cmbBox->addItem(QStringLiteral("机修"), 12);
    ControlItem* code = text(h, "deptcode", 1720);
    ControlItem* managers = combo(h, "BGMan", 2120);
    choose(dept, QStringLiteral("机修"));
    CtrlItems_Click(h.items, *dept);
    EXPECT_EQ(code->Text().toStdString(), "D01");
    EXPECT_EQ(managers->cmbBox->count(), 0);
    // The same click now also fills the managers. Of the three employees, 王五 is in group 12 but
    // has grade 0, and 赵六 has a grade but belongs to group 13, which leaves 张三.
    gSession.UseGroup = 1;
    CtrlItems_Click(h.items, *dept);
    EXPECT_EQ(entries(managers->cmbBox).join(u',').toStdString(), "张三");
    EXPECT_TRUE(managers->IsLoadList);

    // Equipment sub-types of the chosen type as typed, a quote in it; an empty type lists them all.
    ControlItem* type = combo(h, "EquipType", 2520);
    ControlItem* sub = combo(h, "EquipTypeX", 2920);
    // The text is set without choosing an entry, so the case has to match on what is typed. 泵'类
    // finds pump types 1 and 2 and leaves out 车床.
    type->SetText(QStringLiteral("泵'类"));
    CtrlItems_Click(h.items, *type);
    EXPECT_EQ(entries(sub->cmbBox).join(u',').toStdString(), "离心泵,螺杆泵");
    type->SetText(QString());
    CtrlItems_Click(h.items, *type);
    EXPECT_EQ(sub->cmbBox->count(), 3);
    EXPECT_TRUE(sub->IsLoadList);

    // Bank accounts: from a code the name, from a name the account number.
    ControlItem* accCode = combo(h, "AccountCode", 3320);
    ControlItem* accName = combo(h, "AccountName", 3720);
    // The two clicks are not each other's inverse: code B'1 gives the name 基本户, and that name
    // gives BankAccount 0101, which replaces the code typed before.
    accCode->SetText(QStringLiteral("B'1"));
    CtrlItems_Click(h.items, *accCode);
    EXPECT_EQ(accName->Text().toStdString(), "基本户");
    CtrlItems_Click(h.items, *accName);
    EXPECT_EQ(accCode->Text().toStdString(), "0101");

    // Member grade: an empty rate gives 0, a missing grade 1.
    ControlItem* grade = combo(h, "MemGrade", 4120);
    // Entry 1 has a Null rate in the table, entry 2 has 0.85, and 99 has no row at all.
    grade->cmbBox->addItem(QStringLiteral("普通"), 1);
    grade->cmbBox->addItem(QStringLiteral("金卡"), 2);
    grade->cmbBox->addItem(QStringLiteral("已删"), 99);
    ControlItem* agio = text(h, "YHAgio", 4120);
    for (auto [entry, expected] : {std::pair{"普通", "0"}, {"金卡", "0.85"}, {"已删", "1"}}) {
        choose(grade, QString::fromUtf8(entry));
        CtrlItems_Click(h.items, *grade);
        EXPECT_EQ(agio->Text().toStdString(), expected) << entry;
    }

    // The employee's department and telephone.
    ControlItem* emp = combo(h, "EmpMan", 4520);
    ControlItem* tel = text(h, "Custom3", 4520);
    ControlItem* newDept = text(h, "NewDepartMent", 4920);
    emp->SetText(QStringLiteral("O'Neil"));
    // The name is matched with its quote to employee E2, whose Tel goes into Custom3 and whose
    // NewDepartMent goes into the field of that name.
    CtrlItems_Click(h.items, *emp);
    EXPECT_EQ(tel->Text().toStdString(), "5552");
    EXPECT_EQ(newDept->Text().toStdString(), "动力");
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

TEST_P(FieldBehaviourTest, ChoicesFillPlanAmountsCodesRatesAndCompanions) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into HT_SFJH (ID, HTSFType, YSMoney, WSFMoney, YSDate, "
                                              "YiShouMoney) Values (5, '2', 1000, 400, #2026-05-01#, 600)")));
    FormHost h;
    ControlItem* plan = combo(h, "SFKName");
    plan->cmbBox->addItem(QStringLiteral("首付款"), 5);
    // No plan row has ID 6, so this entry stands for a line deleted after the list was filled.
    plan->cmbBox->addItem(QStringLiteral("已删"), 6);
    ControlItem* ys = text(h, "YSMoney");
    ControlItem* wsf = text(h, "WSFMoney", 520);
    h.items.AddCtrl(CtrlType::DTPicker, QStringLiteral("YSDate"), QString(), 4000, 920, 1500, 300, 0, 0, 1);
    ControlItem* yishou = text(h, "YiShouMoney", 1320);
    choose(plan, QStringLiteral("首付款"));
    // The row's HTSFType is kept in the Tag of the combo box; the amounts and the date go into the
    // fields named like their columns.
    CtrlItems_Click(h.items, *plan);
    EXPECT_EQ(plan->Tag().toString().toStdString(), "2");
    EXPECT_EQ(ys->Text().toStdString(), "1000");
    EXPECT_EQ(wsf->Text().toStdString(), "400");
    EXPECT_EQ(h.items.GetItem(QStringLiteral("YSDate"))->Text().toStdString(), "2026-05-01");
    EXPECT_EQ(yishou->Text().toStdString(), "600");
    // A plan line that is gone fills nothing and leaves one log line.
    choose(plan, QStringLiteral("已删"));
    // A marker text: it would be lost if the click emptied or refilled the field.
    ys->SetText(QStringLiteral("旧"));
    CtrlItems_Click(h.items, *plan);
    EXPECT_EQ(ys->Text().toStdString(), "旧");
    EXPECT_TRUE(errorLog().contains("sfkname"));

    // The entry's code, the companion names, the discount rate of the chosen type.
    ControlItem* gclb = combo(h, "GCLB", 1720);
    // ID 1 is the Pub_TypeDetail row with code X9. The same-named row 2, with D01, belongs to the
    // department list and must not be used here.
    gclb->cmbBox->addItem(QStringLiteral("机修"), 1);
    choose(gclb, QStringLiteral("机修"));
    ControlItem* gclbCode = text(h, "GCLBCode", 1720);
    CtrlItems_Click(h.items, *gclb);
    EXPECT_EQ(gclbCode->Text().toStdString(), "X9");

    ControlItem* flow = combo(h, "FlowID", 2120);
    flow->cmbBox->addItem(QStringLiteral("采购审批"), 3);
    choose(flow, QStringLiteral("采购审批"));
    ControlItem* flowName = text(h, "FlowName", 2120);
    CtrlItems_Click(h.items, *flow);
    EXPECT_EQ(flowName->Text().toStdString(), "采购审批");

    // The rate comes back through the pointer and success through the return value; only id 1, the
    // entry 九折, succeeds.
    mdlLinks::Forms().memberDiscountRate = [](int id, double* rate) {
        *rate = 0.9;
        return id == 1;
    };
    ControlItem* yh = combo(h, "YHType", 2520);
    yh->cmbBox->addItem(QStringLiteral("九折"), 1);
    yh->cmbBox->addItem(QStringLiteral("未知"), 7);
    choose(yh, QStringLiteral("九折"));
    CtrlItems_Click(h.items, *yh);
    EXPECT_EQ(yh->Tag().toString().toStdString(), "0.9");
    choose(yh, QStringLiteral("未知"));
    CtrlItems_Click(h.items, *yh);
    EXPECT_EQ(yh->Tag().toString().toStdString(), "0.9");

    // A period change recomputes the next date.
    ControlItem* last = text(h, "DateL", 2920);
    ControlItem* unit = combo(h, "PeriodUnit", 3320);
    unit->cmbBox->addItem(QStringLiteral("日"), 3);
    ControlItem* period = text(h, "Period", 3320);
    ControlItem* next = text(h, "DateN", 3720);
    last->SetText(QStringLiteral("2026-01-31"));
    period->SetText(QStringLiteral("10"));
    // Ten days after 2026-01-31 is 2026-02-10, so the sum has to cross the month end. Only the
    // first ten characters are compared, which leaves a time part out of the check.
    choose(unit, QStringLiteral("日"));
    CtrlItems_Click(h.items, *unit);
    EXPECT_EQ(next->Text().left(10).toStdString(), "2026-02-10");
}

// The choice in one field enables or disables others. Each pair is switched both ways, so a field
// left as it was created cannot pass both checks.
TEST_P(FieldBehaviourTest, DependentFieldsFollowTheirDecidingField) {
    FormHost h;
    ControlItem* state = combo(h, "WXState");
    for (const char* t : {"进行中", "已结束"})
        state->cmbBox->addItem(QString::fromUtf8(t));
    ControlItem* end = text(h, "wxenddate");
    choose(state, QStringLiteral("已结束"));
    CtrlItems_Click(h.items, *state);
    EXPECT_TRUE(end->Enabled());
    choose(state, QStringLiteral("进行中"));
    CtrlItems_Click(h.items, *state);
    EXPECT_FALSE(end->Enabled());

    ControlItem* plan = combo(h, "JHType", 520);
    plan->cmbBox->addItem(QStringLiteral("固定时间循环"), 0);
    plan->cmbBox->addItem(QStringLiteral("单次计划"), 2);
    ControlItem* last = text(h, "DateL", 520);
    ControlItem* period = text(h, "Period", 920);
    // A single plan has no cycle, so the last date and the period are disabled; the repeating plan
    // chosen next must enable them again.
    choose(plan, QStringLiteral("单次计划"));
    CtrlItems_Click(h.items, *plan);
    EXPECT_FALSE(last->Enabled());
    EXPECT_FALSE(period->Enabled());
    choose(plan, QStringLiteral("固定时间循环"));
    CtrlItems_Click(h.items, *plan);
    EXPECT_TRUE(last->Enabled());

    // Outside repair: a form with only some of the targets sets those it has.
    h.items.AddCtrl(CtrlType::CheckBox, QStringLiteral("WXCorpType"), QStringLiteral("委外"), 1000, 1320,
                    1000, 300);
    ControlItem* outside = h.items.GetItem(QStringLiteral("WXCorpType"));
    ControlItem* pz = text(h, "PZMan", 1720);
    ControlItem* jh = text(h, "JHEndDate", 2120);
    // Only the checked state, 1, disables PZMan and enables JHEndDate. The third state, 2, acts
    // like unchecked.
    for (auto [value, fieldsOn] : {std::pair{1, false}, {0, true}, {2, true}}) {
        mdlControl::SetCheckValue(outside->chkBox, value);
        CtrlItems_Click(h.items, *outside);
        EXPECT_EQ(pz->Enabled(), fieldsOn) << value;
        EXPECT_EQ(jh->Enabled(), !fieldsOn) << value;
    }

    // A check box runs a case under its own name only; a required target that is missing is logged.
    h.items.AddCtrl(CtrlType::CheckBox, QStringLiteral("newdepartment"), QStringLiteral("新"), 1000, 2520,
                    1000, 300);
    CtrlItems_Click(h.items, *h.items.GetItem(QStringLiteral("newdepartment")));
    // Checked before the next click, which writes to the same log and would hide an entry made by
    // this one.
    EXPECT_TRUE(errorLog().isEmpty());
    h.items.AddCtrl(CtrlType::CheckBox, QStringLiteral("UseDaysFlag"), QStringLiteral("按天"), 1000, 2920,
                    1000, 300);
    CtrlItems_Click(h.items, *h.items.GetItem(QStringLiteral("UseDaysFlag")));
    EXPECT_TRUE(errorLog().contains("CtrlItems_Click"));
}

// A prefixed field name is reduced to its family: WXDepartment runs the department case for the
// combo box, and its button reaches the link with the key "department".
TEST_P(FieldBehaviourTest, TheClickKeyIsTheLookupFamily) {
    FormHost h;
    std::vector<QString> buttons;
    mdlLinks::Forms().buttonClick = [&](ControlItems&, ControlItem&, const QString& key) {
        buttons.push_back(key);
    };
    ControlItem* dept = combo(h, "WXDepartment");
    dept->cmbBox->addItem(QStringLiteral("机修"), 12);
    choose(dept, QStringLiteral("机修"));
    ControlItem* code = text(h, "deptcode");
    CtrlItems_Click(h.items, *dept);
    EXPECT_EQ(code->Text().toStdString(), "D01");

    h.items.AddCtrl(CtrlType::CommandButton, QStringLiteral("WXDepartment"), QStringLiteral("..."), 3000, 120,
                    350, 300);
    // The button shares its field name with the combo box, so it is taken as the control added
    // last and not by name.
    CtrlItems_Click(h.items, *h.items.Items().back());
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].toStdString(), "department");

    // A text box or a tree drop-down changes nothing.
    code->SetText(QStringLiteral("keep"));
    // The text would change if either control ran the department case that filled this field
    // above.
    CtrlItems_Click(h.items, *code);
    h.items.AddCtrl(CtrlType::ImageCombo, QStringLiteral("Department"), QString(), 1000, 520, 2000, 300);
    CtrlItems_Click(h.items, *h.items.Items().back());
    EXPECT_EQ(code->Text().toStdString(), "keep");
}

VR_INSTANTIATE_DB_TEST(FieldBehaviourTest);

} // namespace
