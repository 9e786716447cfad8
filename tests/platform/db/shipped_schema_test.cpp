// The shipped databases as a whole: every table and view of schema/ is made on both engines and
// answers a Select, and every column the inventory of the program's tables names is there.
#include "platform/db/schema_def.h"
#include "platform/db/vollex11_conn.h"
#include "support/db_test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>

namespace {

const char* const kDatabases[] = {"vrcfg", "vrLan", "tmpvr", "dbmng"};

QString SchemaDir() {
    return QStringLiteral(VR_SOURCE_DIR "/schema");
}

vdb::SchemaDef Shipped(const QString& db) {
    vdb::SchemaDef schema;
    QString err;
    EXPECT_TRUE(
        vdb::ParseSchemaFile(SchemaDir() + QLatin1Char('/') + db + QStringLiteral(".schema"), &schema, &err))
        << err.toStdString();
    return schema;
}

// "database table column" lines drawn from the inventory (scripts/inventory_columns.py).
struct InventoryColumn {
    QString db, table, column;
};
QVector<InventoryColumn> InventoryColumns() {
    QVector<InventoryColumn> out;
    QFile f(QStringLiteral(VR_SOURCE_DIR "/tests/platform/db/data/inventory_columns.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList w = line.split(QLatin1Char(' '));
        if (w.size() == 3) out.append({w[0], w[1], w[2]});
    }
    return out;
}

class ShippedSchemaTest : public vrtest::DbTest {};

TEST_P(ShippedSchemaTest, EveryTableAndViewIsMadeAndAnswersASelect) {
    for (const char* name : kDatabases) {
        const QString db = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        vrtest::TempDatabase made(GetParam());
        ASSERT_TRUE(made.ok()) << made.error.toStdString();
        QString err;
        ASSERT_TRUE(vdb::MakeDatabase(*made.conn, SchemaDir(), db, &err)) << err.toStdString();
        const vdb::SchemaDef schema = Shipped(db);
        for (const vdb::TableDef& t : schema.tables) {
            RecordsetPtr rs = made.conn->OpenRecordset(QStringLiteral("Select * From ") + t.name +
                                                       QStringLiteral(" Where 1=-1"));
            ASSERT_TRUE(rs) << t.name.toStdString() << ": " << made.conn->LastError().toStdString();
            EXPECT_EQ(rs->FieldCount(), t.columns.size()) << t.name.toStdString();
            for (const vdb::ColumnDef& c : t.columns)
                EXPECT_TRUE(rs->HasField(c.name)) << t.name.toStdString() << "." << c.name.toStdString();
        }
        for (const vdb::ViewDef& v : schema.views) {
            RecordsetPtr rs = made.conn->OpenRecordset(QStringLiteral("Select * From ") + v.name);
            EXPECT_TRUE(rs) << v.name.toStdString() << ": " << made.conn->LastError().toStdString();
        }
    }
}

// Every column the inventory names for a table or view, found without regard to letter case: tables
// in the schema text, views in the made database.
TEST_P(ShippedSchemaTest, HoldsEveryColumnOfTheInventory) {
    const QVector<InventoryColumn> wanted = InventoryColumns();
    ASSERT_GT(wanted.size(), 3000);
    QHash<QString, vdb::SchemaDef> schemas;
    for (const char* name : kDatabases)
        schemas.insert(QString::fromLatin1(name), Shipped(QString::fromLatin1(name)));
    QString err;
    ASSERT_TRUE(vdb::MakeDatabase(conn(), SchemaDir(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
    QHash<QString, RecordsetPtr> views;
    for (const InventoryColumn& w : wanted) {
        const vdb::SchemaDef& s = schemas[w.db];
        if (const vdb::TableDef* t = s.table(w.table)) {
            if (w.column == QLatin1String("*")) continue; // the table itself
            EXPECT_TRUE(t->column(w.column))
                << w.db.toStdString() << " " << w.table.toStdString() << "." << w.column.toStdString();
            continue;
        }
        const QString key = w.table.toLower();
        if (!views.contains(key))
            views.insert(key, conn().OpenRecordset(QStringLiteral("Select * From ") + w.table +
                                                   QStringLiteral(" Where 1=-1")));
        RecordsetPtr rs = views.value(key);
        ASSERT_TRUE(rs) << "no table or view " << w.table.toStdString();
        if (w.column == QLatin1String("*")) continue;
        EXPECT_TRUE(rs->HasField(w.column)) << w.table.toStdString() << "." << w.column.toStdString();
    }
    EXPECT_EQ(schemas[QStringLiteral("vrcfg")].tables.size(), 28);
    EXPECT_EQ(schemas[QStringLiteral("vrLan")].tables.size(), 2);
    EXPECT_EQ(schemas[QStringLiteral("dbmng")].tables.size(), 1);
    EXPECT_GE(schemas[QStringLiteral("tmpvr")].tables.size(), 217);
    EXPECT_EQ(schemas[QStringLiteral("tmpvr")].views.size(), 46);
}

// An auto key takes maximum + 1 when an insert leaves it out, row by row through an Insert … Select,
// and keeps an ID the program gives.
TEST_P(ShippedSchemaTest, AutoKeyNumbersOnFromTheLargest) {
    vdb::SchemaDef schema;
    QString err;
    ASSERT_TRUE(vdb::ParseSchema(QStringLiteral("table Src\n    ID long key\n    Code text\n"
                                                "table Dst\n    ID long key auto\n    Code text\n"),
                                 &schema, &err))
        << err.toStdString();
    ASSERT_TRUE(vdb::CreateSchema(conn(), schema, &err)) << err.toStdString();
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Src (ID, Code) Values (1, 'a')")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Src (ID, Code) Values (2, 'b')")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Dst (ID, Code) Values (7, 'x')")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Dst (Code) Select Code From Src Order By ID")))
        << conn().LastError().toStdString();
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Dst (Code) Values ('c')")));
    RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select ID, Code From Dst Order By ID"));
    ASSERT_TRUE(rs);
    QStringList got;
    for (; !rs->EOF_(); rs->MoveNext())
        got << rs->Value(0).toString() + rs->Value(1).toString();
    EXPECT_EQ(got, QStringList({QStringLiteral("7x"), QStringLiteral("8a"), QStringLiteral("9b"),
                                QStringLiteral("10c")}));
}

TEST(ShippedSchemaText, AutoIsForTheOneLongKey) {
    for (const char* text : {"table T\n    ID long auto\n", "table T\n    ID text key auto\n",
                             "table T\n    ID long key auto\n    K long key\n"}) {
        vdb::SchemaDef schema;
        QString err;
        EXPECT_FALSE(vdb::ParseSchema(QString::fromLatin1(text), &schema, &err)) << text;
        EXPECT_FALSE(err.isEmpty());
    }
}

VR_INSTANTIATE_DB_TEST(ShippedSchemaTest);

} // namespace
