/*
 * Backs up or restores the open account set, as a file for SQLite or through the server functions
 * for PostgreSQL. Init stores the connection and the operation, then load shows the controls of
 * that operation and fills the database box. Both click handlers check their input, pass the long
 * work to runWithProgress and read an empty error text as success. A restore closes the shared
 * connection first and ends the program when it succeeds. Closing the dialog saves the folder list
 * and the window position.
 */
#include "accounts/dlg_back_restore.h"

#include "app/busy_cursor.h"
#include "app/long_work.h"

#include "accounts/accounts_links.h"
#include "accounts/backup_restore.h"
#include "app/mdl_main.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "app/window_placement.h"
#include "core/error_log.h"
#include "core/file_dialogs.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "platform/db/vollex11_conn.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <exception>

namespace {

// The busy pointer for the length of a handler, also when the program ends inside it.

const QString kBackFilePathIndex = QStringLiteral("BackFilePathIndex");

} // namespace

dlgBackRestore::dlgBackRestore(QWidget* parent) : QDialog(parent) {
    setupUi();
}

void dlgBackRestore::setupUi() {
    setObjectName(QStringLiteral("dlgBackRestore"));
    setWindowTitle(QStringLiteral("备份恢复"));
    auto named = [this](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    lblMsg = named(
        new QLabel(QStringLiteral("注意：网络版的备份恢复由本机的PostgreSQL工具完成，备份文件保存在本机"),
                   this),
        "lblMsg");
    fraDbType = named(new QGroupBox(QStringLiteral("数据库类别："), this), "fraDbType");
    // The index matters: load ticks entry 0 for a file and entry 1 for a server. The buttons only
    // show the type; the handlers branch on m_conn->DBType.
    optDbType = {
        named(new QRadioButton(QStringLiteral("&1.单机版数据文件(SQLite)"), fraDbType), "optDbType_0"),
        named(new QRadioButton(QStringLiteral("&2.网络版数据库服务器(PostgreSQL)"), fraDbType),
              "optDbType_1")};
    Label3 = named(new QLabel(QStringLiteral("数据库："), this), "Label3");
    cmbDB = named(new QComboBox(this), "cmbDB");
    Label1 = named(new QLabel(QStringLiteral("备份库："), this), "Label1");
    txtFileName = named(new QLineEdit(this), "txtFileName");
    cmbBrow = named(new QToolButton(this), "cmbBrow");
    cmbBrow->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    lblFolder = named(new QLabel(QStringLiteral("文件夹："), this), "lblFolder");
    cmbFilePath = named(new QComboBox(this), "cmbFilePath");
    cmbFilePath->setEditable(true);
    cmbBrowFilePath = named(new QToolButton(this), "cmbBrowFilePath");
    cmbBrowFilePath->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    cmdBrowFolder = named(new QPushButton(QStringLiteral("打开"), this), "cmdBrowFolder");
    cmdBackup = named(new QPushButton(QStringLiteral("备份(&B)"), this), "cmdBackup");
    cmdRestore = named(new QPushButton(QStringLiteral("恢复(&R)"), this), "cmdRestore");
    cmdClose = named(new QPushButton(QStringLiteral("关闭(&C)"), this), "cmdClose");
    // Push buttons in a QDialog are auto-default, so Enter would press one of these while it has
    // the focus. With that off, Enter goes on to the default button that load chooses.
    for (QPushButton* b : {cmdBrowFolder, cmdClose})
        b->setAutoDefault(false);
    ProgBar = named(new QProgressBar(this), "ProgBar");
    ProgBar->setValue(0);
    Label3->setBuddy(cmbDB);
    Label1->setBuddy(txtFileName);
    lblFolder->setBuddy(cmbFilePath);

    auto* typeLayout = new QHBoxLayout(fraDbType);
    typeLayout->addWidget(optDbType[0]);
    typeLayout->addWidget(optDbType[1]);
    auto* grid = new QGridLayout;
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(cmbDB, 0, 1, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(txtFileName, 1, 1);
    grid->addWidget(cmbBrow, 1, 2);
    grid->addWidget(lblFolder, 2, 0);
    grid->addWidget(cmbFilePath, 2, 1);
    grid->addWidget(cmbBrowFilePath, 2, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdBrowFolder);
    buttons->addStretch(1);
    buttons->addWidget(cmdBackup);
    buttons->addWidget(cmdRestore);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMsg);
    layout->addWidget(fraDbType);
    layout->addLayout(grid);
    layout->addWidget(ProgBar);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    // This also fires while FillDBCombo clears and fills the box, so dbSelected must cope with an
    // empty selection.
    connect(cmbDB, &QComboBox::currentIndexChanged, this, [this] { dbSelected(); });
    connect(cmbBrow, &QToolButton::clicked, this, [this] { browseBackup(); });
    connect(cmbBrowFilePath, &QToolButton::clicked, this, [this] { browseFolder(); });
    connect(cmdBrowFolder, &QPushButton::clicked, this, [this] { openFolder(); });
    connect(cmdBackup, &QPushButton::clicked, this, [this] { cmdBackup_Click(); });
    connect(cmdRestore, &QPushButton::clicked, this, [this] { cmdRestore_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        QApplication::restoreOverrideCursor();
        close();
    });
}

// Both members are set before load, which reads them to choose the visible controls and the
// database entries.
void dlgBackRestore::Init(std::shared_ptr<vdb::Vollex11Conn> dbAdo, int lOperType) {
    m_conn = std::move(dbAdo);
    m_operation = lOperType;
    load();
}

// Example: "D:/data/abc.db" becomes "abc.db", then the 14 digits of the moment, then ".bak". Both
// kinds of slash are searched and the later one wins. A server database name has no slash and is
// kept whole.
QString dlgBackRestore::DefaultBackupName(const QString& dbText, const QDateTime& at) {
    QString name = dbText;
    const qsizetype sep = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (sep >= 0) name = name.mid(sep + 1);
    return name + at.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".bak");
}

void dlgBackRestore::load() {
    m_loaded = false;
    // Without a connection the file type is ticked, and FillDBCombo then leaves the database box
    // as it is.
    const bool server = m_conn && m_conn->DBType != 0;
    optDbType[server ? 1 : 0]->setChecked(true);
    mdlReg::LoadFormPos(*this);
    cmbFilePath->clear();
    mdlReg::LoadComboList(*this, *cmbFilePath);
    // The stored index has a meaning only within the stored list, so the list is loaded first. The
    // index is limited to that list: 5 with three folders selects entry 2, and a negative value
    // selects nothing.
    if (cmbFilePath->count() > 0) {
        const int index = mdlReg::GetRegSetting(kBackFilePathIndex, 0).toInt();
        cmbFilePath->setCurrentIndex(index < 0 ? -1 : std::min(index, cmbFilePath->count() - 1));
    }
    // The configured backup folder is a fallback, used only when the saved list gave no current
    // folder.
    if (cmbFilePath->currentText().isEmpty() && !gSettings.DftPathBackup.isEmpty()) {
        mdlControl::AddToComboBoxList(*cmbFilePath, gSettings.DftPathBackup);
        cmbFilePath->setCurrentIndex(0);
    }
    // Only the value 1 means restore; any other value shows the backup controls. The name box
    // serves both: in a backup it holds a name within the chosen folder, in a restore the path of
    // the file to read.
    const bool restore = m_operation == 1;
    cmdBackup->setVisible(!restore);
    lblFolder->setVisible(!restore);
    cmbFilePath->setVisible(!restore);
    cmbBrowFilePath->setVisible(!restore);
    cmdRestore->setVisible(restore);
    cmbBrow->setVisible(restore);
    // Enter runs the dialog's operation.
    cmdBackup->setDefault(!restore);
    cmdRestore->setDefault(restore);
    // FillDBCombo returns at once while this is false, so it has to be set before the call.
    m_loaded = true;
    FillDBCombo();
}

void dlgBackRestore::FillDBCombo() {
    if (!m_loaded || !m_conn) return;
    cmbDB->clear();
    if (m_conn->DBType == 0) {
        cmbDB->addItem(m_conn->DataSource);
        cmbDB->setCurrentIndex(0);
    } else if (m_conn->DBType == 1) {
        // Only the account sets of this program are offered, never the server's own databases.
        cmbDB->addItems(mdlSystem::ProgramDatabases(*m_conn));
    }
    // Moves the selection to the connection's own database. When no entry equals Database, the
    // entry selected by the filling stays.
    for (int i = cmbDB->count() - 1; i >= 0; --i) {
        if (cmbDB->itemText(i) == m_conn->Database) {
            cmbDB->setCurrentIndex(i);
            break;
        }
    }
    // Called directly as well, since the index signal does not fire when the selection ends up
    // unchanged, as with an empty list.
    dbSelected();
}

// A restore drops the chosen file whenever the database changes, so a file picked for one database
// is not carried over to another. A backup gets a newly stamped name, which replaces a name typed
// before.
void dlgBackRestore::dbSelected() {
    if (m_operation == 1)
        txtFileName->clear();
    else
        txtFileName->setText(cmbDB->currentText().isEmpty()
                                 ? QString()
                                 : DefaultBackupName(cmbDB->currentText(), QDateTime::currentDateTime()));
}

void dlgBackRestore::browseBackup() {
    txtFileName->setText(mdlFile::ShowOpenFileDialog(QStringLiteral("选择恢复库"), QStringLiteral("bak")));
}

void dlgBackRestore::browseFolder() {
    const QString folder = mdlFile::BrowseForFolder(this, QStringLiteral("浏览其他文件夹："));
    if (folder.isEmpty()) return;
    // AddToComboBoxList returns the index to select, so the chosen folder becomes the current one.
    cmbFilePath->setCurrentIndex(mdlControl::AddToComboBoxList(*cmbFilePath, folder));
}

void dlgBackRestore::openFolder() {
    const QString folder = cmbFilePath->currentText();
    if (folder.isEmpty()) return;
    // A handler set in the accounts links takes the place of the desktop service.
    const auto& open = mdlLinks::Accounts().openTarget;
    if (open)
        open(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// The target is joined from the folder and the name box. For a file account set the source must
// exist, and an existing target is overwritten only after a yes. A server backup works on the
// connection's Database and needs the connection open.
void dlgBackRestore::cmdBackup_Click() {
    if (!m_conn) return;
    BusyCursor busy;
    const QString target = mdlFile::JoinPath(cmbFilePath->currentText(), txtFileName->text());
    if (m_conn->DBType == 0) {
        const QString source = cmbDB->currentText();
        if (!QFileInfo(source).isFile()) {
            MsgBox(QStringLiteral("所选择的库不存在，请重新选择！"), vbCritical);
            return;
        }
        if (QFileInfo::exists(target) &&
            MsgBox(QStringLiteral("文件[") + target + QStringLiteral("] 已经存在，确实要覆盖吗？"),
                   vbQuestion | vbYesNo) != vbYes)
            return;
        // Read in one snapshot beside the program's own connection, which stays open.
        QString error;
        // The lambda writes to a local of this handler by reference. That holds because
        // runWithProgress returns only when the work has ended.
        runWithProgress([&] { error = mdlSystem::BackupDbFile(source, target); });
        mblnSuccess = error.isEmpty();
        if (!mblnSuccess) {
            mdlFile::WriteErrorLog(this, QStringLiteral("cmdBackup_Click"), target, error);
            return;
        }
        MsgBox(QStringLiteral("数据库") + source + QStringLiteral("备份成功！"), vbInformation);
    } else if (m_conn->DBType == 1) {
        const QString database = m_conn->Database;
        QString error;
        runWithProgress([&] { error = mdlSystem::DBBackupDatabase(target, database, *m_conn, false); });
        mblnSuccess = error.isEmpty();
        if (!mblnSuccess) {
            MsgBox(QStringLiteral("数据库备份失败！"), vbCritical);
            return;
        }
        MsgBox(QStringLiteral("数据库") + database + QStringLiteral("备份成功！"), vbInformation);
    }
}

// Checks the chosen file first, then closes the connection, then restores. Each refusal returns
// before Close, so wrong input leaves the connection as it was.
void dlgBackRestore::cmdRestore_Click() {
    if (!m_conn) return;
    QString error;
    QString database;
    {
        BusyCursor busy;
        const QString file = txtFileName->text();
        if (m_conn->DBType == 0) {
            const QString target = m_conn->DataSource;
            if (file.isEmpty()) {
                MsgBox(QStringLiteral("请选需要恢复的库！"), vbExclamation);
                return;
            }
            if (!QFileInfo(file).isFile()) {
                MsgBox(QStringLiteral("所选择的库不存在，请重新选择！"), vbExclamation);
                return;
            }
            // The program's own connection would otherwise keep the target open while it is being
            // replaced.
            m_conn->Close();
            mdlSystem::FileRestoreResult r;
            runWithProgress([&] { r = mdlSystem::RestoreDbFile(file, target); });
            // A target in use gets its own message and leaves here, so the general failure message
            // below is not shown as well.
            if (r.inUse) {
                mblnSuccess = false;
                mdlFile::WriteErrorLog(this, QStringLiteral("cmdRestore_Click"), target, r.error);
                MsgBox(QStringLiteral("当前库[") + target +
                           QStringLiteral("]正在使用，无法恢复，请关闭所有文件单击工具再进行恢复操作！"),
                       vbExclamation);
                return;
            }
            error = r.error;
            database = cmbDB->currentText();
        } else if (m_conn->DBType == 1) {
            database = cmbDB->currentText();
            if (!QFileInfo(file).isFile()) {
                MsgBox(QStringLiteral("文件【") + file + QStringLiteral("】不存在，请重新选择！"),
                       vbExclamation);
                return;
            }
            // Closed so that this program holds no session on the database being restored.
            // DBRestoreDatabase is given the file and the database name, not this connection.
            m_conn->Close();
            runWithProgress(
                [&] { error = mdlSystem::DBRestoreDatabase(file, database, QString(), 1, true); });
        } else {
            return;
        }
    }
    // Both kinds of account set meet here: an empty text means success. The busy pointer went with
    // the block above, so the messages show the normal pointer.
    mblnSuccess = error.isEmpty();
    if (!mblnSuccess) {
        mdlFile::WriteErrorLog(this, QStringLiteral("cmdRestore_Click"), database, error);
        MsgBox(QStringLiteral("导入数据库失败 失败原因!") + QStringLiteral("\r\n") + error, vbExclamation);
        return;
    }
    MsgBox(QStringLiteral("数据库") + database +
               QStringLiteral("恢复成功！请重新启动系统 使恢复的数据生效！"),
           vbInformation);
    // The restored data is read at the next start.
    mdlMain::EndProgram(0);
}

// The window keeps handling events during the work, so an enabled button could start a second
// operation or close the dialog under the first. The lambdas passed in use the handler's locals
// and the connection, and no widgets.
void dlgBackRestore::runWithProgress(const std::function<void()>& work) {
    // The copy or the server's tool runs beside the window, which keeps drawing itself; the buttons
    // wait for the end.
    const QList<QPushButton*> buttons{cmdBackup, cmdRestore, cmdClose, cmdBrowFolder};
    for (QPushButton* b : buttons)
        b->setEnabled(false);
    // The exception is held back so that the buttons are enabled again on failure too; the caller
    // still receives it.
    std::exception_ptr failure;
    try {
        mdlLongWork::RunBeside(work);
    } catch (...) {
        failure = std::current_exception(); // raised again once the buttons are back
    }
    for (QPushButton* b : buttons)
        b->setEnabled(true);
    if (failure) std::rethrow_exception(failure);
}

// The list and the index are saved together, because load applies the index to the list it has
// just read.
void dlgBackRestore::saveState() {
    mdlReg::SaveComboList(*this, *cmbFilePath);
    mdlReg::SaveRegSetting(kBackFilePathIndex, cmbFilePath->currentIndex());
    mdlReg::SaveFormPos(*this);
}

// The close button and the window's close box both end here through reject, so the state is saved
// on each way out.
void dlgBackRestore::done(int r) {
    saveState();
    QDialog::done(r);
}
