/*
 * Gives each test a small, known database to change and compact text views of the result. SetUp
 * creates the tables, fills them, points the global session at the test connection and replaces
 * the group dialog with a scripted one. A test then queues dialog answers, runs the tree code, and
 * compares strings read back by SQL or taken from node keys. TearDown clears the session again,
 * because that state outlives the fixture.
 */
#pragma once
// A small group table with records filed in its groups, for the tree tests.
//
//   1 设备 (A)          6 仪表 (B)          11 工具 (C)
//     2 泵                7 旧表 (hidden)
//       4 离心泵
//     3 阀
//     5 管
#include "app/session.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "data/data_links.h"
#include "data/tree_index.h"
#include "platform/db/db_driver.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <deque>
#include <functional>

namespace treetest {

// NoCode has neither Code nor IsHide, so a tree over it needs a condition other than lazyTree's
// default.
inline const char* kSchema = R"(
table GroupT
    ID long key
    ParentID long default 0
    OrderNo long default 0
    Code text
    Name text
    IsHide long default 0
    RelKey text
table Recs
    ID long key
    GroupID long default 0
    GroupName text
    Name text
    OrderNo long default 0
    MarkF long
table NoCode
    ID long key
    ParentID long default 0
    OrderNo long default 0
    Name text
table Pub_TypeDetail
    ID long key
    ObjID long
    ParentID long default 0
    OrderNo long default 0
    Code text
    Name text
table Sys_Permission
    ID long key
    UserID long
    RoleID long
    PermID long
    IsRpt long
    PermString text
)";

class TreeTest : public vrtest::DbTest {
protected:
    vrtest::TestProgramDir programDir;
    // An empty optional in the queue cancels one call and is used up, so {nullopt, X} cancels the
    // first box and answers X to the second. An empty queue cancels too.
    std::deque<std::optional<mdlIndex::GroupInput>> answers; // what the group box answers, in order
    QStringList presets;                                     // "code|name" the box was opened with
    // Built with the fixture, so before SetUp replaces groupDialog in this same links object.
    mdlLinks::KeepLinks<DataLinks> keepData{mdlLinks::Data()};

    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it must be
        // checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        // RelKey is the path of IDs from the top, each led by a comma: group 4 under 2 under 1 has
        // ',1,2,4'. Group 7 is the only child of 6 and hidden, so 6 has no visible children.
        ASSERT_TRUE(conn().Execute(
            QStringLiteral("Insert Into GroupT (ID, ParentID, OrderNo, Code, Name, IsHide, RelKey) Values "
                           "(1, 0, 1, 'A', '设备', 0, ',1'), (2, 1, 0, 'A1', '泵', 0, ',1,2'), (3, 1, 1, "
                           "'A2', '阀', 0, ',1,3'),"
                           "(4, 2, 0, 'A11', '离心泵', 0, ',1,2,4'), (5, 1, 2, 'A3', '管', 0, ',1,5'), (6, "
                           "0, 2, 'B', '仪表', 0, ',6'),"
                           "(7, 6, 0, 'B1', '旧表', 1, ',6,7'), (11, 0, 3, 'C', '工具', 0, ',11')")))
            << conn().LastError().toStdString();
        // GroupName repeats the group's Name, so a rename has two places to show up.
        ASSERT_TRUE(
            conn().Execute(QStringLiteral("Insert Into Recs (ID, GroupID, GroupName, Name, MarkF) Values "
                                          "(1, 2, '泵', 'P-1', 0), (2, 2, '泵', 'P-2', 0), (3, 3, '阀', "
                                          "'V-1', 0), (4, 7, '旧表', 'M-1', 0)")));
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into NoCode (ID, ParentID, OrderNo, Name) Values (1, 0, 1, 'x'), (2, 1, 0, 'y')")));
        gSession.DbConn = db->conn;
        mdlLinks::Data().groupDialog = [this](QWidget*, const QString&, const QString& code,
                                              const QString& name) -> std::optional<mdlIndex::GroupInput> {
            // Recorded before the answer is chosen, so cancelled calls are listed as well.
            presets << code + u'|' + name;
            if (answers.empty()) return std::nullopt;
            // Copied first, since pop_front destroys the element that front refers to.
            auto a = answers.front();
            answers.pop_front();
            return a;
        };
    }
    void TearDown() override {
        // Cleared before the base teardown, so the global session no longer holds the test's
        // connection by then.
        gSession.DbConn.reset();
        gSession.UserID = 0;
        DbTest::TearDown();
    }

    // Statements the work sent to the engine.
    int statements(const std::function<void()>& work) { return vrtest::StatementsSent(conn(), work); }
    QVariant value(const QString& sql) { return conn().Scalar(sql); }
    // Sorting by ID keeps positions fixed while the numbers change: parent 1 starts as "2:0 3:1
    // 5:2".
    QString orderOf(int parent) { // "id:OrderNo" of the rows below parent, by ID
        QStringList out;
        auto rs = conn().OpenRecordset(QStringLiteral("Select ID, OrderNo From GroupT Where ParentID=") +
                                       QString::number(parent) + QStringLiteral(" Order By ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << rs->Value(0).toString() + u':' + rs->Value(1).toString();
        return out.join(u' ');
    }
    // Group 1 reads "1,0,1,设备,A,0" and record 1 reads "1/2/泵". RelKey is not included, so compare
    // it separately.
    QString tableState() { // every group row, to compare before and after a failed change
        QStringList out;
        auto rs = conn().OpenRecordset(
            QStringLiteral("Select ID, ParentID, OrderNo, Name, Code, IsHide From GroupT Order By ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            QStringList f;
            for (int i = 0; i < rs->FieldCount(); ++i)
                f << rs->Value(i).toString();
            out << f.join(u',');
        }
        auto r = conn().OpenRecordset(QStringLiteral("Select ID, GroupID, GroupName From Recs Order By ID"));
        for (; r && !r->EOF_(); r->MoveNext())
            out << r->Value(0).toString() + u'/' + r->Value(1).toString() + u'/' + r->Value(2).toString();
        return out.join(u';');
    }

    // A tree as the windows build it: table in the Tag, first level loaded, expanding loads children.
    std::unique_ptr<QTreeWidget> lazyTree(const QString& table = QStringLiteral("GroupT"),
                                          const QString& condition = QStringLiteral("IsHide=0")) {
        auto tree = std::make_unique<QTreeWidget>();
        mdlIndex::SetTreeTable(tree.get(), table);
        QTreeWidget* t = tree.get();
        // The condition is captured by value because the default argument is a temporary that is
        // gone when later expansions run. The lambda also uses the fixture's connection, so the
        // tree must not be expanded after the fixture ends.
        QObject::connect(t, &QTreeWidget::itemExpanded, t, [this, t, condition](QTreeWidgetItem* item) {
            bool showCode = false;
            QString c = condition;
            mdlIndex::LoadIndex(t, conn(), item, 0, showCode, QString(), c);
        });
        bool showCode = false;
        QString c = condition;
        mdlIndex::LoadIndex(t, conn(), nullptr, 0, showCode, QString(), c);
        return tree;
    }
    static QString childKeys(const QTreeWidgetItem* node) {
        QStringList keys;
        // Direct children only. Character 13 inside a key becomes ^ so that expected strings stay
        // readable.
        for (int i = 0; i < node->childCount(); ++i)
            keys << mdlIndex::NodeKey(node->child(i)).replace(QChar(13), u'^');
        return keys.join(u' ');
    }
    static QString topKeys(const QTreeWidget* tree) {
        QStringList keys;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            keys << mdlIndex::NodeKey(tree->topLevelItem(i));
        return keys.join(u' ');
    }
    QTreeWidgetItem* node(QTreeWidget* tree, const char* key) {
        // Finds loaded nodes only: in a lazy tree "4K" appears after groups 1 and 2 have been
        // expanded.
        return mdlIndex::NodeByKey(tree, QLatin1String(key));
    }
};

} // namespace treetest
