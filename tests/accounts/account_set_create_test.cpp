// Creating and deleting account sets as the manager window's user meets it: the name dialog, the
// messages, the login to the account set being deleted.
#include "account_set_test_support.h"
#include "accounts/accounts_links.h"
#include "app/account_prepare.h"
#include "security/password_hash.h"
#include "support/test_dirs.h"

using acctest::AccountSetTest;
using mdlAccountSet::DbListRow;

namespace {

// Runs account set creation, deletion and goods loading against scripted dialogs and message
// boxes, then checks the boxes, the rows of DBList and the databases or files themselves. Dialog
// and box answers are prepared before the call that uses them, in the order they will be asked
// for. isPg() separates the server runs from the file runs, whose messages and storage differ. The
// deletion fixture builds on the creation one, because its tests first create what they delete.
const QString kPatternPrefix = QStringLiteral("帐套代号[");

class CreateAccountSetTest : public AccountSetTest {
protected:
    // Prepares the dialog's answer and then runs the creation that shows it. An empty result means
    // nothing was created; the reason, if one was given, is in the message boxes.
    std::optional<DbListRow> create(const QString& code, const QString& name) {
        answerNameDialog(code, name);
        return mdlAccountSet::CreateAccountSet(QStringLiteral("帐套"));
    }
    // The table name is joined into the text because SQL takes no bound parameter in its place.
    int goodsCount(Vollex11Conn& c, const char* table) {
        return c.Scalar(QStringLiteral("Select Count(*) From ") + QLatin1String(table)).toInt();
    }
};

TEST_P(CreateAccountSetTest, MakesTheTemplatesTablesListsAndPreparesIt) {
    const QString code = uniqueCode(QStringLiteral("acct"));
    const std::optional<DbListRow> row = create(code, QStringLiteral("一号车间"));
    ASSERT_TRUE(row.has_value()) << folder->boxes.LastPrompt().toStdString();
    EXPECT_EQ(row->DBName, code);
    EXPECT_EQ(row->ChineseName, QStringLiteral("一号车间"));
    // On the server the source is that of the management connection, shared by its account sets; a
    // file account set has its own path, the work folder plus code and ".sys".
    EXPECT_EQ(row->DBSource, isPg() ? gSession.DbMngConn->DataSource
                                    : folder->work + QStringLiteral("/") + code + QStringLiteral(".sys"));
    // Only the server run announces success; the file run must stay without any box.
    if (isPg())
        EXPECT_EQ(folder->boxes.LastPrompt(), QStringLiteral("帐套") + code + QStringLiteral("增加成功"));
    else
        EXPECT_EQ(folder->boxes.Count(), 0) << folder->boxes.LastPrompt().toStdString();

    // Listed once, with the values returned.
    auto rs = conn().OpenRecordsetP(QStringLiteral("Select * From DBList Where DBName=?"), {code});
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Value(QStringLiteral("ChineseName")).toString(), row->ChineseName);
    EXPECT_EQ(rs->Value(QStringLiteral("DBSource")).toString(), row->DBSource);
    EXPECT_FALSE(rs->Value(QStringLiteral("CreateTime")).toString().isEmpty());

    auto account = openAccount(*row);
    ASSERT_TRUE(account);
    // The expected tables come from the template schema itself, so a table added there is checked
    // here without a change to this test.
    vdb::SchemaDef schema;
    QString err;
    ASSERT_TRUE(vdb::ParseSchemaFile(vrtest::SourcePath("/schema/tmpvr.schema"), &schema, &err));
    for (const vdb::TableDef& t : schema.tables)
        EXPECT_TRUE(account->IsExistTable(t.name)) << t.name.toStdString();
    EXPECT_EQ(account->Scalar(QStringLiteral("Select Max(DBVer) From Sys_DBInfo")).toInt(), 25);
    // The library's goods, exactly.
    EXPECT_EQ(goodsCount(*account, "Pub_CJGroup"), 4);
    // LibraryReplacesGoodsOrLeavesThem expects the same 4 groups and 9 goods, so a change to the
    // library's contents affects both tests.
    EXPECT_EQ(goodsCount(*account, "Pub_CJB"), 9);
    EXPECT_EQ(account->Scalar(QStringLiteral("Select Name From Pub_CJB Where Code='0301'")).toString(),
              QStringLiteral("液压油"));
}

// Codes that are no plain name are refused before anything is made or listed.
TEST_P(CreateAccountSetTest, RefusesUnsafeCodes) {
    // Each entry fails for a reason of its own: quotes, a semicolon, slashes, dots, a blank, a
    // leading digit, letters outside ASCII, a hyphen.
    const char* codes[] = {"a'b", "x;drop table DBList", "a/b", "..\\up", "a b", "1abc", "名称", "a-b",
                           "a\"b"};
    for (const char* raw : codes) {
        const QString code = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        // Cleared in each round, so that the count of one box below belongs to this code alone.
        folder->boxes.Clear();
        EXPECT_FALSE(create(code, QStringLiteral("x")).has_value());
        ASSERT_EQ(folder->boxes.Count(), 1);
        EXPECT_TRUE(folder->boxes.LastPrompt().startsWith(kPatternPrefix + code + QStringLiteral("]")))
            << folder->boxes.LastPrompt().toStdString();
        EXPECT_EQ(folder->boxes.Messages().back().Icon(), vbExclamation);
    }
    // Checked once after the loop: a row or file left by any of the refused codes would show here.
    EXPECT_EQ(listTotal(), 0);
    EXPECT_TRUE(QDir(folder->work).entryList(QDir::Files).isEmpty());
    // A leading underscore is allowed although a leading digit is not, and 64 characters are too
    // many even when every one of them is a plain letter.
    EXPECT_TRUE(vdb::IsSafeDatabaseName(QStringLiteral("_Ab9")));
    EXPECT_FALSE(vdb::IsSafeDatabaseName(QString(64, QLatin1Char('a'))));
    // The pattern covers the whole text: a line break at the end is no part of a name.
    for (const QString& bad : {QStringLiteral("abc\n"), QStringLiteral("abc\r\n"), QStringLiteral("\nabc"),
                               QStringLiteral("ab") + QChar(0) + QStringLiteral("c")})
        EXPECT_FALSE(vdb::IsSafeDatabaseName(bad)) << bad.toStdString();
}

TEST_P(CreateAccountSetTest, CancelOrEmptyCodeMakesNothing) {
    // The code would be valid, so only the cancelled dialog can be the reason that nothing is
    // made.
    answerNameDialog(QStringLiteral("abc"), QStringLiteral("x"), false);
    EXPECT_FALSE(mdlAccountSet::CreateAccountSet(QStringLiteral("帐套")));
    // Here the dialog is confirmed with an empty code. It ends as quietly as a cancel: no box is
    // expected for either.
    EXPECT_FALSE(create(QString(), QStringLiteral("x")));
    EXPECT_EQ(folder->boxes.Count(), 0);
    EXPECT_EQ(listTotal(), 0);
}

// The proposal skips listed codes and (single-user) existing files; the caption is the list title's.
TEST_P(CreateAccountSetTest, ProposesTheNextFreeCode) {
    const QString stem = mdlAccountSet::CodeStem();
    // Number 2 is left out of the list, yet neither run expects it back: the server is to propose
    // 3 and the file run 4.
    for (const char* n : {"0", "1", "3"})
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into DBList (DBName) Values (?)"),
                                    {stem + QLatin1String(n)}));
    // The temporary QFile is closed again at the end of the statement. An empty file is enough,
    // since only its name has to be taken.
    if (!isPg())
        QFile(folder->work + QStringLiteral("/") + stem + QStringLiteral("3.sys")).open(QIODevice::WriteOnly);
    QString proposed, caption;
    // The step must be in place before the creation starts. It reads the proposal while the dialog
    // is open and then cancels, so no account set is made. The cast to a reference throws if some
    // other dialog appears.
    folder->script.steps.push_back([&](QDialog& d) {
        auto& dlg = dynamic_cast<dlgInputDB&>(d);
        proposed = dlg.txtCode->text();
        caption = dlg.windowTitle();
        QTest::mouseClick(dlg.cmdCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(mdlAccountSet::CreateAccountSet(QStringLiteral("帐套")));
    EXPECT_EQ(caption, QStringLiteral("帐套新建"));
    // Run mode 1 on a server proposes the working database's name while the server lacks it (the
    // first-run tests make it on the same server meanwhile: then the next free code).
    // The server proposes a code no database has (3 is only listed); a file needs a free file name.
    if (!isPg() || proposed != QLatin1String("vr_tmpdata")) {
        EXPECT_EQ(proposed, stem + (isPg() ? QStringLiteral("3") : QStringLiteral("4")));
    }
}

TEST_P(CreateAccountSetTest, RefusesAListedOrExistingCode) {
    const QString code = uniqueCode(QStringLiteral("dup"));
    ASSERT_TRUE(create(code, QStringLiteral("first")));
    folder->boxes.Clear();
    EXPECT_FALSE(create(code, QStringLiteral("second")));
    // The refusal names the code on the server but the full file path in a file run.
    const QString what = isPg() ? code : folder->work + QStringLiteral("/") + code + QStringLiteral(".sys");
    EXPECT_EQ(folder->boxes.LastPrompt(),
              QStringLiteral("帐套") + what + QStringLiteral(" 已经存在,请重新输入!"));
    EXPECT_EQ(listCount(code), 1);
    // The rest removes the file behind the list's back, which has no counterpart in the server
    // run.
    if (isPg()) return;
    // A file account set is refused by its file alone: a listed code whose file is gone is listed again.
    ASSERT_TRUE(QFile::remove(what));
    folder->boxes.Clear();
    EXPECT_TRUE(create(code, QStringLiteral("second")));
    // The old row stays beside the new one: DBList accepts the same code twice.
    EXPECT_EQ(listCount(code), 2);
}

TEST_P(CreateAccountSetTest, MissingTemplateIsReported) {
    // Used only to remove the file. The expected message asks for TemplatePath() again, after the
    // server branch has moved the schema folder.
    const QString path = mdlAccountSet::TemplatePath();
    if (isPg())
        mdlSystem::SetSchemaDir(folder->dir.filePath(QStringLiteral("noschema")));
    else
        QFile::remove(path);
    EXPECT_FALSE(mdlAccountSet::CreateAccountSet(QStringLiteral("帐套")));
    EXPECT_EQ(folder->boxes.LastPrompt(), QStringLiteral("模板文件[") + mdlAccountSet::TemplatePath() +
                                              QStringLiteral("]不存在!请修复之后再运行！"));
    // The template is looked for before the name dialog opens, so no answer had to be prepared.
    EXPECT_EQ(folder->script.shown, 0);
}

// Deletion: refused without both rights (a missing entry counts as none), and with them only the
// chosen account set goes.
class DeleteAccountSetTest : public CreateAccountSetTest {
protected:
    // Stands for the window's grid-row removal, which asks before it removes.
    static bool removeRows() { return MsgBox(QStringLiteral("删除下列行："), vbYesNo | vbQuestion) == vbYes; }
    // The users go into the account set that will be deleted, because its own users and
    // permissions decide about the deletion. An ASSERT in this helper only leaves the helper: the
    // failure is recorded, but the calling test goes on.
    void addUsers(const DbListRow& row) {
        auto c = openAccount(row);
        ASSERT_TRUE(c);
        const QString hash = mdlPassword::HashPassword(QStringLiteral("pw"));
        struct U {
            int id;
            const char* name;
            const char* perm1073;
            const char* perm1249;
        };
        // Counts up per inserted permission row, not per user: boss takes 100000 and 100001, clerk
        // 100002, denied 100003 and 100004, while nobody gets none.
        int permId = 100000;
        for (const U& u : {U{10, "boss", "AAAA", "AAAA"}, U{11, "clerk", "AAAA", nullptr},
                           U{12, "nobody", nullptr, nullptr}, U{13, "denied", "XAAA", "XAAA"}}) {
            ASSERT_TRUE(c->ExecuteP(
                QStringLiteral("Insert Into Sys_Users (ID, ParentID, Name, Pwd, IsGroup, IsTemp, PermID, "
                               "UserAuthID) Values (?, 1, ?, ?, 0, 0, 0, 0)"),
                {u.id, QString::fromUtf8(u.name), hash}))
                << c->LastError().toStdString();
            // A null string writes no row at all, which differs from denied, who has both rows but
            // with another first letter.
            for (auto [role, perm] : {std::pair{100, u.perm1073}, std::pair{101, u.perm1249}})
                if (perm) {
                    ASSERT_TRUE(c->ExecuteP(
                        QStringLiteral("Insert Into Sys_Permission (ID, UserID, RoleID, PermID, IsRpt, "
                                       "PermString) Values (?, ?, ?, 0, 0, ?)"),
                        {permId++, u.id, role, QString::fromUtf8(perm)}));
                }
        }
    }
};

TEST_P(DeleteAccountSetTest, RightsDecideAndOnlyTheChosenOneGoes) {
    const QString keepCode = uniqueCode(QStringLiteral("keep"));
    const QString goCode = uniqueCode(QStringLiteral("gone"));
    const std::optional<DbListRow> keep = create(keepCode, QStringLiteral("留下"));
    const std::optional<DbListRow> gone = create(goCode, QStringLiteral("删除"));
    ASSERT_TRUE(keep && gone);
    addUsers(*gone);
    int offers = 0;
    mdlLinks::KeepLinks keepLinks(mdlLinks::Accounts());
    // Replaces the backup by a counter, so each offer can be checked without one being made.
    mdlLinks::Accounts().offerBackup = [&] { ++offers; };

    // One user without any entry, one with a single right out of two, and one whose two entries do
    // not grant it. All three log in with a valid password, so the refusal comes from the rights.
    for (const char* user : {"nobody", "clerk", "denied"}) {
        SCOPED_TRACE(user);
        folder->boxes.Clear();
        // Two answers for three boxes: the third is the refusal itself, which appears in place of
        // the question in removeRows.
        folder->boxes.Queue({vbOK, vbYes});
        answerLogin(QString::fromUtf8(user), QStringLiteral("pw"));
        EXPECT_FALSE(mdlAccountSet::DeleteAccountSet(*gone, removeRows));
        ASSERT_EQ(folder->boxes.Count(), 3);
        EXPECT_TRUE(folder->boxes.Messages()[0].prompt.endsWith(QStringLiteral("点击确定开始备份帐套")));
        EXPECT_EQ(
            folder->boxes.LastPrompt(),
            QStringLiteral("用户") + QString::fromUtf8(user) +
                QStringLiteral("没有对该操作的权限，需要具有管理员权限的才能删除帐套！\r\r管理员可以 单击 "
                               "【文件】再选择【用户设置】或者【操作员管理】进行操作授权！"));
        // The refusal must leave both parts alone, the database or file and its row in the list.
        EXPECT_TRUE(accountExists(goCode, gone->DBSource));
        EXPECT_EQ(listCount(goCode), 1);
    }
    // One offer for each of the three users: the backup is offered before the rights are known.
    EXPECT_EQ(offers, 3);

    // Answering No to the final confirmation leaves everything.
    folder->boxes.Clear();
    // The third answer is for the question in removeRows. The account set must still exist
    // afterwards, so that question has to come before anything is dropped.
    folder->boxes.Queue({vbOK, vbYes, vbNo});
    answerLogin(QStringLiteral("boss"), QStringLiteral("pw"));
    EXPECT_FALSE(mdlAccountSet::DeleteAccountSet(*gone, removeRows));
    EXPECT_TRUE(accountExists(goCode, gone->DBSource));

    folder->boxes.Clear();
    folder->boxes.Queue({vbOK, vbYes, vbYes});
    answerLogin(QStringLiteral("boss"), QStringLiteral("pw"));
    EXPECT_TRUE(mdlAccountSet::DeleteAccountSet(*gone, removeRows)) << folder->boxes.LastPrompt().toStdString();
    // The login made for the deletion stays in the session.
    EXPECT_EQ(gSession.UserName, QStringLiteral("boss"));
    EXPECT_FALSE(accountExists(goCode, gone->DBSource));
    EXPECT_EQ(listCount(goCode), 0);
    // The second account set shows that the deletion is limited to the chosen one, in storage as
    // well as in the list.
    EXPECT_TRUE(accountExists(keepCode, keep->DBSource));
    EXPECT_EQ(listCount(keepCode), 1);
}

TEST_P(DeleteAccountSetTest, NoRowOrNoAnswerDeletesNothing) {
    // An empty row stands for no selection: it is answered by a message, before any backup offer
    // or login.
    EXPECT_FALSE(mdlAccountSet::DeleteAccountSet(DbListRow{}, removeRows));
    EXPECT_EQ(folder->boxes.LastPrompt(), QStringLiteral("请选定要删除的帐套！"));
    const QString code = uniqueCode(QStringLiteral("stay"));
    const std::optional<DbListRow> row = create(code, QStringLiteral("x"));
    ASSERT_TRUE(row);
    folder->boxes.Clear();
    // No to the second box ends the deletion before the login, so the dialog count stays at 1.
    folder->boxes.Queue({vbOK, vbNo});
    EXPECT_FALSE(mdlAccountSet::DeleteAccountSet(*row, removeRows));
    EXPECT_EQ(folder->script.shown, 1); // only the name dialog of the creation: no login
    // Login cancelled.
    folder->boxes.Queue({vbOK, vbYes});
    EXPECT_FALSE(mdlAccountSet::DeleteAccountSet(*row, removeRows));
    EXPECT_EQ(folder->script.shown, 2);
    EXPECT_TRUE(accountExists(code, row->DBSource));
    EXPECT_EQ(listCount(code), 1);
}

// An account set that is gone already: the row is removed after the warning and the confirmation.
TEST_P(DeleteAccountSetTest, AGoneAccountSetIsUnlisted) {
    const QString code = uniqueCode(QStringLiteral("lost"));
    const std::optional<DbListRow> row = create(code, QStringLiteral("x"));
    ASSERT_TRUE(row);
    // Removes the storage directly, past the program, so that the row in DBList is all that
    // remains.
    if (isPg())
        ASSERT_TRUE(gSession.DbMngConn->Execute(QStringLiteral("Drop Database ") + code));
    else
        ASSERT_TRUE(QFile::remove(row->DBSource));
    folder->boxes.Clear();
    // The file connection reports its own failure first.
    if (isPg())
        folder->boxes.Queue({vbOK, vbYes});
    else
        folder->boxes.Queue({vbOK, vbOK, vbYes});
    // Succeeds without a prepared login: with the account set gone there are no users left whose
    // rights could be tested.
    EXPECT_TRUE(mdlAccountSet::DeleteAccountSet(*row, removeRows));
    bool warned = false;
    // Searches all messages, because the warning is not at the same position in both runs: the
    // file run has one more box before it.
    for (const auto& m : folder->boxes.Messages())
        warned |= m.prompt.startsWith(QStringLiteral("连接数据库服务器 ") + gSession.DBSource +
                                      QStringLiteral(" 失败,无法删除！"));
    EXPECT_TRUE(warned);
    EXPECT_EQ(listCount(code), 0);
}

// On the server, other users' sessions are ended by the deletion without a question of its own.
TEST_P(DeleteAccountSetTest, OtherSessionsAreEndedWithTheDatabase) {
    if (!isPg()) GTEST_SKIP() << "server sessions only";
    const QString code = uniqueCode(QStringLiteral("busy"));
    const std::optional<DbListRow> row = create(code, QStringLiteral("x"));
    ASSERT_TRUE(row);
    addUsers(*row);
    // This connection has to stay open until the deletion is done, as it plays the other user's
    // session.
    auto other = openAccount(*row);
    ASSERT_TRUE(other);
    folder->boxes.Clear();
    folder->boxes.Queue({vbOK, vbYes, vbYes});
    answerLogin(QStringLiteral("boss"), QStringLiteral("pw"));
    EXPECT_TRUE(mdlAccountSet::DeleteAccountSet(*row, removeRows));
    // The same three boxes as in a deletion with nobody else connected, so the open session caused
    // no extra question.
    EXPECT_EQ(folder->boxes.Count(), 3);
    EXPECT_FALSE(accountExists(code, QString()));
    EXPECT_EQ(listCount(code), 0);
}

class PrepareAccountSetTest : public AccountSetTest {};

// The library replaces the goods whole; a library that cannot be read leaves them as they were.
TEST_P(PrepareAccountSetTest, LibraryReplacesGoodsOrLeavesThem) {
    vrtest::TempDatabase account(GetParam(), QStringLiteral("tmpvr"));
    ASSERT_TRUE(account.ok()) << account.error.toStdString();
    // The server run passes source, user and database name; the file run passes its database as
    // the first argument and leaves the others empty.
    auto prepare = [&] {
        if (isPg())
            mdlSystem::DBInitMtl(account.conn->DataSource, account.conn->User, account.dbName);
        else
            mdlSystem::DBInitMtl(account.dbName, QString(), QString());
    };
    Vollex11Conn& c = *account.conn;
    // Deletes before it inserts, so every case starts from the same single group and single goods
    // row, whatever the previous one left behind.
    auto seed = [&] {
        c.Execute(QStringLiteral("Delete From Pub_CJB"));
        c.Execute(QStringLiteral("Delete From Pub_CJGroup"));
        c.Execute(QStringLiteral("Delete From Sys_Info"));
        ASSERT_TRUE(c.Execute(
            QStringLiteral("Insert Into Pub_CJGroup (ID, Code, Name) Values (77, 'T', '模板分组')")));
        ASSERT_TRUE(c.Execute(QStringLiteral(
            "Insert Into Pub_CJB (ID, GroupID, Code, Name) Values (77, 77, 'T1', '模板商品')")));
        ASSERT_TRUE(c.Execute(
            QStringLiteral("Insert Into Sys_Info (ID, Code, Cont) Values (1, 'Mobile', '13900000000')")));
    };
    // Two counts and the name of row 77. The name tells the seeded row from a library row, and it
    // reads as empty once row 77 is gone.
    auto state = [&] {
        return QStringList{c.Scalar(QStringLiteral("Select Count(*) From Pub_CJGroup")).toString(),
                           c.Scalar(QStringLiteral("Select Count(*) From Pub_CJB")).toString(),
                           c.Scalar(QStringLiteral("Select Name From Pub_CJB Where ID=77")).toString()};
    };
    const QStringList untouched{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("模板商品")};
    const QString lib = folder->data + QStringLiteral("/vrMtl.mtl");

    struct Case {
        const char* what;
        std::function<void()> library;
    };
    auto groupsOnly = [&] {
        QFile::remove(lib);
        // This c is the library file's connection and hides the account set's connection of the
        // same name. The library gets groups but no goods table, so replacing the groups before
        // the goods are known to be readable would show up in state().
        Vollex11Conn c;
        c.DataSource = lib;
        c.CreateIfMissing = true;
        ASSERT_TRUE(c.Open());
        ASSERT_TRUE(c.Execute(QStringLiteral("Create Table Pub_CJGroup (ID INTEGER, Code TEXT, Name TEXT)")));
        ASSERT_TRUE(c.Execute(QStringLiteral("Insert Into Pub_CJGroup Values (1, 'G', 'g')")));
    };
    // The cases get further step by step: no file, a file that is no database, a database without
    // either table, and one with the groups only.
    const Case failing[] = {
        {"missing", [&] { QFile::remove(lib); }},
        {"not a database",
         [&] {
             QFile::remove(lib);
             QFile f(lib);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The file exists and has some size, but its content is no database, so the failure
             // comes from reading it and not from a missing file.
             f.write(QByteArray(4096, 'x'));
         }},
        {"no goods groups",
         [&] {
             QFile::remove(lib);
             Vollex11Conn c;
             c.DataSource = lib;
             c.CreateIfMissing = true;
             ASSERT_TRUE(c.Open());
             ASSERT_TRUE(c.Execute(QStringLiteral("Create Table Other (ID INTEGER)")));
         }},
        {"groups but no goods", groupsOnly},
    };
    // Here c is the case. prepare, seed and state still use the account set's connection, which
    // they captured before.
    for (const Case& c : failing) {
        SCOPED_TRACE(c.what);
        seed();
        c.library();
        prepare();
        EXPECT_EQ(state(), untouched);
    }
    QFile::remove(lib);
    makeFile(lib, QStringLiteral("vrMtl"));
    seed();
    prepare();
    // The counts are the library's alone, 4 and 9 rather than 5 and 10, so the seeded rows were
    // replaced and not added to. The empty name confirms that row 77 is gone.
    EXPECT_EQ(state(), (QStringList{QStringLiteral("4"), QStringLiteral("9"), QString()}));
    // The seeded Sys_Info entry must no longer be readable after a successful load; a removed row
    // and an emptied value both pass.
    EXPECT_EQ(c.Scalar(QStringLiteral("Select Cont From Sys_Info Where Code='Mobile'")).toString(),
              QString());
    // The boxes are not cleared anywhere in this test, so this covers the four failing libraries
    // too: they are passed over without a message.
    EXPECT_EQ(folder->boxes.Count(), 0);
}

// The goods library's tables are the account set's, column for column.
TEST(GoodsLibrarySchema, MatchesTheTemplate) {
    // Compares two schema files and opens no database, hence a plain TEST that runs once.
    vdb::SchemaDef lib, tmp;
    QString err;
    ASSERT_TRUE(vdb::ParseSchemaFile(vrtest::SourcePath("/schema/vrMtl.schema"), &lib, &err))
        << err.toStdString();
    ASSERT_TRUE(vdb::ParseSchemaFile(vrtest::SourcePath("/schema/tmpvr.schema"), &tmp, &err))
        << err.toStdString();
    for (const char* name : {"Pub_CJGroup", "Pub_CJB", "SC_BOM"}) {
        const vdb::TableDef* a = lib.table(QString::fromUtf8(name));
        const vdb::TableDef* b = tmp.table(QString::fromUtf8(name));
        ASSERT_TRUE(a && b) << name;
        // Must stop the test on a difference: the loop below uses the index of one table in both,
        // and a shorter second table would be read past its end.
        ASSERT_EQ(a->columns.size(), b->columns.size()) << name;
        for (int i = 0; i < a->columns.size(); ++i) {
            // Columns are compared by position, so the same columns in another order fail as well.
            EXPECT_EQ(a->columns[i].name, b->columns[i].name);
            EXPECT_EQ(a->columns[i].type, b->columns[i].type);
        }
    }
}

} // namespace

// Tests written with TEST_P run only for fixtures instantiated like this, so a new parameterized
// fixture needs a line of its own here.
VR_INSTANTIATE_DB_TEST(CreateAccountSetTest);
VR_INSTANTIATE_DB_TEST(DeleteAccountSetTest);
VR_INSTANTIATE_DB_TEST(PrepareAccountSetTest);
