// A record through the field controls and back: the conversions by field type, values that do not
// fit their column refused with the field's caption and the record left whole, list fields that
// store IDs, and a round trip through the database.
#include "forms_fixture.h"

#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "data/tree_index.h"
#include "forms/record_transfer.h"
#include "platform/db/schema_def.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace formstest;
using mdlControl::SerialAdoRs;

namespace {

// TestRec takes one column of each type the transfer converts. zjtype has no control of its own:
// its value comes from the list behind ZJMethod. FlowID and DBID share one list but differ in
// column type, number against text, which decides whether the list is loaded and how an entry is
// chosen.
const char* kRecSchema = R"(
table TestRec
    ID long key
    Code text
    Name text
    Memo memo
    Amount double
    Qty long
    Small int
    Price money
    BuyDate date
    BeginDate date
    IsMain bool
    GroupID long
    UseState text
    ZJMethod text
    zjtype long
    ObjName text
    FlowID long
    DBID text
)";

// The fifth value picks the kind of control: 0 a text box, 1 a list, 2 a date, 3 a check box, 11
// the group tree. BuyDate and BeginDate are both dates, but the extra 1 on BeginDate makes it a
// required date with a picker, while BuyDate becomes a text box with a button. Missing is a
// control whose key is no column of TestRec, on purpose.
const std::vector<Cell> kRecLayout = {
    {1, 2, "Code", "编号", 0, 1},       {1, 4, "Name", "名称", 0},
    {2, 2, "Amount", "数量", 0},        {2, 4, "Qty", "台数", 0},
    {3, 2, "Small", "序号", 0},         {3, 4, "Price", "单价", 0},
    {4, 2, "BuyDate", "购置日期", 2},   {4, 4, "BeginDate", "启用日期", 2, 1},
    {5, 2, "IsMain", "主设备", 3},      {5, 4, "GroupID", "设备分组", 11},
    {6, 2, "UseState", "使用状态", 1},  {6, 4, "ZJMethod", "折旧方法", 1},
    {7, 2, "ObjName", "设备名称", 0},   {7, 4, "Missing", "不存在", 0},
    {8, 2, "Memo", "说明", 0, 0, 0, 2}, {10, 2, "FlowID", "审批流程", 1},
    {10, 4, "DBID", "账套", 1},
};

// Sets up TestRec with a full row 1 and a row 2 that is Null apart from its key, replaces the list
// loader with one of known entries, and builds the controls from layout 9100. Tests then move data
// between host.items and a recordset from open() and look at either side.
class RecordTransferTest : public vrtest::DbTest {
protected:
    // SetUp and the tests replace functions in the shared Forms() links with lambdas that capture
    // the fixture or a test's locals. This member is constructed over those links before any of
    // them is replaced.
    mdlLinks::KeepLinks<FormsLinks> keepForms{mdlLinks::Forms()};
    FormHost host;
    // Counts how often the FlowID or DBID list is filled, so that a test can tell a reused list
    // from one loaded again.
    int flowsLoaded = 0;

    void SetUp() override {
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
        vdb::SchemaDef schema;
        ASSERT_TRUE(vdb::ParseSchema(QString::fromUtf8(kRecSchema), &schema, &err)) << err.toStdString();
        ASSERT_TRUE(vdb::CreateSchema(conn(), schema, &err)) << err.toStdString();
        // The values are chosen to match the lists below: '工作量法' is the entry with ID 2, the same
        // as zjtype, and GroupID 12 is a key of the tree. FlowID and DBID are left Null.
        ASSERT_TRUE(conn().Execute(
            QStringLiteral("Insert Into TestRec (ID, Code, Name, Memo, Amount, Qty, Small, Price, BuyDate, "
                           "BeginDate, IsMain, "
                           "GroupID, UseState, ZJMethod, zjtype, ObjName) Values (1, 'E-001', '离心泵', "
                           "Null, 2.5, 3, 4, 1234.5, "
                           "#2024-01-05#, #2024-02-01#, -1, 12, '在用', '工作量法', 2, '旧名')")));
        ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into TestRec (ID) Values (2)")));
        // The depreciation methods, as the field-code lists give them.
        mdlLinks::Forms().loadCmbList = [](QComboBox& combo, const QString& code, bool clear, int) {
            if (clear) combo.clear();
            // Other codes, UseState among them, get no entries, so a list field of that kind can
            // show its text only from the record.
            if (code.compare(QStringLiteral("ZJMethod"), Qt::CaseInsensitive) != 0) return;
            combo.addItem(QStringLiteral("直线法"), 1);
            combo.addItem(QStringLiteral("工作量法"), 2);
            // Qt makes the first item added to an empty combo box the current one. Clearing the
            // choice ensures that a selection seen later was made by the transfer or the test.
            combo.setCurrentIndex(-1);
        };
        // The approval flows: the "none" entry keeps ID 0, two entries share ID 7.
        flowsLoaded = 0;
        // The earlier loader is copied out before the link is overwritten. The new lambda keeps
        // that copy by value and passes other codes on to it; going through the link instead would
        // call itself without end.
        auto methods = mdlLinks::Forms().loadCmbList;
        mdlLinks::Forms().loadCmbList = [this, methods](QComboBox& combo, const QString& code, bool clear,
                                                        int context) {
            if (code.compare(QStringLiteral("FlowID"), Qt::CaseInsensitive) != 0 &&
                code.compare(QStringLiteral("DBID"), Qt::CaseInsensitive) != 0)
                return methods(combo, code, clear, context);
            ++flowsLoaded;
            if (clear) combo.clear();
            // The doubled ID 7 sits at indexes 2 and 3, so the index selected shows which of the
            // two a search by ID settles on.
            for (auto [name, id] : {std::pair{"无", 0}, std::pair{"采购审批", 5}, std::pair{"报废审批", 7},
                                    std::pair{"报废审批(旧)", 7}})
                combo.addItem(QString::fromUtf8(name), id);
            combo.setCurrentIndex(-1);
        };
        WriteLayout(conn(), 9100, Geometry{}, kRecLayout);
        auto layout = OpenLayout(conn(), 9100);
        ASSERT_TRUE(layout);
        mdlControl::InitControls(host.items, *layout);
        // The tree gets its groups by hand. Each key is the ID followed by K, so group 12 is found
        // under "12K", stored in KeyRole beside the visible name.
        ControlItem* tree = item("GroupID");
        ASSERT_TRUE(tree && tree->cmbTree);
        for (auto [id, name] : {std::pair{3, "泵类"}, std::pair{12, "阀类"}}) {
            tree->cmbTree->addItem(QString::fromUtf8(name));
            tree->cmbTree->setItemData(tree->cmbTree->count() - 1, QString::number(id) + u'K',
                                       mdlIndex::KeyRole);
        }
        tree->cmbTree->setCurrentIndex(-1);
    }
    ControlItem* item(const char* field) { return host.items.GetItem(QString::fromLatin1(field)); }
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    RecordsetPtr open(int id) {
        auto rs = conn().OpenRecordset(QStringLiteral("Select * From TestRec Where ID=%1").arg(id));
        EXPECT_TRUE(rs && !rs->EOF_()) << conn().LastError().toStdString();
        return rs;
    }
};

} // namespace

// Loads the full row, then the Null row into the same controls, so that leftovers of the first
// would show. Missing and ObjName are given text beforehand: the first must be emptied, the second
// must be kept, although the record holds '旧名' for it.
TEST_P(RecordTransferTest, RecordIntoTheControls) {
    auto rs = open(1);
    item("Missing")->SetText(QStringLiteral("旧"));
    item("ObjName")->SetText(QStringLiteral("留着"));
    ASSERT_TRUE(SerialAdoRs(&host.items, rs.get(), true));
    EXPECT_EQ(item("Code")->Text(), QStringLiteral("E-001"));
    EXPECT_EQ(item("Amount")->Text(), QStringLiteral("2.5"));
    EXPECT_EQ(item("Price")->Text(), QStringLiteral("1234.5"));
    EXPECT_EQ(item("BuyDate")->Text(), QStringLiteral("2024-01-05")); // an optional date: a text box
    EXPECT_EQ(item("BeginDate")->Text(), QStringLiteral("2024-02-01"));
    // The row stores -1 for true; the check box reports it as "1".
    EXPECT_EQ(item("IsMain")->Text(), QStringLiteral("1"));
    // Value gives the ID taken from the key "12K", Text the name shown for it.
    EXPECT_EQ(item("GroupID")->Value().toDouble(), 12.0);
    EXPECT_EQ(item("GroupID")->Text(), QStringLiteral("阀类"));
    EXPECT_EQ(item("UseState")->Text(), QStringLiteral("在用"));
    EXPECT_EQ(item("ZJMethod")->cmbBox->currentIndex(), 1); // found by its text in the loaded list
    EXPECT_TRUE(item("ZJMethod")->IsLoadList);
    EXPECT_TRUE(item("Memo")->Text().isEmpty());
    EXPECT_TRUE(item("Missing")->Text().isEmpty()); // the record has no such field
    EXPECT_EQ(item("ObjName")->Text(), QStringLiteral("留着"));

    // A record of Nulls: empty boxes, the picker without a date, the box unchecked.
    auto blank = open(2);
    ASSERT_TRUE(SerialAdoRs(&host.items, blank.get(), true));
    EXPECT_TRUE(item("Code")->Text().isEmpty());
    EXPECT_TRUE(item("BuyDate")->Text().isEmpty());
    EXPECT_TRUE(item("BeginDate")->dtp->IsEmpty());
    EXPECT_EQ(item("IsMain")->Text(), QStringLiteral("0"));

    // At the end of the record set nothing moves.
    blank->MoveNext();
    // The record set held one row, so it now stands at its end. The new text would be overwritten
    // if the transfer still touched the controls before returning false.
    item("Code")->SetText(QStringLiteral("不动"));
    EXPECT_FALSE(SerialAdoRs(&host.items, blank.get(), true));
    // A null record set is turned down in the storing direction too, with a plain false.
    EXPECT_FALSE(SerialAdoRs(&host.items, nullptr, false));
    EXPECT_EQ(item("Code")->Text(), QStringLiteral("不动"));
}

// Each case reloads the controls from row 1, types one value, stores, and compares the field in
// the record set. Nothing is saved to the database, so every case starts from the same row.
TEST_P(RecordTransferTest, ControlsIntoTheRecordByFieldType) {
    auto rs = open(1);
    ASSERT_TRUE(SerialAdoRs(&host.items, rs.get(), true));
    // One character more than the 255 a text column takes. The memo case stores 1000 characters
    // without complaint, so the limit belongs to the column type and not to the control.
    const QString longText(256, QChar(u'字'));
    struct Case {
        const char* field;
        QString typed;
        // An empty but valid string is a different expectation from an invalid variant: clearing
        // Name must store "", clearing BuyDate must store Null. For a refused case this member is
        // not compared.
        QVariant stored;               // invalid: Null
        const char* refusal = nullptr; // a part of the message when the value is refused
    } cases[] = {
        {"Name", QStringLiteral("  新泵  "), QStringLiteral("新泵")},
        {"Name", QString(), QString(QLatin1String(""))},
        {"Name", longText, {}, "字段【Name】设计数据类型设置可能有问题"},
        {"Memo", QString(1000, QChar(u'备')), QString(1000, QChar(u'备'))},
        {"Amount", QString(), 0.0},
        {"Amount", QStringLiteral("1,234.5"), 1234.5},
        {"Amount", QStringLiteral("12abc"), 12.0}, // the number it begins with
        {"Qty", QStringLiteral("-7"), -7},
        {"Qty", QStringLiteral("2.5"), 2}, // a whole-number field rounds halves to even
        {"Small", QStringLiteral("40000"), {}, "字段【Small】设计数据类型设置可能有问题"},
        {"Price", QStringLiteral("922337203685478"), {}, "字段【Price】"},
        {"BuyDate", QString(), QVariant()},
        {"BuyDate", QStringLiteral("2024-2-3"), QDateTime(QDate(2024, 2, 3), QTime(0, 0))},
        {"BuyDate", QStringLiteral("2024-02-30"), QVariant()}, // no date: stored as none
        {"ObjName", QStringLiteral("改过"), QStringLiteral("旧名")}, // never transferred
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + std::string(" ") + c.typed.left(20).toStdString());
        ASSERT_TRUE(SerialAdoRs(&host.items, rs.get(), true));
        item("Code")->SetText(QStringLiteral("E-999")); // read before the field: must not land on a refusal
        item(c.field)->SetText(c.typed);
        // Made anew for each case, so the count covers only the messages of the one store that
        // follows.
        MsgBoxCapture box;
        const bool ok = SerialAdoRs(&host.items, rs.get(), false);
        if (c.refusal) {
            EXPECT_FALSE(ok);
            ASSERT_EQ(box.Count(), 1);
            EXPECT_TRUE(box.LastPrompt().contains(QString::fromUtf8(c.refusal)))
                << box.LastPrompt().toStdString();
            // Code already held "E-999" in its control when the later field was refused. Finding
            // the old value shows that no part of the form reached the record.
            EXPECT_EQ(rs->Value(QStringLiteral("Code")).toString(), QStringLiteral("E-001"));
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(box.Count(), 0) << box.LastPrompt().toStdString();
            const QVariant v = rs->Value(QString::fromLatin1(c.field));
            // The type of the expected value selects the comparison. Numbers of every column type
            // meet as doubles, so -7 in Qty and 1234.5 in Amount go through the same branch.
            if (!c.stored.isValid()) {
                EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
            } else if (c.stored.metaType().id() == QMetaType::QString) {
                // Needed beside the text comparison, because a Null also turns into an empty
                // string.
                EXPECT_FALSE(v.isNull());
                EXPECT_EQ(v.toString(), c.stored.toString());
            } else if (c.stored.metaType().id() == QMetaType::QDateTime) {
                EXPECT_EQ(v.toDateTime(), c.stored.toDateTime());
            } else {
                EXPECT_DOUBLE_EQ(v.toDouble(), c.stored.toDouble());
            }
            EXPECT_EQ(rs->Value(QStringLiteral("Code")).toString(), QStringLiteral("E-999"));
        }
        // Drops the pending edits, so the next reload sees row 1 as stored, with Code "E-001"
        // again.
        rs->CancelUpdate();
    }
}

// Changes the controls as a user would, by click, clearing and selection, then checks the record
// both before Update and after reading it anew.
TEST_P(RecordTransferTest, AnEmptyPickerStoresNullAndListsStoreTheirIDs) {
    auto rs = open(1);
    ASSERT_TRUE(SerialAdoRs(&host.items, rs.get(), true));
    host.show();
    // The clear button of the optional date, and the required date picker cleared to no date.
    QTest::mouseClick(host.findChild<QPushButton*>(QStringLiteral("cmdBuyDate")), Qt::LeftButton);
    // A picker has no text to delete, so its empty state is set directly; it must arrive as Null
    // and not as some default day.
    item("BeginDate")->dtp->Clear();
    // Row 1 loaded the box as checked, so one click unchecks it and 0 is expected below.
    item("IsMain")->chkBox->click();
    // Entry 0 is '直线法' with ID 1. One selection has to change two columns: the text goes into
    // ZJMethod and the ID into zjtype, which held 2.
    item("ZJMethod")->cmbBox->setCurrentIndex(0);
    item("GroupID")->SetSelect(3);
    ASSERT_TRUE(SerialAdoRs(&host.items, rs.get(), false));
    EXPECT_TRUE(rs->Value(QStringLiteral("BuyDate")).isNull());
    EXPECT_TRUE(rs->Value(QStringLiteral("BeginDate")).isNull());
    EXPECT_EQ(rs->Value(QStringLiteral("IsMain")).toInt(), 0);
    EXPECT_EQ(rs->Value(QStringLiteral("ZJMethod")).toString(), QStringLiteral("直线法"));
    EXPECT_EQ(rs->Value(QStringLiteral("zjtype")).toInt(), 1);
    EXPECT_EQ(rs->Value(QStringLiteral("GroupID")).toInt(), 3);
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();

    // A second record set reads from the database, so these checks cover what was saved and not
    // the edit buffer of rs.
    auto again = open(1);
    EXPECT_TRUE(again->Value(QStringLiteral("BeginDate")).isNull());
    EXPECT_EQ(again->Value(QStringLiteral("GroupID")).toInt(), 3);
    EXPECT_EQ(again->Value(QStringLiteral("IsMain")).toInt(), 0);
}

// Binds a check box to a text column holding 'abc', which cannot be read as true or false. Loading
// returns false and shows one message naming the field.
TEST_P(RecordTransferTest, ACheckBoxOnAFieldOfNoBooleanStopsWithTheStyleWarning) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update TestRec Set UseState='abc' Where ID=1")));
    FormHost other;
    // The order of these calls is the order of the transfer. With the faulty field in the middle,
    // Code shows that earlier controls keep what they received, and Name that later ones are left
    // alone. Loading is thus not undone on failure, unlike storing.
    other.items.AddCtrl(CtrlType::TextBox, QStringLiteral("Code"), QStringLiteral("编号"), 0, 0, 1000, 300);
    other.items.AddCtrl(CtrlType::CheckBox, QStringLiteral("UseState"), QStringLiteral("状态"), 0, 400, 1000,
                        300);
    other.items.AddCtrl(CtrlType::TextBox, QStringLiteral("Name"), QStringLiteral("名称"), 0, 800, 1000, 300);
    MsgBoxCapture box;
    auto rs = open(1);
    EXPECT_FALSE(SerialAdoRs(&other.items, rs.get(), true));
    ASSERT_EQ(box.Count(), 1);
    EXPECT_TRUE(box.LastPrompt().startsWith(QStringLiteral("字段【UseState】设计数据类型设置可能有问题")));
    EXPECT_EQ(other.items.GetItem(QStringLiteral("Code"))->Text(), QStringLiteral("E-001")); // before it
    EXPECT_TRUE(other.items.GetItem(QStringLiteral("Name"))->Text().isEmpty());              // not reached
}

// Follows one record from typed text through AddNew and Update into the database, and from there
// into a form that has not held those values before.
TEST_P(RecordTransferTest, ARecordRoundTripsThroughTheControls) {
    // A new record typed into the form, saved, and read back into a second form.
    auto rs = conn().OpenRecordset(QStringLiteral("Select * From TestRec Where ID=0"));
    // No row has ID 0, so the query gives an empty record set that still knows the columns of
    // TestRec, which is enough for AddNew.
    ASSERT_TRUE(rs);
    rs->AddNew();
    // The layout has no control for the key, so the transfer cannot supply it.
    rs->SetValue(QStringLiteral("ID"), 3);
    // The same strings serve as input and as expected output, so they must be written the way the
    // controls show them, as in "2024-01-01" with its leading zeros.
    const std::pair<const char*, QString> typed[] = {
        {"Code", QStringLiteral("E-003")},         {"Name", QStringLiteral("齿轮泵")},
        {"Amount", QStringLiteral("0.1")},         {"Qty", QStringLiteral("2")},
        {"Small", QStringLiteral("-3")},           {"Price", QStringLiteral("99.95")},
        {"BuyDate", QStringLiteral("2023-12-31")}, {"BeginDate", QStringLiteral("2024-01-01")},
        {"UseState", QStringLiteral("备用")},      {"Memo", QStringLiteral("第一行\n第二行")},
    };
    for (const auto& [field, text] : typed)
        item(field)->SetText(text);
    item("IsMain")->SetText(QStringLiteral("1"));
    // The list a field loads when it first gets the focus.
    mdlLinks::Forms().loadCmbList(*item("ZJMethod")->cmbBox, QStringLiteral("ZJMethod"), true, 0);
    // Entry 1 is '工作量法' with ID 2. The test does not set zjtype itself; the 2 checked at the end
    // comes from this choice.
    item("ZJMethod")->cmbBox->setCurrentIndex(1);
    item("GroupID")->SetSelect(12);
    ASSERT_TRUE(SerialAdoRs(&host.items, rs.get(), false));
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();

    FormHost second;
    auto layout = OpenLayout(conn(), 9100);
    mdlControl::InitControls(second.items, *layout);
    ControlItem* tree = second.items.GetItem(QStringLiteral("GroupID"));
    // The second form's tree lacks the groups that SetUp added by hand to the first. Both the text
    // and the key are copied, since the stored 12 is matched through "12K".
    for (int i = 0; i < host.items.GetItem(QStringLiteral("GroupID"))->cmbTree->count(); ++i) {
        tree->cmbTree->addItem(item("GroupID")->cmbTree->itemText(i));
        tree->cmbTree->setItemData(i, item("GroupID")->cmbTree->itemData(i, mdlIndex::KeyRole),
                                   mdlIndex::KeyRole);
    }
    auto back = open(3);
    ASSERT_TRUE(SerialAdoRs(&second.items, back.get(), true));
    for (const auto& [field, text] : typed)
        EXPECT_EQ(second.items.GetItem(QString::fromLatin1(field))->Text(), text) << field;
    EXPECT_EQ(second.items.GetItem(QStringLiteral("IsMain"))->Text(), QStringLiteral("1"));
    EXPECT_EQ(second.items.GetItem(QStringLiteral("ZJMethod"))->Text(), QStringLiteral("工作量法"));
    EXPECT_EQ(back->Value(QStringLiteral("zjtype")).toInt(), 2);
    EXPECT_EQ(second.items.GetItem(QStringLiteral("GroupID"))->Value().toDouble(), 12.0);
}

// FlowID and DBID get the same digit 7 from the same list, so differences in what happens come
// from the column type alone.
TEST_P(RecordTransferTest, IdListsSelectAndStoreTheEntrysID) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update TestRec Set FlowID=7, DBID='7' Where ID=1")));
    ControlItem* flow = item("FlowID");
    ControlItem* dbid = item("DBID");
    // A numeric field loads its list once and selects by ID: of two entries of ID 7 the later one.
    auto rs = open(1);
    ASSERT_TRUE(SerialAdoRs(&host.items, rs.get(), true));
    EXPECT_TRUE(flow->IsLoadList);
    // Index 3 is the second of the two entries with ID 7.
    EXPECT_EQ(flow->cmbBox->currentIndex(), 3);
    // A text field shows its stored text and loads nothing.
    EXPECT_FALSE(dbid->IsLoadList);
    EXPECT_EQ(dbid->Text(), QStringLiteral("7"));
    // A repeated load finds IsLoadList set and uses the entries already there, which leaves the
    // counter at 1.
    ASSERT_TRUE(SerialAdoRs(&host.items, rs.get(), true));
    EXPECT_EQ(flowsLoaded, 1);

    // Back: the chosen entry's ID; with no entry chosen, 0 into a number and "" into a text.
    flow->cmbBox->setCurrentIndex(1);
    // Loading the record did not fill this list, so the test does it as the form would. That
    // raises flowsLoaded again, which is why the counter was checked before.
    mdlLinks::Forms().loadCmbList(*dbid->cmbBox, QStringLiteral("DBID"), true, 0);
    dbid->cmbBox->setCurrentIndex(2);
    ASSERT_TRUE(SerialAdoRs(&host.items, rs.get(), false));
    // Entry 1 is '采购审批' with ID 5; entry 2 of the other list has ID 7, stored in the text column
    // as "7".
    EXPECT_EQ(rs->Value(QStringLiteral("FlowID")).toInt(), 5);
    EXPECT_EQ(rs->Value(QStringLiteral("DBID")).toString(), QStringLiteral("7"));
    flow->cmbBox->setCurrentIndex(-1);
    dbid->cmbBox->setCurrentIndex(-1);
    ASSERT_TRUE(SerialAdoRs(&host.items, rs.get(), false));
    EXPECT_EQ(rs->Value(QStringLiteral("FlowID")).toInt(), 0);
    // toInt() on a Null gives 0 as well, so only this check tells a stored 0 from no value. The
    // same holds for DBID and the empty string.
    EXPECT_FALSE(rs->Value(QStringLiteral("FlowID")).isNull());
    EXPECT_EQ(rs->Value(QStringLiteral("DBID")).toString(), QString());
    EXPECT_FALSE(rs->Value(QStringLiteral("DBID")).isNull());
    rs->CancelUpdate();

    // A record without a flow selects the entry of ID 0.
    auto blank = open(2);
    // Moves the choice away from entry 0 first, so that landing there is the work of the transfer,
    // which treats the Null FlowID of row 2 as 0.
    flow->cmbBox->setCurrentIndex(2);
    ASSERT_TRUE(SerialAdoRs(&host.items, blank.get(), true));
    EXPECT_EQ(flow->cmbBox->currentIndex(), 0);
}

// Covers fields whose transfer reaches beyond their own control: ZZState switches LZDate on or
// off, YHType and MemGrade carry a rate in the combo's Tag, InCK competes with a default, and
// Photo turns a path into a picture.
TEST_P(RecordTransferTest, CompanionFieldsWarehousesAndPictures) {
    // YHTypeVal and YHAgio get no control below; they are the columns that travel in the Tags of
    // YHType and MemGrade.
    vdb::SchemaDef schema;
    QString err;
    ASSERT_TRUE(
        vdb::ParseSchema(QStringLiteral("table TestMem\n    ID long key\n    ZZState text\n    LZDate date\n"
                                        "    YHType text\n    YHTypeVal double\n    MemGrade text\n"
                                        "    YHAgio double\n    InCK text\n    Photo text\n"),
                         &schema, &err))
        << err.toStdString();
    ASSERT_TRUE(vdb::CreateSchema(conn(), schema, &err)) << err.toStdString();
    QTemporaryDir files;
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString photo = files.filePath(QStringLiteral("照片.png"));
    ASSERT_TRUE(blue.save(photo));
    const QString broken = files.filePath(QStringLiteral("坏.png"));
    {
        // The inner block destroys the QFile and so closes it, which puts the bytes on disk before
        // a transfer tries to read the picture.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no picture");
    }
    ASSERT_TRUE(
        conn().ExecuteP(QStringLiteral("Insert Into TestMem (ID, ZZState, LZDate, YHType, YHTypeVal, "
                                       "MemGrade, YHAgio, InCK, Photo) Values (1, '离职', ?, '会员价', "
                                       "0.85, '金卡', 0.9, '备件库', ?)"),
                        {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), photo}));
    // Row 2 names a file that is not created, row 3 one whose content is no image: two different
    // ways for a picture to fail.
    ASSERT_TRUE(
        conn().ExecuteP(QStringLiteral("Insert Into TestMem (ID, ZZState, Photo) Values (2, '在职', ?)"),
                        {files.filePath(QStringLiteral("没有.png"))}));
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into TestMem (ID, Photo) Values (3, ?)"), {broken}));

    FormHost form;
    ControlItems& items = form.items;
    items.AddCtrl(CtrlType::TextBox, QStringLiteral("ZZState"), QStringLiteral("状态"), 0, 0, 1500, 300);
    items.AddCtrl(CtrlType::DTPicker, QStringLiteral("LZDate"), QStringLiteral("离职日期"), 0, 400, 1500, 300,
                  0, 0, 1);
    items.AddCtrl(CtrlType::ComboBox, QStringLiteral("YHType"), QStringLiteral("优惠方式"), 0, 800, 1500,
                  300);
    items.AddCtrl(CtrlType::ComboBox, QStringLiteral("MemGrade"), QStringLiteral("会员等级"), 0, 1200, 1500,
                  300);
    items.AddCtrl(CtrlType::ComboBox, QStringLiteral("InCK"), QStringLiteral("入库仓库"), 0, 1600, 1500, 300);
    items.AddCtrl(CtrlType::PictureBox, QStringLiteral("Photo"), QStringLiteral("照片"), 0, 2000, 1500, 900);
    auto get = [&](const char* field) { return items.GetItem(QString::fromLatin1(field)); };
    // Both settings are globals that outlive this test, so their values are kept here and put back
    // at the end.
    const QString savedCK = gSettings.DftCK;
    const int savedMode = gParms.ImgSaveMode;
    // Differs from the '备件库' stored in row 1, so the text of InCK shows which of the two won.
    gSettings.DftCK = QStringLiteral("主仓库");
    // With 0 the Photo path is opened as a local file; the part with 1 goes through the httpUrl
    // and loadPicFromUrl links.
    gParms.ImgSaveMode = 0;

    auto rs = conn().OpenRecordset(QStringLiteral("Select * From TestMem Order By ID"));
    ASSERT_TRUE(rs && !rs->EOF_());
    ASSERT_TRUE(SerialAdoRs(&items, rs.get(), true));
    EXPECT_TRUE(get("LZDate")->Enabled()); // a staff member who left has a leaving date
    EXPECT_EQ(get("YHType")->cmbBox->property("Tag").toString(), QStringLiteral("0.85"));
    EXPECT_EQ(get("MemGrade")->cmbBox->property("Tag").toString(), QStringLiteral("0.9"));
    EXPECT_EQ(get("InCK")->Text(), QStringLiteral("备件库")); // the record's warehouse over the default
    EXPECT_EQ(get("Photo")->picBox->Picture().pixelColor(2, 2), QColor(Qt::blue));

    // Back: the discount rate from the combo's Tag; the grade's rate is not written back.
    get("YHType")->SetText(QStringLiteral("折扣"));
    get("YHType")->cmbBox->setProperty("Tag", QStringLiteral("0.7"));
    get("MemGrade")->cmbBox->setProperty("Tag", QStringLiteral("0.5"));
    ASSERT_TRUE(SerialAdoRs(&items, rs.get(), false));
    EXPECT_EQ(rs->Value(QStringLiteral("YHType")).toString(), QStringLiteral("折扣"));
    EXPECT_DOUBLE_EQ(rs->Value(QStringLiteral("YHTypeVal")).toDouble(), 0.7);
    // The Tag of MemGrade was set to 0.5, yet the column keeps its 0.9. YHType's Tag did reach
    // YHTypeVal, so the two combos differ only on the way back.
    EXPECT_DOUBLE_EQ(rs->Value(QStringLiteral("YHAgio")).toDouble(), 0.9);
    EXPECT_EQ(rs->Value(QStringLiteral("Photo")).toString(), photo); // a picture box stores nothing
    // Discards the changed discount before MoveNext leaves row 1.
    rs->CancelUpdate();

    // A missing file and a file that is no picture leave the picture shown before.
    for (int row = 2; row <= 3; ++row) {
        rs->MoveNext();
        ASSERT_TRUE(SerialAdoRs(&items, rs.get(), true)) << row;
        EXPECT_EQ(get("Photo")->picBox->Picture().pixelColor(2, 2), QColor(Qt::blue)) << row;
        // Row 2 has the state '在职' and row 3 has none. Both disable the leaving date that row 1
        // had enabled.
        EXPECT_FALSE(get("LZDate")->Enabled()) << row;
    }

    // Pictures kept on the attachment server: the address percent-encoded, read through the link.
    gParms.ImgSaveMode = 1;
    QStringList asked;
    mdlLinks::Forms().httpUrl = [](const QString& path) { return QStringLiteral("http://srv/附件/") + path; };
    // Stands in for the download: it records the address asked for and answers with red, which
    // cannot be mistaken for the blue picture still on display.
    mdlLinks::Forms().loadPicFromUrl = [&](const QString& url, bool* loaded) {
        asked << url;
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        *loaded = true;
        return red;
    };
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update TestMem Set Photo='img/泵.jpg' Where ID=1")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update TestMem Set Photo=Null Where ID=2")));
    // Opened after the updates so that it reads the new paths: row 1 with a server path, row 2
    // with Null.
    auto served = conn().OpenRecordset(QStringLiteral("Select * From TestMem Where ID<3 Order By ID"));
    ASSERT_TRUE(SerialAdoRs(&items, served.get(), true));
    // The Chinese parts are encoded as UTF-8 bytes, '泵' becoming %E6%B3%B5, while the scheme, the
    // slashes and the ASCII letters stay as they are.
    EXPECT_EQ(asked, QStringList{QStringLiteral("http://srv/%E9%99%84%E4%BB%B6/img/%E6%B3%B5.jpg")});
    EXPECT_EQ(get("Photo")->picBox->Picture().pixelColor(2, 2), QColor(Qt::red));
    served->MoveNext();
    ASSERT_TRUE(SerialAdoRs(&items, served.get(), true));
    EXPECT_EQ(asked.size(), 1); // no address for an empty path

    gSettings.DftCK = savedCK;
    gParms.ImgSaveMode = savedMode;
}

// TEST_P bodies run only once the suite is instantiated with parameters, which this line does.
VR_INSTANTIATE_DB_TEST(RecordTransferTest);
