// The lookup-list registry and the reference dictionaries on a fresh account set, both engines:
// which lists are registered (and of codes differing in case, which one), units and currencies with
// their factors, discount types and grades, and the look-ups by code, by name and by field.
#include "app/session.h"
#include "core/app_info.h"
#include "core/msg_box.h"
#include "data/grid_value_lists.h"
#include "data/ref_dicts.h"
#include "data/type_lists.h"
#include "dict_fixture.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using LookupDictsTest = datatest::SessionAccountSetTest;

TEST_P(LookupDictsTest, TheRegistryHoldsTheDropDownListsOnceByLowerCasedCode) {
    // Two lists whose codes differ only in case: the smaller ID is registered, once.
    exec(QStringLiteral(
        "Insert Into Pub_TypeList (ID, Code, Name, GridType, NotDropDown, OrderNo, tblName, DataField) "
        "Values (9002, 'Dept', '甲', 12, 0, 1, 'TblB', ''), (9001, 'DEPT', '乙', 12, 0, 2, 'TblA', 'Code')"));
    gMinorVer = 0;
    mdlSystem::InitSysComboList(gSession);
    EXPECT_EQ(gSession.DBVer, 25);
    EXPECT_EQ(gMinorVer, 6);
    struct Case {
        const char* key;
        bool present;
        const char* table;
        const char* dataField;
    };
    const Case cases[] = {
        {"department", true, "", "ID"},
        {"ckset", true, "JXC_CK", "ID"},
        {"equiptypex", true, "Equip_TypeX", "ID"},
        {"sfkmode", true, "", "ID"},
        {"grp1", false, "", ""},       // a group node, not a drop-down
        {"Department", false, "", ""}, // keys are lower case
        {"dept", true, "TblA", "Code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const clsCalcParm* entry = gDicTypeList.Find(QString::fromUtf8(c.key));
        ASSERT_EQ(entry != nullptr, c.present);
        if (!entry) continue;
        EXPECT_EQ(entry->name, QString::fromUtf8(c.table));
        EXPECT_EQ(entry->key, QString::fromUtf8(c.dataField));
        EXPECT_EQ(entry->Func, QStringLiteral("null"));
    }
    int dept = 0;
    for (const auto& [key, parm] : gDicTypeList)
        dept += key == QLatin1String("dept");
    EXPECT_EQ(dept, 1);

    // A grid reads a list's text once and keeps it in the registry until the next opening.
    const QString units = QStringLiteral("||台|套|件|个|米|升");
    EXPECT_EQ(mdlGridEx::LookupComboList(QStringLiteral("Unit")), units);
    EXPECT_EQ(gDicTypeList.Find(QStringLiteral("unit"))->Func, units);
    exec(QStringLiteral("Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo) Values (9001, 82, '吨', 9)"));
    EXPECT_EQ(mdlGridEx::LookupComboList(QStringLiteral("unit")), units);
    EXPECT_TRUE(mdlGridEx::LookupComboList(QStringLiteral("grp1")).isNull());
    mdlSystem::InitSysComboList(gSession);
    EXPECT_EQ(mdlGridEx::LookupComboList(QStringLiteral("unit")), units + QStringLiteral("|吨"));

    // An account set of version 12 or below offers every list, NotDropDown or not.
    exec(QStringLiteral("Update Sys_DBInfo Set DBVer=12"));
    mdlSystem::InitSysComboList(gSession);
    EXPECT_EQ(gSession.DBVer, 12);
    EXPECT_TRUE(gDicTypeList.Exists(QStringLiteral("grp1")));
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

TEST_P(LookupDictsTest, UnitsAndCurrenciesByNameWithTheirFactors) {
    mdlSystem::InitSysParms();
    ASSERT_TRUE(gDicUnit.Find(QStringLiteral("千米K")));
    EXPECT_EQ(gDicUnit.Find(QStringLiteral("千米K"))->BaseUnit, QStringLiteral("米"));
    EXPECT_DOUBLE_EQ(gDicUnit.Find(QStringLiteral("千米K"))->dXS, 1000);
    EXPECT_FALSE(gDicUnit.Exists(QStringLiteral("千米")));
    ASSERT_TRUE(gDicMoney.Find(QStringLiteral("美元K")));
    EXPECT_DOUBLE_EQ(gDicMoney.Find(QStringLiteral("美元K"))->dXS, 7.1);
    EXPECT_EQ(gCurMoney, QStringLiteral("人民币"));
    EXPECT_TRUE(errorLog().isEmpty());

    // A repeated name keeps its first row; kg and KG are two units; an empty factor counts as 1.
    exec(QStringLiteral("Delete From Sys_UnitTran"));
    exec(QStringLiteral(
        "Insert Into Sys_UnitTran (ID, Name, BaseUnit, XS, OrderNo) Values "
        "(1, 'kg', 'g', 1000, 1), (2, 'KG', 'g', 999, 2), (3, 'kg', 't', 5, 3), (4, '箱', '件', Null, 4)"));
    exec(QStringLiteral("Update Sys_MoneyTran Set BaseUnit='美元'"));
    mdlSystem::InitSysParms();
    EXPECT_EQ(gDicUnit.Count(), 3);
    EXPECT_DOUBLE_EQ(gDicUnit.Find(QStringLiteral("kgK"))->dXS, 1000);
    EXPECT_EQ(gDicUnit.Find(QStringLiteral("kgK"))->BaseUnit, QStringLiteral("g"));
    EXPECT_DOUBLE_EQ(gDicUnit.Find(QStringLiteral("KGK"))->dXS, 999);
    ASSERT_TRUE(gDicUnit.Find(QStringLiteral("箱K")));
    EXPECT_DOUBLE_EQ(gDicUnit.Find(QStringLiteral("箱K"))->dXS, 1);
    EXPECT_EQ(gCurMoney, QStringLiteral("美元"));
    // One line each (the log is in code page 936: its ASCII parts are read).
    const QByteArray log = errorLog();
    EXPECT_EQ(log.count("InitSysParms(Sys_UnitTran|"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("InitSysParms(Sys_UnitTran|kg) Err(457)")) << log.toStdString();
    EXPECT_TRUE(log.contains("Err(13)")) << log.toStdString();

    exec(QStringLiteral("Delete From Sys_MoneyTran"));
    mdlSystem::InitSysParms();
    EXPECT_EQ(gDicMoney.Count(), 0);
    EXPECT_EQ(gCurMoney, QStringLiteral("人民币"));
}

TEST_P(LookupDictsTest, DiscountTypesGradesAndAMembersGrade) {
    // A fresh account set ships discount types and grades that load without a log line and grade a
    // member at once.
    mdlSystem::InitYHType();
    EXPECT_EQ(gDicYHType.Count(), 4);
    EXPECT_DOUBLE_EQ(gDicYHType.Find(QStringLiteral("3K"))->Value, 0.9);
    EXPECT_EQ(gDicYHType.Find(QStringLiteral("4K"))->Code, QStringLiteral("3")); // a count card
    exec(QStringLiteral("Insert Into Member (ID, MemGrade, YHAgio) Values (8, '', 1)"));
    gDicMemGrade.Clear();
    EXPECT_TRUE(mdlSystem::UpdateMemGrade(8, 6000));
    {
        auto rs = conn().OpenRecordset(QStringLiteral("Select MemGrade, YHAgio From Member Where ID=8"));
        ASSERT_TRUE(rs && !rs->EOF_());
        EXPECT_EQ(rs->Value(QStringLiteral("MemGrade")).toString(), QStringLiteral("银卡会员"));
        EXPECT_EQ(rs->Value(QStringLiteral("YHAgio")).toString(), QStringLiteral("0.95"));
    }
    EXPECT_FALSE(errorLog().contains("InitYHType") || errorLog().contains("InitMemGrade"));
    exec(QStringLiteral("Delete From Mem_YHType"));
    exec(QStringLiteral("Delete From Mem_Grade"));

    exec(QStringLiteral("Insert Into Mem_YHType (ID, Name, Agio, OrderNo, YHType) Values "
                        "(1, '九折', 0.9, 1, 1), (2, Null, 0.8, 2, 1), (3, '次卡', 1, 3, 3)"));
    mdlSystem::InitYHType();
    // The row without a name ends the loading; the entries before it stay.
    ASSERT_EQ(gDicYHType.Count(), 1);
    EXPECT_DOUBLE_EQ(gDicYHType.Find(QStringLiteral("1K"))->Value, 0.9);
    EXPECT_EQ(gDicYHType.Find(QStringLiteral("1K"))->Code, QStringLiteral("1"));
    EXPECT_TRUE(errorLog().contains("InitYHType"));

    exec(QStringLiteral("Insert Into Mem_Grade (ID, Name, Agio, Data, OrderNo) Values "
                        "(1, '普通', 1, 0, 1), (2, '银卡', 0.95, 5000, 2), (3, '金卡', 0.9, 10000, 3)"));
    exec(QStringLiteral("Insert Into Member (ID, MemGrade, YHAgio) Values (7, '', 1)"));
    gDicMemGrade.Clear();
    struct Case {
        double amount;
        bool written;
        const char* grade;
        const char* agio; // the text the member's rate column holds, the same on every engine
    };
    // A threshold met exactly is not reached; nothing below the lowest threshold writes nothing.
    const Case cases[] = {{6000, true, "银卡", "0.95"},
                          {5000, true, "普通", "1"},
                          {10000.5, true, "金卡", "0.9"},
                          {0, false, "金卡", "0.9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(mdlSystem::UpdateMemGrade(7, c.amount), c.written);
        auto rs = conn().OpenRecordset(QStringLiteral("Select MemGrade, YHAgio From Member Where ID=7"));
        ASSERT_TRUE(rs && !rs->EOF_());
        EXPECT_EQ(rs->Value(QStringLiteral("MemGrade")).toString(), QString::fromUtf8(c.grade));
        EXPECT_EQ(rs->Value(QStringLiteral("YHAgio")).toString(), QString::fromUtf8(c.agio));
    }
    ASSERT_EQ(gDicMemGrade.Count(), 3);
    EXPECT_EQ(gDicMemGrade.begin()->first, QStringLiteral("3K")); // highest threshold first

    // The member line of a member order takes the member's grade; another kind gives nothing.
    auto member = conn().OpenRecordset(QStringLiteral("Select * From Member Where ID=7"));
    ASSERT_TRUE(member);
    QString grade = QStringLiteral("旧");
    EXPECT_EQ(mdlSystem::GetMemberInfoText(45, QStringLiteral("张三"), grade, *member), QString());
    EXPECT_EQ(grade, QStringLiteral("旧"));
    EXPECT_EQ(mdlSystem::GetMemberInfoText(46, QStringLiteral("张三"), grade, *member),
              QStringLiteral("客户：张三 等级:金卡 可用金额: 可用积分:"));
    EXPECT_EQ(grade, QStringLiteral("金卡"));
}

TEST_P(LookupDictsTest, LookUpsByCodeFieldAndListText) {
    // By code (bound, so a quote is only a character) and a row's record kind.
    EXPECT_EQ(mdlSystem::GetIDByCode(QStringLiteral("Department"), QStringLiteral("Pub_TypeList")), 51);
    EXPECT_EQ(mdlSystem::GetIDByCode(QStringLiteral("02"), QStringLiteral("JXC_CK")), 2);
    EXPECT_EQ(mdlSystem::GetIDByCode(QStringLiteral("x' Or '1'='1"), QStringLiteral("JXC_CK")), 0);
    EXPECT_EQ(mdlSystem::GetIDByCode(QStringLiteral("01"), QStringLiteral("NoSuchTable")), 0);
    {
        MsgBoxCapture boxes;
        EXPECT_EQ(mdlSystem::GetGridTypeByID(QStringLiteral("Pub_TypeList"), 51), 12);
        EXPECT_EQ(mdlSystem::GetGridTypeByID(QStringLiteral("Pub_TypeList"), 123456), 0);
        EXPECT_EQ(boxes.Count(), 0);
    }

    // The grid text of a list.
    EXPECT_EQ(mdlSystem::GetTypeDetailList(QStringLiteral("unit"), QString()),
              QStringLiteral("||台|套|件|个|米|升"));
    EXPECT_EQ(
        mdlSystem::GetTypeDetailList(QStringLiteral("x"), QStringLiteral("JXC_CK"), QStringLiteral("Code")),
        QStringLiteral("||配件仓库|设备仓库"));
    EXPECT_EQ(mdlSystem::GetTypeDetailList(QStringLiteral("BGMan"), QString()), QStringLiteral("|"));
    exec(QStringLiteral("Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo) Values (9001, 86, 'A', 1), "
                        "(9002, 86, '', 2), (9003, 86, 'B', 3)"));
    EXPECT_EQ(mdlSystem::GetTypeDetailList(QStringLiteral("BGMan"), QString()), QStringLiteral("||A|B"));
    EXPECT_EQ(mdlSystem::GetTypeDetailList(QStringLiteral("x"), QStringLiteral("NoSuchTable")), QString());

    // The list serving a field; a missing one is made on request with the smallest ID minus 1.
    MsgBoxCapture boxes;
    EXPECT_EQ(mdlSystem::GetTypeListIDByField(QStringLiteral("UseDepartment")), 51);
    EXPECT_EQ(mdlSystem::GetTypeListIDByField(QStringLiteral("OutCK")), 663);
    EXPECT_EQ(mdlSystem::GetTypeListIDByField(QStringLiteral("FKMode")), 661);
    EXPECT_EQ(boxes.Count(), 0);
    boxes.Queue({vbCancel, vbOK, vbOK});
    EXPECT_EQ(mdlSystem::GetTypeListIDByField(QStringLiteral("LinkMan")), 0);
    EXPECT_EQ(boxes.LastPrompt(),
              QStringLiteral("系统中不存在 字段 【LinkMan】的下拉内容！单击确定将会自动添加下拉内容"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Pub_TypeList Where Code='LinkMan'")).toInt(),
              0);
    EXPECT_EQ(mdlSystem::GetTypeListIDByField(QStringLiteral("LinkMan")), 0); // smallest ID so far 1
    EXPECT_EQ(mdlSystem::GetTypeListIDByField(QStringLiteral("O'Brien")), -1);
    auto rs = conn().OpenRecordset(QStringLiteral("Select * From Pub_TypeList Where ID<=0 Order By ID"));
    ASSERT_TRUE(rs);
    QStringList made;
    for (; !rs->EOF_(); rs->MoveNext())
        made << QStringLiteral("%1 %2 %3 %4")
                    .arg(rs->Value(QStringLiteral("ID")).toInt())
                    .arg(rs->Value(QStringLiteral("Code")).toString(),
                         rs->Value(QStringLiteral("Name")).toString())
                    .arg(rs->Value(QStringLiteral("GridType")).toInt());
    EXPECT_EQ(made,
              (QStringList{QStringLiteral("-1 O'Brien O'Brien 12"), QStringLiteral("0 LinkMan LinkMan 12")}));
    EXPECT_EQ(mdlSystem::GetTypeListIDByField(QStringLiteral("linkman")), 0);
    EXPECT_EQ(boxes.Count(), 3);
}

VR_INSTANTIATE_DB_TEST(LookupDictsTest);

} // namespace
