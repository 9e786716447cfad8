// What keeps record sets at the engine's speed without changing what they give: Jet's null order
// served by indexes, saves that send only their own statement, walks that read on where they stopped.
#include "platform/db/schema_def.h"
#include "platform/db/vollex11_conn.h"
#include "support/db_test_support.h"

#include <QDateTime>
#include <cmath>
#include <memory>

using vrtest::DbTest;

namespace {

class RecordsetSpeedTest : public DbTest {
protected:
    // T as the schema maker makes it: ID the key, Grp indexed and Null on every third row, Code never
    // Null, Note with no index.
    void makeTable(int n) {
        vdb::TableDef t;
        t.name = QStringLiteral("T");
        t.columns = {{QStringLiteral("ID"), QStringLiteral("long"), 0, {}, true, true},
                     {QStringLiteral("Grp"), QStringLiteral("long"), 0, {}, false, false},
                     {QStringLiteral("Code"), QStringLiteral("text"), 0, {}, false, true},
                     {QStringLiteral("Note"), QStringLiteral("text"), 0, {}, false, false}};
        t.indexes = {QStringLiteral("Grp"), QStringLiteral("Code")};
        ASSERT_TRUE(conn().ExecuteScript(vdb::CreateTableSql(t, GetParam()).join(QStringLiteral(";\n"))))
            << conn().LastError().toStdString();
        const QString rows =
            isPg() ? QStringLiteral("INSERT INTO T SELECT i, CASE WHEN i % 3 = 0 THEN NULL ELSE i % 4 END, "
                                    "'C' || (i % 7), CASE WHEN i % 5 = 0 THEN NULL ELSE 'n' || i END "
                                    "FROM generate_series(1, %1) AS i")
                         .arg(n)
                   : QStringLiteral(
                         "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                         "INSERT INTO T SELECT i, CASE WHEN i % 3 = 0 THEN NULL ELSE i % 4 END, "
                         "'C' || (i % 7), CASE WHEN i % 5 = 0 THEN NULL ELSE 'n' || i END FROM s")
                         .arg(n);
        ASSERT_TRUE(conn().ExecuteScript(rows)) << conn().LastError().toStdString();
    }

    static QList<QVariant> column(Recordset& rs, int field) {
        QList<QVariant> out;
        for (rs.MoveFirst(); !rs.EOF_(); rs.MoveNext())
            out << rs.Value(field);
        return out;
    }
};

TEST_P(RecordsetSpeedTest, NullsComeFirstGoingUpAndLastGoingDownAcrossBlocks) {
    makeTable(200);
    struct Case {
        const char* sql;
        int field;
        bool descending;
    } cases[] = {{"Select ID, Grp From T Order By Grp", 1, false},
                 {"Select ID, Grp From T Order By Grp Desc", 1, true},
                 {"Select ID, Note From T Order By Note", 1, false},
                 {"Select ID, Note From T Order By T.Note Desc, ID", 1, true},
                 {"Select ID, Grp * 1 As G From T Order By G", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        RecordsetPtr rs = conn().OpenRecordset(QString::fromLatin1(c.sql), 2, 3, 3, 7);
        ASSERT_TRUE(rs) << conn().LastError().toStdString();
        const QList<QVariant> values = column(*rs, c.field);
        ASSERT_EQ(values.size(), 200);
        const int nulls =
            int(std::count_if(values.begin(), values.end(), [](const QVariant& v) { return v.isNull(); }));
        ASSERT_GT(nulls, 0);
        for (int i = 0; i < values.size(); ++i) {
            const bool nullHere = c.descending ? i >= values.size() - nulls : i < nulls;
            EXPECT_EQ(values[i].isNull(), nullHere) << "row " << i;
        }
    }
}

// On the server the order must come from the index, not from sorting every row: the first page of a
// large table is then read at once.
TEST_P(RecordsetSpeedTest, IndexesServeTheOrderOnTheServer) {
    if (!isPg()) GTEST_SKIP() << "SQLite's own null order is Jet's";
    makeTable(200);
    ASSERT_TRUE(conn().Execute(QStringLiteral("SET enable_sort = off")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("SET enable_seqscan = off")));
    for (const char* order : {"ID", "ID Desc", "Grp", "Grp Desc", "Code", "T.Code Desc"}) {
        SCOPED_TRACE(order);
        RecordsetPtr plan = conn().OpenRecordset(
            QStringLiteral("Explain Select * From T Order By %1").arg(QString::fromLatin1(order)));
        ASSERT_TRUE(plan) << conn().LastError().toStdString();
        QString text;
        for (; !plan->EOF_(); plan->MoveNext())
            text += plan->Value(0).toString() + QLatin1Char('\n');
        EXPECT_FALSE(text.contains(QLatin1String("Sort"))) << text.toStdString();
    }
}

// A list joined with the groups of its rows: blocks in the list's order are read by the index of
// the driving table, the ties broken by its key (not by every field, which would make the engine sort
// or compare them all), and the count reads no order at all; every row still comes once.
TEST_P(RecordsetSpeedTest, AJoinedListIsReadByIndexAndCountedWithoutItsOrder) {
    makeTable(300);
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral("Create Table G (ID INTEGER PRIMARY KEY, Name TEXT);\n"
                                                    "Insert Into G Values (1, 'one');\n"
                                                    "Insert Into G Values (2, 'two')")))
        << conn().LastError().toStdString();
    vrtest::PlanAsForLargeTables(conn());
    // Grp: indexed, few values, Null on every third row.
    for (const char* sql : {"Select T.*, G.Name As GroupName From T Left Join G On G.ID=T.Grp Order By Grp",
                            "Select T.*, G.Name As GroupName From T Left Join G On G.ID=T.Grp Order By T.Grp Desc"}) {
        SCOPED_TRACE(sql);
        RecordsetPtr rs = conn().OpenRecordset(QString::fromLatin1(sql), 2, 3, 3, 7);
        ASSERT_TRUE(rs) << conn().LastError().toStdString();
        const QStringList block = conn().QueryPlan(rs->BlockStatement(), {7, 0}, true);
        ASSERT_FALSE(block.isEmpty()) << conn().LastError().toStdString();
        EXPECT_FALSE(vrtest::PlanSortsAll(block, GetParam())) << block.join(u'\n').toStdString();
        const QStringList count = conn().QueryPlan(rs->CountStatement(), {}, true);
        ASSERT_FALSE(count.isEmpty()) << conn().LastError().toStdString();
        EXPECT_FALSE(count.join(u'\n').contains(QLatin1String(isPg() ? "Sort" : "B-TREE")))
            << count.join(u'\n').toStdString();
        EXPECT_EQ(rs->RecordCount(), 300);
        QList<QVariant> ids = column(*rs, 0);
        std::sort(ids.begin(), ids.end(), [](const QVariant& a, const QVariant& b) { return a.toInt() < b.toInt(); });
        ASSERT_EQ(ids.size(), 300);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(ids[i].toInt(), i + 1) << "a row seen twice or never";
    }
    // An order that picks the rows stays in the count.
    RecordsetPtr top = conn().OpenRecordset(QStringLiteral("Select Top 5 * From T Order By Grp"), 2, 3, 3, 2);
    ASSERT_TRUE(top) << conn().LastError().toStdString();
    EXPECT_EQ(top->RecordCount(), 5);
}

// A list over a view that only adds a table's fields by that table's key is counted on its driving
// table (SQLite walks the join for every row otherwise); anything else the join or the statement may
// change is counted as it stands. Either way the count is the rows' number, also for rows whose
// joined row is missing.
TEST_P(RecordsetSpeedTest, ACountOverAJoinedViewIsTheRowsNumber) {
    makeTable(300);
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral(
        "Create Table G (ID INTEGER PRIMARY KEY, Name TEXT);\n"
        "Insert Into G Values (1, 'one');\n"
        "Insert Into G Values (2, 'two');\n"
        "Create Table H (ID INTEGER PRIMARY KEY, Grp INTEGER, Name TEXT);\n"
        "Insert Into H Values (1, 1, 'a');\n"
        "Insert Into H Values (2, 1, 'b');\n"
        "Create View VJ As Select T.*, G.Name As GroupName From T Left Join G On G.ID=T.Grp;\n"
        "Create View VJ2 As Select * From VJ;\n"
        "Create View VI As Select T.*, G.Name As GroupName From T Inner Join G On G.ID=T.Grp;\n"
        "Create View VM As Select T.*, H.Name As HName From T Left Join H On H.Grp=T.Grp;\n"
        "Create View VG As Select Grp, Count(*) As N From T Group By Grp")))
        << conn().LastError().toStdString();
    struct Case {
        const char* sql;
        const char* counted; // without its order
        bool onTable;        // counted on T alone (SQLite)
    } cases[] = {
        {"Select * From VJ Where 1=1 Order By Code", "Select * From VJ", true},
        {"Select * From VJ Where Grp = 1 Order By Code", "Select * From VJ Where Grp = 1", true},
        {"Select * From VJ2 Where 1=1 And Note Like 'n1%' Or Grp Is Null Order By ID",
         "Select * From VJ2 Where Note Like 'n1%' Or Grp Is Null", true},
        {"Select * From VJ Where Note = 'GroupName' Or Upper(Code) = 'C1' Order By ID",
         "Select * From VJ Where Note = 'GroupName' Or Upper(Code) = 'C1'", true},
        {"Select * From T Where 1=1 Order By Code", "Select * From T", true},
        {"Select * From VJ Where GroupName = 'one' Order By Code", "Select * From VJ Where GroupName = 'one'", false},
        {"Select * From VJ Where GroupName Is Null Order By ID", "Select * From VJ Where GroupName Is Null", false},
        {"Select * From VJ Where VJ.Grp = 2 Order By ID", "Select * From VJ Where VJ.Grp = 2", false},
        {"Select * From VM Where 1=1 Order By ID", "Select * From VM", false},
        {"Select * From VI Order By ID", "Select * From VI", false},
        {"Select Distinct Grp From VJ Order By Grp", "Select Distinct Grp From VJ", false},
        {"Select * From VG Order By Grp", "Select * From VG", false},
        {"Select * From VJ Where (Select Count(*) From G) > 0 Order By ID",
         "Select * From VJ Where (Select Count(*) From G) > 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const int expected =
            conn().Scalar(QStringLiteral("Select Count(*) From (%1) As X").arg(QString::fromUtf8(c.counted))).toInt();
        ASSERT_GT(expected, 0) << conn().LastError().toStdString();
        RecordsetPtr rs = conn().OpenRecordset(QString::fromUtf8(c.sql), 2, 3, 3, 7);
        ASSERT_TRUE(rs) << conn().LastError().toStdString();
        const QString count = rs->CountStatement();
        if (!isPg()) {
            EXPECT_EQ(count.startsWith(QLatin1String("SELECT COUNT(*) FROM T")), c.onTable) << count.toStdString();
        }
        EXPECT_EQ(rs->RecordCount(), expected) << count.toStdString();
        // Counted without a record set (on another connection while one reads), the same number.
        EXPECT_EQ(conn().CountRows(QString::fromUtf8(c.sql)), expected) << conn().LastError().toStdString();
    }
    // A value bound to the statement stays bound to the count.
    const QString byCode = QStringLiteral("Select * From VJ Where Code = ? Order By ID");
    RecordsetPtr bound = conn().OpenRecordsetP(byCode, {QStringLiteral("C1")}, 7);
    ASSERT_TRUE(bound) << conn().LastError().toStdString();
    const int oneCode = conn().Scalar(QStringLiteral("Select Count(*) From T Where Code = 'C1'")).toInt();
    EXPECT_EQ(bound->RecordCount(), oneCode);
    EXPECT_EQ(conn().CountRows(byCode, {QStringLiteral("C1")}), oneCode);
    EXPECT_EQ(conn().CountRows(byCode, {QStringLiteral("no such code")}), 0);
    // A statement the engine refuses is no count of 0.
    EXPECT_EQ(conn().CountRows(QStringLiteral("Select * From NoSuchView Order By ID")), -1);
    EXPECT_FALSE(conn().LastError().isEmpty());

    // The view made anew by another connection: counted as it is now, not as it was.
    {
        std::shared_ptr<Vollex11Conn> other = db->OpenAnother();
        ASSERT_TRUE(other && other->ExecuteScript(QStringLiteral(
                                 "Drop View VJ2;\nDrop View VJ;\n"
                                 "Create View VJ As Select T.*, G.Name As GroupName From T Inner Join G On G.ID=T.Grp;\n"
                                 "Create View VJ2 As Select * From VJ")))
            << (other ? other->LastError().toStdString() : std::string());
    }
    RecordsetPtr again = conn().OpenRecordset(QStringLiteral("Select * From VJ Where 1=1 Order By Code"), 2, 3, 3, 7);
    ASSERT_TRUE(again) << conn().LastError().toStdString();
    const int joined = conn().Scalar(QStringLiteral("Select Count(*) From T Where Grp In (1, 2)")).toInt();
    EXPECT_EQ(again->RecordCount(), joined);
    EXPECT_EQ(conn().CountRows(QStringLiteral("Select * From VJ Where 1=1 Order By Code")), joined);
}

// A count made on another connection meanwhile spares the record set its own count statement, and
// one learnt after it counted changes nothing.
TEST_P(RecordsetSpeedTest, ACountLearntElsewhereIsNotCountedAgain) {
    makeTable(300);
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From T Order By Code"), 2, 3, 3, 7);
    ASSERT_TRUE(rs) << conn().LastError().toStdString();
    rs->SetEngineCount(300);
    conn().SetFailAfter(1); // a count statement would fail now
    EXPECT_EQ(rs->RecordCount(), 300);
    conn().SetFailAfter(0);
    rs->SetEngineCount(5);
    EXPECT_EQ(rs->RecordCount(), 300);
}

TEST_P(RecordsetSpeedTest, ASaveSendsOnlyItsOwnStatement) {
    makeTable(500);
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From T Order By Code"), 2, 3, 3, 20);
    ASSERT_TRUE(rs);
    // The statement after the save's own one fails: a count of the rows first would make the save fail.
    conn().SetFailAfter(2);
    rs->AddNew();
    rs->SetValue(QStringLiteral("ID"), 501);
    rs->SetValue(QStringLiteral("Code"), QStringLiteral("A"));
    EXPECT_TRUE(rs->Update()) << rs->LastError().toStdString();
    conn().SetFailAfter(0);
    rs->MoveFirst();
    rs->SetValue(QStringLiteral("Note"), QStringLiteral("edited"));
    conn().SetFailAfter(2);
    EXPECT_TRUE(rs->Update()) << rs->LastError().toStdString();
    conn().SetFailAfter(0);

    // The added row is current, then where the engine sorts it; every row is there once.
    rs->MoveLast();
    EXPECT_EQ(rs->RecordCount(), 501);
    QList<QVariant> ids = column(*rs, 0);
    ASSERT_EQ(ids.size(), 501);
    EXPECT_EQ(ids[0].toInt(), 501); // "A" sorts before every "C…"
    std::sort(ids.begin(), ids.end(),
              [](const QVariant& a, const QVariant& b) { return a.toInt() < b.toInt(); });
    for (int i = 0; i < 501; ++i)
        ASSERT_EQ(ids[i].toInt(), i + 1);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Note From T Where ID = 501")).toString(),
              QStringLiteral("edited"));
}

// Rows gathered without a read-back go in together; a column Null in every one of them is left out
// of the statement (the server then parses and plans no value for it) unless the column has a default,
// which the explicit Null must still override.
TEST_P(RecordsetSpeedTest, GatheredRowsLeaveOutColumnsNullInEveryRowButNotOnesWithADefault) {
    vdb::TableDef t;
    t.name = QStringLiteral("G");
    t.columns = {{QStringLiteral("ID"), QStringLiteral("long"), 0, {}, true, true},
                 {QStringLiteral("Code"), QStringLiteral("text"), 0, {}, false, false},
                 {QStringLiteral("Note"), QStringLiteral("text"), 0, {}, false, false},
                 {QStringLiteral("Flag"), QStringLiteral("text"), 0, QStringLiteral("'x'"), false, false}};
    ASSERT_TRUE(conn().ExecuteScript(vdb::CreateTableSql(t, GetParam()).join(QStringLiteral(";\n"))))
        << conn().LastError().toStdString();
    auto gather = [&](int first, const QVariant& note) {
        RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From G Where 1=2"), 2, 3, 3, 20);
        ASSERT_TRUE(rs);
        rs->SetNoReadBack(true);
        rs->SetGatherAdded(true);
        for (int id = first; id < first + 3; ++id) {
            rs->AddNew();
            rs->SetValue(QStringLiteral("ID"), id);
            rs->SetValue(QStringLiteral("Code"), QStringLiteral("C%1").arg(id));
            rs->SetValue(QStringLiteral("Note"), id == first + 1 ? note : QVariant());
            rs->SetValue(QStringLiteral("Flag"), QVariant());
            ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
        }
        const int sent = vrtest::StatementsSent(
            conn(), [&] { EXPECT_TRUE(rs->FlushAdded()) << rs->LastError().toStdString(); });
        EXPECT_EQ(sent, 1);
        rs->Close();
    };
    // Twice each: the second time the server keeps the statement, whose text it shows on PostgreSQL.
    gather(1, QVariant());
    gather(4, QVariant());
    gather(7, QStringLiteral("n"));
    gather(10, QStringLiteral("n"));
    QStringList stored;
    RecordsetPtr rs =
        conn().OpenRecordset(QStringLiteral("Select ID, Code, Note, Flag From G Order By ID"), 2, 3, 3, 20);
    ASSERT_TRUE(rs);
    for (; !rs->EOF_(); rs->MoveNext())
        stored << QStringLiteral("%1|%2|%3|%4")
                      .arg(rs->Value(0).toInt())
                      .arg(rs->Value(1).toString(),
                           rs->Value(2).isNull() ? QStringLiteral("null") : rs->Value(2).toString(),
                           rs->Value(3).isNull() ? QStringLiteral("null") : rs->Value(3).toString());
    ASSERT_EQ(stored.size(), 12);
    EXPECT_EQ(stored[1], QStringLiteral("2|C2|null|null"));
    EXPECT_EQ(stored[7], QStringLiteral("8|C8|n|null"));
    EXPECT_EQ(stored[8], QStringLiteral("9|C9|null|null"));
    if (!isPg()) return; // SQLite plans no statement on a server: every gathered column goes in
    const QStringList kept =
        conn()
            .Scalar(QStringLiteral("Select string_agg(statement, ' ; ' Order By statement) From "
                                   "pg_prepared_statements Where statement "
                                   "Like 'INSERT INTO \"g\"%'"))
            .toString()
            .split(QStringLiteral(" ; "));
    ASSERT_EQ(kept.size(), 2) << kept.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(kept[0].contains(QStringLiteral("\"note\""))) << kept[0].toStdString();
    EXPECT_TRUE(kept[0].contains(QStringLiteral("\"flag\""))) << kept[0].toStdString();
    EXPECT_TRUE(kept[1].contains(QStringLiteral("\"note\""))) << kept[1].toStdString();
}

// Gathered rows of every count go by one statement whose text does not change with their number
// (on PostgreSQL the server keeps one statement for them all, planning no value per row), and every
// kind of value is stored as given: texts with quotes, back-slashes, control characters and Chinese,
// bytes with zeros, dates, numbers and Booleans.
TEST_P(RecordsetSpeedTest, GatheredRowsOfAnyNumberShareOneStatementAndKeepEveryValue) {
    vdb::TableDef t;
    t.name = QStringLiteral("G");
    t.columns = {{QStringLiteral("ID"), QStringLiteral("long"), 0, {}, true, true},
                 {QStringLiteral("Name"), QStringLiteral("text"), 0, {}, false, false},
                 {QStringLiteral("Price"), QStringLiteral("money"), 0, {}, false, false},
                 {QStringLiteral("Rate"), QStringLiteral("double"), 0, {}, false, false},
                 {QStringLiteral("W"), QStringLiteral("date"), 0, {}, false, false},
                 {QStringLiteral("Flag"), QStringLiteral("bool"), 0, {}, false, false},
                 {QStringLiteral("Data"), QStringLiteral("blob"), 0, {}, false, false}};
    ASSERT_TRUE(conn().ExecuteScript(vdb::CreateTableSql(t, GetParam()).join(QStringLiteral(";\n"))))
        << conn().LastError().toStdString();
    const QVariantList rows[] = {
        {1, QStringLiteral("a\"b\\c'd"), 12.3456, 2.5, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), true,
         QByteArray("\0\x01\xff\"", 4)},
        {2, QStringLiteral("行\n\t\x01末"), 0, -1e-7, QDate(2024, 1, 2), false, QByteArray()},
        {3, QString(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {4, QStringLiteral(""), -7.5, 1e300, QStringLiteral("2024/2/3 4:05"), true, QByteArray("\\x00", 4)},
        {5, QStringLiteral("😀"), 1, 0, QDateTime(QDate(1901, 1, 1), QTime(0, 0)), false, QByteArray("z")},
        // Rows that agree on most columns (the same text, money, flag and bytes, no date) and differ on
        // the rest: the shared values go once and must still land in every row.
        {6, QStringLiteral("同'\""), 2.5, 0.5, QVariant(), true, QByteArray("\0z", 2)},
        {7, QStringLiteral("同'\""), 2.5, 1.5, QVariant(), true, QByteArray("\0z", 2)},
        {8, QStringLiteral("同'\""), 2.5, 1.5, QVariant(), true, QByteArray("\0z", 2)},
    };
    auto gather = [&](int from, int to) {
        RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From G Where 1=2"), 2, 3, 3, 20);
        ASSERT_TRUE(rs);
        rs->SetNoReadBack(true);
        rs->SetGatherAdded(true);
        for (int k = from; k < to; ++k) {
            rs->AddNew();
            for (int c = 0; c < rows[k].size(); ++c)
                rs->SetValue(c, rows[k][c]);
            ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
        }
        const int sent = vrtest::StatementsSent(
            conn(), [&] { EXPECT_TRUE(rs->FlushAdded()) << rs->LastError().toStdString(); });
        EXPECT_EQ(sent, 1);
        rs->Close();
    };
    gather(0, 2);
    gather(2, 5);
    gather(5, 8);
    for (const QVariantList& given : rows) {
        RecordsetPtr read = conn().OpenRecordsetP(QStringLiteral("Select * From G Where ID = ?"), {given[0]});
        ASSERT_TRUE(read && !read->EOF_()) << given[0].toInt();
        EXPECT_EQ(read->Value(1).toString(), given[1].toString()) << given[0].toInt();
        EXPECT_EQ(read->Value(1).isNull(), given[1].isNull()) << given[0].toInt();
        EXPECT_DOUBLE_EQ(read->Value(2).toDouble(), given[2].toDouble()) << given[0].toInt();
        EXPECT_DOUBLE_EQ(read->Value(3).toDouble(), given[3].toDouble()) << given[0].toInt();
        const QDateTime when = given[4].typeId() == QMetaType::QString
                                   ? QDateTime(QDate(2024, 2, 3), QTime(4, 5))
                                   : given[4].toDateTime();
        EXPECT_EQ(read->Value(4).toDateTime(), when) << given[0].toInt();
        EXPECT_EQ(read->Value(5).isNull(), given[5].isNull()) << given[0].toInt();
        if (!given[5].isNull()) {
            EXPECT_EQ(read->Value(5).toBool(), given[5].toBool()) << given[0].toInt();
        }
        EXPECT_EQ(read->Value(6).toByteArray(), given[6].toByteArray()) << given[0].toInt();
    }
    if (!isPg()) return; // SQLite plans no statement on a server
    EXPECT_EQ(conn()
                  .Scalar(QStringLiteral("Select Count(*) From pg_prepared_statements Where statement Like "
                                         "'INSERT INTO \"g\"%'"))
                  .toInt(),
              1);
}

// Within a transaction SQLite reads a new row back by its rowid; tables where "rowid" is no such
// thing (none, or a column of that name) are read back as the insert itself gives them.
TEST_P(RecordsetSpeedTest, RowsAddedInATransactionComeBackAsTheTableMadeThem) {
    QStringList tables{QStringLiteral("Auto")};
    QString ddl = isPg()
                      ? QStringLiteral("CREATE TABLE Auto (ID serial PRIMARY KEY, Name citext, Flag integer "
                                       "DEFAULT 7)")
                      : QStringLiteral("CREATE TABLE Auto (ID INTEGER PRIMARY KEY, Name TEXT, Flag INTEGER "
                                       "DEFAULT 7)");
    if (!isPg()) {
        ddl +=
            QStringLiteral(";CREATE TABLE Keyed (ID INTEGER, Name TEXT, Flag INTEGER DEFAULT 7, "
                           "PRIMARY KEY (ID, Name)) WITHOUT ROWID"
                           ";CREATE TABLE Shadow (ID INTEGER PRIMARY KEY, Name TEXT, Flag INTEGER DEFAULT 7, "
                           "rowid INTEGER DEFAULT 99)");
        tables << QStringLiteral("Keyed") << QStringLiteral("Shadow");
    }
    ASSERT_TRUE(conn().ExecuteScript(ddl)) << conn().LastError().toStdString();
    for (const QString& table : tables) {
        RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID, Name, Flag From %1").arg(table));
        ASSERT_TRUE(rs) << conn().LastError().toStdString();
        vdb::TransGuard tx(conn());
        for (int i = 1; i <= 3; ++i) {
            rs->AddNew();
            if (table != QLatin1String("Auto")) rs->SetValue(0, i * 10);
            rs->SetValue(1, QStringLiteral("n%1").arg(i));
            ASSERT_TRUE(rs->Update()) << table.toStdString() << ": " << rs->LastError().toStdString();
            EXPECT_EQ(rs->Value(0).toInt(), table == QLatin1String("Auto") ? i : i * 10)
                << table.toStdString();
            EXPECT_EQ(rs->Value(1).toString(), QStringLiteral("n%1").arg(i)) << table.toStdString();
            EXPECT_EQ(rs->Value(2).toInt(), 7) << table.toStdString(); // the default
        }
        ASSERT_TRUE(tx.Commit());
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From %1 Where Flag = 7").arg(table)).toInt(),
                  3);
    }
}

// Rows read on past the first block, and every row of a detached record set, come through the
// engine's cursor with their dates already dates: what a caller reads is the same as from the first
// block, Nulls and (on SQLite) texts that are no date included.
TEST_P(RecordsetSpeedTest, DatesReadOnAndDetachedAreTheSameValues) {
    const QString ddl = isPg() ? QStringLiteral("CREATE TABLE D (ID integer PRIMARY KEY, W timestamp)")
                               : QStringLiteral("CREATE TABLE D (ID INTEGER PRIMARY KEY, W DATETEXT)");
    ASSERT_TRUE(conn().ExecuteScript(ddl)) << conn().LastError().toStdString();
    const int n = 1000;
    auto expected = [](int i) -> QVariant {
        if (i % 7 == 0) return QVariant();
        return QDateTime(QDate(2020, 1, 1).addDays(i), QTime(0, 0).addSecs(i * 37));
    };
    {
        vdb::TransGuard tx(conn());
        for (int i = 1; i <= n; ++i)
            ASSERT_TRUE(
                conn().ExecuteP(QStringLiteral("Insert Into D (ID, W) Values (?, ?)"), {i, expected(i)}))
                << conn().LastError().toStdString();
        ASSERT_TRUE(tx.Commit());
    }
    if (!isPg()) {
        ASSERT_TRUE(conn().Execute(QStringLiteral("Update D Set W = 'not a date' Where ID = 500")));
    }
    auto want = [&](int i) {
        return !isPg() && i == 500 ? QVariant(QStringLiteral("not a date")) : expected(i);
    };
    for (bool detach : {false, true}) {
        RecordsetPtr rs =
            conn().OpenRecordset(QStringLiteral("Select ID, W From D Order By ID"), 2, 3, 3, 100);
        ASSERT_TRUE(rs);
        if (detach) rs->Detach();
        int seen = 0;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const int id = rs->Value(0).toInt();
            const QVariant got = rs->Value(1), w = want(id);
            ASSERT_EQ(got.typeId(), w.typeId()) << id << (detach ? " detached" : "");
            ASSERT_EQ(got, w) << id << (detach ? " detached" : "");
            ++seen;
        }
        EXPECT_EQ(seen, n);
    }
}

// A row added with every field given keeps, in the record set, what a read of the table gives:
// dates to the second, a text as its UTF-8 makes it again, a NaN as the engine keeps it.
TEST_P(RecordsetSpeedTest, ARowAddedWithEveryFieldIsWhatAReadGives) {
    const QString ddl =
        isPg()
            ? QStringLiteral("CREATE TABLE G (ID integer PRIMARY KEY, Name citext, Price double precision, "
                             "W timestamp, Flag vr_bool)")
            : QStringLiteral("CREATE TABLE G (ID INTEGER PRIMARY KEY, Name TEXT, Price DOUBLE, W DATETEXT, "
                             "Flag BOOLINT)");
    ASSERT_TRUE(conn().ExecuteScript(ddl)) << conn().LastError().toStdString();
    const QVariantList rows[] = {
        {1, QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), 2.5,
         QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123)), true},
        {2, QStringLiteral("设备"), std::nan(""), QDate(2024, 1, 2), false},
        {3, QStringLiteral("c"), 1e300, QStringLiteral("2024/2/3 4:05"), 0},
    };
    auto same = [](const QVariant& a, const QVariant& b) {
        if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double && std::isnan(a.toDouble()))
            return std::isnan(b.toDouble());
        return a.typeId() == b.typeId() && a == b;
    };
    for (bool inTransaction : {false, true}) {
        ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From G")));
        RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From G"));
        ASSERT_TRUE(rs);
        std::unique_ptr<vdb::TransGuard> tx;
        if (inTransaction) tx = std::make_unique<vdb::TransGuard>(conn());
        for (const QVariantList& given : rows) {
            rs->AddNew();
            for (int c = 0; c < given.size(); ++c)
                rs->SetValue(c, given[c]);
            ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
            RecordsetPtr read =
                conn().OpenRecordsetP(QStringLiteral("Select * From G Where ID = ?"), {given[0]});
            ASSERT_TRUE(read && !read->EOF_());
            for (int c = 0; c < given.size(); ++c)
                EXPECT_TRUE(same(rs->Value(c), read->Value(c)))
                    << given[0].toInt() << "/" << c << ": " << rs->Value(c).toString().toStdString() << " vs "
                    << read->Value(c).toString().toStdString();
        }
        if (tx) {
            ASSERT_TRUE(tx->Commit());
        }
    }
}

// A row rewritten with read-back holds what a read of it gives (the column's rounding of money, its
// form of a date given as text), learnt by the update's one statement.
TEST_P(RecordsetSpeedTest, ARowUpdatedWithReadBackIsWhatAReadGivesInOneStatement) {
    const QString ddl =
        isPg() ? QStringLiteral("CREATE TABLE H (ID integer PRIMARY KEY, Name citext, Total vr_money, W timestamp)")
               : QStringLiteral("CREATE TABLE H (ID INTEGER PRIMARY KEY, Name TEXT, Total MONEYREAL, W DATETEXT)");
    ASSERT_TRUE(conn().ExecuteScript(ddl)) << conn().LastError().toStdString();
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into H (ID, Name, Total) Values (1, 'a', 0)")));
    const QVariantList given[] = {
        {QStringLiteral("设备"), 12.3456789, QStringLiteral("2024/2/3 4:05")},
        {QStringLiteral("b"), 0.00005, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))},
    };
    RecordsetPtr rs = conn().OpenRecordsetP(QStringLiteral("Select * From H Where ID = ?"), {1});
    ASSERT_TRUE(rs && !rs->EOF_());
    rs->SetReadBackUpdates(true);
    for (const QVariantList& values : given) {
        for (int c = 0; c < values.size(); ++c)
            rs->SetValue(c + 1, values[c]);
        EXPECT_EQ(vrtest::StatementsSent(conn(), [&] { ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString(); }),
                  1);
        RecordsetPtr read = conn().OpenRecordsetP(QStringLiteral("Select * From H Where ID = ?"), {1});
        ASSERT_TRUE(read && !read->EOF_());
        for (int c = 0; c < read->FieldCount(); ++c)
            EXPECT_TRUE(rs->Value(c).typeId() == read->Value(c).typeId() && rs->Value(c) == read->Value(c))
                << c << ": " << rs->Value(c).toString().toStdString() << " vs "
                << read->Value(c).toString().toStdString();
    }
}

// A record set for adding rows to a table reads the table's columns once on a connection; a change of
// the table on it is seen at the next opening.
TEST_P(RecordsetSpeedTest, ASetForAddingRowsReadsItsTableOnceUntilTheTableChanges) {
    makeTable(3);
    auto addRow = [&](int id, const QString& column) {
        RecordsetPtr rs;
        const int sent = vrtest::StatementsSent(conn(), [&] { rs = conn().OpenForAddingOrRaise(QStringLiteral("T")); });
        rs->AddNew();
        rs->SetValue(QStringLiteral("ID"), id);
        rs->SetValue(QStringLiteral("Code"), QStringLiteral("C%1").arg(id));
        if (!column.isEmpty()) rs->SetValue(column, QStringLiteral("x"));
        EXPECT_TRUE(rs->Update()) << rs->LastError().toStdString();
        EXPECT_EQ(rs->RecordCount(), 1);
        return sent;
    };
    EXPECT_EQ(addRow(10, QString()), 1);
    EXPECT_EQ(addRow(11, QString()), 0);
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral("ALTER TABLE T ADD COLUMN Extra text")));
    EXPECT_EQ(addRow(12, QStringLiteral("Extra")), 1);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From T Where ID In (10, 11) Or Extra = 'x'")).toInt(), 3);
    EXPECT_THROW(conn().OpenForAddingOrRaise(QStringLiteral("T Where 1=1 Or ID")), vdb::DbError);
}

TEST_P(RecordsetSpeedTest, TheAddedRowStaysCurrentAndMovesOnFromIt) {
    makeTable(100);
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID, Code From T Order By ID"), 2, 3, 3, 10);
    ASSERT_TRUE(rs);
    rs->MoveNext();
    rs->AddNew();
    rs->SetValue(0, 101);
    rs->SetValue(1, QStringLiteral("X"));
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    EXPECT_EQ(rs->Value(0).toInt(), 101);
    rs->SetValue(1, QStringLiteral("Y")); // edited again in place
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    EXPECT_EQ(rs->Value(1).toString(), QStringLiteral("Y"));
    rs->MovePrevious(); // the engine's copy of the new row is passed over
    EXPECT_EQ(rs->Value(0).toInt(), 100);
    rs->MoveNext();
    EXPECT_EQ(rs->Value(0).toInt(), 101);
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    rs->MovePrevious();
    EXPECT_EQ(rs->Value(1).toString(), QStringLiteral("Y"));
    ASSERT_TRUE(rs->Delete());
    EXPECT_EQ(rs->RecordCount(), 100);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From T")).toInt(), 100);
}

// A walk reads on where the last block stopped; a write in between makes it read from the right
// place again.
TEST_P(RecordsetSpeedTest, AWalkWithWritesBetweenBlocksSeesEveryRowOnce) {
    makeTable(3000);
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID, Note From T Order By ID"), 2, 3, 3, 50);
    ASSERT_TRUE(rs);
    QList<int> seen;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        const int id = rs->Value(0).toInt();
        seen << id;
        if (id % 700 == 0) {
            rs->SetValue(1, QStringLiteral("w"));
            ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
            ASSERT_TRUE(conn().Execute(QStringLiteral("Update T Set Note = 'x' Where ID = 1")));
        }
        if (id == 1500) {
            ASSERT_TRUE(rs->Delete());
        }
    }
    ASSERT_EQ(seen.size(), 3000);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(seen[i], i + 1);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From T Where Note = 'w'")).toInt(), 4);
    EXPECT_EQ(rs->RecordCount(), 2999);
}

// A statement's first block is read by a text kept per block size: opened again with another size, or
// after its table gained a column, it still reads its own size first and every row once.
TEST_P(RecordsetSpeedTest, AFirstBlockOfAnotherSizeOrAfterATableChangeReadsEveryRowOnce) {
    makeTable(120);
    const QString sql = QStringLiteral("Select * From T Where ID > ? Order By Code, ID");
    const QList<QVariant> expected = [&] {
        RecordsetPtr all = conn().OpenRecordsetP(sql, {0}, 1000);
        return column(*all, 0);
    }();
    ASSERT_EQ(expected.size(), 120);
    const struct {
        int block;
        bool addColumn;
    } cases[] = {{7, false}, {50, false}, {7, false}, {7, true}, {50, false}};
    int fields = 4;
    for (const auto& c : cases) {
        if (c.addColumn) {
            ASSERT_TRUE(conn().Execute(QStringLiteral("Alter Table T Add Column Extra integer")))
                << conn().LastError().toStdString();
            ++fields;
        }
        RecordsetPtr rs = conn().OpenRecordsetP(sql, {0}, c.block);
        ASSERT_TRUE(rs) << c.block;
        EXPECT_EQ(rs->FieldCount(), fields) << c.block;
        EXPECT_EQ(column(*rs, 0), expected) << c.block;
    }
}

// Statements are prepared once and kept: one still reading (a record set part-way through its rows)
// is neither handed to another run of the same text nor dropped to make room for newer ones.
TEST_P(RecordsetSpeedTest, AStatementStillReadingIsNeitherSharedNorDropped) {
    makeTable(300);
    const QString sql = QStringLiteral("Select ID From T Order By ID");
    RecordsetPtr reading = conn().OpenRecordset(sql, 2, 3, 3, 10);
    ASSERT_TRUE(reading);
    for (int i = 0; i < 15; ++i) // into its second block: read on from the statement it keeps
        reading->MoveNext();
    ASSERT_EQ(reading->Value(0).toInt(), 16);
    RecordsetPtr other = conn().OpenRecordset(sql, 2, 3, 3, 10);
    ASSERT_TRUE(other);
    const QList<QVariant> ids = column(*other, 0);
    ASSERT_EQ(ids.size(), 300);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(ids[i].toInt(), i + 1);
    for (int k = 1; k <= 100; ++k) // more texts than are kept
        ASSERT_EQ(conn().Scalar(QStringLiteral("Select ID + %1 From T Where ID = %1").arg(k)).toInt(), 2 * k);
    for (int id = 16; id <= 300; ++id, reading->MoveNext())
        ASSERT_EQ(reading->Value(0).toInt(), id);
    EXPECT_TRUE(reading->EOF_());
}

VR_INSTANTIATE_DB_TEST(RecordsetSpeedTest);

} // namespace
