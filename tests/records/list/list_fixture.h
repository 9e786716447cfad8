#pragma once
// The record list window's tests: the shipped configuration database (a copy, as the program
// installs it) as gDbSys, an account set of the shipped schema on the test's engine with equipment
// groups and records, a settings store and program folder of the test's own, rights set by hand and
// captured message boxes. Everything is undone when the test ends.
#include "accounts/accounts_links.h"
#include "app/app_links.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/data_links.h"
#include "data/grid_disp.h"
#include "data/grid_source.h"
#include "forms/forms_links.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "program_links.h"
#include "records/list/frm_document.h"
#include "records/list/list_forms.h"
#include "records/prop/prop_pane.h"
#include "records/records_links.h"
#include "security/perm_cache.h"
#include "security/security_links.h"
#include "security/user_permissions.h"
#include "shell/shell_fixture.h"
#include "shell/shell_links.h"
#include "support/db_test_support.h"
#include "support/list_ready.h"
#include "support/program_links_for_test.h"
#include "support/test_dirs.h"
#include "support/user_store.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <map>
#include <memory>
#include <mutex>

namespace listtest {

// The user's rights, as the main window's tests give them.
using shelltest::SetRights;

// The shipped configuration database copied into dir, opened and made the session's (placements
// and pane sizes included).
inline std::shared_ptr<Vollex11Conn> UseShippedConfig(const QTemporaryDir& dir) {
    const QString cfg = dir.filePath(QStringLiteral("vrcfg.sys"));
    if (!QFile::exists(cfg) && !QFile::copy(vrtest::BinaryPath("/Data/template/vrcfg.sys"), cfg))
        return nullptr;
    QFile::setPermissions(cfg, QFile::ReadOwner | QFile::WriteOwner);
    auto sys = std::make_shared<Vollex11Conn>();
    sys->DataSource = cfg;
    if (!sys->Open()) return nullptr;
    gDbSys = sys;
    mdlReg::SetRegDB(sys);
    return sys;
}

using vrtest::ProgramLinksForTest;

// A list window of the form named, of the class the program makes that form with.
inline std::unique_ptr<frmDocument> NewListWindow(const QString& formName = FormName()) {
    if (formName == QLatin1String("dlgCustomer")) return std::make_unique<dlgCustomer>();
    return std::make_unique<frmDocument>(formName);
}

// The equipment ledger's window as the main window sets it up (tab set propID, every row loaded), in
// the form named (by default the one the test runs on); not shown yet.
inline std::unique_ptr<frmDocument> LedgerWindow(long propID = 6, QSize size = QSize(1100, 800),
                                                 const QString& formName = FormName()) {
    auto w = NewListWindow(formName);
    w->SetSoftID(106);
    w->Init(106, nullptr);
    w->SetPropID(propID);
    w->SetLoadAll(1);
    w->resize(size);
    return w;
}

// Waits until the list window has its rows on the grid and has shown them (what waits for its first
// page, such as the property tabs, is then set up); false when it did not get there.
inline bool SettleList(frmDocument& d) {
    // The property pane sets itself up in the turns after the first sight.
    const auto paneReady = [&] {
        const auto* pane = d.findChild<mdlDoc::PropPane*>(QStringLiteral("PropPane"), Qt::FindDirectChildrenOnly);
        return !pane || !pane->mSetUpPending;
    };
    const auto settled = [&] {
        return d.RecordCount() >= 0 && !d.grdPage->DataSource() && d.FirstPageShown() && paneReady();
    };
    return QTest::qWaitFor(settled, vrtest::kWaitMs);
}

// A click on the record's Code cell in the list, with Ctrl to add it to the selection.
inline void ClickRecordRow(frmDocument& d, qint64 id, Qt::KeyboardModifiers keys = {}) {
    vgrid::FlexGrid* g = d.grdPage;
    const int row = d.FindRecordRow(id);
    ASSERT_GE(row, g->FixedRows()) << id;
    g->ShowCell(row, g->ColIndex(QStringLiteral("Code")));
    const QRect cell = g->CellRect(row, g->ColIndex(QStringLiteral("Code")));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, keys, g->viewport()->mapFrom(g, cell.center()));
}

// For tests of the main window: a copy of the shipped account set in the folder's data folder with
// the rows the script adds, the shipped configuration, the equipment variant and a login as Admin.
inline void ShippedAccountSetForMainWindow(apptest::AppFolder& folder, const QString& rowsScript) {
    const QString accountSet = folder.data + QStringLiteral("/tmpvr.sys");
    ASSERT_TRUE(QFile::copy(vrtest::BinaryPath("/Data/template/tmpvr.sys"), accountSet));
    QFile::setPermissions(accountSet, QFile::ReadOwner | QFile::WriteOwner);
    {
        Vollex11Conn c;
        c.DataSource = accountSet;
        ASSERT_TRUE(c.Open());
        ASSERT_TRUE(c.ExecuteScript(rowsScript)) << c.LastError().toStdString();
    }
    ASSERT_TRUE(UseShippedConfig(folder.dir));
    // The user left the equipment ledger on the root: it opens on every record.
    vrtest::RememberRootGroup(QStringLiteral("frmDocument"), 6020);
    gSession.SysVer = 15;
    gSoftID = 106;
    mdlLinks::App().mainWindow = nullptr;
    folder.script.steps.push_back(shelltest::LogInAs(QStringLiteral("Admin")));
}

class ListTest : public vrtest::DbTest {
protected:
    vrtest::UserStore userStore;
    void SetUp() override {
        shippedTables = QStringLiteral("tmpvr");
        vrtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString error;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "tmpvr", &error)) << error.toStdString();
        QDir(dir.path()).mkpath(QStringLiteral("bin/Log"));
        mdlApp::SetAppPath(dir.filePath(QStringLiteral("bin")));
        // Templates are looked for in this test's own report folder, never at the root of the disk.
        keptReports = gSettings.DftPathRpt;
        gSettings.DftPathRpt = dir.filePath(QStringLiteral("bin/Report"));
        mdlReg::ResetForTest();
        userStore.Use(dir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        ASSERT_TRUE(UseShippedConfig(dir));
        gSession = SessionRecord();
        gSession.SysVer = 15;
        gSession.DBType = isPg() ? 1 : 0;
        gSession.DbConn = db->conn;
        gSession.UserID = 2;
        gSession.UserName = QStringLiteral("Admin");
        gGridDispCache.Clear();
        mdlLinks::Data().permissions = mdlSecurity::UserPermissions();
        mdlLinks::App().mainWindow = nullptr;
        SetRights(true, {});
        groups();
        // The user left the equipment ledger on the root in both forms: it opens on every record.
        for (const char* form : {"frmDocument", "dlgCustomer"})
            vrtest::RememberRootGroup(QString::fromLatin1(form), 6020);
    }
    void TearDown() override {
        gPermCache.reset();
        gSession = SessionRecord();
        gDbSys.reset();
        gGridDispCache.Clear();
        mdlReg::ResetForTest();
        mdlApp::SetAppPath(QString());
        gSettings.DftPathRpt = keptReports;
        vrtest::DbTest::TearDown();
    }
    QString keptReports;

    // Four top groups as shipped, and two sub-groups under "动力设备" (2).
    void groups() {
        const char* rows[][4] = {{"1", "0", "01", "生产设备"}, {"2", "0", "02", "动力设备"},
                                 {"3", "0", "03", "检测仪器"}, {"4", "0", "04", "运输车辆"},
                                 {"5", "2", "0201", "锅炉"},   {"6", "5", "020101", "蒸汽锅炉"}};
        for (const auto& r : rows)
            ASSERT_TRUE(conn().ExecuteP(
                QStringLiteral(
                    "Insert Into Equip_Group (ID,ParentID,OrderNo,Code,Name,IsHide) Values (?,?,?,?,?,0)"),
                {QString::fromLatin1(r[0]).toInt(), QString::fromLatin1(r[1]).toInt(),
                 QString::fromLatin1(r[0]).toInt(), QString::fromUtf8(r[2]), QString::fromUtf8(r[3])}))
                << conn().LastError().toStdString();
    }

    // n records, IDs 1..n, codes "E" + ID, group by ID: every third in group 6, others in 1.
    void equipment(int n) {
        if (n <= 0) return;
        const QString sql =
            isPg() ? QStringLiteral(
                         "INSERT INTO EquipMent (ID,Code,Name,GroupID,Price,UseState) SELECT i, 'E' || i, "
                         "'设备' || i, CASE WHEN i % 3 = 0 THEN 6 ELSE 1 END, i * 1.5, '在用' FROM "
                         "generate_series(1, %1) i")
                   : QStringLiteral(
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         "INSERT INTO EquipMent (ID,Code,Name,GroupID,Price,UseState) SELECT i, 'E' || i, "
                         "'设备' || i, CASE WHEN i % 3 = 0 THEN 6 ELSE 1 END, i * 1.5, '在用' FROM n");
        ASSERT_TRUE(conn().ExecuteScript(sql.arg(n))) << conn().LastError().toStdString();
    }

    // The equipment ledger as the main window opens it (command id 16020), every row on the grid;
    // in the form the test runs on.
    std::unique_ptr<frmDocument> openLedger() {
        auto w = LedgerWindow(0, QSize(1000, 700));
        w->show();
        SettleList(*w);
        return w;
    }
    // Selects the data rows showing the records, as a user's row selection; with firstCurrent the
    // first of them also becomes the current row.
    static void selectRecords(frmDocument& w, const QList<qint64>& ids, bool firstCurrent = false) {
        vgrid::FlexGrid* g = w.grdPage;
        for (int r = g->FixedRows(); r < g->Rows(); ++r) g->SetIsSelected(r, false);
        for (qint64 id : ids) {
            const int r = w.FindRecordRow(id);
            ASSERT_GE(r, g->FixedRows()) << id;
            if (firstCurrent && id == ids.first()) g->SetRow(r);
            g->SetIsSelected(r, true);
        }
    }

    QTemporaryDir dir;
    MsgBoxCapture boxes;
    mdlLinks::KeepLinks<DataLinks> keepData{mdlLinks::Data()};
    mdlLinks::KeepLinks<AppLinks> keepApp{mdlLinks::App()};
};

// Counts the list reads the lists' workers make while it lives, and those of them made on the
// window's thread; counts only the statements `counted` accepts when it is given.
class ListReads {
public:
    explicit ListReads(std::function<bool(const QString&)> counted = {}) {
        mdlGridEx::QueryRows::SetReadHook([this, counted = std::move(counted)](const QString& sql) {
            if (counted && !counted(sql)) return;
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_reads;
            m_here += QThread::currentThread() == qApp->thread();
        });
    }
    ~ListReads() { mdlGridEx::QueryRows::SetReadHook(nullptr); }
    ListReads(const ListReads&) = delete;
    ListReads& operator=(const ListReads&) = delete;
    void Reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reads = m_here = 0;
    }
    int Reads() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reads;
    }
    int ReadsHere() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_here;
    }

private:
    std::mutex m_mutex;
    int m_reads = 0, m_here = 0;
};

} // namespace listtest

