// The account-set manager window as its user meets it: the list of DBList, opening an account set
// with a login, renaming, the default mark, the toolbar commands and the saved column widths.
#include "account_set_test_support.h"
#include "accounts/dlg_wzd_file.h"
#include "app/input_box_ui.h"
#include "core/core_links.h"
#include "core/input_box.h"
#include "data/grid_disp.h"
#include "platform/grid/flex_grid.h"
#include "security/password_hash.h"
#include "security/perm_cache.h"
#include "support/test_dirs.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>

using acctest::ManagerWindowTest;
using mdlAccountSet::DbListRow;

namespace {

const QString kWrongPassword = QStringLiteral("用户Admin不存在或者密码错误，输入错误，请重新输入");

class WzdFileTest : public ManagerWindowTest {
protected:
    std::vector<std::unique_ptr<vrtest::TempDatabase>> serverSets;
    std::vector<DbListRow> rows;

    void SetUp() override {
        ManagerWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gSettings.DftPathWork = folder->work;
    }
    void TearDown() override {
        serverSets.clear();
        ManagerWindowTest::TearDown();
    }

    // An account set made from the template and listed in DBList.
    DbListRow addAccountSet(const QString& name, int isDft = 0) {
        DbListRow row;
        row.ChineseName = name;
        if (isPg()) {
            // A copy of the shipped account set: the same tables and rows as one made afresh.
            auto t = std::make_unique<vrtest::TempDatabase>(vdb::Engine::PostgreSQL, QStringLiteral("tmpvr"));
            EXPECT_TRUE(t->ok()) << t->error.toStdString();
            t->conn->Close();
            row.DBName = t->dbName;
            row.DBSource = gSession.DBSource;
            serverSets.push_back(std::move(t));
        } else {
            row.DBName = QStringLiteral("acct%1").arg(rows.size() + 1);
            row.DBSource = folder->work + QStringLiteral("/") + row.DBName + QStringLiteral(".sys");
            EXPECT_TRUE(QFile::copy(vrtest::BinaryPath("/Data/template/tmpvr.sys"), row.DBSource));
            QFile::setPermissions(row.DBSource, QFile::permissions(row.DBSource) | QFileDevice::WriteOwner);
        }
        EXPECT_TRUE(
            conn().ExecuteP(QStringLiteral("Insert Into DBList (DBName, ChineseName, DBSource, CreateTime, "
                                           "IsDft) Values (?, ?, ?, '2024-03-05 10:20:30', ?)"),
                            {row.DBName, row.ChineseName, row.DBSource, isDft}))
            << conn().LastError().toStdString();
        rows.push_back(row);
        return row;
    }
    void addThree() {
        addAccountSet(QStringLiteral("一号车间"));
        addAccountSet(QStringLiteral("二号车间"), 1);
        addAccountSet(QStringLiteral("三号车间"));
    }

    // The window shown as the manager shows it.
    std::unique_ptr<dlgWzdFile> openWindow() {
        auto w = std::make_unique<dlgWzdFile>();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    static QString cellOf(dlgWzdFile& w, int r, const char* key) {
        return w.grdPage->TextMatrix(r, w.grdPage->ColIndex(QString::fromLatin1(key)));
    }
    static int rowOf(dlgWzdFile& w, const QString& dbName) {
        return w.grdPage->FindRow(dbName, -1, w.grdPage->ColIndex(QStringLiteral("DBName")));
    }
    static QPoint center(FlexGrid* g, int r, int c) {
        return g->ViewFor(r, c)->visualRect(g->Model()->index(r, c)).center();
    }
    static void clickCell(dlgWzdFile& w, int r, const char* key, Qt::MouseButton button = Qt::LeftButton) {
        const int c = w.grdPage->ColIndex(QString::fromLatin1(key));
        QTest::mouseClick(w.grdPage->ViewFor(r, c)->viewport(), button, {}, center(w.grdPage, r, c));
    }
    static void doubleClickCell(dlgWzdFile& w, int r, const char* key) {
        const int c = w.grdPage->ColIndex(QString::fromLatin1(key));
        QWidget* vp = w.grdPage->ViewFor(r, c)->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, center(w.grdPage, r, c));
        QTest::mouseDClick(vp, Qt::LeftButton, {}, center(w.grdPage, r, c));
    }
    static void clickButton(dlgWzdFile& w, const char* key) {
        QAction* a = w.Button(QString::fromLatin1(key));
        ASSERT_NE(a, nullptr) << key;
        QTest::mouseClick(w.tbrTop->widgetForAction(a), Qt::LeftButton);
    }

    // Answers the next input box as a user: types the text and presses OK (or Cancel).
    void answerInputBox(const QString& text, bool ok = true) {
        auto prompt = std::make_shared<QString>();
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [=] {
            auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            timer->stop();
            timer->deleteLater();
            *prompt = d->labelText();
            auto* edit = d->findChild<QLineEdit*>();
            typeText(edit, text);
            auto* box = d->findChild<QDialogButtonBox*>();
            QTest::mouseClick(box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        timer->start();
        promptHolder = prompt;
    }
    std::shared_ptr<QString> promptHolder;

    // Selects the row, right-clicks it and chooses the popup menu's rename item.
    void renameThroughMenu(dlgWzdFile& w, int r) {
        clickCell(w, r, "ChineseName");
        clickCell(w, r, "ChineseName", Qt::RightButton);
        ASSERT_TRUE(w.CmdBars->isVisible());
        ASSERT_EQ(w.CmdBars->actions().size(), 1);
        QAction* item = w.CmdBars->actions().front();
        EXPECT_EQ(item->text(), QStringLiteral("修改名称"));
        QTest::mouseClick(w.CmdBars, Qt::LeftButton, {}, w.CmdBars->actionGeometry(item).center());
    }

    QString listedName(const QString& dbName) {
        return conn()
            .Scalar(QStringLiteral("Select ChineseName From DBList Where DBName=?"), {dbName})
            .toString();
    }
    std::vector<int> defaults() {
        std::vector<int> v;
        for (const DbListRow& r : rows)
            v.push_back(
                conn().Scalar(QStringLiteral("Select IsDft From DBList Where DBName=?"), {r.DBName}).toInt());
        return v;
    }
    std::vector<bool> ticks(dlgWzdFile& w) {
        std::vector<bool> v;
        for (const DbListRow& r : rows)
            v.push_back(vgrid::FlexModel::IsTrue(cellOf(w, rowOf(w, r.DBName), "IsDft")));
        return v;
    }
    void addClerk(const DbListRow& row) {
        auto c = openAccount(row);
        ASSERT_TRUE(c);
        ASSERT_TRUE(
            c->ExecuteP(QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd, IsGroup, IsTemp, "
                                       "PermID, UserAuthID) Values (20, 1, 'clerk', ?, 0, 0, 0, 0)"),
                        {mdlPassword::HashPassword(QStringLiteral("pw"))}))
            << c->LastError().toStdString();
    }
};

TEST_P(WzdFileTest, ListsTheRowsWithTheConfiguredLayout) {
    addThree();
    auto w = openWindow();
    EXPECT_EQ(folder->boxes.Count(), 0) << folder->boxes.LastPrompt().toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("帐套选择"));
    EXPECT_EQ(w->GridType(), 9001);
    EXPECT_EQ(w->ListTitle(), QStringLiteral("帐套"));
    FlexGrid* g = w->grdPage;
    EXPECT_EQ(g->Tag(), QStringLiteral("9001"));
    ASSERT_EQ(g->Rows(), g->FixedRows() + 3);
    EXPECT_EQ(g->TextMatrix(0, g->ColIndex(QStringLiteral("DBSource"))), QStringLiteral("数据文件"));
    EXPECT_EQ(g->ColDataType(g->ColIndex(QStringLiteral("IsDft"))), vgrid::DataType::Boolean);
    for (const DbListRow& row : rows) {
        const int r = rowOf(*w, row.DBName);
        ASSERT_GE(r, g->FixedRows()) << row.DBName.toStdString();
        EXPECT_EQ(cellOf(*w, r, "ChineseName"), row.ChineseName);
        EXPECT_EQ(cellOf(*w, r, "DBSource"), row.DBSource);
        EXPECT_TRUE(cellOf(*w, r, "CreateTime").startsWith(QStringLiteral("2024-03-05")));
    }
    EXPECT_EQ(ticks(*w), (std::vector<bool>{false, true, false}));
    // The toolbar's captions, left to right.
    QStringList captions;
    for (QAction* a : w->tbrTop->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"确定", "取消", "增加", "删除", "导入", "设置"}));
    EXPECT_EQ(w->Button(QStringLiteral("Set"))->toolTip(), QStringLiteral("设置连接数据库服务器的项目库"));
}

// An empty list: the window offers to create one; Cancel leaves it empty, OK leads to the name dialog
// and the new account set is listed in the grid and in DBList.
TEST_P(WzdFileTest, EmptyListOffersToCreateOne) {
    const QString offer = QStringLiteral("系统检测到您还未创建帐套数据！单击确定将自动创建一个新的帐套！");
    folder->boxes.Queue({vbCancel});
    {
        auto w = openWindow();
        ASSERT_EQ(folder->boxes.Count(), 1);
        EXPECT_EQ(folder->boxes.Messages()[0].prompt, offer);
        EXPECT_EQ(folder->boxes.Messages()[0].style, vbOKCancel | vbQuestion);
        EXPECT_EQ(w->grdPage->Rows(), w->grdPage->FixedRows());
        EXPECT_EQ(folder->script.shown, 0);
        EXPECT_TRUE(w->isVisible());
        // Nothing to open or rename.
        folder->boxes.Clear();
        clickButton(*w, "OK");
        EXPECT_EQ(folder->boxes.LastPrompt(), QStringLiteral("请选定要打开的帐套！"));
        w->ProcReNameFile();
        EXPECT_EQ(folder->boxes.LastPrompt(), QStringLiteral("请选定要修改的帐套！"));
        EXPECT_EQ(w->ModalResult, 0);
    }

    folder->boxes.Clear();
    folder->boxes.Queue({vbOK});
    const QString code = uniqueCode(QStringLiteral("made"));
    QString caption;
    folder->script.steps.push_back([&](QDialog& d) {
        auto& dlg = dynamic_cast<dlgInputDB&>(d);
        caption = dlg.windowTitle();
        typeText(dlg.txtCode, code);
        typeText(dlg.txtName, QStringLiteral("新帐套"));
        QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
    });
    auto w = openWindow();
    EXPECT_EQ(caption, QStringLiteral("帐套新建"));
    ASSERT_EQ(w->grdPage->Rows(), w->grdPage->FixedRows() + 1);
    const int r = w->grdPage->FixedRows();
    EXPECT_EQ(cellOf(*w, r, "DBName"), code);
    EXPECT_EQ(cellOf(*w, r, "ChineseName"), QStringLiteral("新帐套"));
    // The new row is numbered, and its creation time shows whole, seconds and all.
    EXPECT_EQ(w->grdPage->TextMatrix(r, 0), QStringLiteral("1"));
    const QString created = cellOf(*w, r, "CreateTime");
    EXPECT_TRUE(QDateTime::fromString(created, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        << created.toStdString();
    const int c = w->grdPage->ColIndex(QStringLiteral("CreateTime"));
    auto* view = w->grdPage->ViewFor(r, c);
    EXPECT_GE(view->visualRect(w->grdPage->Model()->index(r, c)).width(),
              view->fontMetrics().horizontalAdvance(created) + 6);
    EXPECT_EQ(listedName(code), QStringLiteral("新帐套"));
}

// Open and log in, by the OK button and by a double click: ModalResult 2, the window closed, the
// session on the chosen account set with the user who logged in.
TEST_P(WzdFileTest, OpenWithLoginConnectsTheChosenAccountSet) {
    addThree();
    for (bool byDoubleClick : {false, true}) {
        SCOPED_TRACE(byDoubleClick ? "double click" : "OK button");
        gSession.DbConn.reset();
        gSession.UserName.clear();
        gSession.UserID = 0;
        auto w = openWindow();
        const DbListRow& row = rows[byDoubleClick ? 2 : 1];
        const int r = rowOf(*w, row.DBName);
        answerLogin(QStringLiteral("Admin"), QString());
        if (byDoubleClick) {
            doubleClickCell(*w, r, "DBName");
        } else {
            clickCell(*w, r, "DBName");
            clickButton(*w, "OK");
        }
        EXPECT_EQ(folder->boxes.Count(), 0) << folder->boxes.LastPrompt().toStdString();
        EXPECT_EQ(folder->script.shown, byDoubleClick ? 2 : 1);
        EXPECT_EQ(w->ModalResult, 2);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), QDialog::Accepted);
        ASSERT_TRUE(gSession.DbConn && gSession.DbConn->IsOpen());
        if (isPg())
            EXPECT_EQ(gSession.DbConn->Database, row.DBName);
        else
            EXPECT_EQ(gSession.DbConn->DataSource, row.DBSource);
        EXPECT_EQ(gSession.DBName, row.DBName);
        EXPECT_EQ(gSession.DBChineseName, row.ChineseName);
        EXPECT_EQ(gSession.UserName, QStringLiteral("Admin"));
        EXPECT_EQ(gSession.UserID, 2);
        EXPECT_EQ(gSession.DBVer, 25);
        // The rights of the user who logged in are loaded.
        ASSERT_TRUE(gPermCache);
        EXPECT_GT(gPermCache->Count(), 0);
    }
}

// A wrong password keeps the window open with ModalResult 0; a second OK connects again and the
// right password opens the account set.
TEST_P(WzdFileTest, WrongPasswordKeepsTheWindowOpen) {
    addThree();
    auto w = openWindow();
    const int r = rowOf(*w, rows[0].DBName);
    clickCell(*w, r, "ChineseName");
    answerLogin(QStringLiteral("Admin"), QStringLiteral("wrong"));
    clickButton(*w, "OK");
    EXPECT_EQ(folder->boxes.LastPrompt(), kWrongPassword);
    EXPECT_EQ(w->ModalResult, 0);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(gSession.UserName.isEmpty());
    // The account set stays connected until the next attempt replaces it.
    ASSERT_TRUE(gSession.DbConn && gSession.DbConn->IsOpen());
    auto first = gSession.DbConn;

    answerLogin(QStringLiteral("Admin"), QString());
    clickButton(*w, "OK");
    EXPECT_EQ(w->ModalResult, 2);
    EXPECT_NE(gSession.DbConn, first);
    EXPECT_EQ(gSession.UserName, QStringLiteral("Admin"));
}

// Cancel and the close box end the window with ModalResult 0 and nothing connected.
TEST_P(WzdFileTest, CancelAndCloseBoxEndWithoutAnAccountSet) {
    addThree();
    for (bool closeBox : {false, true}) {
        auto w = openWindow();
        if (closeBox)
            w->close();
        else
            clickButton(*w, "Cancel");
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_EQ(w->ModalResult, 0);
        EXPECT_FALSE(gSession.DbConn);
        EXPECT_EQ(folder->script.shown, 0);
    }
    // Through the hook the manager uses.
    folder->script.steps.push_back([](QDialog& d) {
        auto& w = dynamic_cast<dlgWzdFile&>(d);
        QTest::mouseClick(w.tbrTop->widgetForAction(w.Button(QStringLiteral("Cancel"))), Qt::LeftButton);
    });
    EXPECT_EQ(mdlSystem::ShowDlgWzdFile(), 0);
    answerLogin(QStringLiteral("Admin"), QString());
    folder->script.steps.push_front([this](QDialog& d) {
        auto& w = dynamic_cast<dlgWzdFile&>(d);
        clickCell(w, rowOf(w, rows[0].DBName), "DBName");
        QTest::mouseClick(w.tbrTop->widgetForAction(w.Button(QStringLiteral("OK"))), Qt::LeftButton);
    });
    EXPECT_EQ(mdlSystem::ShowDlgWzdFile(), 2);
}

// A row whose account set is gone is reported and nothing is connected or asked.
TEST_P(WzdFileTest, MissingAccountSetIsReported) {
    addThree();
    if (isPg())
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update DBList Set DBName=? Where DBName=?"),
                                    {QStringLiteral("vr_nosuchdb"), rows[0].DBName}));
    else
        ASSERT_TRUE(QFile::remove(rows[0].DBSource));
    auto w = openWindow();
    clickCell(
        *w, w->grdPage->FindRow(rows[0].ChineseName, -1, w->grdPage->ColIndex(QStringLiteral("ChineseName"))),
        "DBName");
    clickButton(*w, "OK");
    EXPECT_EQ(folder->boxes.LastPrompt(),
              isPg() ? QStringLiteral("数据库vr_nosuchdb 不存在！请联系系统管理员删掉该帐套后新建一个帐套！")
                     : QStringLiteral("文件") + rows[0].DBSource +
                           QStringLiteral("不存在！请删掉该帐套后新建一个帐套！"));
    EXPECT_EQ(folder->boxes.Messages().back().Icon(), vbExclamation);
    EXPECT_EQ(folder->script.shown, 0);
    EXPECT_FALSE(gSession.DbConn);
    EXPECT_EQ(w->ModalResult, 0);
    EXPECT_TRUE(w->isVisible());
}

// An account set that is there but does not connect: the window's own message (after the
// connection routine's for a file), nothing logged, no login.
TEST_P(WzdFileTest, ConnectionFailureIsReported) {
    addThree();
    if (isPg()) {
        gSession.DBPwd = QStringLiteral("not-the-password");
    } else {
        QFile f(rows[0].DBSource);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, 'x'));
    }
    const QString log = folder->bin + QStringLiteral("/Log/ErrorOper.log");
    QFile::remove(log);
    auto w = openWindow();
    clickCell(*w, rowOf(*w, rows[0].DBName), "DBName");
    clickButton(*w, "OK");
    EXPECT_EQ(folder->boxes.LastPrompt(), QStringLiteral("连接数据库 ") + gSession.DBSource + QStringLiteral(" 失败！"));
    EXPECT_EQ(folder->boxes.Messages().back().Icon(), vbExclamation);
    if (isPg()) {
        EXPECT_EQ(folder->boxes.Count(), 1);
    } else {
        ASSERT_EQ(folder->boxes.Count(), 2);
        EXPECT_TRUE(folder->boxes.Messages()[0].prompt.startsWith(QStringLiteral("连接失败！")));
    }
    EXPECT_EQ(folder->script.shown, 0); // no login without a connection
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_EQ(w->ModalResult, 0);
    EXPECT_TRUE(w->isVisible());
}

// Renaming through the popup menu: the name is stored exactly as typed (quotes and all) on that
// row only; an empty answer or Cancel changes nothing.
TEST_P(WzdFileTest, RenameStoresTheTypedNameIntact) {
    addThree();
    mdlLinks::Core().inputBox = mdlInputBoxUi::ShowInputBox;
    auto w = openWindow();
    const int r = rowOf(*w, rows[1].DBName);
    struct Case {
        const char* typed;
        bool ok;
        const char* expected;
    };
    const Case cases[] = {{"O'Brien 的\"车间\"", true, "O'Brien 的\"车间\""},
                          {"x' Where 1=1 --", true, "x' Where 1=1 --"},
                          {"", true, "x' Where 1=1 --"},
                          {"ignored", false, "x' Where 1=1 --"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        answerInputBox(QString::fromUtf8(c.typed), c.ok);
        renameThroughMenu(*w, r);
        EXPECT_EQ(*promptHolder, QStringLiteral("请输入新的帐套名称"));
        EXPECT_EQ(listedName(rows[1].DBName), QString::fromUtf8(c.expected));
        EXPECT_EQ(cellOf(*w, r, "ChineseName"), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(listedName(rows[0].DBName), rows[0].ChineseName);
    EXPECT_EQ(listedName(rows[2].DBName), rows[2].ChineseName);
    EXPECT_EQ(folder->boxes.Count(), 0) << folder->boxes.LastPrompt().toStdString();
}

// The right button over another row opens the menu without moving the current row: the rename
// asks for and changes the row the user chose before.
TEST_P(WzdFileTest, TheMenuOverAnotherRowRenamesTheCurrentRow) {
    addThree();
    mdlLinks::Core().inputBox = mdlInputBoxUi::ShowInputBox;
    auto w = openWindow();
    const int chosen = rowOf(*w, rows[0].DBName), under = rowOf(*w, rows[2].DBName);
    clickCell(*w, chosen, "ChineseName");
    ASSERT_EQ(w->grdPage->Row(), chosen);
    answerInputBox(QStringLiteral("新名"));
    clickCell(*w, under, "ChineseName", Qt::RightButton);
    EXPECT_EQ(w->grdPage->Row(), chosen);
    EXPECT_FALSE(w->grdPage->IsSelected(under));
    ASSERT_TRUE(w->CmdBars->isVisible());
    QAction* item = w->CmdBars->actions().front();
    QTest::mouseClick(w->CmdBars, Qt::LeftButton, {}, w->CmdBars->actionGeometry(item).center());
    EXPECT_EQ(listedName(rows[0].DBName), QStringLiteral("新名"));
    EXPECT_EQ(cellOf(*w, chosen, "ChineseName"), QStringLiteral("新名"));
    EXPECT_EQ(listedName(rows[2].DBName), rows[2].ChineseName);
    EXPECT_EQ(cellOf(*w, under, "ChineseName"), rows[2].ChineseName);
}

// Ticking a row's default mark unticks every other row in the grid and in DBList; unticking it
// leaves no default; no other column can be edited.
TEST_P(WzdFileTest, TheDefaultMarkMovesAndStaysSingle) {
    addThree();
    auto w = openWindow();
    struct Step {
        int row;
        std::vector<int> stored;
    };
    for (const Step& s : {Step{0, {1, 0, 0}}, Step{2, {0, 0, 1}}, Step{2, {0, 0, 0}}, Step{1, {0, 1, 0}}}) {
        SCOPED_TRACE(s.row);
        clickCell(*w, rowOf(*w, rows[s.row].DBName), "IsDft");
        EXPECT_EQ(defaults(), s.stored);
        std::vector<bool> shown(s.stored.begin(), s.stored.end());
        EXPECT_EQ(ticks(*w), shown);
    }
    // Typing over another column is refused before the edit starts.
    const int r = rowOf(*w, rows[0].DBName);
    const int c = w->grdPage->ColIndex(QStringLiteral("ChineseName"));
    w->grdPage->SetRow(r);
    w->grdPage->SetCol(c);
    w->grdPage->EditCell();
    EXPECT_EQ(w->grdPage->EditWindow(), nullptr);
    EXPECT_EQ(listedName(rows[0].DBName), rows[0].ChineseName);
}

// Deleting needs the rights of the account set's administrator: a user without them is refused and
// the account set stays listed; the administrator deletes it and its grid row goes.
TEST_P(WzdFileTest, DeleteIsRefusedWithoutRights) {
    addThree();
    addClerk(rows[1]);
    auto w = openWindow();
    const int r = rowOf(*w, rows[1].DBName);
    clickCell(*w, r, "ChineseName");
    folder->boxes.Queue({vbOK, vbYes});
    answerLogin(QStringLiteral("clerk"), QStringLiteral("pw"));
    clickButton(*w, "Delete");
    EXPECT_TRUE(folder->boxes.LastPrompt().startsWith(QStringLiteral("用户clerk没有对该操作的权限")))
        << folder->boxes.LastPrompt().toStdString();
    EXPECT_EQ(rowOf(*w, rows[1].DBName), r);
    EXPECT_EQ(listCount(rows[1].DBName), 1);
    EXPECT_TRUE(accountExists(rows[1].DBName, rows[1].DBSource));
    EXPECT_EQ(w->ModalResult, 0);

    gSession.DbConn.reset();
    folder->boxes.Clear();
    folder->boxes.Queue({vbOK, vbYes, vbYes});
    answerLogin(QStringLiteral("Admin"), QString());
    clickCell(*w, r, "ChineseName");
    clickButton(*w, "Delete");
    EXPECT_EQ(rowOf(*w, rows[1].DBName), -1) << folder->boxes.LastPrompt().toStdString();
    EXPECT_EQ(w->grdPage->Rows(), w->grdPage->FixedRows() + 2);
    EXPECT_EQ(listCount(rows[1].DBName), 0);
    EXPECT_FALSE(accountExists(rows[1].DBName, rows[1].DBSource));
    EXPECT_EQ(listCount(rows[0].DBName), 1);
}

// Column widths changed in the window are the layout's widths after it closes.
TEST_P(WzdFileTest, ColumnWidthsAreSaved) {
    addThree();
    const int wanted = 4321;
    {
        auto w = openWindow();
        w->grdPage->SetColWidth(w->grdPage->ColIndex(QStringLiteral("DBSource")), wanted);
        clickButton(*w, "Cancel");
    }
    EXPECT_EQ(sys->Scalar(QStringLiteral("Select Width From GridDisp Where GridType=9001 And Key='DBSource'"))
                  .toInt(),
              wanted);
    gGridDispCache.Clear();
    auto w = openWindow();
    EXPECT_EQ(w->grdPage->ColWidth(w->grdPage->ColIndex(QStringLiteral("DBSource"))), wanted);
}

// Without the list's configuration row the window keeps its own caption and columns.
TEST_P(WzdFileTest, WorksWithoutTheConfiguredLayout) {
    addThree();
    ASSERT_TRUE(sys->Execute(QStringLiteral("Delete From GridList Where tblName='wzdFile'")));
    auto w = openWindow();
    EXPECT_EQ(w->GridType(), 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("帐套选择"));
    ASSERT_EQ(w->grdPage->Rows(), w->grdPage->FixedRows() + 3);
    EXPECT_EQ(cellOf(*w, rowOf(*w, rows[2].DBName), "ChineseName"), rows[2].ChineseName);
    answerLogin(QStringLiteral("Admin"), QString());
    clickCell(*w, rowOf(*w, rows[2].DBName), "DBName");
    clickButton(*w, "OK");
    EXPECT_EQ(w->ModalResult, 2);
}

// A double click opens the account set wherever on the row it lands, the default mark's check box
// included.
TEST_P(WzdFileTest, DoubleClickOnAnyColumnOpensTheAccountSet) {
    addThree();
    for (const char* key : {"ChineseName", "IsDft"}) {
        SCOPED_TRACE(key);
        gSession.DbConn.reset();
        folder->script.shown = 0;
        auto w = openWindow();
        const DbListRow& row = rows[0];
        answerLogin(QStringLiteral("Admin"), QString());
        doubleClickCell(*w, rowOf(*w, row.DBName), key);
        EXPECT_EQ(folder->boxes.Count(), 0) << folder->boxes.LastPrompt().toStdString();
        EXPECT_EQ(folder->script.shown, 1);
        EXPECT_EQ(w->ModalResult, 2);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(gSession.DBName, row.DBName);
    }
}

// The stored placement is applied again once the load is over: a size the window was given while it
// loaded (here while the new account set's dialog was open) does not stay.
TEST_P(WzdFileTest, StoredPlacementWinsAfterTheLoad) {
    QSize stored;
    folder->boxes.Queue({vbCancel});
    {
        auto w = openWindow();
        w->resize(610, 390); // within the offscreen screen, which a stored place is kept on
        stored = w->size();
        clickButton(*w, "Cancel");
    }
    folder->boxes.Clear();
    folder->boxes.Queue({vbOK});
    QSize duringLoad;
    folder->script.steps.push_back([&](QDialog& d) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<dlgWzdFile*>(top)) {
                m->resize(470, 300);
                duringLoad = m->size();
            }
        auto& dlg = dynamic_cast<dlgInputDB&>(d);
        typeText(dlg.txtCode, uniqueCode(QStringLiteral("place")));
        typeText(dlg.txtName, QStringLiteral("新帐套"));
        QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
    });
    auto w = openWindow();
    ASSERT_EQ(w->grdPage->Rows(), w->grdPage->FixedRows() + 1);
    ASSERT_TRUE(duringLoad.isValid());
    ASSERT_NE(duringLoad, stored);
    EXPECT_EQ(w->size(), stored);
}

VR_INSTANTIATE_DB_TEST(WzdFileTest);

} // namespace
