// Record sets at their edges: changes while rows are still being fetched, moves around deleted rows,
// ties in the caller's order across blocks, and a connection closed under an open record set.
#include "platform/db/db_driver.h"
#include "platform/db/recordset_data.h"
#include "platform/db/recordset_shape.h"
#include "platform/vb/vb_error.h"
#include "support/db_test_support.h"

#include <QDateTime>
#include <QMap>

using vrtest::DbTest;

namespace {

class RecordsetEdgeTest : public DbTest {
protected:
    // T with n rows, IDs 1..n; Grp is Null for every third row and otherwise ID % 4.
    void makeTable(int n) {
        const QString sql =
            isPg() ? QStringLiteral("CREATE TABLE T (ID integer PRIMARY KEY, Grp integer);"
                                    "INSERT INTO T SELECT i, CASE WHEN i % 3 = 0 THEN NULL ELSE i % 4 END "
                                    "FROM generate_series(1, %1) AS i;")
                         .arg(n)
                   : QStringLiteral(
                         "CREATE TABLE T (ID INTEGER PRIMARY KEY, Grp INTEGER);"
                         "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                         "INSERT INTO T SELECT i, CASE WHEN i % 3 = 0 THEN NULL ELSE i % 4 END FROM s;")
                         .arg(n);
        ASSERT_TRUE(conn().ExecuteScript(sql)) << conn().LastError().toStdString();
    }

    static QList<int> walk(Recordset& rs) {
        QList<int> ids;
        for (rs.MoveFirst(); !rs.EOF_(); rs.MoveNext())
            ids << rs.Value(0).toInt();
        return ids;
    }
};

TEST_P(RecordsetEdgeTest, ARowAddedWhileRowsAreStillUnreadIsCountedOnce) {
    makeTable(50);
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID, Grp From T Order By ID"), 2, 3, 3, 10);
    ASSERT_TRUE(rs);
    rs->AddNew();
    rs->SetValue(QStringLiteral("ID"), 51);
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    EXPECT_EQ(rs->Value(0).toInt(), 51);
    EXPECT_EQ(rs->RecordCount(), 51);
    const QList<int> ids = walk(*rs);
    ASSERT_EQ(ids.size(), 51);
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(ids[i], i + 1);
    EXPECT_EQ(rs->RecordCount(), 51);
}

TEST_P(RecordsetEdgeTest, DetachKeepsTheCursorOnItsRowAfterDeletes) {
    makeTable(50);
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID From T Order By ID"), 2, 3, 3, 10);
    ASSERT_TRUE(rs);
    rs->MoveNext();
    rs->MoveNext();
    ASSERT_TRUE(rs->Delete());
    rs->MoveNext();
    ASSERT_EQ(rs->Value(0).toInt(), 4);
    rs->Detach();
    EXPECT_EQ(rs->Value(0).toInt(), 4);
    EXPECT_EQ(rs->RecordCount(), 49);
    EXPECT_EQ(walk(*rs).size(), 49);
}

TEST_P(RecordsetEdgeTest, MovesFromADeletedRowCountFromWhereItWas) {
    makeTable(5);
    struct Case {
        int move, expectedId; // 0: EOF, -1: BOF
    } cases[] = {{1, 4}, {2, 5}, {3, 0}, {-1, 2}, {-2, 1}, {-3, -1}};
    for (const Case& c : cases) {
        RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID From T Order By ID"), 2, 3, 3, 2);
        ASSERT_TRUE(rs);
        rs->Move(2);
        ASSERT_TRUE(rs->Delete()); // ID 3, deleted afresh in each case
        rs->Move(c.move);
        if (c.expectedId == 0)
            EXPECT_TRUE(rs->EOF_()) << c.move;
        else if (c.expectedId < 0)
            EXPECT_TRUE(rs->BOF()) << c.move;
        else
            EXPECT_EQ(rs->Value(0).toInt(), c.expectedId) << c.move;
        ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into T (ID) Values (3)")));
    }
}

TEST_P(RecordsetEdgeTest, TiesInTheCallersOrderPageLikeOneFullRead) {
    makeTable(3000);
    const QString sql = QStringLiteral("Select ID, Grp From T Order By Grp");
    RecordsetPtr whole = conn().OpenRecordset(sql, 2, 3, 3, 100000);
    RecordsetPtr paged = conn().OpenRecordset(sql, 2, 3, 3, 7);
    ASSERT_TRUE(whole && paged);
    QList<int> a = walk(*whole), b = walk(*paged);
    ASSERT_EQ(b.size(), 3000);
    std::sort(b.begin(), b.end());
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(b[i], i + 1) << "a row seen twice or never";
    // Nulls first, as on the original engines.
    whole->MoveFirst();
    EXPECT_TRUE(whole->Value(1).isNull());
}

TEST_P(RecordsetEdgeTest, AddNewOnAnEmptySetThenMovingBack) {
    makeTable(1);
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete * From T")));
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID, Grp From T"));
    ASSERT_TRUE(rs && rs->IsEmpty());
    rs->AddNew();
    rs->SetValue(QStringLiteral("ID"), 7);
    rs->MovePrevious(); // saves the new row, then moves before it
    EXPECT_TRUE(rs->BOF());
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From T Where ID=7")).toInt(), 1);
    rs->MoveFirst();
    EXPECT_EQ(rs->Value(0).toInt(), 7);
    EXPECT_EQ(rs->RecordCount(), 1);
}

TEST_P(RecordsetEdgeTest, AClosedConnectionFailsClearlyNotAsTheEnd) {
    makeTable(100);
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID From T Order By ID"), 2, 3, 3, 10);
    ASSERT_TRUE(rs);
    conn().Close();
    EXPECT_EQ(rs->Value(0).toInt(), 1); // rows already read stay readable
    int read = 0;
    EXPECT_THROW(
        {
            for (; !rs->EOF_(); rs->MoveNext())
                ++read;
        },
        vb::VbError);
    EXPECT_EQ(read, 10);
    EXPECT_THROW(rs->RecordCount(), vb::VbError);
    rs->SetValue(0, 99);
    EXPECT_FALSE(rs->Update());
    EXPECT_FALSE(rs->LastError().isEmpty());
}

TEST_P(RecordsetEdgeTest, WalkingBackFromTheEndPastEvictionSeesEveryRowOnce) {
    // More rows than are kept in memory: walking back must fetch growing blocks, not one per step.
    const int n = 450000;
    ASSERT_NO_FATAL_FAILURE(makeTable(n));
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID From T Order By ID"), 2, 3, 3, 300);
    ASSERT_TRUE(rs);
    rs->MoveLast();
    int expected = n, seen = 0;
    for (; !rs->BOF(); rs->MovePrevious(), --expected, ++seen)
        ASSERT_EQ(rs->Value(0).toInt(), expected);
    EXPECT_EQ(seen, n);
    // And forwards again from the start.
    rs->MoveFirst();
    EXPECT_EQ(rs->Value(0).toInt(), 1);
}

// A detached record set holds its rows in blocks of many rows: rows deleted before it was detached keep
// their places across the blocks, and edits (texts longer and shorter, dates), added and deleted rows
// after it are what walks forward and back, Find and a clone see, while the table stays as it was.
TEST_P(RecordsetEdgeTest, ADetachedSetKeepsEveryChangeAcrossItsBlocks) {
    const int n = 120010; // more rows than one block holds
    const QString sql =
        isPg()
            ? QStringLiteral(
                  "CREATE TABLE W (ID integer PRIMARY KEY, Name text, D timestamp);"
                  "INSERT INTO W SELECT i, CASE WHEN i % 11 = 0 THEN NULL ELSE 'name' || i END, "
                  "timestamp '2020-01-01' + (i % 1000) * interval '1 day' FROM generate_series(1, %1) i;")
                  .arg(n)
            : QStringLiteral("CREATE TABLE W (ID INTEGER PRIMARY KEY, Name TEXT, D DATETEXT);"
                             "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                             "INSERT INTO W SELECT i, CASE WHEN i % 11 = 0 THEN NULL ELSE 'name' || i END, "
                             "datetime('2020-01-01', '+' || (i % 1000) || ' days') FROM s;")
                  .arg(n);
    ASSERT_TRUE(conn().ExecuteScript(sql)) << conn().LastError().toStdString();
    auto name = [](int id) { return id % 11 == 0 ? QVariant() : QVariant(QStringLiteral("name%1").arg(id)); };
    auto date = [](int id) { return QVariant(QDateTime(QDate(2020, 1, 1).addDays(id % 1000), QTime(0, 0))); };

    RecordsetPtr rs =
        conn().OpenRecordset(QStringLiteral("Select ID, Name, D From W Order By ID"), 2, 3, 3, 100);
    ASSERT_TRUE(rs);
    // Deleted while attached, at the start, about a block's end and near the end.
    const QList<int> deletedBefore{1, 50000, 50001, 100001, n - 1};
    for (int id : deletedBefore) {
        ASSERT_TRUE(rs->Find(QStringLiteral("ID = %1").arg(id), 0, true));
        ASSERT_TRUE(rs->Delete()) << rs->LastError().toStdString();
    }
    rs->MoveFirst();
    rs->Detach();
    ASSERT_TRUE(rs->IsDetached());

    QMap<int, QVector<QVariant>> want; // id → Name, D
    for (int id = 1; id <= n; ++id)
        if (!deletedBefore.contains(id)) want.insert(id, {name(id), date(id)});
    auto edit = [&](int id, const QVariant& nm, const QVariant& d) {
        ASSERT_TRUE(rs->Find(QStringLiteral("ID = %1").arg(id), 0, true)) << id;
        rs->SetValue(1, nm);
        rs->SetValue(2, d);
        ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
        want[id] = {nm, d};
    };
    ASSERT_NO_FATAL_FAILURE(edit(2, QStringLiteral("a much longer name than before"), date(7)));
    ASSERT_NO_FATAL_FAILURE(edit(3, QStringLiteral("x"), QVariant()));
    ASSERT_NO_FATAL_FAILURE(edit(4, QVariant(), QDateTime(QDate(2021, 2, 3), QTime(4, 5, 6))));
    ASSERT_NO_FATAL_FAILURE(edit(50002, QStringLiteral("设备"), date(1)));
    ASSERT_TRUE(rs->Find(QStringLiteral("ID = 60000"), 0, true));
    ASSERT_TRUE(rs->Delete());
    want.remove(60000);
    rs->AddNew();
    rs->SetValue(0, n + 1);
    rs->SetValue(1, QStringLiteral("added"));
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    want.insert(n + 1, {QStringLiteral("added"), QVariant()});

    auto check = [&](Recordset& r, int id) {
        const QVector<QVariant>& w = want[id];
        ASSERT_EQ(r.Value(1), w[0]) << id;
        ASSERT_EQ(r.Value(2), w[1]) << id;
    };
    const QList<int> ids = want.keys();
    int k = 0;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext(), ++k) {
        ASSERT_LT(k, ids.size());
        ASSERT_EQ(rs->Value(0).toInt(), ids[k]);
        ASSERT_NO_FATAL_FAILURE(check(*rs, ids[k]));
    }
    EXPECT_EQ(k, ids.size());
    EXPECT_EQ(rs->RecordCount(), ids.size());
    for (rs->MoveLast(); !rs->BOF(); rs->MovePrevious())
        ASSERT_EQ(rs->Value(0).toInt(), ids[--k]);
    EXPECT_EQ(k, 0);

    RecordsetPtr clone = rs->Clone();
    ASSERT_TRUE(clone->Find(QStringLiteral("Name = 'a much longer name than before'"), 0, true));
    EXPECT_EQ(clone->Value(0).toInt(), 2);
    ASSERT_TRUE(clone->Find(QStringLiteral("Name = '设备'"), 0, true));
    EXPECT_EQ(clone->Value(0).toInt(), 50002);
    EXPECT_FALSE(clone->Find(QStringLiteral("ID = 60000"), 0, true));

    // The table has only what was deleted before the set was detached.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From W")).toInt(), n - int(deletedBefore.size()));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From W Where ID = 2")).toString(),
              QStringLiteral("name2"));
}

// Fields given the value they hold stay out of the write; a value differing only in case, a Null
// for an empty text or a number for a text is a change and is written.
TEST_P(RecordsetEdgeTest, OnlyFieldsWhoseValueChangesAreWritten) {
    ASSERT_TRUE(conn().ExecuteScript(
        isPg() ? QStringLiteral("CREATE TABLE W (ID integer PRIMARY KEY, Name citext, Note citext, N double "
                                "precision, D timestamp);"
                                "INSERT INTO W VALUES (1, 'lathe', '', 2.5, '2024-03-01 08:00:00');")
               : QStringLiteral("CREATE TABLE W (ID INTEGER PRIMARY KEY, Name TEXT COLLATE NOCASE, Note TEXT "
                                "COLLATE NOCASE, N REAL, D DATETIME);"
                                "INSERT INTO W VALUES (1, 'lathe', '', 2.5, '2024-03-01 08:00:00');")))
        << conn().LastError().toStdString();
    auto edit = [&](const QVariantList& values) {
        RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID, Name, Note, N, D From W Where ID=1"));
        const char* fields[] = {"Name", "Note", "N", "D"};
        for (int i = 0; i < values.size(); ++i)
            rs->SetValue(QString::fromLatin1(fields[i]), values[i]);
        rs->DropUnchangedValues();
        // A write is a statement, which the hook makes fail: an update without one succeeds.
        conn().Driver()->failAfter = 1;
        const bool ok = rs->Update();
        conn().Driver()->failAfter = 0;
        return ok;
    };
    const QVariant sameDate = QDateTime(QDate(2024, 3, 1), QTime(8, 0));
    const QString empty = QStringLiteral("");
    EXPECT_TRUE(edit({QStringLiteral("lathe"), empty, 2.5, sameDate}));
    EXPECT_TRUE(edit({QStringLiteral("lathe"), empty, 2.5, QStringLiteral("2024-03-01 08:00:00")}));
    EXPECT_FALSE(edit({QStringLiteral("Lathe")}));
    EXPECT_FALSE(edit({QStringLiteral("lathe"), QVariant()}));
    EXPECT_FALSE(edit({QStringLiteral("lathe"), empty, 2.75}));
    EXPECT_FALSE(edit({QStringLiteral("lathe"), empty, 2.5, QDateTime(QDate(2024, 3, 1), QTime(8, 0, 1))}));
    // What is written lands.
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID, Name, N From W Where ID=1"));
    rs->SetValue(QStringLiteral("Name"), QStringLiteral("Lathe"));
    rs->SetValue(QStringLiteral("N"), 2.5);
    rs->DropUnchangedValues();
    ASSERT_TRUE(rs->Update()) << rs->LastError().toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From W Where ID=1")).toString(), QStringLiteral("Lathe"));
}

VR_INSTANTIATE_DB_TEST(RecordsetEdgeTest);

} // namespace

// The count drops the statement's own top-level order, and only that: an order inside brackets or
// quotes, or a name that only begins with the words, stays.
TEST(RecordsetCount, OnlyTheTopLevelOrderIsDropped) {
    const struct {
        const char* sql;
        const char* counted;
    } cases[] = {
        {"Select ID From T Order By ID", "Select ID From T "},
        {"Select ID From T\norder\t  by ID", "Select ID From T\n"},
        {"Select ID From T ORDER BY(ID)", "Select ID From T "},
        {"Select ID From (Select ID From T Order By ID) X", "Select ID From (Select ID From T Order By ID) X"},
        {"Select 'Order By' From T", "Select 'Order By' From T"},
        {"Select OrderBy From T", "Select OrderBy From T"},
        {"Select ID From T Order Byte", "Select ID From T Order Byte"},
        {"Select ID From T Order By_x", "Select ID From T Order By_x"},
        {"Select ID From T OrderBy ID", "Select ID From T OrderBy ID"},
        {"Select Border By1 From T", "Select Border By1 From T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        vdb::RecordsetData data;
        data.engineSql = QString::fromUtf8(c.sql);
        EXPECT_EQ(data.countSql(), QStringLiteral("SELECT COUNT(*) FROM (%1) vr_count").arg(QString::fromUtf8(c.counted)));
    }
}

// A field is found by its name in any case, the first field of that name winning; names of other
// letters as the general lower-casing finds them.
TEST(RecordsetShapeNames, AFieldIsFoundByItsNameInAnyCaseTheFirstOfThatName) {
    QVector<vdb::ColumnMeta> columns;
    const auto column = [](const QString& name) {
        vdb::ColumnMeta c;
        c.name = name;
        return c;
    };
    for (const char16_t* name : {u"ID", u"AuthStepNo", u"authstepno", u"Name", u"名称", u"Ärger", u"", u"x_1",
                                 u"NAME", u"Éé", u"\u212A"})
        columns << column(QString::fromUtf16(name));
    // Enough other fields that the table of plain names grows and its probes wrap.
    for (int i = 0; i < 40; ++i)
        columns << column(QStringLiteral("F%1").arg(i));
    const auto shape = vdb::RecordsetShape::Make(columns, false, false);
    const struct {
        const char16_t* name;
        int field;
    } cases[] = {
        {u"ID", 0},    {u"id", 0},     {u"iD", 0},      {u"AUTHSTEPNO", 1}, {u"authstepno", 1}, {u"name", 3},
        {u"NAME", 3},  {u"名称", 4},   {u"ärger", 5},   {u"ÄRGER", 5},      {u"", 6},           {u"X_1", 7},
        {u"éé", 9},    {u"k", 10},     {u"K", 10},      {u"f39", 50},       {u"F0", 11},        {u"F40", -1},
        {u"Nam", -1},  {u"名", -1},    {u"ID ", -1},    {u"IDx", -1},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(shape->Find(name), c.field);
    }
}
