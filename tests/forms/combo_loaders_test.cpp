// Combo boxes filled from queries: entries with their IDs, the remembered entry, empty results,
// failures, and the department tree of a tree drop-down.
#include "forms_fixture.h"

#include "app/session.h"
#include "core/app_info.h"
#include "core/settings_store.h"
#include "data/tree_index.h"
#include "forms/combo_loaders.h"
#include "platform/db/schema_def.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace formstest;
using mdlControl::LoadComboListBySql;
using mdlControl::LoadComboListByTable;

namespace {

// Checks what the combo box loaders do with query rows. The fixture creates a few small tables and
// fills two of them; a test then calls a loader on a combo box and compares the entries, the
// selection and the error log. The loader hands back the name of the remembered setting through
// its reg argument, and the value saved under that name decides which entry a load selects. The
// tree loader takes just the control, so its test lends the session a connection first.
const char* kSchema = R"(
table Units
    ID long
    Name text
    OrderNo long
table NoOrder
    ID long
    Name text
table Sys_UGroup
    ID long key
    ParentID long default 0
    OrderNo long default 0
    Code text
    Name text
)";

class ComboLoadersTest : public vrtest::DbTest {
protected:
    ScratchProgram program;
    void SetUp() override {
        DbTest::SetUp();
        // An ASSERT or skip inside the base SetUp returns from that function alone, so its outcome
        // is asked for here before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        // OrderNo runs against the order of insertion, so sorted output can be told from unsorted.
        // The row without an ID and the row without a name are the edge cases.
        ASSERT_TRUE(
            conn().Execute(QStringLiteral("Insert Into Units (ID, Name, OrderNo) Values (7, '台', 2), "
                                          "(3, '套', 1), (Null, '件', 3), (9, Null, 4)")));
        ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into NoOrder (ID, Name) Values (1, '甲')")));
    }
    void TearDown() override { DbTest::TearDown(); }
    QByteArray errorLog() const { return program.ErrorLog(); }
};

QStringList entries(const QComboBox& combo) {
    QStringList out;
    for (int i = 0; i < combo.count(); ++i)
        out << combo.itemText(i) + u'=' + combo.itemData(i).toString();
    return out;
}

} // namespace

TEST_P(ComboLoadersTest, EntriesCarryTheirIDsInTableOrder) {
    FormHost host;
    host.items.AddCtrl(CtrlType::ComboBox, QStringLiteral("Unit"), QString(), 0, 0, 1000, 300);
    auto* combo = host.items.GetItem(QStringLiteral("Unit"))->cmbBox.data();
    // Typed text that matches no row: a load that selected an entry would replace it.
    combo->setEditText(QStringLiteral("已填"));
    QString reg;
    LoadComboListByTable(*combo, &conn(), QStringLiteral("Units"), QStringLiteral("Name"), reg, false);
    // Sorted by OrderNo, 套 comes before 台. A Null ID becomes item data 0 and a Null name an empty
    // text; neither row is dropped.
    EXPECT_EQ(entries(*combo), (QStringList{QStringLiteral("套=3"), QStringLiteral("台=7"),
                                            QStringLiteral("件=0"), QStringLiteral("=9")}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("已填")); // loading selects nothing
    EXPECT_TRUE(reg.isEmpty());
    // A second load without clearing doubles the list.
    LoadComboListByTable(*combo, &conn(), QStringLiteral("Units"), QStringLiteral("Name"), reg, false);
    EXPECT_EQ(combo->count(), 8);
}

TEST_P(ComboLoadersTest, TheRememberedEntryIsSelectedAgain) {
    FormHost host;
    host.items.AddCtrl(CtrlType::ComboBox, QStringLiteral("Unit"), QString(), 0, 0, 1000, 300);
    auto* combo = host.items.GetItem(QStringLiteral("Unit"))->cmbBox.data();
    // Leaves two entries, 套 at index 0 and 台 at index 1, which the expected selections below count
    // on.
    const QString sql =
        QStringLiteral("Select * From Units Where ID Is Not Null And Name Is Not Null Order By OrderNo");
    // The remembered value is an index into the list, not an ID, and is held within it: with two
    // entries 5 selects 1 and -3 selects 0. The case without a saved value has to come first,
    // because the others leave theirs behind.
    struct Case {
        QVariant remembered;
        int selected;
    } cases[] = {{QVariant(), 0}, {1, 1}, {5, 1}, {-3, 0}};
    for (const Case& c : cases) {
        combo->clear();
        QString reg;
        if (c.remembered.isValid()) mdlReg::SaveRegSetting(QStringLiteral("frmTestUnit"), c.remembered);
        LoadComboListBySql(*combo, &conn(), sql, QStringLiteral("Name"), reg, true);
        // The loader works out the setting's name itself; it must equal the name saved under
        // above, or the remembered entry would not be found.
        EXPECT_EQ(reg, QStringLiteral("frmTestUnit"));
        EXPECT_EQ(combo->currentIndex(), c.selected) << c.remembered.toString().toStdString();
    }
}

TEST_P(ComboLoadersTest, NoRowsOrAFailedQueryLeaveTheComboAsItWas) {
    QComboBox combo;
    combo.addItem(QStringLiteral("原有"), 1);
    combo.setCurrentIndex(0);
    QString reg;
    // A query without rows is no error: the old entry stays and nothing is logged.
    LoadComboListBySql(combo, &conn(), QStringLiteral("Select * From Units Where ID=-1"),
                       QStringLiteral("Name"), reg, true);
    EXPECT_EQ(entries(combo), QStringList{QStringLiteral("原有=1")});
    EXPECT_TRUE(errorLog().isEmpty());
    // NoOrder has no OrderNo column to sort by, so the statement built for the table fails.
    LoadComboListByTable(combo, &conn(), QStringLiteral("NoOrder"), QStringLiteral("Name"), reg, false);
    EXPECT_EQ(entries(combo), QStringList{QStringLiteral("原有=1")});
    EXPECT_EQ(combo.currentIndex(), 0);
    const QByteArray log = errorLog();
    // The load by table ends in the load by SQL, so the log names the latter, with the field and
    // the statement.
    EXPECT_TRUE(log.contains("LoadComboListBySql") && log.contains("Name|Select * From NoOrder"))
        << log.toStdString();
    LoadComboListBySql(combo, nullptr, QStringLiteral("Select 1"), QStringLiteral("Name"), reg, false);
    EXPECT_EQ(combo.count(), 1);
}

TEST_P(ComboLoadersTest, ADepartmentTreeIsLoadedOnceAndOtherTreesWait) {
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Insert Into Sys_UGroup (ID, ParentID, OrderNo, Code, Name) Values "
                                      "(1, 0, 1, '01', '总公司'), (2, 1, 1, '0101', '设备部')")));
    auto previous = gSession.DbConn;
    // LoadTreeComboList reads through the session's connection.
    gSession.DbConn = db->conn;
    FormHost host;
    host.items.AddCtrl(CtrlType::ImageCombo, QStringLiteral("UseDepartMent"), QString(), 0, 0, 2000, 300);
    host.items.AddCtrl(CtrlType::ImageCombo, QStringLiteral("GroupID"), QString(), 0, 400, 2000, 300);
    ControlItem* dept = host.items.GetItem(QStringLiteral("UseDepartMent"));
    ControlItem* group = host.items.GetItem(QStringLiteral("GroupID"));
    mdlControl::LoadTreeComboList(*dept);
    mdlControl::LoadTreeComboList(*dept);
    mdlControl::LoadTreeComboList(*group);
    // Put back before the checks, since a failing ASSERT leaves the test at once and would keep
    // the session on this connection.
    gSession.DbConn = previous;
    EXPECT_TRUE(dept->IsLoadList);
    // Two rows after two calls: the second call finds IsLoadList set and adds nothing.
    ASSERT_EQ(dept->cmbTree->count(), 2);
    // A node's key is its ID followed by K, so row 2 gives 2K.
    EXPECT_EQ(dept->cmbTree->itemData(1, mdlIndex::KeyRole).toString(), QStringLiteral("2K"));
    EXPECT_EQ(dept->cmbTree->property("Tag").toString(), QStringLiteral("sys_ugroup"));
    EXPECT_FALSE(group->IsLoadList);
    EXPECT_EQ(group->cmbTree->count(), 0);
}

VR_INSTANTIATE_DB_TEST(ComboLoadersTest);
