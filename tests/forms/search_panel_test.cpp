// Search panels built from the search columns of a grid type: the layouts of the three modes, the
// field kinds, the group tree, and the equipment ledger's panel filtering its list in a window.
#include "forms_fixture.h"

#include "app/session.h"
#include "core/app_info.h"
#include "forms/search_panel.h"
#include "forms/search_sql.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace formstest;
using mdlControl::InitDynamicControlSql;

namespace {

class SearchPanelTest : public vrtest::DbTest {
protected:
    ScratchProgram program;
    std::unique_ptr<vrtest::TempDatabase> cfg;
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cfg = std::make_unique<vrtest::TempDatabase>(GetParam());
        ASSERT_TRUE(cfg->ok()) << cfg->error.toStdString();
        MakeTables(*cfg->conn, "vrcfg", {"DBTblList", "GridDisp"}, {"DBTblList", "GridDisp"});
        MakeTables(conn(), "tmpvr", {"EquipMent", "Equip_Group"}, {"Equip_Group"});
        gDbSys = cfg->conn;
        gSession.DbConn = db->conn;
    }
    void TearDown() override {
        gDbSys.reset();
        gSession.DbConn.reset();
        cfg.reset();
        DbTest::TearDown();
    }
    Vollex11Conn& sys() { return *cfg->conn; }

    // Search columns of a test grid type: Key, Caption, DataType in order.
    void searchColumns(int gridType, std::initializer_list<std::tuple<const char*, const char*, int>> cols) {
        int order = 0;
        for (auto [key, caption, type] : cols)
            ASSERT_TRUE(
                sys().ExecuteP(QStringLiteral("Insert Into GridDisp (GridType, OrderNo, [Key], Caption, "
                                              "DataType, SQLFlag) Values (?, ?, ?, ?, ?, 1)"),
                               {gridType, ++order, QString::fromUtf8(key), QString::fromUtf8(caption), type}))
                << sys().LastError().toStdString();
    }
};

// The twips rectangle of a field's value control, or of its label when the name starts "lbl".
QString rectOf(ControlItems& items, const char* name) {
    const QString n = QString::fromUtf8(name);
    ControlItem* item = n.startsWith(QLatin1String("lbl")) ? items.GetLableItem(n.mid(3)) : items.GetItem(n);
    return TwipsRect(item ? item->mCtrl.data() : nullptr);
}

TEST_P(SearchPanelTest, ThreeFieldRowsKeepRangesOutOfTheLastPosition) {
    searchColumns(6500, {{"A", "甲", 8}, {"B", "乙", 8}, {"C", "丙", 7}, {"D", "丁", 8}, {"E", "戊", 8}});
    FormHost host;
    ControlItems items;
    InitDynamicControlSql(&items, &host, &host, 6500, 2);
    // Pitch 1000 + 2500 + 100; each control 3600 - 350 - 1000 wide.
    EXPECT_EQ(rectOf(items, "A").toStdString(), "1020,220,2250,300");
    EXPECT_EQ(rectOf(items, "B").toStdString(), "4620,220,2250,300");
    EXPECT_EQ(rectOf(items, "lblA").toStdString(), "120,270,1000,300");
    // The date range starts the second row: period box, the from picker, "至" and the to picker.
    EXPECT_EQ(rectOf(items, "C").toStdString(), "1020,620,1200,300");
    EXPECT_EQ(rectOf(items, "Cstart").toStdString(), "2320,620,1650,300");
    EXPECT_EQ(rectOf(items, "Cend").toStdString(), "4620,620,1650,300");
    EXPECT_EQ(items.GetItem(QStringLiteral("Cstart"))->Tag().toString().toStdString(), "C");
    EXPECT_EQ(items.GetItem(QStringLiteral("Cend"))->Tag().toString().toStdString(), "C");
    EXPECT_EQ(items.GetItem(QStringLiteral("C"))->Text().toStdString(), "所有");
    // D takes the third position of that row, E starts the third row.
    EXPECT_EQ(rectOf(items, "D").toStdString(), "8220,620,2250,300");
    EXPECT_EQ(rectOf(items, "E").toStdString(), "1020,1020,2250,300");
    EXPECT_EQ(items.GetItem(QStringLiteral("A"))->cmbBox->itemText(0).toStdString(), "所有");

    // The untouched panel bounds its date range from 1900-01-01 to tomorrow, that whole day.
    auto sql = mdlControl::GetSearchSql(items, nullptr, 0);
    ASSERT_TRUE(sql.has_value());
    // The pickers know no day before 1901-01-01: the start bound is that day.
    EXPECT_EQ(sql->toStdString(),
              (QStringLiteral(" and C>=#1901-01-01# and C<#") +
               QDate::currentDate().addDays(2).toString(QStringLiteral("yyyy-MM-dd")) + u'#')
                  .toStdString());
    items.GetItem(QStringLiteral("Cend"))->SetValue(QStringLiteral("2026-06-30"));
    sql = mdlControl::GetSearchSql(items, nullptr, 0);
    ASSERT_TRUE(sql.has_value());
    // The whole last day: a value at 18:00 on it is inside.
    EXPECT_EQ(sql->toStdString(), " and C>=#1901-01-01# and C<#2026-07-01#");
}

TEST_P(SearchPanelTest, TwoFieldRowsTakeTheKindsLayoutNumbersAndKindsFollowTheKey) {
    ASSERT_TRUE(
        sys().Execute(QStringLiteral("Insert Into DBTblList (ID, GridType, lblWidth, ColWidth, RowHeight, "
                                     "SpaceColWidth, SpaceRowHeight) Values (6501, 6501, 1200, 2400, 300, "
                                     "200, 100)")));
    searchColumns(6501, {{"Name", "名称", 8},
                         {"Amount", "数量", 5},
                         {"Code", "编号", 8},
                         {"GroupId", "分组", 7},
                         {"ztid", "账套", 3}});
    FormHost host;
    ControlItems items;
    InitDynamicControlSql(&items, &host, &host, 6501, 0);
    // Pitch 1200 + 2400 + 200 = 3800, controls 3800 - 1200 wide; the range in the second position spills into
    // a third column.
    EXPECT_EQ(rectOf(items, "Name").toStdString(), "1120,220,2600,300");
    EXPECT_EQ(rectOf(items, "Amountstart").toStdString(), "4920,220,2600,300");
    EXPECT_EQ(rectOf(items, "lblAmountend").toStdString(), "7720,220,1200,300");
    EXPECT_EQ(rectOf(items, "Amountend").toStdString(), "8720,220,2600,300");
    EXPECT_EQ(items.GetItem(QStringLiteral("Amountend"))->Tag().toString().toStdString(), "Amount");
    EXPECT_EQ(rectOf(items, "Code").toStdString(), "1120,620,2600,300");
    // "GroupId" is the group tree whatever its data type, filled from the kind's group table once;
    // "ztid" is a list field.
    ControlItem* group = items.GetItem(QStringLiteral("GroupID"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->ControlType, CtrlType::ImageCombo);
    EXPECT_TRUE(group->IsLoadList);
    EXPECT_GT(group->cmbTree->count(), 0);
    EXPECT_EQ(items.GetItem(QStringLiteral("GroupIdstart")), nullptr);
    EXPECT_EQ(items.GetItem(QStringLiteral("ztid"))->ControlType, CtrlType::ComboBox);
    EXPECT_EQ(items.GetItem(QStringLiteral("ztidstart")), nullptr);

    // The number range and the group subtree as conditions.
    items.GetItem(QStringLiteral("Amountstart"))->SetText(QStringLiteral("2"));
    group->cmbTree->setCurrentIndex(0);
    const auto sql = mdlControl::GetSearchSql(items, nullptr, 0);
    ASSERT_TRUE(sql.has_value());
    EXPECT_TRUE(sql->startsWith(QStringLiteral(" and Amount>=2 and GroupId In ("))) << sql->toStdString();
}

TEST_P(SearchPanelTest, OneFieldRowsAndKindsWithoutSearchColumns) {
    // Mode 1 reads the kind's row too, but none of its layout numbers.
    ASSERT_TRUE(sys().Execute(
        QStringLiteral("Insert Into DBTblList (ID, GridType, lblWidth) Values (6502, 6502, 5000)")));
    searchColumns(6502, {{"Name", "名称", 8}, {"BuildDate", "日期", 7}, {"Price", "单价", 5}});
    FormHost host;
    ControlItems items;
    InitDynamicControlSql(&items, &host, &host, 6502, 1);
    EXPECT_EQ(rectOf(items, "Name").toStdString(), "1020,220,2100,300");
    EXPECT_EQ(rectOf(items, "BuildDate").toStdString(), "1020,620,1200,300");
    EXPECT_EQ(rectOf(items, "BuildDatestart").toStdString(), "2320,620,1500,300");
    EXPECT_EQ(rectOf(items, "BuildDateend").toStdString(), "1020,1020,1500,300");
    EXPECT_EQ(rectOf(items, "Pricestart").toStdString(), "1020,1420,900,300");
    EXPECT_EQ(rectOf(items, "Priceend").toStdString(), "2170,1420,950,300");

    ControlItems none;
    InitDynamicControlSql(&none, &host, &host, 6599, 0);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.mForm, nullptr);
    InitDynamicControlSql(nullptr, &host, &host, 6502, 0); // no collection: nothing
}

TEST(SearchPanelGroups, GroupTablesByKind) {
    const std::pair<int, const char*> cases[] = {
        {2000, ""},
        {2001, "Pub_CusGroup"},
        {2998, "Pub_CusGroup"},
        {2999, ""},
        {3000, ""},
        {3001, "Mem_Group"},
        {4999, "HT_Group"},
        {5000, ""},
        {5001, "Equip_Group"},
        {6999, "Equip_Group"},
        {7000, ""},
        {7001, "Sys_UGroup"},
        {7998, "Sys_UGroup"},
        {7999, ""},
    };
    for (auto [type, table] : cases)
        EXPECT_EQ(mdlControl::GetGroupTable(type).toStdString(), table) << type;
}

// A list window with a search panel, as a user meets it: type into the panel, press 查询, read the list.
class LedgerSearch : public QWidget {
public:
    explicit LedgerSearch(Vollex11Conn& conn) : m_conn(conn) {
        setObjectName(QStringLiteral("frmLedgerSearch"));
        resize(1200, 600);
        fraSearch = new QWidget(this);
        fraSearch->setObjectName(QStringLiteral("fraSearch"));
        fraSearch->setGeometry(0, 0, 1200, 200);
        chkFuzzy = new QCheckBox(QStringLiteral("模糊查询"), this);
        chkFuzzy->setGeometry(0, 210, 100, 20);
        cmdQuery = new QPushButton(QStringLiteral("查询"), this);
        cmdQuery->setGeometry(110, 210, 80, 24);
        lstResult = new QListWidget(this);
        lstResult->setGeometry(0, 240, 1200, 300);
        QObject::connect(cmdQuery, &QPushButton::clicked, this, [this] { query(); });
        InitDynamicControlSql(&items, this, fraSearch, 6020, 0);
        query();
    }
    ControlItems items;
    QWidget* fraSearch;
    QCheckBox* chkFuzzy;
    QPushButton* cmdQuery;
    QListWidget* lstResult;
    int queries = 0;

    QStringList shown() const {
        QStringList out;
        for (int i = 0; i < lstResult->count(); ++i)
            out << lstResult->item(i)->text();
        return out;
    }

private:
    Vollex11Conn& m_conn;
    void query() {
        vdb::RecordsetPtr columns = m_conn.OpenRecordset(QStringLiteral("Select * From EquipMent Where 1=0"));
        const auto condition = mdlControl::GetSearchSql(items, columns.get(), chkFuzzy->isChecked() ? 1 : 0);
        if (!condition) return; // told already; the list stays as it was
        vdb::RecordsetPtr rs = m_conn.OpenRecordset(QStringLiteral("Select Code From EquipMent Where 1=1") +
                                                    *condition + QStringLiteral(" Order By Code"));
        ++queries;
        lstResult->clear();
        for (; rs && !rs->EOF_(); rs->MoveNext())
            lstResult->addItem(rs->Value(0).toString());
    }
};

TEST_P(SearchPanelTest, TheLedgersPanelFiltersItsList) {
    struct Equip {
        int id;
        const char* code;
        const char* name;
        const char* dept;
        const char* state;
        const char* begun; // "" for none
    };
    const Equip rows[] = {
        {1, "E001", "离心泵", "机修车间", "在用", "2026-01-15"},
        {2, "E002", "离心泵", "动力车间", "停用", "2026-01-15"},
        {3, "E003", "空压机", "动力车间", "在用", "2026-01-15"},
        {4, "E004", "100%负载泵", "机修车间", "在用", "2026-01-15"},
        {5, "E005", "x'; Delete From EquipMent; --", "机修车间", "在用", "2026-01-15"},
        {6, "E006", "离心泵", "机修车间", "在用", ""},
    };
    for (const Equip& e : rows)
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into EquipMent (ID, Code, Name, UseDepartMent, UseState, BeginDate) "
                           "Values (?, ?, ?, ?, ?, ?)"),
            {e.id, QString::fromUtf8(e.code), QString::fromUtf8(e.name), QString::fromUtf8(e.dept),
             QString::fromUtf8(e.state),
             *e.begun ? QVariant(QDate::fromString(QString::fromLatin1(e.begun), Qt::ISODate)) : QVariant()}))
            << conn().LastError().toStdString();

    LedgerSearch w(conn());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The untouched start-date range leaves out the ledger without a start date.
    EXPECT_EQ(w.shown().join(u' ').toStdString(), "E001 E002 E003 E004 E005");
    // The ledger's six search columns, two to a row in the kind's layout numbers.
    for (const char* f : {"Code", "Name", "XHType", "UseDepartMent", "BGMan", "UseState"}) {
        ControlItem* item = w.items.GetItem(QString::fromLatin1(f));
        ASSERT_NE(item, nullptr) << f;
        EXPECT_EQ(item->ControlType, CtrlType::ComboBox) << f;
        EXPECT_EQ(item->mCtrl->parentWidget(), w.fraSearch) << f;
    }
    EXPECT_EQ(mdlControl::TwipsTop(w.items.GetItem(QStringLiteral("Code"))->mCtrl),
              mdlControl::TwipsTop(w.items.GetItem(QStringLiteral("Name"))->mCtrl));
    EXPECT_GT(mdlControl::TwipsTop(w.items.GetItem(QStringLiteral("XHType"))->mCtrl),
              mdlControl::TwipsTop(w.items.GetItem(QStringLiteral("Name"))->mCtrl));
    EXPECT_EQ(
        qobject_cast<QLabel*>(w.items.GetLableItem(QStringLiteral("Name"))->mCtrl)->text().toStdString(),
        "设备名称");

    auto typeInto = [&](const char* field, const QString& text) {
        QComboBox* combo = w.items.GetItem(QString::fromLatin1(field))->cmbBox;
        combo->lineEdit()->selectAll();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
        combo->lineEdit()->insert(text); // as an input method commits Chinese text
    };
    struct Step {
        const char* field;
        const char* text;
        bool fuzzy;
        const char* expected;
    };
    const Step steps[] = {
        {"Name", "离心泵", false, "E001 E002"},
        {"UseState", "在用", false, "E001"},
        {"UseState", "所有", false, "E001 E002"},
        {"Name", "泵", false, ""},
        {"Name", "泵", true, "E001 E002 E004"},
        {"Name", "%", true, "E004"},
        {"Name", "'; Delete From EquipMent; --", true, "E005"},
        {"Name", "x'; Delete From EquipMent; --", false, "E005"},
        {"Name", "", false, "E001 E002 E003 E004 E005"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.field) + "=" + s.text);
        typeInto(s.field, QString::fromUtf8(s.text));
        w.chkFuzzy->setChecked(s.fuzzy);
        QTest::mouseClick(w.cmdQuery, Qt::LeftButton);
        EXPECT_EQ(w.shown().join(u' ').toStdString(), s.expected);
    }
}

VR_INSTANTIATE_DB_TEST(SearchPanelTest);

} // namespace
