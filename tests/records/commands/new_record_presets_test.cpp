// What a new record shows before the user types anything, by record kind: the maker, the group of
// the list, the running hours of its equipment, the previous values of a transfer, and kinds whose
// owning record is missing still getting the other presets; the kind's automatic codes.
#include "records/input/input_fixture.h"

#include "records/input/doc_open.h"
#include "records/input/new_record_presets.h"

#include <QDate>
#include <iterator>
#include <map>

using namespace inputtest;

namespace {

class NewRecordPresetsTest : public InputTest {
protected:
    // Opens a new record of the kind and reads the fields, then cancels.
    std::map<QString, QString> openNew(long kind, const QString& table, long owner,
                                       std::shared_ptr<vdb::Recordset> parent, std::initializer_list<const char*> fields,
                                       const QString& groupTable = QString()) {
        std::map<QString, QString> out;
        std::vector<QString> names;
        for (const char* f : fields) names.push_back(QString::fromLatin1(f));
        script().steps.push_back([&out, names](QDialog& d) {
            auto& w = dynamic_cast<dlgInputEx&>(d);
            for (const QString& n : names)
                if (ControlItem* item = w.mCtrlItems ? w.mCtrlItems->GetItem(n) : nullptr)
                    out[n] = item->Text();
                else
                    out[n] = QStringLiteral("<none>");
            ClickTop(w, "Cancel");
        });
        mdlDoc::ObjectAddEdit(2, owner, nullptr, kind, table, QString(), parent, groupTable, 0);
        return out;
    }
};

} // namespace

TEST_P(NewRecordPresetsTest, EachKindGetsItsPresets) {
    const auto [groupID, groupName] = firstGroup();
    addEquipment(7, QStringLiteral("SB-007"), QStringLiteral("车床"), groupID);
    exec(QStringLiteral("Update EquipMent Set UseDepartMent=?, BGMan=?, Address=? Where ID=7"),
         {QStringLiteral("机加车间"), QStringLiteral("李四"), QStringLiteral("一号库")});
    exec(QStringLiteral("Insert Into Equip_YX (ID, ObjID, Period) Values (1, 7, 2.5)"));
    exec(QStringLiteral("Insert Into Equip_YX (ID, ObjID, Period) Values (2, 7, 4)"));
    exec(QStringLiteral("Insert Into Equip_YX (ID, ObjID, Period) Values (3, 8, 100)"));
    gSession.UserDept = QStringLiteral("设备科");
    auto equipment = conn().OpenRecordset(QStringLiteral("Select * From EquipMent Where ID=7"));
    ASSERT_TRUE(equipment && !equipment->EOF_());

    auto ledger = openNew(6020, QStringLiteral("EquipMent"), groupID, nullptr, {"GroupID", "ZJMethod", "Code"},
                          QStringLiteral("Equip_Group"));
    EXPECT_EQ(ledger[QStringLiteral("GroupID")], groupName);
    EXPECT_EQ(ledger[QStringLiteral("ZJMethod")], QStringLiteral("平均年限法"));

    auto running = openNew(6060, QStringLiteral("Equip_YX"), 7, nullptr, {"LJYZHours", "PeriodUnit"});
    EXPECT_EQ(running[QStringLiteral("LJYZHours")].toDouble(), 6.5);
    EXPECT_EQ(running[QStringLiteral("PeriodUnit")], QStringLiteral("小时"));

    auto loan = openNew(4108, QStringLiteral("HT_JYB"), 0, nullptr, {"ZCIOType", "JCState"});
    EXPECT_EQ(loan[QStringLiteral("ZCIOType")], QStringLiteral("出库"));
    EXPECT_EQ(loan[QStringLiteral("JCState")], QStringLiteral("进行中"));

    auto transfer = openNew(5008, QStringLiteral("Equip_DBGL"), 7, equipment,
                            {"BillMan", "OldDepartMent", "OldBGMan", "OldAddress"});
    EXPECT_EQ(transfer[QStringLiteral("BillMan")], QStringLiteral("张三"));
    EXPECT_EQ(transfer[QStringLiteral("OldDepartMent")], QStringLiteral("机加车间"));
    EXPECT_EQ(transfer[QStringLiteral("OldBGMan")], QStringLiteral("李四"));
    EXPECT_EQ(transfer[QStringLiteral("OldAddress")], QStringLiteral("一号库"));

    // Without the owning record the previous values stay empty; the maker is still preset.
    auto bare = openNew(5008, QStringLiteral("Equip_DBGL"), 0, nullptr, {"BillMan", "OldDepartMent"});
    EXPECT_EQ(bare[QStringLiteral("BillMan")], QStringLiteral("张三"));
    EXPECT_TRUE(bare[QStringLiteral("OldDepartMent")].isEmpty());
    auto person = openNew(7002, QStringLiteral("RS_DDGL"), 0, nullptr, {"BillMan", "OldDepartMent"});
    EXPECT_EQ(person[QStringLiteral("BillMan")], QStringLiteral("张三"));
    EXPECT_TRUE(person[QStringLiteral("OldDepartMent")].isEmpty());
    EXPECT_EQ(script().shown, 6);
    EXPECT_EQ(mdlDoc::EquipRunningHours(7), 6.5);
    EXPECT_EQ(mdlDoc::EquipRunningHours(9), 0);
}

TEST_P(NewRecordPresetsTest, NewRecordsShowTheirKindsNextAutomaticCodes) {
    const auto [groupID, groupName] = firstGroup();
    addEquipment(7, QStringLiteral("SB-007"), QStringLiteral("车床"), groupID); // bar code 690001
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    exec(QStringLiteral("Insert Into Equip_WX (BillCode, ObjID) Values (?, 7)"), {QStringLiteral("WX") + day + QStringLiteral("-003")});
    exec(QStringLiteral("Insert Into Pub_Vender (ID, Code, Name) Values (1, 'GYS00004', '甲')"));
    struct Case {
        long kind;
        const char* table;
        const char* groupTable;
        long owner;
        const char* field;
        QString expected;
    };
    const Case cases[] = {
        // Numbered kinds: the next number after the highest of the prefix (and the day; three digits).
        {1011, "Pub_Vender", "Pub_VenGroup", 0, "Code", QStringLiteral("GYS00005")},
        {6003, "Equip_WX", "", 7, "BillCode", QStringLiteral("WX") + day + QStringLiteral("-004")},
        // The ledger numbers no code of its own, but every new record gets the next bar code.
        {6020, "EquipMent", "Equip_Group", groupID, "Code", QString()},
        {6020, "EquipMent", "Equip_Group", groupID, "BarCode", QStringLiteral("00690002")},
    };
    for (const Case& c : cases) {
        auto shown = openNew(c.kind, QString::fromLatin1(c.table), c.owner, nullptr, {c.field},
                             QString::fromLatin1(c.groupTable));
        EXPECT_EQ(shown[QString::fromLatin1(c.field)], c.expected) << c.kind << " " << c.field;
    }
    EXPECT_EQ(script().shown, int(std::size(cases)));
}

VR_INSTANTIATE_DB_TEST(NewRecordPresetsTest);
