// The value list of each field code on a fresh account set, both engines: where it comes from, the
// entries with their item data in order, the entry selected and the list's ID left in the Tag; and
// the fields filled after a pick.
#include "forms_fixture.h"

#include "app/session.h"
#include "app/soft_parm.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/type_lists.h"
#include "forms/combo_lists.h"
#include "forms/field_fill.h"
#include "platform/db/db_driver.h"
#include "platform/db/schema_def.h"
#include "support/program_dir.h"
#include "support/test_dirs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace formstest;

namespace {

class ComboListsTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir dir;
    vrtest::UserStore userStore;
    SessionRecord saved;
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    void SetUp() override {
        shipped = QStringLiteral("tmpvr");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
        userStore.Use(dir.filePath(QStringLiteral("UserSettings.ini")));
        mdlReg::InitRegPath(QStringLiteral("Software\\VrTest"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        saved = gSession;
        gSession.DbConn = db->conn;
        gSession.DBVer = 25;
        gSession.UserName = QStringLiteral("Admin");
        mdlLinks::Core().now = [] { return QDateTime(QDate(2026, 5, 1), QTime(9, 0)); };
    }
    void TearDown() override {
        gSession = saved;
        mdlReg::ResetForTest();
        DbTest::TearDown();
    }
    void exec(const QString& sql) {
        ASSERT_TRUE(conn().Execute(sql)) << sql.toStdString() << conn().LastError().toStdString();
    }
    QByteArray errorLog() const { return dir.ErrorLog(); }
};

QString entries(const QComboBox& combo) {
    QStringList out;
    for (int i = 0; i < combo.count(); ++i)
        out << combo.itemText(i) + u'=' + combo.itemData(i).toString();
    return out.join(u',');
}

QString numbered(int from, int to, const std::function<QString(int)>& text) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << text(i) + u'=' + QString::number(i);
    return out.join(u',');
}

TEST_P(ComboListsTest, EachFieldCodeGivesItsList) {
    // A vendor, member certificate types with numbers in Data, a list of the code "Vender".
    exec(QStringLiteral("Insert Into Pub_Vender (ID, Code, Name, OrderNo) Values (5, 'V1', '华东机械', 1)"));
    exec(QStringLiteral(
        "Insert Into Pub_TypeList (ID, Code, Name, GridType, NotDropDown, OrderNo) Values "
        "(9001, 'memcerttype', '会员证件', 12, 0, 100), (9002, 'Vender', '其他厂家', 12, 0, 101)"));
    exec(QStringLiteral(
        "Insert Into Pub_TypeDetail (ID, ObjID, Name, Data, OrderNo) Values "
        "(9101, 9001, '身份证', '7', 1), (9102, 9001, '驾照', Null, 2), (9103, 9002, '其他', Null, 1)"));
    const QString years = numbered(2026, 2038, [](int y) { return QString::number(y); });
    const QString months = numbered(1, 12, [](int m) { return QString::number(m); });
    const QString hours =
        numbered(0, 24, [](int h) { return QStringLiteral("%1:00:00").arg(h, 2, 10, QLatin1Char('0')); });
    const QString groups =
        QStringLiteral("公司=1,设备部=2,生产部=3,维修车间=4,质检部=5,仓储部=6,财务部=7,办公室=8");
    struct Case {
        const char* code;
        int context;
        QString list;
        int selected;              // -1: nothing selected
        const char* tag = nullptr; // the combo box's Tag, when the users' list was read
    };
    const Case cases[] = {
        // Fixed lists of the program.
        {"ZJMethod", 0, QStringLiteral("不计提折旧=0,平均年限法=1,年数总和法=2,双倍余额法=3"), 0},
        {"PeriodUnit", 6060, QStringLiteral("小时=0,公里=0"), 0},
        {"PeriodUnit", 0, QStringLiteral("日=0,月=0,年=0,小时=0,公里=0"), 0},
        {"TJYear", 0, years, -1},
        {"GZMonth", 0, months, -1},
        {"PointTimeB", 0, hours, -1},
        {"Action", 0, QStringLiteral("Login=1,增加操作=2,修改操作=2,删除操作=2"), -1},
        {"MtlType", 0, QStringLiteral("一般商品类=0,菜品类(经营性)=3,费用类=7"), 0},
        {"AgioFlag", 0, QStringLiteral("1 不启用打折=0,0 启用打折=1"), 0},
        {"AgioType", 0, QStringLiteral(" =-1"), 0},
        {"JCType", 0, QStringLiteral("奖励=1,惩罚=-1,请假=-2"), 0},
        {"JHState", 0,
         QStringLiteral("结束=0,有效=1,已过期计划=2,今日计划=3,明日计划=4,30日内计划=5,更长时间计划=6"), -1},
        {"JFFrom", 0, QStringLiteral("上级调拨=0,本级自筹=1"), -1},
        {"Sex", 0, QStringLiteral("男=0,女=0"), 0},
        // Queries: the entry chosen last (none yet: the first) selected.
        {"UseDepartMent", 0, groups, 0},
        {"CKName", 0, QStringLiteral("配件仓库=1,设备仓库=2"), 0},
        {"BillMan", 0, QStringLiteral("Admin=2"), 0},
        {"LrMan", 0, QStringLiteral("管理员=1,Admin=2"), 0},
        {"FlowCurStep", 6085, QStringLiteral("部门审核=1,设备部审核=2,领导审批=3"), 0},
        {"ChangeType", 1, QStringLiteral("借入=101,还入=103"), 0},
        {"ChangeType", 0, QStringLiteral("借入=101,借出=102,还入=103,还出=104"), 0},
        {"SizeGroupID", 0, QStringLiteral("无尺码组设置=0"), -1},
        {"RateType", 0, QString(), -1},
        {"CLCode", 0, QString(), -1},
        {"Vender", 0, QStringLiteral("华东机械=5,其他=9103"), 0, "9002"},
        // The users' lists, renamed or by the field code.
        {"FKMode", 0, QStringLiteral("现金=116,挂账=117,储值卡扣除=118,免费=119,转账=120"), 0, "661"},
        {"Remark", 0, QStringLiteral("设备维修=113,设备保养=114,备件采购=115"), -1, "83"},
        {"NewHeadShip", 0, QStringLiteral("经理=73,主管=74,员工=75"), -1, "123"},
        {"ZZMM", 0, QStringLiteral("群众=79,团员=80,党员=81"), -1, "141"},
        {"IDClass", 0, QStringLiteral("身份证=82,护照=83"), -1, "142"},
        {"MemCertType", 0, QStringLiteral("身份证=7,驾照=0"), -1, "9001"},
        {"EquipType", 0, QStringLiteral("固定资产=0,库存物资=0"), -1, "0"},
        {"BGMan", 0, QString(), -1, "0"},
        {"LinkMan", 0, QString(), -1},
        // The member lists a fresh account set ships.
        {"MemCardType", 0, QStringLiteral("折扣卡=1,储值卡=2,计次卡=3"), 0},
        {"YHType", 0, QStringLiteral("储值不打折=1,储值九五折=2,储值九折=3,十次卡=4"), 0},
        {"MemGrade", 0, QStringLiteral("普通会员=1,银卡会员=2,金卡会员=3"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 context %2").arg(QString::fromUtf8(c.code)).arg(c.context).toStdString());
        FormHost host;
        mdlControl::VbComboBox combo(&host);
        combo.setObjectName(QStringLiteral("cmb") + QString::fromUtf8(c.code));
        combo.setProperty("Tag", QStringLiteral("untouched"));
        mdlSystem::LoadCmbList(&combo, QString::fromUtf8(c.code), true, c.context);
        EXPECT_EQ(entries(combo), c.list);
        EXPECT_EQ(combo.currentIndex(), c.selected);
        EXPECT_EQ(combo.property("Tag").toString(),
                  c.tag ? QString::fromUtf8(c.tag) : QStringLiteral("untouched"));
    }
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

TEST_P(ComboListsTest, OldEntriesCodesOfOneSpellingAndOlderAccountSets) {
    // Without clearing, the new entries follow the old ones.
    FormHost host;
    mdlControl::VbComboBox combo(&host);
    combo.addItem(QStringLiteral("旧"), 99);
    mdlSystem::LoadCmbList(&combo, QStringLiteral("JCType"), false, 0);
    EXPECT_EQ(entries(combo), QStringLiteral("旧=99,奖励=1,惩罚=-1,请假=-2"));
    EXPECT_EQ(combo.currentIndex(), 0);

    // Lists whose codes differ only in case: every one's entries, list by list.
    exec(QStringLiteral("Insert Into Pub_TypeList (ID, Code, Name, GridType, NotDropDown, OrderNo) Values "
                        "(9001, 'Dept', '甲', 12, 0, 2), (9002, 'DEPT', '乙', 12, 0, 1)"));
    exec(QStringLiteral("Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo) Values "
                        "(9101, 9001, 'A', 1), (9102, 9002, 'B', 1), (9103, 9002, 'C', 2)"));
    mdlSystem::LoadCmbList(&combo, QStringLiteral("dept"), true, 0);
    EXPECT_EQ(entries(combo), QStringLiteral("B=9102,C=9103,A=9101"));
    EXPECT_EQ(combo.property("Tag").toString(), QStringLiteral("9001"));

    // Below version 15 a department field reads the list of its own code.
    exec(QStringLiteral("Insert Into Pub_TypeList (ID, Code, Name, GridType, NotDropDown, OrderNo) Values "
                        "(9003, 'UseDepartMent', '使用部门', 12, 0, 3)"));
    exec(QStringLiteral(
        "Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo) Values (9104, 9003, '车间', 1)"));
    gSession.DBVer = 14;
    mdlSystem::LoadCmbList(&combo, QStringLiteral("UseDepartMent"), true, 0);
    EXPECT_EQ(entries(combo), QStringLiteral("车间=9104"));

    // A list-only box keeps its selection when the user is not in the list.
    gSession.UserName = QStringLiteral("外来用户");
    mdlSystem::LoadCmbList(&combo, QStringLiteral("BillMan"), true, 0);
    EXPECT_EQ(entries(combo), QStringLiteral("Admin=2"));
    EXPECT_EQ(combo.currentIndex(), 0);
    combo.setEditable(true);
    mdlSystem::LoadCmbList(&combo, QStringLiteral("BillMan"), true, 0);
    EXPECT_EQ(combo.currentText(), QStringLiteral("外来用户"));

    // A warehouse field under a data scope holds only the permitted warehouses, old entries or not.
    struct OneWarehouse : mdlSystem::PermissionSource {
        int GetGroupPermBase(const QString& t) override { return t == QLatin1String("JXC_CK") ? 1 : 0; }
        QString GetGroupPermList(int, int) override { return QStringLiteral("2"); }
        bool IsOperDenied(int, int) override { return false; }
        bool HasUserOperPerm(int, int, int) override { return true; }
    } scope;
    {
        mdlLinks::KeepLinks<DataLinks> keep(mdlLinks::Data());
        mdlLinks::Data().permissions = &scope;
        combo.clear();
        combo.addItem(QStringLiteral("旧"), 99);
        mdlSystem::LoadCmbList(&combo, QStringLiteral("InCK"), false, 0);
        EXPECT_EQ(entries(combo), QStringLiteral("设备仓库=2"));
        EXPECT_EQ(combo.currentIndex(), 0);
    }

    // The record kinds of the variant, from the configuration database; contracts as projects, latest
    // first, when the run information asks for them.
    vdb::SchemaDef kinds;
    QString err;
    ASSERT_TRUE(vdb::ParseSchema(QStringLiteral("table DBTblList\n    ID long key\n    Caption text\n"),
                                 &kinds, &err));
    ASSERT_TRUE(vdb::CreateSchema(conn(), kinds, &err)) << err.toStdString();
    exec(QStringLiteral(
        "Insert Into DBTblList (ID, Caption) Values (6001, '设备台账'), (6003, '维修记录'), (7000, '其他')"));
    exec(QStringLiteral(
        "Insert Into HTB (ID, Code, Name, BeginDate) Values (1, 'HT-1', '甲工程', #2025-01-01#), "
        "(2, 'HT-2', '乙工程', #2026-01-01#)"));
    const auto keepSys = gDbSys;
    const SoftParmRecord keepParm = gSoftParm;
    const int keepProj = gHTProjName;
    gDbSys = db->conn;
    gSoftParm.DBIDIndex = QStringLiteral("6001,6003");
    gHTProjName = 1;
    mdlSystem::LoadCmbList(&combo, QStringLiteral("DBID"), true, 0);
    EXPECT_EQ(entries(combo), QStringLiteral("设备台账=6001,维修记录=6003"));
    mdlSystem::LoadCmbList(&combo, QStringLiteral("NewProjName"), true, 0);
    EXPECT_EQ(entries(combo), QStringLiteral("乙工程=2,甲工程=1"));
    gHTProjName = 0;
    mdlSystem::LoadCmbList(&combo, QStringLiteral("ProjName"), true, 0);
    EXPECT_EQ(entries(combo),
              QStringLiteral("基地=%1").arg(
                  conn().Scalar(QStringLiteral("Select ID From Pub_TypeDetail Where ObjID=613")).toInt()));
    gDbSys = keepSys;
    gSoftParm = keepParm;
    gHTProjName = keepProj;

    // A list whose own table cannot be read is logged and adds nothing.
    exec(QStringLiteral("Insert Into Pub_TypeList (ID, Code, Name, GridType, NotDropDown, OrderNo, tblName) "
                        "Values (9004, 'Broken', '坏', 12, 0, 4, 'NoSuchTable')"));
    mdlSystem::LoadCmbList(&combo, QStringLiteral("Broken"), true, 0);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(errorLog().contains("LoadCmbList")) << errorLog().toStdString();
    // A table name that is no plain name is not run.
    exec(QStringLiteral("Insert Into Pub_TypeList (ID, Code, Name, GridType, NotDropDown, OrderNo, tblName) "
                        "Values (9005, 'Evil', '坏', 12, 0, 5, 'JXC_CK; Delete From JXC_CK')"));
    mdlSystem::LoadCmbList(&combo, QStringLiteral("Evil"), true, 0);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From JXC_CK")).toInt(), 2);
    EXPECT_EQ(errorLog().count("LoadCmbList"), 2) << errorLog().toStdString();
}

TEST(FieldFamilies, FieldNamesMapToTheirLookupFamily) {
    const std::pair<const char*, const char*> cases[] = {
        {"LinkMan", "bgman"},           {"LINKMAN", "bgman"},        {"Knowledge", "Knowledge"},
        {"jyknowledge", "knowledge"},   {"NewGWType", "gwtype"},     {"ReqMan", "empman"},
        {"SYAddress", "address"},       {"OldTeam", "useteam"},      {"Y_CorpName", "vender"},
        {"FKDepartment", "department"}, {"OldProjName", "projname"}, {"KPCorp", "customer"},
        {"DeptCode", "DeptCode"},
    };
    for (const auto& [field, family] : cases)
        EXPECT_EQ(mdlControl::GetBaseField(QString::fromUtf8(field)), QString::fromUtf8(family)) << field;
}

} // namespace

// The record input window, told the owning object of what it enters.
class InputHost : public FormHost {
    Q_OBJECT
public:
    InputHost() { setObjectName(QStringLiteral("dlgInputEx")); }
    int objId = 0;
public slots:
    void SetObjID(int id) { objId = id; }
};

namespace {

TEST_P(ComboListsTest, APickFillsTheNeighbouringFields) {
    exec(QStringLiteral(
        "Insert Into HT_XMB (ID, Name, HTCust1, HTCust3, XMVal2) Values (4, '新厂房', '甲方', Null, 2.5)"));
    exec(QStringLiteral("Insert Into HT_SB (ID, Code, Name, Custom1, BQPrice, CQPrice1) Values "
                        "(6, 'SB-6', '吊车', '红', '10', '20')"));
    exec(QStringLiteral("Insert Into HTB (ID, Code, Name) Values (6, 'HT-6', '吊车')"));
    const auto make = [](FormHost& host, std::initializer_list<const char*> fields) {
        for (const char* f : fields)
            host.items.AddCtrl(CtrlType::TextBox, QString::fromUtf8(f), QString(), 0, 0, 1000, 300);
    };
    const auto text = [](FormHost& host, const char* field) {
        return host.items.GetItem(QString::fromUtf8(field))->Text();
    };

    // A project by name: its ID comes back, the name field keeps the ID in its Tag.
    FormHost proj;
    make(proj, {"XMName", "HTCust1", "HTCust3", "XMVal2"});
    proj.items.GetItem(QStringLiteral("HTCust3"))->SetText(QStringLiteral("旧"));
    int id = 0;
    mdlControl::SetProjCtrlText(proj.items, QStringLiteral("无此项目"), id);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(text(proj, "XMName"), QString());
    mdlControl::SetProjCtrlText(proj.items, QStringLiteral("新厂房"), id);
    EXPECT_EQ(id, 4);
    EXPECT_EQ(text(proj, "XMName"), QStringLiteral("新厂房"));
    EXPECT_EQ(proj.items.GetItem(QStringLiteral("xmname"))->Tag().toString(), QStringLiteral("4"));
    EXPECT_EQ(text(proj, "HTCust1"), QStringLiteral("甲方"));
    EXPECT_EQ(text(proj, "HTCust3"), QString());
    EXPECT_EQ(text(proj, "XMVal2"), QStringLiteral("2.5"));
    // A name with a quote is only a name.
    id = 0;
    mdlControl::SetProjCtrlText(proj.items, QStringLiteral("x' Or '1'='1"), id);
    EXPECT_EQ(id, 0);

    // Equipment of a contract by ID (the name is not looked at); prices only for HT_SB, any case.
    InputHost input;
    make(input, {"ProjName", "Custom1", "BQPrice", "CQPrice1"});
    id = 6;
    mdlControl::SetObjCtrlText(QStringLiteral("ht_sb"), input.items, QStringLiteral("别的"), id);
    EXPECT_EQ(input.objId, 6);
    EXPECT_EQ(text(input, "ProjName"), QStringLiteral("吊车"));
    EXPECT_EQ(text(input, "Custom1"), QStringLiteral("红"));
    EXPECT_EQ(text(input, "BQPrice"), QStringLiteral("10"));
    EXPECT_EQ(text(input, "CQPrice1"), QStringLiteral("20"));
    FormHost other;
    make(other, {"HTCode", "ProjName", "BQPrice"});
    other.items.GetItem(QStringLiteral("BQPrice"))->SetText(QStringLiteral("留"));
    id = 0;
    mdlControl::SetObjCtrlText(QStringLiteral("HTB"), other.items, QStringLiteral("吊车"), id);
    EXPECT_EQ(id, 6);
    EXPECT_EQ(text(other, "HTCode"), QStringLiteral("HT-6"));
    EXPECT_EQ(text(other, "BQPrice"), QStringLiteral("留"));

    // Seals: only a free seal in the state "正常" is taken; a department fills its code.
    exec(QStringLiteral(
        "Insert Into HT_YZB (ID, Code, YZState, ProjName) Values "
        "(1, 'YZ-1', '正常', Null), (2, 'YZ-2', '正常', '新厂房'), (3, 'YZ-3', '停用', Null)"));
    FormHost seal;
    make(seal, {"YZName", "YZCode", "DeptCode"});
    MsgBoxCapture boxes;
    struct Case {
        const char* field;
        int id;
        bool accepted;
        const char* yzcode;
        const char* deptcode;
        const char* message;
    };
    const Case cases[] = {
        {"YZName", 2, false, "", "", "印章【YZ-2】已经借出工程【新厂房】了,请选择还未使用的工程！"},
        {"YZName", 3, false, "", "", "印章【YZ-3】不是正常状态,请选择正常状态印章！"},
        {"YZName", 99, false, "", "", nullptr},
        {"yzname", 1, true, "YZ-1", "", nullptr},
        {"Department", 2, true, "YZ-1", "02", nullptr},
        {"Department", 99999, false, "YZ-1", "02", nullptr},
        {"EmpMan", 99999, true, "YZ-1", "02", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromUtf8(c.field)).arg(c.id).toStdString());
        boxes.Clear();
        EXPECT_EQ(mdlControl::UpdateCtrlCodeByName(seal.items, QString::fromUtf8(c.field), c.id), c.accepted);
        EXPECT_EQ(text(seal, "YZCode"), QString::fromUtf8(c.yzcode));
        EXPECT_EQ(text(seal, "DeptCode"), QString::fromUtf8(c.deptcode));
        EXPECT_EQ(boxes.LastPrompt(), c.message ? QString::fromUtf8(c.message) : QString());
    }
}

// A list's own row is read once while nothing is written through the account set's connection
// (a list window asks for the same lists at every opening); its entries are read every time, and
// the list edited is seen at once.
TEST_P(ComboListsTest, AListsOwnRowIsReadOnceUntilSomethingIsWritten) {
    exec(QStringLiteral("Insert Into Pub_TypeList (ID, Code, Name, GridType, NotDropDown, OrderNo) Values "
                        "(9001, 'TestKind', '测试类别', 12, 0, 100)"));
    exec(
        QStringLiteral("Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo) Values (9101, 9001, '甲', 1)"));
    auto statements = [&](const std::function<void()>& work) { return vrtest::StatementsSent(conn(), work); };
    QComboBox combo;
    const auto load = [&] { mdlSystem::LoadCmbList(&combo, QStringLiteral("TestKind")); };
    EXPECT_EQ(statements(load), 2);
    EXPECT_EQ(entries(combo), QStringLiteral("甲=9101"));
    EXPECT_EQ(statements(load), 1);
    EXPECT_EQ(entries(combo), QStringLiteral("甲=9101"));

    exec(QStringLiteral("Update Pub_TypeList Set Code='Other' Where ID=9001"));
    load();
    EXPECT_EQ(entries(combo), QString());
    exec(QStringLiteral("Update Pub_TypeList Set Code='TestKind' Where ID=9001"));
    load();
    EXPECT_EQ(entries(combo), QStringLiteral("甲=9101"));
}

VR_INSTANTIATE_DB_TEST(ComboListsTest);

} // namespace

// A field's combo box is editable at once but builds its drop-down list when it first drops down
// (a window has dozens of them), and carries no completion of Qt's: the caller matches what is typed.
TEST(FieldCombo, BuildsItsListWhenItFirstDropsDown) {
    QWidget host;
    mdlControl::VbComboBox combo(&host);
    const auto lists = [&] { return combo.findChildren<QAbstractItemView*>().size(); };
    ASSERT_TRUE(combo.isEditable());
    ASSERT_NE(combo.lineEdit(), nullptr);
    EXPECT_EQ(combo.lineEdit()->completer(), nullptr);
    EXPECT_TRUE(combo.findChildren<QCompleter*>().isEmpty());
    combo.addItems({QStringLiteral("在用"), QStringLiteral("闲置")});
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.lineEdit()->text(), QStringLiteral("闲置"));
    EXPECT_EQ(lists(), 0);
    host.show();
    static_cast<QComboBox&>(combo).showPopup(); // as a click on its arrow
    EXPECT_GT(lists(), 0);
    combo.hidePopup();
    combo.lineEdit()->setText(QStringLiteral("报废"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("报废"));
}

#include "combo_lists_test.moc"
