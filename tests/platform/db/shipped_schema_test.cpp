// The shipped databases as a whole: every table and view of schema/ is made on both engines and
// answers a Select, and every column the inventory of the program's tables names is there.
#include "platform/db/schema_def.h"
#include "platform/db/vollex11_conn.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>

namespace {

// Each name is both the stem of a file, "vrcfg" giving schema/vrcfg.schema, and the key under
// which the inventory test keeps the parsed schema. The db word of an inventory line has to match
// one of these exactly, case included.
const char* const kDatabases[] = {"vrcfg", "vrLan", "tmpvr", "dbmng"};

QString SchemaDir() {
    return vrtest::SourcePath("/schema");
}

// A parse failure is only recorded, because an ASSERT cannot return from a function that yields a
// value. Callers then go on with whatever was parsed so far, so the first error reported here is
// the one to read.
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
    // The column may be "*", which asks for the table or view itself and for no column.
    QString db, table, column;
};
// Reads the file without text translation and splits on line feeds alone, so a carriage return at
// a line's end would stay in the column name and the lookup would fail.
QVector<InventoryColumn> InventoryColumns() {
    QVector<InventoryColumn> out;
    QFile f(vrtest::SourcePath("/tests/platform/db/data/inventory_columns.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList w = line.split(QLatin1Char(' '));
        // Exactly three words are taken. Two spaces in a row yield an empty word and thus four,
        // and such a line is dropped without a message; the caller's check on the number of
        // entries notices if that happens on a large scale.
        if (w.size() == 3) out.append({w[0], w[1], w[2]});
    }
    return out;
}

// Adds nothing to DbTest, but a suite name of its own lets these tests be instantiated per engine
// apart from other suites.
class ShippedSchemaTest : public vrtest::DbTest {};

TEST_P(ShippedSchemaTest, EveryTableAndViewIsMadeAndAnswersASelect) {
    for (const char* name : kDatabases) {
        const QString db = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        // A new database for each name, so that a table or view name used by two schemas does not
        // meet itself.
        vrtest::TempDatabase made(GetParam());
        ASSERT_TRUE(made.ok()) << made.error.toStdString();
        QString err;
        ASSERT_TRUE(vdb::MakeDatabase(*made.conn, SchemaDir(), db, &err)) << err.toStdString();
        const vdb::SchemaDef schema = Shipped(db);
        for (const vdb::TableDef& t : schema.tables) {
            // The condition is never true, so no row is fetched, yet the engine must still resolve
            // the table and the recordset still describes its fields.
            RecordsetPtr rs = made.conn->OpenRecordset(QStringLiteral("Select * From ") + t.name +
                                                       QStringLiteral(" Where 1=-1"));
            ASSERT_TRUE(rs) << t.name.toStdString() << ": " << made.conn->LastError().toStdString();
            // The count catches a column too many in the made table; the loop below names the one
            // that is missing.
            EXPECT_EQ(rs->FieldCount(), t.columns.size()) << t.name.toStdString();
            for (const vdb::ColumnDef& c : t.columns)
                EXPECT_TRUE(rs->HasField(c.name)) << t.name.toStdString() << "." << c.name.toStdString();
        }
        for (const vdb::ViewDef& v : schema.views) {
            // Without a Where the view's own query is really run. A failure is only recorded, as
            // rs is not used afterwards, so one run lists all the broken views of a database.
            RecordsetPtr rs = made.conn->OpenRecordset(QStringLiteral("Select * From ") + v.name);
            EXPECT_TRUE(rs) << v.name.toStdString() << ": " << made.conn->LastError().toStdString();
        }
    }
}

// Every column the inventory names for a table or view, found without regard to letter case: tables
// in the schema text, views in the made database.
TEST_P(ShippedSchemaTest, HoldsEveryColumnOfTheInventory) {
    const QVector<InventoryColumn> wanted = InventoryColumns();
    // Guards against a file that is empty or no longer splits into three words: the loop below
    // would then check little or nothing and still pass.
    ASSERT_GT(wanted.size(), 3000);
    QHash<QString, vdb::SchemaDef> schemas;
    for (const char* name : kDatabases)
        schemas.insert(QString::fromLatin1(name), Shipped(QString::fromLatin1(name)));
    QString err;
    // Of the four databases only tmpvr is made, as the others serve here through their parsed
    // schemas. A name that is no table of its schema is therefore looked up in tmpvr, whichever
    // database its line gives.
    ASSERT_TRUE(vdb::MakeDatabase(conn(), SchemaDir(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
    QHash<QString, RecordsetPtr> views;
    for (const InventoryColumn& w : wanted) {
        // The subscript inserts an empty schema for an unknown database name, so such a line finds
        // no table and goes on to the view lookup. The reference is taken anew in each round
        // because an insertion may move the entries.
        const vdb::SchemaDef& s = schemas[w.db];
        if (const vdb::TableDef* t = s.table(w.table)) {
            if (w.column == QLatin1String("*")) continue; // the table itself
            EXPECT_TRUE(t->column(w.column))
                << w.db.toStdString() << " " << w.table.toStdString() << "." << w.column.toStdString();
            continue;
        }
        // One recordset serves all columns of a view, so the query runs once and not once per
        // inventory line. The lower-case key makes spellings that differ in case share it.
        const QString key = w.table.toLower();
        if (!views.contains(key))
            views.insert(key, conn().OpenRecordset(QStringLiteral("Select * From ") + w.table +
                                                   QStringLiteral(" Where 1=-1")));
        RecordsetPtr rs = views.value(key);
        // Stops the test, since rs is used just below. It stands before the "*" check so that a
        // line asking only for the view still proves that it opens.
        ASSERT_TRUE(rs) << "no table or view " << w.table.toStdString();
        if (w.column == QLatin1String("*")) continue;
        EXPECT_TRUE(rs->HasField(w.column)) << w.table.toStdString() << "." << w.column.toStdString();
    }
    // These counts are exact and have to be changed together with the schema files. For the tables
    // of tmpvr the number is a lower bound, so tables may be added there without touching this
    // test, but views may not.
    EXPECT_EQ(schemas[QStringLiteral("vrcfg")].tables.size(), 28);
    // The language and manager databases: their tables and a version table each.
    EXPECT_EQ(schemas[QStringLiteral("vrLan")].tables.size(), 3);
    EXPECT_EQ(schemas[QStringLiteral("dbmng")].tables.size(), 2);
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
    // Src holds 1a and 2b, and Dst starts with the given ID 7. The copy must number a as 8 and b
    // as 9, and the last insert c as 10. A maximum taken once for the whole statement would give
    // both copied rows 8 and break the key.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Src (ID, Code) Values (1, 'a')")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Src (ID, Code) Values (2, 'b')")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Dst (ID, Code) Values (7, 'x')")));
    // The Order By settles which row is numbered first; without it a and b could change places in
    // the expected list.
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

// The program's statements that compute with account-set columns, compare them as numbers or write
// text into them run on both engines against the shipped account set, with the results they mean.
TEST_P(ShippedSchemaTest, StatementsComputeWithTheAccountSetsColumns) {
    QString err;
    ASSERT_TRUE(vdb::MakeDatabase(conn(), SchemaDir(), QStringLiteral("tmpvr"), &err)) << err.toStdString();
    // Failures are recorded and the test goes on, so a statement that fails may bring down later
    // checks that read its column. Read the first message first.
    auto run = [&](const QString& sql) {
        EXPECT_TRUE(conn().Execute(sql)) << sql.toStdString() << ": " << conn().LastError().toStdString();
    };
    auto value = [&](const QString& sql) {
        RecordsetPtr rs = conn().OpenRecordset(sql);
        EXPECT_TRUE(rs && !rs->EOF_()) << sql.toStdString() << ": " << conn().LastError().toStdString();
        return rs && !rs->EOF_() ? rs->Value(0) : QVariant();
    };
    run("Insert Into HTB (ID, TotalPrice, AuthMoney, SumRGF, SumCLF, SumFBF, SumKPMoney, SumFKMoneySJ, "
        "SBIOType) Values (1, 1000, 800, 100, 200, 300, 250, 400, 0)");
    // Each update reads what an earlier one wrote, so their order matters. SumCost = 100+200+300 =
    // 600, LR = 1000-600 = 400, LRL = 100*400/1000 = 40, PerKP = 100*250/1000 = 25 and PerYF =
    // 100*400/800 = 50, the last two adding up to 75.
    run("Update HTB Set  SumCost =SumRGF+SumCLF+SumFBF  Where ID=1");
    run("Update HTB Set  LR = TotalPrice-SumCost Where ID=1");
    run("Update HTB Set  LRL = 100*LR/TotalPrice  Where TotalPrice>0  And ID=1");
    run("Update HTB Set PerKP=100 *SumKPMoney/TotalPrice Where TotalPrice>0 And ID=1");
    run("Update HTB Set PerYF=100*SumFKMoneySJ/AuthMoney  Where AuthMoney>0 And ID=1");
    EXPECT_DOUBLE_EQ(value("Select LR From HTB Where ID=1").toDouble(), 400);
    EXPECT_DOUBLE_EQ(value("Select LRL From HTB Where ID=1").toDouble(), 40);
    EXPECT_DOUBLE_EQ(value("Select PerKP + PerYF From HTB Where ID=1").toDouble(), 75);
    // Overwrites LR from the other base amount: 800-600 = 200.
    run("Update HTB Set  LR = AuthMoney-SumCost Where AuthMoney>0 And ID=1");
    EXPECT_DOUBLE_EQ(value("Select LR From HTB Where ID=1").toDouble(), 200);
    // The insert sets SBIOType to 0 explicitly; a Null would not satisfy <>1 and the count would
    // be 0.
    EXPECT_EQ(value("Select Count(*) from HTB Where SBIOType<>1").toInt(), 1);

    run("Insert Into HT_SBJS (ID, ObjID, BQAmount, BQSumP, SQAmount, SQSumP) Values (1, 5, 2, 150.5, 1, 49.5)");
    // SQSump differs in case from the column SQSumP and must still find it: 49.5+150.5 = 200.
    run("Update HT_SBJS Set QMAmount=SQAmount+BQAmount,QMSumP=SQSump+BQSumP  Where ID=1");
    EXPECT_DOUBLE_EQ(value("Select QMSumP From HT_SBJS Where ID=1").toDouble(), 200);
    // The alias SQSumP is also the name of a real column holding 49.5. The sum must come from
    // BQSumP, hence 150.5.
    EXPECT_DOUBLE_EQ(value("Select Sum(BQSumP) As SQSumP,Sum(BQAmount) As SQAmount From HT_SBJS Where ObjID=5")
                         .toDouble(),
                     150.5);

    // StockIO acts as a sign: 1*10 + (-1)*4 = 6. The query also spells the table name in another
    // case than the insert.
    run("Insert Into CRM_STOCK (ID, ObjID, StockIO, SVal1, SVal2, SVal3) Values (1, 3, 1, 10, 1, 1), "
        "(2, 3, -1, 4, 1, 1)");
    EXPECT_DOUBLE_EQ(value("Select Sum(StockIO*SVal1) As CrmVal1 ,Sum(StockIO*SVal2) As CrmVal2 ,"
                           "Sum(StockIO*SVal3) As CrmVal3  From Crm_Stock Where ObjID=3")
                         .toDouble(),
                     6);

    // Row 1 gives 100*50/200 = 25. Row 2 has a zero divisor, so the Where must keep the division
    // from being reached: the update succeeds, changes nothing and leaves PerYearTZ Null.
    run("Insert Into HT_XMB (ID, YearJHTZ, YearSJTZ) Values (1, 200, 50), (2, 0, 10)");
    run("Update HT_XMB Set PerYearTZ =100*YearSJTZ/YearJHTZ  Where YearJHTZ<>0  And ID=1");
    run("Update HT_XMB Set PerYearTZ =100*YearSJTZ/YearJHTZ  Where YearJHTZ<>0  And ID=2");
    EXPECT_DOUBLE_EQ(value("Select PerYearTZ From HT_XMB Where ID=1").toDouble(), 25);
    EXPECT_TRUE(value("Select PerYearTZ From HT_XMB Where ID=2").isNull());

    // The second start date lies so far ahead that its five years end in 2094, which is why only
    // row 1 is expected to be past its end.
    run("Insert Into EquipMent (ID, ZJType, UseYears, BeginDate) Values (1, 0, 5, #2000-01-01#), "
        "(2, 2, 5, #2090-01-01#)");
    EXPECT_EQ(value("Select Count(*) From EquipMent Where ZJType>0").toInt(), 1);
    // The end of an asset's years of use: its start plus the years in days.
    RecordsetPtr used = conn().OpenRecordset(QStringLiteral(
        "select ID,(BeginDate+UseYears*365) As newyears from equipment where date()>(begindate+UseYears*365)"));
    ASSERT_TRUE(used) << conn().LastError().toStdString();
    ASSERT_FALSE(used->EOF_());
    EXPECT_EQ(used->Value(0).toInt(), 1);
    // Five years count as 5*365 = 1825 days. The leap days of 2000 and 2004 are not covered, so
    // the end falls two days before 2005-01-01. The value must also come back as a date, not as a
    // number of days.
    EXPECT_EQ(used->Value(1).toDateTime().date(), QDate(2004, 12, 30));
    used->MoveNext();
    EXPECT_TRUE(used->EOF_());
    run("Insert Into Equip_Days (ID, JCRY, Price) Values (1, 2.5, 8)");
    run("Update Equip_Days Set   JCJE =  JCRY*Price Where ID=1");
    EXPECT_DOUBLE_EQ(value("Select JCJE From Equip_Days Where ID=1").toDouble(), 20);
    // The eight addends are all filled, since one Null would make the row's sum Null; 1+2+...+8 =
    // 36, and leaving out any one of them changes the result.
    run("Insert Into Equip_FY (ID, ObjID, ZJF, GPSF, RYFY, RANYOU, WXF, RHYF, WXHJXF, WXCLF) Values "
        "(1, 4, 1, 2, 3, 4, 5, 6, 7, 8)");
    EXPECT_DOUBLE_EQ(value("SELECT Sum(ZJF+GPSF+RYFY+RANYOU+WXF+RHYF+WXHJXF+WXCLF) as OutMoney From Equip_FY "
                           "Where ObjID=4")
                         .toDouble(),
                     36);
    for (const char* plans : {"Equip_BYJH", "Equip_DJJH"}) {
        SCOPED_TRACE(plans);
        run(QStringLiteral("Insert Into %1 (ID, JHState) Values (1, 1), (2, 0)").arg(QLatin1String(plans)));
        // Only the row with state 1 becomes 2, so the sum is 2+0 = 2; an update that ignored the
        // condition would give 4.
        run(QStringLiteral("Update %1 Set JHState=2 Where JHState<>0").arg(QLatin1String(plans)));
        EXPECT_EQ(value(QStringLiteral("Select Sum(JHState) From %1").arg(QLatin1String(plans))).toInt(), 2);
    }

    // Orders find their receipt, payment and refund kinds by number.
    run("Insert Into JXC_Order (ID, SKType, FKType, TKType) Values (1, 2, 3, 4)");
    // Clears whatever rows the made database starts with, so that ID 1 is free and the joins below
    // can match just the row inserted next.
    run("Delete From Pub_SFType");
    run("Insert Into Pub_SFType (ID, SKType, SKTypeEx, FKType, FKTypeEx, TKType, TKTypeEx) Values "
        "(1, 2, '收', 3, '付', 4, '退')");
    // The same table is joined three times under its own alias, each time on another number: 2, 3
    // and 4 all lead to the one row. An inner join drops the order if any of them finds nothing.
    EXPECT_EQ(value("SELECT S.SKTypeEx FROM ((JXC_Order INNER JOIN Pub_SFType AS S ON JXC_Order.SKType = "
                    "S.SKType) INNER JOIN Pub_SFType AS F ON JXC_Order.FKType = F.FKType) INNER JOIN Pub_SFType "
                    "AS T ON JXC_Order.TKType = T.TKType")
                  .toString(),
              QStringLiteral("收"));

    // Years and months of service are written as text.
    run("Insert Into RS_Employee (ID, WorkMonths, AgeMonths, ZZState) Values (1, 27, 400, '在职')");
    // The slash divides with fractions, so the remainder is taken off first: 27 Mod 12 = 3,
    // (27-3)/12 = 2, giving "2年:3月". For 400 the parts are 4 and 396/12 = 33. CStr has to write
    // the quotient as "2", not "2.0".
    run("Update Rs_Employee Set WorkYearMonth =cstr((WorkMonths- WorkMonths Mod 12)/12) +'年:'+  "
        "cstr(WorkMonths Mod 12)+'月' Where  ZZState= '在职'");
    run("Update Rs_Employee Set AgeYearMonth =cstr((AgeMonths- AgeMonths Mod 12)/12) +'年:'+  "
        "cstr(AgeMonths Mod 12)+'月' Where  ZZState= '在职'");
    EXPECT_EQ(value("Select WorkYearMonth From RS_Employee Where ID=1").toString(), QStringLiteral("2年:3月"));
    EXPECT_EQ(value("Select AgeYearMonth From RS_Employee Where ID=1").toString(), QStringLiteral("33年:4月"));
}

// The three texts break one condition each: auto without key, auto on a text column, and auto
// where a second column belongs to the key. The parser must refuse them and say why.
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
