// The equipment variant's default configuration on a fresh account set, on both engines: every
// reference its rows make resolves. Record kind → its table → every layout field is a column; grid
// type → every column key is a field of the listed table (or a key the grids compute); page, owner
// and group tables exist.
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <memory>

namespace {

QString SchemaDir() {
    return QStringLiteral(VR_SOURCE_DIR "/schema");
}

std::string S(const QString& s) {
    return s.toStdString();
}

// Column keys the list grids fill themselves (link columns), not fields of a table.
const QSet<QString> kComputedKeys = {QStringLiteral("operexec"), QStringLiteral("opergcjd"),
                                     QStringLiteral("operpass"), QStringLiteral("opernopass")};

class VariantConfigTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cfg = std::make_unique<vrtest::TempDatabase>(GetParam());
        ASSERT_TRUE(cfg->ok()) << S(cfg->error);
        QString err;
        ASSERT_TRUE(vdb::MakeDatabase(sys(), SchemaDir(), QStringLiteral("vrcfg"), &err)) << S(err);
        ASSERT_TRUE(vdb::MakeDatabase(conn(), SchemaDir(), QStringLiteral("tmpvr"), &err)) << S(err);
    }
    void TearDown() override {
        cfg.reset();
        DbTest::TearDown();
    }
    Vollex11Conn& sys() { return *cfg->conn; }

    // Every row of a query, each as column → value (column names in lower case).
    static QVector<QVariantMap> Rows(Vollex11Conn& c, const QString& sql) {
        QVector<QVariantMap> out;
        RecordsetPtr rs = c.OpenRecordset(sql);
        EXPECT_TRUE(rs) << S(sql) << ": " << S(c.LastError());
        if (!rs) return out;
        for (; !rs->EOF_(); rs->MoveNext()) {
            QVariantMap row;
            for (int i = 0; i < rs->FieldCount(); ++i)
                row.insert(rs->FieldAt(i).Name.toLower(), rs->Value(i));
            out.append(row);
        }
        return out;
    }
    static QString Text(const QVariantMap& row, const char* column) {
        return row.value(QString::fromLatin1(column).toLower()).toString().trimmed();
    }
    static int Number(const QVariantMap& row, const char* column) {
        return row.value(QString::fromLatin1(column).toLower()).toInt();
    }

    // The fields (lower case) of a table or view of the account set; empty when there is none.
    const QSet<QString>& Fields(const QString& table) {
        const QString key = table.toLower();
        auto it = m_fields.find(key);
        if (it != m_fields.end()) return *it;
        QSet<QString> names;
        static const QRegularExpression nameRe(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (nameRe.match(table).hasMatch()) {
            if (RecordsetPtr rs = conn().OpenRecordset(QStringLiteral("Select * From ") + table +
                                                       QStringLiteral(" Where 1=-1")))
                for (int i = 0; i < rs->FieldCount(); ++i)
                    names.insert(rs->FieldAt(i).Name.toLower());
        }
        return *m_fields.insert(key, names);
    }
    bool Exists(const QString& table) { return !Fields(table).isEmpty(); }

    std::unique_ptr<vrtest::TempDatabase> cfg;

private:
    QHash<QString, QSet<QString>> m_fields;
};

TEST_P(VariantConfigTest, EveryKindHasItsTablesLayoutAndGrid) {
    const QVector<QVariantMap> kinds = Rows(sys(), QStringLiteral("Select * From DBTblList Order By ID"));
    ASSERT_GE(kinds.size(), 100);
    QSet<int> grids;
    for (const QVariantMap& g : Rows(sys(), QStringLiteral("Select GridType From GridList")))
        grids.insert(Number(g, "GridType"));
    QHash<int, int> layoutCells;
    for (const QVariantMap& f :
         Rows(sys(), QStringLiteral("Select ObjID, Count(*) As N From DBTblField Group By ObjID")))
        layoutCells.insert(Number(f, "ObjID"), Number(f, "N"));

    for (const QVariantMap& k : kinds) {
        const int id = Number(k, "ID");
        SCOPED_TRACE(id);
        const QString table = Text(k, "tblName");
        ASSERT_TRUE(Exists(table)) << "kind " << id << ": no table " << S(table);
        EXPECT_EQ(Number(k, "GridType"), id);
        EXPECT_FALSE(Text(k, "Caption").isEmpty());
        for (const char* col :
             {"TableView", "TableSub", "TableSubView", "TableMain", "TableRel", "TableGroup"}) {
            const QString t = Text(k, col);
            if (!t.isEmpty()) EXPECT_TRUE(Exists(t)) << "kind " << id << " " << col << ": no table " << S(t);
        }
        const auto expectField = [&](const QString& t, const char* col) {
            const QString f = Text(k, col);
            if (!f.isEmpty() && !t.isEmpty())
                EXPECT_TRUE(Fields(t).contains(f.toLower()))
                    << "kind " << id << " " << col << " " << S(f) << " is no field of " << S(t);
        };
        expectField(table, "TGField");
        expectField(table, "DateField");
        expectField(Text(k, "TableSub"), "RelField");
        expectField(Text(k, "TableRel").isEmpty() ? table : Text(k, "TableRel"), "DateCode");
        // A kind is either entered through a layout or only listed; a listed kind has its grid.
        if (!layoutCells.contains(id))
            EXPECT_TRUE(grids.contains(id)) << "kind " << id << " has no layout and no grid";
        for (const char* col : {"GridTypeC", "GridTypeG"}) {
            const int g = Number(k, col);
            if (g)
                EXPECT_TRUE(grids.contains(g)) << "kind " << id << " " << col << " " << g << " has no grid";
        }
        if (!Text(k, "TableSub").isEmpty()) EXPECT_NE(Number(k, "GridTypeC"), 0) << "page without its grid";
    }
}

TEST_P(VariantConfigTest, EveryLayoutFieldIsAColumnOfItsKindsTable) {
    QHash<int, QVariantMap> kinds;
    for (const QVariantMap& k : Rows(sys(), QStringLiteral("Select * From DBTblList")))
        kinds.insert(Number(k, "ID"), k);
    const QVector<QVariantMap> cells =
        Rows(sys(), QStringLiteral("Select * From DBTblField Order By ObjID, Row, Col"));
    ASSERT_GE(cells.size(), 500);
    QSet<QString> taken;
    for (const QVariantMap& c : cells) {
        const int kind = Number(c, "ObjID");
        const QString code = Text(c, "Code");
        SCOPED_TRACE(QStringLiteral("kind %1 field %2").arg(kind).arg(code).toStdString());
        ASSERT_TRUE(kinds.contains(kind)) << "layout of no kind";
        const QVariantMap& k = kinds[kind];
        EXPECT_EQ(Number(c, "GridType"), kind);
        if (Number(c, "Style") != 8)
            EXPECT_TRUE(Fields(Text(k, "tblName")).contains(code.toLower()))
                << "no column of " << S(Text(k, "tblName"));
        EXPECT_EQ(Text(c, "Field"), QStringLiteral("@") + Text(c, "Title"));
        const int row = Number(c, "Row"), col = Number(c, "Col");
        EXPECT_GE(row, 1);
        EXPECT_LE(row + std::max(1, Number(c, "RowCount")) - 1, Number(k, "Rows")) << "below the last row";
        EXPECT_TRUE(col >= 2 && col % 2 == 0) << "value column " << col;
        EXPECT_LE(col + 2 * std::max(1, Number(c, "ColCount")) - 2, Number(k, "Cols"))
            << "past the last column";
        EXPECT_FALSE(taken.contains(QStringLiteral("%1:%2:%3").arg(kind).arg(row).arg(col)))
            << "two fields in one cell";
        taken.insert(QStringLiteral("%1:%2:%3").arg(kind).arg(row).arg(col));
        // A grouped kind keeps its group field as a tree of its group table.
        if (code.compare(QLatin1String("GroupID"), Qt::CaseInsensitive) == 0 && Number(c, "Style") == 11)
            EXPECT_FALSE(Text(k, "TableGroup").isEmpty());
    }
}

TEST_P(VariantConfigTest, EveryGridColumnIsAFieldOrAComputedKey) {
    // The tables whose records a grid type shows: its own table, the view of every kind listed with it,
    // and the page table of every kind that shows it as its page.
    QHash<int, QStringList> sources;
    for (const QVariantMap& k : Rows(sys(), QStringLiteral("Select * From DBTblList"))) {
        const int id = Number(k, "ID");
        if (!Text(k, "TableView").isEmpty()) sources[id] << Text(k, "TableView");
        if (const int page = Number(k, "GridTypeC"))
            sources[page] << (Text(k, "TableSubView").isEmpty() ? Text(k, "TableSub")
                                                                : Text(k, "TableSubView"));
    }
    const QVector<QVariantMap> grids =
        Rows(sys(), QStringLiteral("Select * From GridList Order By GridType"));
    ASSERT_GE(grids.size(), 100);
    for (const QVariantMap& g : grids) {
        const int type = Number(g, "GridType");
        SCOPED_TRACE(type);
        EXPECT_TRUE(Number(g, "SoftID") == 0 || Number(g, "SoftID") == 106) << "not loaded by the variant";
        const QString table = Text(g, "TblName");
        const QVector<QVariantMap> cols = Rows(
            sys(), QStringLiteral("Select * From GridDisp Where GridType=%1 Order By OrderNo").arg(type));
        ASSERT_FALSE(cols.isEmpty()) << "grid type without columns";
        if (table == QLatin1String("wzdFile")) continue; // the account-set list of the manager window
        ASSERT_TRUE(Exists(table)) << "no table " << S(table);
        QStringList from = sources.value(type);
        from.prepend(table);
        from.removeDuplicates();
        QSet<QString> keys;
        for (const QVariantMap& c : cols) {
            const QString key = Text(c, "Key");
            EXPECT_FALSE(keys.contains(key.toLower())) << "key " << S(key) << " twice";
            keys.insert(key.toLower());
            if (kComputedKeys.contains(key.toLower())) continue;
            for (const QString& t : from)
                EXPECT_TRUE(Fields(t).contains(key.toLower()))
                    << "key " << S(key) << " is no field of " << S(t);
        }
    }
}

VR_INSTANTIATE_DB_TEST(VariantConfigTest);

} // namespace
