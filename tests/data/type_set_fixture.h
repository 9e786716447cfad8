#pragma once
// Lookup lists for the category window and its pickers: four lists (departments, custodians, a list
// with its own table, a list kept as a tree), their entries, the entries' grid layout (type 12) and
// a custodian holding equipment, on the configuration and account tables of one test database.
#include "app/session.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/file_dialogs.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/data_links.h"
#include "data/dlg_type_set.h"
#include "data/grid_disp.h"
#include "data/tree_index.h"
#include "platform/db/db_driver.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"
#include "window_env.h"

#include <QDir>
#include <QTemporaryDir>
#include <deque>
#include <optional>
#include <set>

namespace typesettest {

// Answers the Open dialog with a fixed file.
class OneFile : public mdlFile::FileDialogProvider {
public:
    QString path;
    // Ignores the request, so filters and start folder are not checked. The list has one entry
    // even while path is unset, which is an empty name rather than an empty list.
    QStringList OpenFiles(const mdlFile::FileDialogRequest&) override { return {path}; }
    QString SaveFile(const mdlFile::FileDialogRequest&) override { return {}; }
    QString Folder(const mdlFile::FolderDialogRequest&) override { return {}; }
};

// Grants everything except the pairs a test puts in denied, so a refusal can be tested one
// operation at a time.
class Rights : public mdlSystem::PermissionSource {
public:
    // Pairs of id and pos, in the argument order of IsOperDenied; {106, 3} would refuse only
    // position 3 of id 106.
    std::set<std::pair<int, int>> denied;
    int GetGroupPermBase(const QString&) override { return 0; }
    QString GetGroupPermList(int, int) override { return QStringLiteral("all"); }
    bool IsOperDenied(int id, int pos) override { return denied.count({id, pos}) > 0; }
    bool HasUserOperPerm(int, int, int) override { return true; }
};

// OwnT has neither ObjID nor ParentID, so its rows belong to no list by key; the list names the
// table instead.
const char* kAccountTables = R"(
table Pub_TypeDetail
    ID long key
    ObjID long
    ParentID long default 0
    OrderNo long
    Code text
    Name text
    Data double
    InOutType long
    State long
    BackColor double default 0
table OwnT
    ID long key
    OrderNo long
    Code text
    Name text
    Data double
table EquipMent
    ID long key
    Name text
    BGMan text
)";

class TypeSetFixture : public vrtest::DbTest {
protected:
    // Declared before env, which keeps a pointer to it from SetUp on; members are destroyed in
    // reverse order, so this one outlives env.
    Rights rights;
    std::unique_ptr<datatest::WindowEnv> env;
    // Dialog results taken from the front; an entry that is itself nullopt gives the same result
    // as an exhausted queue.
    std::deque<std::optional<mdlIndex::GroupInput>> answers;

    void SetUp() override {
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it must be
        // checked here before conn() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kAccountTables));
        env = std::make_unique<datatest::WindowEnv>(db->conn, &rights);
        gSession.SysDBVer = 3;
        gSession.SysVer = 14;
        gSession.UserName = QStringLiteral("张工");
        mdlLinks::Data().groupDialog = [this](QWidget*, const QString&, const QString&,
                                              const QString&) -> std::optional<mdlIndex::GroupInput> {
            if (answers.empty()) return std::nullopt;
            auto a = answers.front();
            answers.pop_front();
            return a;
        };
        exec("Insert Into GridList (GridType, SoftID, FixRows, RowHeight, WordWrap, FrozenCols, FuncList, "
             "TblName, ChineseName) Values (12, 106, 1, 300, 0, 0, '', 'Pub_TypeDetail', '类别条目')");
        // Key, data type and hidden flag; ID is the one hidden column (-1), and the array order
        // becomes the column order.
        const char* cols[][3] = {{"ID", "5", "-1"},
                                 {"Name", "8", "0"},
                                 {"Code", "8", "0"},
                                 {"Data", "5", "0"},
                                 {"OrderNo", "5", "0"}};
        int n = 0;
        for (auto& c : cols) {
            ++n;
            // The second pass, for example, writes ID 2, OrderNo 2, Key and Caption 'Name', type
            // 8, not hidden.
            exec(QStringLiteral(
                     "Insert Into GridDisp (ID, GridType, OrderNo, [Key], Caption, Width, DataType, "
                     "Alignment, IsHidden, SqlNo, SQLFlag, DBNotExist) Values (?, 12, ?, ?, ?, 1000, ?, "
                     "1, ?, 0, 0, 0)"),
                 {n, n, QString::fromLatin1(c[0]), QString::fromLatin1(c[0]),
                  QString::fromLatin1(c[1]).toInt(), QString::fromLatin1(c[2]).toInt()});
        }
        exec("Insert Into Pub_TypeList (ID, Code, Name, GridType, IsTree, NotDropDown, OrderNo, ParentID, "
             "tblName) Values (51, 'Department', '部门', 12, 0, 0, 1, 0, ''), (86, 'BGMan', '保管员', 12, 0, "
             "0, 2, 0, "
             "''), (601, 'EquipTypeX', '设备类别', 12, 0, 0, 3, 0, 'OwnT'), (611, 'Address', '存放地点', 12, "
             "1, 0, "
             "4, 0, '')");
        // ObjID ties an entry to its list. Row 22 has ParentID 20, so it sits under 20 in list
        // 611, while 20 and 21 are at the top.
        exec("Insert Into Pub_TypeDetail (ID, ObjID, ParentID, OrderNo, Code, Name, Data) Values "
             "(1, 51, 0, 1, '01', '公司', 1), (2, 51, 0, 2, '02', '设备部', 2), (3, 51, 0, 3, '03', "
             "'生产部', 3),"
             "(10, 86, 0, 1, '', '张三', 0), (11, 86, 0, 2, '', '李四', 0),"
             "(20, 611, 0, 1, 'A', '一号楼', 0), (21, 611, 0, 2, 'B', '二号楼', 0), (22, 611, 20, 0, 'A1', "
             "'一层', 0)");
        exec("Insert Into OwnT (ID, OrderNo, Code, Name, Data) Values (1, 1, 'T1', '类一', 0), (2, 2, 'T2', "
             "'类二', 0)");
        // The custodian is held by name, matching entry 10 of list 86, not by its ID.
        exec("Insert Into EquipMent (ID, Name, BGMan) Values (1, '车床', '张三')");
    }
    void TearDown() override {
        env.reset();
        DbTest::TearDown();
    }
    // The assertion leaves only this helper, so a failed statement marks the test failed while the
    // caller runs on.
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params))
            << conn().LastError().toStdString() << " " << sql.toStdString();
    }
    void exec(const char* sql) { exec(QString::fromUtf8(sql)); }
    // A null result comes back as an empty string, the same as an empty text field.
    QString value(const QString& sql, const QVariantList& params = {}) {
        return conn().Scalar(sql, params).toString();
    }
};

} // namespace typesettest
