// The connection on both engines: failures reported and never thrown, bound values, the catalogue
// questions, transactions and the fault hook.
#include "support/db_test_support.h"

#include "platform/db/db_driver.h"
#include "platform/db/db_values.h"
#include "platform/db/schema_def.h"
#include "support/test_dirs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <thread>

using vrtest::DbTest;

namespace {

class ConnectionTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(conn().ExecuteScript(
            isPg() ? QStringLiteral("CREATE TABLE Note (ID integer PRIMARY KEY, Body citext)")
                   : QStringLiteral("CREATE TABLE Note (ID INTEGER PRIMARY KEY, Body TEXT COLLATE NOCASE)")));
    }
    int count() { return conn().Scalar(QStringLiteral("Select Count(*) From Note")).toInt(); }
};

TEST_P(ConnectionTest, AFailedStatementSetsLastErrorAndReturnsFalse) {
    EXPECT_FALSE(conn().Execute(QStringLiteral("Update NoSuchTable Set X=1")));
    EXPECT_FALSE(conn().LastError().isEmpty());
    EXPECT_EQ(conn().OpenRecordset(QStringLiteral("Select * From NoSuchTable")), nullptr);
    EXPECT_FALSE(conn().LastError().isEmpty());
    // The next good statement clears it.
    EXPECT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (1, 'a')")));
    EXPECT_TRUE(conn().LastError().isEmpty());
    EXPECT_EQ(conn().RowsAffected(), 1);
    // A second statement joined to the text never runs.
    EXPECT_FALSE(conn().Execute(QStringLiteral("Delete From Note Where ID=2; Delete From Note")));
    EXPECT_EQ(count(), 1);
}

TEST_P(ConnectionTest, OutsideValuesNeverChangeWhatAStatementDoes) {
    const QStringList hostile = {QStringLiteral("x'); Delete From Note; --"),
                                 QStringLiteral("it's \"quoted\""),
                                 QStringLiteral("/* comment */ -- tail"),
                                 QStringLiteral("a\\b; c"),
                                 QStringLiteral("#2024-01-01#"),
                                 QStringLiteral("? and ?")};
    int id = 0;
    for (const QString& v : hostile) {
        ++id;
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Note (ID, Body) Values (?, ?)"), {id, v}))
            << conn().LastError().toStdString();
        ++id;
        ASSERT_TRUE(conn().Execute(
            QStringLiteral("Insert Into Note (ID, Body) Values (%1, %2)").arg(id).arg(vdb::SqlQuote(v))))
            << conn().LastError().toStdString();
    }
    ASSERT_EQ(count(), hostile.size() * 2);
    id = 0;
    for (const QString& v : hostile) {
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Body From Note Where ID=?"), {++id}).toString(), v);
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Body From Note Where ID=?"), {++id}).toString(), v);
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Note Where Body=?"), {v}).toInt(), 2);
    }
}

// Bound texts go to the engine as the UTF-8 that QString::toUtf8 makes (a lone surrogate as '?');
// several in one statement each keep their own bytes; a NUL is refused before anything is written.
TEST_P(ConnectionTest, BoundTextsKeepTheirCharacters) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x94\xA7"); // outside the basic plane
    const QStringList texts = {QString(),
                               QStringLiteral(""),
                               QStringLiteral("plain ascii"),
                               QStringLiteral("设备 ©é ü"),
                               pair + QStringLiteral("x") + pair,
                               QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
                               QStringLiteral("a") + QChar(0xDC00),
                               QStringLiteral("end") + QChar(0xDBFF),
                               QString(QChar(0xDC00)) + QChar(0xD800),
                               QString(3000, QChar(0x8BBE))};
    for (const QString& t : texts) {
        QByteArray mine(3 * t.size() + 1, '\0');
        EXPECT_EQ(QByteArray(mine.data(), vdb::Utf8Into(mine.data(), t)), t.toUtf8()) << t.size();
    }
    int id = 0;
    for (const QString& t : texts) {
        ++id;
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Note (ID, Body) Values (?, ?)"), {id, t}))
            << conn().LastError().toStdString();
    }
    // Many texts in one statement, longer than a first buffer would hold.
    QVariantList many;
    QStringList parts;
    for (int i = 0; i < 40; ++i) {
        many << QString(50 + i, QChar(0x4E00 + i));
        parts << QStringLiteral("?");
    }
    const QString joined = conn()
                               .Scalar(QStringLiteral("Select %1").arg(parts.join(QStringLiteral(" || "))), many)
                               .toString();
    QString expected;
    for (const QVariant& v : many)
        expected += v.toString();
    EXPECT_EQ(joined, expected);
    id = 0;
    for (const QString& t : texts) {
        const QVariant back = conn().Scalar(QStringLiteral("Select Body From Note Where ID=?"), {++id});
        if (t.isNull())
            EXPECT_TRUE(back.isNull() || back.toString().isEmpty()) << id;
        else
            EXPECT_EQ(back.toString(), QString::fromUtf8(t.toUtf8())) << id;
    }
    const int before = count();
    EXPECT_FALSE(conn().ExecuteP(QStringLiteral("Insert Into Note (ID, Body) Values (?, ?)"),
                                 {100, QStringLiteral("a") + QChar(0) + QStringLiteral("b")}));
    EXPECT_TRUE(conn().LastError().contains(QStringLiteral("空字符"))) << conn().LastError().toStdString();
    EXPECT_EQ(count(), before);
}

// Numbers come back as stored, the infinities too (the server writes them as words).
TEST_P(ConnectionTest, NumbersReadBackAsStored) {
    ASSERT_TRUE(conn().ExecuteScript(
        isPg() ? QStringLiteral("CREATE TABLE Num (ID integer PRIMARY KEY, N bigint, X double precision)")
               : QStringLiteral("CREATE TABLE Num (ID INTEGER PRIMARY KEY, N BIGINT, X DOUBLE)")));
    const double inf = std::numeric_limits<double>::infinity();
    const QList<std::pair<qlonglong, double>> rows = {
        {0, 0.0}, {-7, -1.5}, {4000000000LL, 1e300}, {-9000000000000000000LL, 2.5e-300}, {1, inf}, {2, -inf}};
    int id = 0;
    for (const auto& [n, x] : rows)
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Num (ID, N, X) Values (?, ?, ?)"), {++id, n, x}))
            << conn().LastError().toStdString();
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select N, X From Num Order By ID"));
    ASSERT_TRUE(rs);
    for (const auto& [n, x] : rows) {
        ASSERT_FALSE(rs->EOF_());
        EXPECT_EQ(rs->Value(0).toLongLong(), n);
        EXPECT_EQ(rs->Value(1).toDouble(), x) << n;
        rs->MoveNext();
    }
}

// Decimal texts the engine gives read as the nearest double, short ones and those of more digits
// than a double holds exactly alike.
TEST_P(ConnectionTest, DecimalTextsReadAsTheirNearestDouble) {
    ASSERT_TRUE(conn().ExecuteScript(
        isPg() ? QStringLiteral("CREATE TABLE Dec (ID integer PRIMARY KEY, N numeric, X double precision)")
               : QStringLiteral("CREATE TABLE Dec (ID INTEGER PRIMARY KEY, N NUMERIC, X DOUBLE)")));
    const QStringList texts = {QStringLiteral("0"),
                               QStringLiteral("7"),
                               QStringLiteral("-0.5"),
                               QStringLiteral("0.1"),
                               QStringLiteral("12.25"),
                               QStringLiteral("-12345.6789"),
                               QStringLiteral("0.3333333333333"),
                               QStringLiteral("99999.9999999999"),
                               QStringLiteral("123456789012345"),
                               QStringLiteral("1234567890123456"),
                               QStringLiteral("0.000000000000001"),
                               QStringLiteral("3.141592653589793"),
                               QStringLiteral("0.0000001"),
                               QStringLiteral("9007199254740993")};
    int id = 0;
    for (const QString& t : texts)
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Dec (ID, N, X) Values (?, ?, ?)"), {++id, t, t}))
            << conn().LastError().toStdString();
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select N, X From Dec Order By ID"));
    ASSERT_TRUE(rs);
    for (const QString& t : texts) {
        ASSERT_FALSE(rs->EOF_());
        const double nearest = t.toLatin1().toDouble();
        EXPECT_EQ(rs->Value(0).toDouble(), nearest) << t.toStdString();
        EXPECT_EQ(rs->Value(1).toDouble(), nearest) << t.toStdString();
        rs->MoveNext();
    }
}

// Rows visited where the engine holds them give the values of the same rows read at once: numbers
// as numbers, texts as texts, a date column's text as a date, Null as nothing. A visit stopped by the
// caller's exception ends its statement: the connection writes and commits as before.
TEST_P(ConnectionTest, VisitedRowsGiveTheValuesReadAtOnceAndAStoppedVisitLeavesTheConnectionWhole) {
    ASSERT_TRUE(conn().ExecuteScript(
        isPg() ? QStringLiteral("CREATE TABLE Kinds (ID integer PRIMARY KEY, N bigint, X double precision, "
                                "M numeric(19,4), T varchar(20), D timestamp)")
               : QStringLiteral("CREATE TABLE Kinds (ID INTEGER PRIMARY KEY, N BIGINT, X DOUBLE, M MONEYREAL, "
                                "T TEXT, D DATETIME)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral(
        "Insert Into Kinds (ID, N, X, M, T, D) Values (1, 4000000000, -1.5, 12.34567, '名', '2024-02-29 08:30:00'), "
        "(2, Null, Null, Null, Null, Null), (3, 7, 0.1, 0, '', '2024-01-05')")))
        << conn().LastError().toStdString();
    const QString sql = QStringLiteral("Select ID, N, X, M, T, D From Kinds Order By ID");
    vdb::RowsRead read;
    ASSERT_TRUE(conn().ReadRows(sql, {}, &read)) << conn().LastError().toStdString();
    QStringList fields;
    int visited = 0;
    ASSERT_TRUE(conn().VisitRows(
        sql, {}, [&](const QStringList& names) { fields = names; },
        [&](const vdb::RowCells& cells) {
            ASSERT_LT(visited, read.rows.size());
            const QVector<QVariant>& row = read.rows[visited++];
            for (int c = 0; c < row.size(); ++c) {
                SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(visited).arg(c).toStdString());
                EXPECT_EQ(cells.value(c), row[c]);
                EXPECT_EQ(cells.isNull(c), row[c].isNull());
                double number = 0;
                const bool isNumber = cells.number(c, &number);
                EXPECT_EQ(isNumber, row[c].typeId() == QMetaType::Int || row[c].typeId() == QMetaType::LongLong ||
                                        row[c].typeId() == QMetaType::Double);
                if (isNumber) {
                    EXPECT_EQ(number, row[c].toDouble());
                }
                QString text;
                const bool isText = cells.text(c, &text);
                EXPECT_EQ(isText, row[c].typeId() == QMetaType::QString);
                if (isText) {
                    EXPECT_EQ(text, row[c].toString());
                }
            }
        }))
        << conn().LastError().toStdString();
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(fields, read.fields);
    EXPECT_EQ(read.rows[0][5].typeId(), QMetaType::QDateTime);
    EXPECT_EQ(read.rows[0][3].toDouble(), 12.3457); // money keeps four decimals

    int seen = 0;
    EXPECT_THROW(conn().VisitRows(sql, {}, {},
                                  [&](const vdb::RowCells&) {
                                      if (++seen == 2) throw std::runtime_error("stop");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(seen, 2);
    ASSERT_TRUE(conn().BeginTrans());
    EXPECT_TRUE(conn().Execute(QStringLiteral("Insert Into Kinds (ID, T) Values (4, 'd')")))
        << conn().LastError().toStdString();
    EXPECT_TRUE(conn().CommitTrans()) << conn().LastError().toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Kinds")).toInt(), 4);
}

TEST_P(ConnectionTest, CatalogueQuestionsAndClearTable) {
    EXPECT_TRUE(conn().IsExistTable(QStringLiteral("note")));
    EXPECT_TRUE(conn().IsExistTableEx(QStringLiteral("NOTE")));
    EXPECT_FALSE(conn().IsExistTable(QStringLiteral("Nothing")));
    EXPECT_FALSE(conn().IsExistView(QStringLiteral("Note")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Create View v_Note As Select ID From Note")));
    EXPECT_TRUE(conn().IsExistView(QStringLiteral("V_NOTE")));
    EXPECT_FALSE(conn().IsExistTable(QStringLiteral("v_Note")));
    // The tables by name: views and the engine's own catalogue left out.
    const QStringList tables = conn().TableNames();
    EXPECT_TRUE(tables.contains(QStringLiteral("Note"), Qt::CaseInsensitive)) << tables.join(u',').toStdString();
    EXPECT_FALSE(tables.contains(QStringLiteral("v_Note"), Qt::CaseInsensitive));
    for (const QString& t : tables) EXPECT_FALSE(t.startsWith(QStringLiteral("sqlite_"))) << t.toStdString();
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (1, 'a')")));
    EXPECT_TRUE(conn().ClearTable(QStringLiteral("Note")));
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(conn().ClearTable(QStringLiteral("Nothing")));
    EXPECT_FALSE(conn().LastError().isEmpty());
    EXPECT_TRUE(conn().IsExistDB(db->dbName));
    EXPECT_FALSE(conn().IsExistDB(QStringLiteral("vr_no_such_database")));
}

// What the connection knows of a table (its columns' kinds, its key, which columns take Null) follows
// the table through the connection's own changes, and a column another connection adds is found.
TEST_P(ConnectionTest, WhatIsKnownOfATableFollowsItsChanges) {
    const auto driver = conn().Driver();
    const auto columns = [&] {
        QStringList names = conn().ColumnKinds(QStringLiteral("Note")).keys();
        names.sort();
        return names.join(u',').toStdString();
    };
    const auto key = [&] { return driver->primaryKey(QStringLiteral("Note")).join(u',').toLower().toStdString(); };
    // The file engine answers Null for every column: only the server's answers are looked at.
    const auto notNull = [&](const char* column) {
        return isPg() && !driver->nullable(QStringLiteral("Note"), QString::fromLatin1(column));
    };
    EXPECT_EQ(columns(), "body,id");
    EXPECT_EQ(key(), "id");
    EXPECT_EQ(notNull("ID"), isPg());
    EXPECT_FALSE(notNull("Body"));

    ASSERT_TRUE(conn().Execute(QStringLiteral("Alter Table Note Add Column Qty integer Not Null Default 0")));
    EXPECT_EQ(columns(), "body,id,qty");
    EXPECT_EQ(notNull("Qty"), isPg());
    if (isPg()) {
        ASSERT_TRUE(conn().Execute(QStringLiteral("Alter Table Note Alter Column Body Set Not Null")));
        EXPECT_TRUE(notNull("Body"));
    }
    ASSERT_TRUE(conn().Execute(QStringLiteral("Alter Table Note Rename Column Body To Title")));
    EXPECT_EQ(columns(), "id,qty,title");
    EXPECT_EQ(notNull("Title"), isPg());
    EXPECT_FALSE(notNull("Body"));

    // Undone by a rollback, a column added inside the transaction is gone again.
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().Execute(QStringLiteral("Alter Table Note Add Column Extra integer Not Null Default 1")));
    EXPECT_EQ(columns(), "extra,id,qty,title");
    EXPECT_EQ(notNull("Extra"), isPg());
    ASSERT_TRUE(conn().RollbackTrans());
    EXPECT_EQ(columns(), "id,qty,title");
    EXPECT_FALSE(notNull("Extra"));

    // Dropped and made again with another key.
    EXPECT_EQ(key(), "id");
    ASSERT_TRUE(conn().Execute(QStringLiteral("Drop Table Note")));
    ASSERT_TRUE(conn().Execute(
        QStringLiteral("Create Table Note (Code varchar(10) Not Null Primary Key, Body varchar(20))")));
    EXPECT_EQ(key(), "code");
    EXPECT_EQ(columns(), "body,code");
    EXPECT_EQ(notNull("Code"), isPg());
    EXPECT_FALSE(notNull("Body"));

    auto other = db->OpenAnother();
    ASSERT_TRUE(other->IsOpen()) << other->LastError().toStdString();
    ASSERT_TRUE(other->Execute(QStringLiteral("Alter Table Note Add Column Later integer Not Null Default 0")));
    EXPECT_EQ(notNull("Later"), isPg());
}

TEST_P(ConnectionTest, TransactionsLandWholeOrNotAtAll) {
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (1, 'a')")));
    ASSERT_TRUE(conn().RollbackTrans());
    EXPECT_EQ(count(), 0);

    // Nested: only the outer commit lands.
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (1, 'a')")));
    ASSERT_TRUE(conn().CommitTrans());
    EXPECT_TRUE(conn().InTransaction());
    ASSERT_TRUE(conn().CommitTrans());
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(conn().CommitTrans());

    // A save of five rows whose third statement fails leaves nothing behind.
    conn().SetFailAfter(3);
    ASSERT_TRUE(conn().BeginTrans());
    bool ok = true;
    for (int i = 10; i < 15 && ok; ++i)
        ok = conn().ExecuteP(QStringLiteral("Insert Into Note (ID, Body) Values (?, 'x')"), {i});
    EXPECT_FALSE(ok);
    EXPECT_EQ(conn().LastError(), QStringLiteral("injected failure"));
    ASSERT_TRUE(conn().RollbackTrans());
    conn().SetFailAfter(0);
    EXPECT_EQ(count(), 1);
}

// A transaction that writes some rows and then copies many in one statement into tables with
// several indexes lands whole: the statement's journal outgrows memory and goes on in a file.
TEST_P(ConnectionTest, ALargeCopyAfterOtherWritesInATransactionLands) {
    vdb::SchemaDef all, some;
    QString error;
    ASSERT_TRUE(vdb::ParseSchemaFile(vrtest::SourcePath("/schema/tmpvr.schema"), &all, &error))
        << error.toStdString();
    for (const char* name : {"JXC_IOCK", "JXC_IOCKCJB"}) some.tables << *all.table(QString::fromLatin1(name));
    ASSERT_TRUE(vdb::CreateSchema(conn(), some, &error)) << error.toStdString();
    const QString series = QStringLiteral("(With Recursive n(i) As (Select %1 Union All Select i+1 From n Where i<%2) "
                                          "Select i From n) As s");
    ASSERT_TRUE(conn().BeginTrans());
    EXPECT_TRUE(conn().Execute(QStringLiteral("Insert Into JXC_IOCK (ID, Code, OrderType, FlagE) Select i, 'B' || i, "
                                              "31, 0 From ") +
                               series.arg(0).arg(9999)))
        << conn().LastError().toStdString();
    EXPECT_TRUE(conn().Execute(
        QStringLiteral("Insert Into JXC_IOCKCJB (ID, BillCode, CKName, Code, CLCode, Amount, IOType) Select i, "
                       "'B' || (i % 10000), 'W' || (i % 5), 'M' || (i % 20000), 'M' || (i % 20000), "
                       "1 + i % 7, Case When i % 3 = 0 Then -1 Else 1 End From ") +
        series.arg(1).arg(30000)))
        << conn().LastError().toStdString();
    ASSERT_TRUE(conn().CommitTrans()) << conn().LastError().toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From JXC_IOCKCJB")).toInt(), 30000);
}

// Nested levels are savepoints. Steps: B begin, C commit, R rollback, a number inserts that ID,
// !n inserts an ID that is there already (the statement fails). Another connection must see none of
// the rows while the outer transaction is open.
TEST_P(ConnectionTest, NestedTransactionsAreSavepoints) {
    struct Case {
        const char* steps;
        QList<int> kept;
    };
    const Case cases[] = {
        {"B 1 B 2 R C", {1}},            // inner rollback, outer commit: the outer rows only
        {"B 1 B 2 C R", {}},             // inner commit, outer rollback: nothing
        {"B 1 B 2 R 3 C", {1, 3}},       // a statement after an inner rollback is inside the outer
        {"B 1 B 2 R 3 R", {}},           // … and goes with the outer rollback
        {"B 1 B 2 B 3 R C C", {1, 2}},   // three levels
        {"B 1 B 2 B 3 C R 4 C", {1, 4}}, // a committed innermost level goes with its parent's rollback
        {"B 1 B !1 R 2 C", {1, 2}},      // a failed statement undone by its level's rollback
        {"B 1 C B 2 B 3 R C", {1, 2}},   // one transaction after another
        {"B 1 C B !1 R 2", {1, 2}},      // a transaction whose first statement fails leaves none open
        {"B C B R B 1 B 2 R C", {1}},    // transactions that sent nothing, then one that did
        {"B B 1 C R 2", {2}},            // a savepoint as the transaction's first statement
    };
    auto other = db->OpenAnother();
    ASSERT_TRUE(other->IsOpen());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From Note")));
        for (const QString& step : QString::fromLatin1(c.steps).split(QLatin1Char(' '))) {
            if (step == QLatin1String("B")) {
                ASSERT_TRUE(conn().BeginTrans()) << conn().LastError().toStdString();
            } else if (step == QLatin1String("C")) {
                ASSERT_TRUE(conn().CommitTrans()) << conn().LastError().toStdString();
            } else if (step == QLatin1String("R")) {
                ASSERT_TRUE(conn().RollbackTrans()) << conn().LastError().toStdString();
            } else {
                const bool clash = step.startsWith(QLatin1Char('!'));
                const int id = step.mid(clash ? 1 : 0).toInt();
                EXPECT_EQ(
                    conn().ExecuteP(QStringLiteral("Insert Into Note (ID, Body) Values (?, 'x')"), {id}),
                    !clash);
                if (conn().InTransaction() && !clash) {
                    EXPECT_EQ(
                        other->Scalar(QStringLiteral("Select Count(*) From Note Where ID=?"), {id}).toInt(),
                        0)
                        << "seen outside the open transaction";
                }
            }
        }
        EXPECT_FALSE(conn().InTransaction());
        QList<int> kept;
        RecordsetPtr rs = other->OpenRecordset(QStringLiteral("Select ID From Note Order By ID"));
        ASSERT_TRUE(rs);
        for (; !rs->EOF_(); rs->MoveNext())
            kept << rs->Value(0).toInt();
        EXPECT_EQ(kept, c.kept);
    }
}

// A statement that fails at the outer level spoils the transaction on both engines: the rest of it is
// refused, the commit says so and nothing lands, never half of it.
TEST_P(ConnectionTest, ACommitNeverReportsASpoiltTransactionAsDone) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (1, 'a')")));
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (2, 'b')")));
    EXPECT_FALSE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (1, 'c')")));
    EXPECT_FALSE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (3, 'd')")));
    EXPECT_FALSE(conn().CommitTrans());
    EXPECT_FALSE(conn().LastError().isEmpty());
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(count(), 1);
}

// A statement stopped inside a transaction (here by its time-out): the file engine rolls the whole
// transaction back by itself. Nothing of it may land, neither what came before nor what comes after,
// and the commit fails; the next transaction works again.
TEST_P(ConnectionTest, AStatementStoppedInsideATransactionLeavesNothing) {
    const QString slow =
        isPg() ? QStringLiteral("Insert Into Note (ID, Body) Select 10, 'y' From (Select pg_sleep(60)) As t")
               : QStringLiteral(
                     "Insert Into Note (ID, Body) Select x + 10, 'y' From (With Recursive c(x) As "
                     "(Select 1 Union All Select x+1 From c Where x < 300000000) Select x From c) As t");
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "inside a savepoint" : "at the outer level");
        ASSERT_TRUE(conn().BeginTrans());
        ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (1, 'a')")));
        if (nested) {
            ASSERT_TRUE(conn().BeginTrans());
        }
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(conn().Execute(slow, 1));
        // Stopped by the time-out, not ended by itself: far less than the statement would take, with
        // room for a busy machine.
        EXPECT_LT(timer.elapsed(), 30000);
        EXPECT_FALSE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (2, 'b')")));
        if (nested) conn().CommitTrans();
        EXPECT_FALSE(conn().CommitTrans());
        EXPECT_FALSE(conn().InTransaction());
        EXPECT_EQ(count(), 0);
    }
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (3, 'c')")));
    ASSERT_TRUE(conn().CommitTrans()) << conn().LastError().toStdString();
    EXPECT_EQ(count(), 1);
}

// A failure carries the engine's code, the caller's statement and the engine's message; a statement
// the user stops is cancelled, one that runs out of time failed.
TEST_P(ConnectionTest, FailuresCarryCodeStatementAndMessage) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (1, 'a')")));
    const QString dup = QStringLiteral("Insert Into Note (ID, Body) Values (1, 'b')");
    EXPECT_FALSE(conn().Execute(dup));
    const vdb::DbFailure f = conn().LastFailure();
    EXPECT_EQ(f.code, isPg() ? QStringLiteral("23505") : QStringLiteral("1555")); // unique key
    EXPECT_EQ(f.statement, dup);
    EXPECT_EQ(f.message, conn().LastError());
    EXPECT_FALSE(f.cancelled);
    try {
        conn().ExecuteOrRaise(dup);
        ADD_FAILURE() << "no error raised";
    } catch (const vdb::DbError& e) {
        EXPECT_EQ(e.Number(), vb::ErrNo::DbFailure);
        EXPECT_EQ(e.Failure().code, f.code);
        EXPECT_EQ(e.Failure().statement, dup);
    }
    EXPECT_EQ(
        conn().OpenOrRaise(QStringLiteral("Select Body From Note Where ID=?"), {1})->Value(0).toString(),
        QStringLiteral("a"));
    EXPECT_TRUE(conn().LastFailure().message.isEmpty());

    // Long enough to be stopped (on a busy machine too), short enough to end by itself should the
    // stop not work.
    const QString slow =
        isPg() ? QStringLiteral("Select pg_sleep(60)")
               : QStringLiteral("Select Count(*) From (With Recursive c(x) As (Select 1 Union All "
                                "Select x+1 From c Where x < 300000000) Select x From c) As t");
    // The stop is asked again and again until the statement ends: a stop asked before it began
    // stops nothing, so it ends only by one that came while it ran.
    std::atomic<bool> ended{false};
    std::thread stopper([&] {
        while (!ended) {
            conn().Cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(conn().Execute(slow));
    ended = true;
    stopper.join();
    conn().ForgetCancel(); // a stop asked after the end is no part of what follows
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_TRUE(conn().LastFailure().cancelled) << conn().LastError().toStdString();
    try {
        conn().ExecuteOrRaise(slow, {}, 1); // a time-out is a failure, not the user's doing
    } catch (const vdb::DbError& e) {
        EXPECT_FALSE(e.Failure().cancelled);
        EXPECT_EQ(e.Number(), vb::ErrNo::DbFailure);
    }
    EXPECT_TRUE(conn().Execute(QStringLiteral("Delete From Note Where ID=1")));
}

// A stop asked while nothing ran stops nothing; forgotten as the connection is handed on, it does
// not make the next owner's time-out look like the user's stop.
TEST_P(ConnectionTest, AForgottenStopIsNotTakenForTheNextFailure) {
    const QString slow =
        isPg() ? QStringLiteral("Select pg_sleep(8)")
               : QStringLiteral("Select Count(*) From (With Recursive c(x) As (Select 1 Union All "
                                "Select x+1 From c Where x < 300000000) Select x From c) As t");
    conn().Cancel();
    // A file's stop of nothing is gone at once; the server's is told to the session a moment later,
    // and a late one would reach it by now.
    if (isPg()) QThread::msleep(100);
    conn().ForgetCancel();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select 1")).toInt(), 1);
    EXPECT_FALSE(conn().Execute(slow, 1));
    EXPECT_FALSE(conn().LastFailure().cancelled) << conn().LastError().toStdString();
    EXPECT_TRUE(conn().LastError().contains(QStringLiteral("超时"))) << conn().LastError().toStdString();
}

// One transaction helper: what the body throws undoes its level and goes on; and one helper that
// passes over the failures a step may have.
TEST_P(ConnectionTest, RunInTransactionAndSkipFailure) {
    auto insert = [&](int id) {
        conn().ExecuteOrRaise(QStringLiteral("Insert Into Note (ID, Body) Values (?, 'x')"), {id});
    };
    EXPECT_THROW(vdb::RunInTransaction(conn(),
                                       [&] {
                                           insert(1);
                                           insert(1);
                                       }),
                 vdb::DbError);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(conn().InTransaction());
    const int kept = vdb::RunInTransaction(conn(), [&] {
        insert(2);
        // A step that fails is passed over inside the transaction: its own level is undone only.
        EXPECT_FALSE(vdb::SkipFailure([&] { vdb::RunInTransaction(conn(), [&] { insert(3), insert(2); }); }));
        EXPECT_EQ(vb::Err().Number, 0);
        return count();
    });
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(vdb::SkipFailure([] {}));
    EXPECT_FALSE(vdb::SkipFailure({3265, 381}, [] { throw vb::VbError(3265, QStringLiteral("x")); }));
    EXPECT_THROW(vdb::SkipFailure({3265, 381}, [] { throw vb::VbError(5, QStringLiteral("x")); }),
                 vb::VbError);
}

TEST_P(ConnectionTest, ASecondConnectionSeesCommittedRows) {
    auto other = db->OpenAnother();
    ASSERT_TRUE(other->IsOpen()) << other->LastError().toStdString();
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (7, 'seen')")));
    EXPECT_EQ(other->Scalar(QStringLiteral("Select Body From Note Where ID=7")).toString(),
              QStringLiteral("seen"));
    other->Close();
    EXPECT_FALSE(other->IsOpen());
    EXPECT_FALSE(other->Execute(QStringLiteral("Delete From Note")));
}

// A statement whose tables' columns could not be looked at is not run: read as of unknown kind, a
// join of two texts is taken for a sum. The failed look is not kept, so the next run reads it.
TEST_P(ConnectionTest, AFailedLookAtATableFailsItsStatementAndIsNotKept) {
    ASSERT_TRUE(conn().ExecuteScript(QStringLiteral("CREATE TABLE Words (A varchar(10), B varchar(10))")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Words (A, B) Values ('前', '后')")));
    const QString joined = QStringLiteral("Select A + B As AB From Words");
    conn().SetFailAfter(1);
    EXPECT_FALSE(conn().OpenRecordset(joined));
    EXPECT_EQ(conn().LastError(), QStringLiteral("injected failure"));
    conn().SetFailAfter(0);
    EXPECT_EQ(conn().Scalar(joined).toString(), QStringLiteral("前后")) << conn().LastError().toStdString();
}

// A table's new-key lock is held to the end of the transaction: asked for again it sends nothing
// (a statement would meet the fault hook), until the level that took it is rolled back, which gives
// it up on the server too.
TEST_P(ConnectionTest, ANewKeyLockIsTakenOncePerTransaction) {
    if (!isPg()) GTEST_SKIP() << "SQLite locks the whole file for a writer";
    auto other = db->OpenAnother();
    ASSERT_TRUE(other->IsOpen()) << other->LastError().toStdString();
    const QString tryLock = QStringLiteral("SELECT pg_try_advisory_lock(20417, hashtext('note'))");
    const QString unlock = QStringLiteral("SELECT pg_advisory_unlock(20417, hashtext('note'))");
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().LockForNewID(QStringLiteral("Note")));
    conn().SetFailAfter(1);
    EXPECT_TRUE(conn().LockForNewID(QStringLiteral("NOTE")));
    conn().SetFailAfter(0);
    ASSERT_TRUE(conn().BeginTrans());
    EXPECT_TRUE(conn().LockForNewID(QStringLiteral("Note"))); // the outer level holds it
    ASSERT_TRUE(conn().CommitTrans());
    EXPECT_FALSE(other->Scalar(tryLock).toBool());
    ASSERT_TRUE(conn().CommitTrans());
    ASSERT_TRUE(other->Scalar(tryLock).toBool()); // the commit gave it up
    ASSERT_TRUE(other->Scalar(unlock).toBool());

    // Taken at a nested level that is rolled back: gone, and taken again when asked.
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().LockForNewID(QStringLiteral("Note")));
    ASSERT_TRUE(conn().RollbackTrans());
    ASSERT_TRUE(other->Scalar(tryLock).toBool());
    ASSERT_TRUE(other->Scalar(unlock).toBool());
    conn().SetFailAfter(1);
    EXPECT_FALSE(conn().LockForNewID(QStringLiteral("Note")));
    conn().SetFailAfter(0);
    ASSERT_TRUE(conn().RollbackTrans());
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().LockForNewID(QStringLiteral("Note")));
    EXPECT_FALSE(other->Scalar(tryLock).toBool());
    ASSERT_TRUE(conn().CommitTrans());
}

// On the server a transaction's BEGIN goes with its first statement, so a transaction that sends
// nothing costs no exchange at all (the fault hook's statement is still to come afterwards).
TEST_P(ConnectionTest, ATransactionThatSendsNothingCostsTheServerNothing) {
    if (!isPg()) GTEST_SKIP() << "the file engine's BEGIN IMMEDIATE takes its write lock at once";
    conn().SetFailAfter(1);
    for (const bool commit : {true, false}) {
        ASSERT_TRUE(conn().BeginTrans());
        EXPECT_TRUE(commit ? conn().CommitTrans() : conn().RollbackTrans());
        EXPECT_FALSE(conn().InTransaction());
    }
    EXPECT_FALSE(conn().Execute(QStringLiteral("Delete From Note")));
    EXPECT_EQ(conn().LastError(), QStringLiteral("injected failure"));
}

// A transaction whose BEGIN fails (here by the fault hook, whenever the engine sends it) lands
// nothing: none of its later statements runs on its own outside it, and its commit says so.
TEST_P(ConnectionTest, ATransactionWhoseBeginFailedLandsNothing) {
    conn().SetFailAfter(1);
    if (conn().BeginTrans()) {
        for (int id : {1, 2})
            EXPECT_FALSE(conn().ExecuteP(QStringLiteral("Insert Into Note (ID, Body) Values (?, 'x')"), {id}));
        EXPECT_FALSE(conn().CommitTrans());
    }
    conn().SetFailAfter(0);
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(count(), 0);
    ASSERT_TRUE(conn().BeginTrans()); // the next one works
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (3, 'y')")));
    ASSERT_TRUE(conn().CommitTrans());
    EXPECT_EQ(count(), 1);
}

// The commit with the read of what was saved: on the server both go in one exchange (the fault
// hook's next statement is the read on a file, the one after it on a server). A read that fails
// leaves the commit landed; a nested level only releases its savepoint.
TEST_P(ConnectionTest, ACommitAndTheReadAfterItLandTogether) {
    auto other = db->OpenAnother();
    ASSERT_TRUE(other->IsOpen()) << other->LastError().toStdString();
    const QString read = QStringLiteral("Select Body From Note Where ID=?");
    const auto otherSees = [&](int id) {
        return other->Scalar(QStringLiteral("Select Body From Note Where ID=?"), {id}).toString();
    };
    vdb::RecordsetPtr rs;
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (1, 'a')")));
    conn().SetFailAfter(2);
    ASSERT_TRUE(conn().CommitTransAndRead(read, {1}, &rs)) << conn().LastError().toStdString();
    const bool readFailed = !rs;
    conn().SetFailAfter(0);
    EXPECT_EQ(readFailed, !isPg()) << "the commit went in an exchange of its own";
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(otherSees(1), QStringLiteral("a"));
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Note Set Body='b' Where ID=1")));
    ASSERT_TRUE(conn().CommitTransAndRead(read, {1}, &rs));
    ASSERT_TRUE(rs && !rs->EOF_());
    EXPECT_EQ(rs->Value(0).toString(), QStringLiteral("b"));
    EXPECT_EQ(otherSees(1), QStringLiteral("b"));

    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (2, 'c')")));
    EXPECT_TRUE(
        conn().CommitTransAndRead(QStringLiteral("Select Nothing From Nowhere Where ID=?"), {2}, &rs));
    EXPECT_FALSE(rs);
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(otherSees(2), QStringLiteral("c"));

    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Note (ID, Body) Values (3, 'd')")));
    ASSERT_TRUE(conn().CommitTransAndRead(read, {3}, &rs));
    ASSERT_TRUE(rs && !rs->EOF_());
    EXPECT_EQ(rs->Value(0).toString(), QStringLiteral("d"));
    EXPECT_TRUE(conn().InTransaction());
    EXPECT_TRUE(otherSees(3).isEmpty());
    ASSERT_TRUE(conn().CommitTrans());
    EXPECT_EQ(otherSees(3), QStringLiteral("d"));
}

// A commit the server refuses (a deferred check) lands nothing and says so, whatever the read.
TEST_P(ConnectionTest, ACommitRefusedWithTheReadAfterItLandsNothing) {
    if (!isPg()) GTEST_SKIP() << "the file engine checks every row as it is written";
    ASSERT_TRUE(
        conn().ExecuteScript(QStringLiteral("CREATE TABLE Pair (ID integer PRIMARY KEY, K integer, "
                                            "CONSTRAINT pair_k UNIQUE (K) DEFERRABLE INITIALLY DEFERRED)")));
    vdb::RecordsetPtr rs;
    ASSERT_TRUE(conn().BeginTrans());
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Pair (ID, K) Values (1, 5)")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Pair (ID, K) Values (2, 5)")));
    EXPECT_FALSE(conn().CommitTransAndRead(QStringLiteral("Select K From Pair Where ID=?"), {1}, &rs));
    EXPECT_FALSE(rs);
    EXPECT_FALSE(conn().LastError().isEmpty());
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Pair")).toInt(), 0);
    ASSERT_TRUE(conn().BeginTrans()); // the next one works
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Pair (ID, K) Values (3, 6)")));
    ASSERT_TRUE(conn().CommitTransAndRead(QStringLiteral("Select K From Pair Where ID=?"), {3}, &rs));
    ASSERT_TRUE(rs && !rs->EOF_());
    EXPECT_EQ(rs->Value(0).toInt(), 6);
}

// A time-out set inside a transaction is gone with its rollback: the next statement that asks for
// it sets it again instead of running under the one from before the transaction.
TEST_P(ConnectionTest, ATimeOutSetInsideARolledBackTransactionIsSetAgain) {
    if (!isPg()) GTEST_SKIP() << "the file engine has no server-side time-out";
    const auto serverTimeout = [&](int seconds) {
        vdb::RowsRead out;
        if (!conn().ReadRows(QStringLiteral("Select current_setting('statement_timeout')"), {}, &out, seconds) ||
            out.rows.isEmpty())
            return QString();
        return out.rows[0].value(0).toString();
    };
    for (const char* undo : {"rollback", "savepoint"}) {
        SCOPED_TRACE(undo);
        ASSERT_EQ(serverTimeout(7), QStringLiteral("7s"));
        ASSERT_TRUE(conn().BeginTrans());
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update Note Set Body='y' Where ID=1"), {}, 7));
        const bool nested = qstrcmp(undo, "savepoint") == 0;
        if (nested) {
            ASSERT_TRUE(conn().BeginTrans());
        }
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update Note Set Body='z' Where ID=1"), {}, 600));
        ASSERT_TRUE(conn().RollbackTrans());
        EXPECT_EQ(serverTimeout(600), QStringLiteral("10min"));
        if (nested) {
            ASSERT_TRUE(conn().RollbackTrans());
        }
    }
}

VR_INSTANTIATE_DB_TEST(ConnectionTest);

TEST(Connection, OpenFailuresAreReported) {
    QTemporaryDir dir;
    Vollex11Conn missing;
    missing.DataSource = dir.filePath(QStringLiteral("none.sys"));
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.LastError().isEmpty());
    EXPECT_FALSE(QFile::exists(missing.DataSource)); // nothing made on the way

    QFile junk(dir.filePath(QStringLiteral("junk.sys")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    Vollex11Conn notDb;
    notDb.DataSource = junk.fileName();
    EXPECT_FALSE(notDb.Open());
    EXPECT_FALSE(notDb.LastError().isEmpty());

    if (vrtest::PgConfigured()) {
        Vollex11Conn wrong;
        vrtest::ConfigureServer(wrong);
        wrong.Password = QStringLiteral("not the password");
        EXPECT_FALSE(wrong.Open());
        EXPECT_FALSE(wrong.LastError().isEmpty());
        EXPECT_FALSE(wrong.ConnectionString().contains(wrong.Password));
    }
}

TEST(Connection, CompactKeepsTheRows) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.sys"));
    {
        Vollex11Conn c;
        c.DataSource = path;
        c.CreateIfMissing = true;
        ASSERT_TRUE(c.Open());
        ASSERT_TRUE(c.ExecuteScript(QStringLiteral(
            "CREATE TABLE T (ID INTEGER PRIMARY KEY, Pad TEXT);"
            "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 2000) "
            "INSERT INTO T SELECT i, hex(randomblob(200)) FROM s; DELETE FROM T WHERE ID > 10;")));
    }
    Vollex11Compact compact;
    compact.DBType = 0;
    compact.DataSource = path;
    ASSERT_TRUE(compact.Compact(path, true)) << compact.LastError().toStdString();
    Vollex11Conn c;
    c.DataSource = path;
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(c.Scalar(QStringLiteral("Select Count(*) From T")).toInt(), 10);
    EXPECT_FALSE(compact.Compact(dir.filePath(QStringLiteral("none.sys")), true));
}

} // namespace

namespace {
// Now() and Date() are this computer's local time on both engines, whatever zone the server runs in.
class LocalTimeTest : public DbTest {};

TEST_P(LocalTimeTest, NowAndDateAreLocal) {
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    auto c = db->OpenAnother();
    ASSERT_TRUE(c->IsOpen()) << c->LastError().toStdString();
    const QDateTime now = c->Scalar(QStringLiteral("Select Now()")).toDateTime();
    const QDateTime today = c->Scalar(QStringLiteral("Select Date()")).toDateTime();
    const QDateTime local = QDateTime::currentDateTime();
    EXPECT_LE(std::llabs(now.secsTo(local)), 5)
        << now.toString().toStdString() << " vs " << local.toString().toStdString();
    EXPECT_EQ(today, QDateTime(local.date(), QTime(0, 0)));
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();
}

VR_INSTANTIATE_DB_TEST(LocalTimeTest);
} // namespace
