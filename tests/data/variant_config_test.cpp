// The equipment variant's default configuration on a fresh account set, on both engines: every
// reference its rows make resolves. Record kind → its table → every layout field is a column; grid
// type → every column key is a field of the listed table (or a key the grids compute); page, owner
// and group tables exist.
#include "data/field_families.h"
#include "platform/db/recordset.h"
#include "platform/db/schema_def.h"
#include "support/db_test_support.h"
#include "support/test_dirs.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <memory>

namespace {

std::string S(const QString& s) {
    return s.toStdString();
}

// Column keys the list grids fill themselves (link columns), not fields of a table.
const QSet<QString> kComputedKeys = {QStringLiteral("operexec"), QStringLiteral("opergcjd"),
                                     QStringLiteral("operpass"), QStringLiteral("opernopass"),
                                     // computed by the due list and the cost analysis
                                     QStringLiteral("dqdate"), QStringLiteral("peryk"),
                                     // computed by the material line of order line grids
                                     QStringLiteral("sumhk"), QStringLiteral("sumlr"), QStringLiteral("sumlrrate"),
                                     QStringLiteral("sumcost"), QStringLiteral("kcamount"), QStringLiteral("qmamount"),
                                     // the order list's open amounts and the approval items' templates
                                     QStringLiteral("wsfmoney"), QStringLiteral("sfkflag"), QStringLiteral("bcsfmoney"),
                                     QStringLiteral("authrequire"), QStringLiteral("needauth"),
                                     // the open quantity of a referenced order's line
                                     QStringLiteral("unamountexec")};

// How a combo field finds its values: its lookup family (lower case, the shared families gathered),
// then a fixed list, a query, or the user-maintained list whose code the family names.
QString Family(const QString& code) {
    return mdlControl::GetBaseField(code).toLower();
}

// Families whose values are fixed in the program or come from a query of their own: no list needed.
const QSet<QString> kListFreeFamilies = [] {
    QSet<QString> s;
    for (const char* f :
         {"clgy",         "authstatus",  "jffrom",       "checkflag",  "action",      "jcstate",
          "dftpricetype", "jsstate",     "periodunit",   "tjyear",     "tjmonth",     "lxmonth",
          "yxstate",      "jhtype",      "jhstate",      "fttype",     "rzstate",     "sex",
          "mtltype",      "useflag",     "jstype",       "jcflag",     "jctype",      "jcexecflag",
          "execflag",     "sktype",      "fktype",       "zjtype",     "zjmethod",    "inouttype",
          "stockio",      "invoicetype", "agiotype",     "agioflag",   "zzcxtype",    "tktype",
          "htsftype",     "marrystate",  "zzstate",      "gzmonth",    "pointtimea",  "pointtimeb",
          "pointtimec",   "clcode",      "flowcurstep",  "billman",    "inck",        "outck",
          "ckname",       "ckset",       "color",        "sizeex",     "memcardtype", "inaccount",
          "outaccount",   "accountcode", "accountname",  "pzempman",   "oldempman",   "newempman",
          "empman",       "customer",    "vender",       "ztid",       "yhtype",      "memgrade",
          "ratetype",     "sizegroupid", "colorgroupid", "changetype", "flowid",      "dbid",
          "department",   "deptfirst",   "permid",       "sccj"})
        s.insert(QString::fromLatin1(f));
    return s;
}();

// The list code a family looks up when it goes the general way.
QString ListCode(const QString& code) {
    return mdlSystem::ComboListCode(Family(code), code);
}

// Numbers of a comma-separated index list ("1,2,3," and the like).
QList<int> Numbers(const QString& list) {
    QList<int> out;
    for (const QString& p : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.append(p.trimmed().toInt());
    return out;
}

class VariantConfigTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        shipped = QStringLiteral("tmpvr");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cfg = std::make_unique<vrtest::TempDatabase>(GetParam(), QStringLiteral("vrcfg"));
        ASSERT_TRUE(cfg->ok()) << S(cfg->error);
        QString err;
        ASSERT_TRUE(vrtest::MakeShipped(sys(), QStringLiteral("vrcfg"), &err)) << S(err);
        ASSERT_TRUE(vrtest::MakeShipped(conn(), QStringLiteral("tmpvr"), &err)) << S(err);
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

    // The fields (lower case) of a table or view of the account set, else of the configuration
    // database; empty when there is none.
    const QSet<QString>& Fields(const QString& table) {
        const QString key = table.toLower();
        auto it = m_fields.find(key);
        if (it != m_fields.end()) return *it;
        QSet<QString> names;
        static const QRegularExpression nameRe(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (nameRe.match(table).hasMatch()) {
            // A few type sets and grids stand on tables of the configuration database.
            for (Vollex11Conn* c : {&conn(), &sys()}) {
                RecordsetPtr rs = c->OpenRecordset(QStringLiteral("Select * From ") + table +
                                                   QStringLiteral(" Where 1=-1"));
                if (!rs) continue;
                for (int i = 0; i < rs->FieldCount(); ++i)
                    names.insert(rs->FieldAt(i).Name.toLower());
                break;
            }
        }
        return *m_fields.insert(key, names);
    }
    bool Exists(const QString& table) { return !Fields(table).isEmpty(); }

    // The entry texts of the list with this code: its Pub_TypeDetail rows, or the rows of its own table.
    QStringList Entries(const QString& listCode) {
        const QVector<QVariantMap> lists = Rows(
            conn(),
            QStringLiteral("Select ID, tblName From Pub_TypeList Where Code='%1' Order By ID").arg(listCode));
        QStringList out;
        for (const QVariantMap& l : lists) {
            const QString own = Text(l, "tblName");
            const QString sql = own.isEmpty()
                                    ? QStringLiteral("Select Name From Pub_TypeDetail Where ObjID=%1 "
                                                     "Order By OrderNo")
                                          .arg(Number(l, "ID"))
                                    : QStringLiteral("Select Name From %1 Order By OrderNo").arg(own);
            for (const QVariantMap& e : Rows(conn(), sql))
                out << Text(e, "Name");
        }
        return out;
    }
    QSet<int> RoleCodes() {
        QSet<int> out;
        for (const QVariantMap& r :
             Rows(conn(), QStringLiteral("Select Code From Sys_Roles Where ParentID<>0")))
            out.insert(Number(r, "Code"));
        return out;
    }
    QSet<int> Ids(Vollex11Conn& c, const QString& sql) {
        QSet<int> out;
        for (const QVariantMap& r : Rows(c, sql))
            out.insert(r.first().toInt());
        return out;
    }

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
            if (!t.isEmpty()) {
                EXPECT_TRUE(Exists(t)) << "kind " << id << " " << col << ": no table " << S(t);
            }
        }
        const auto expectField = [&](const QString& t, const char* col) {
            const QString f = Text(k, col);
            if (!f.isEmpty() && !t.isEmpty()) {
                EXPECT_TRUE(Fields(t).contains(f.toLower()))
                    << "kind " << id << " " << col << " " << S(f) << " is no field of " << S(t);
            }
        };
        expectField(table, "TGField");
        expectField(table, "DateField");
        expectField(Text(k, "TableSub"), "RelField");
        expectField(Text(k, "TableRel").isEmpty() ? table : Text(k, "TableRel"), "DateCode");
        // A kind is either entered through a layout or only listed; a listed kind has its grid.
        if (!layoutCells.contains(id)) {
            EXPECT_TRUE(grids.contains(id)) << "kind " << id << " has no layout and no grid";
        }
        for (const char* col : {"GridTypeC", "GridTypeG"}) {
            const int g = Number(k, col);
            if (g) {
                EXPECT_TRUE(grids.contains(g)) << "kind " << id << " " << col << " " << g << " has no grid";
            }
        }
        if (!Text(k, "TableSub").isEmpty()) {
            EXPECT_NE(Number(k, "GridTypeC"), 0) << "page without its grid";
        }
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
        if (Number(c, "Style") != 8) {
            EXPECT_TRUE(Fields(Text(k, "tblName")).contains(code.toLower()))
                << "no column of " << S(Text(k, "tblName"));
        }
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
        if (code.compare(QLatin1String("GroupID"), Qt::CaseInsensitive) == 0 && Number(c, "Style") == 11) {
            EXPECT_FALSE(Text(k, "TableGroup").isEmpty());
        }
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
        if (type == 199) continue;                       // the items of a JSON cell (execution dialog)
        if (type == 5035 || type == 5074) continue;      // the group sums of the depreciation report
        // The goods analyses' grids show the analyses' own result columns (checked against the results
        // by the reports tests).
        if ((type >= 51 && type <= 76) || (type >= 405 && type <= 423)) continue;
        // So do the ageing, money-type and contract-period grids of the money analyses.
        if (type == 81 || type == 82 || type == 210 || type == 313 || type == 4172 || type == 4173) continue;
        // The login statistics show its report's own query (run by the reports tests).
        if (type == 5190) continue;
        // The own-SQL reports' grids show their query's columns: each key is a field of its result.
        const QVector<QVariantMap> reports = Rows(
            sys(), QStringLiteral("Select SqlQuery From AnlyList Where BuildType=0 And GridType=%1 And GridType>=10000")
                       .arg(type));
        if (!reports.isEmpty()) {
            for (const QVariantMap& r : reports) {
                vdb::RecordsetPtr rs = conn().OpenRecordset(Text(r, "SqlQuery"));
                ASSERT_TRUE(rs) << S(conn().LastError());
                for (const QVariantMap& c : cols)
                    EXPECT_GE(rs->FieldIndex(Text(c, "Key")), 0) << "key " << S(Text(c, "Key")) << " is no field";
            }
            continue;
        }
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

// A combo field finds its values: a fixed or query family, or a list of its code with entries (or a
// table of its own with the columns the list loaders read).
TEST_P(VariantConfigTest, EveryComboFieldFindsItsList) {
    QHash<QString, QString> lists; // lower-cased code -> own table
    for (const QVariantMap& l : Rows(conn(), QStringLiteral("Select Code, tblName From Pub_TypeList")))
        lists.insert(Text(l, "Code").toLower(), Text(l, "tblName"));
    const QVector<QVariantMap> combos = Rows(
        sys(), QStringLiteral("Select ObjID, Code From DBTblField Where Style=1 Order By ObjID, Row, Col"));
    ASSERT_GE(combos.size(), 150);
    for (const QVariantMap& c : combos) {
        const QString code = Text(c, "Code");
        if (kListFreeFamilies.contains(Family(code))) continue;
        const QString list = ListCode(code).toLower();
        EXPECT_TRUE(lists.contains(list))
            << "kind " << Number(c, "ObjID") << " field " << S(code) << ": no list " << S(list);
    }
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        if (it.value().isEmpty()) continue;
        const QSet<QString>& f = Fields(it.value());
        for (const char* col : {"id", "name", "orderno"})
            EXPECT_TRUE(f.contains(QString::fromLatin1(col)))
                << "list " << S(it.key()) << ": " << S(it.value()) << " has no " << col;
    }
}

// The list IDs and codes the program opens by number or code, and the entry texts it compares.
TEST_P(VariantConfigTest, TheFixedListsHoldTheEntriesTheProgramCompares) {
    const QSet<int> ids = Ids(conn(), QStringLiteral("Select ID From Pub_TypeList"));
    for (int id :
         {1, 41, 42, 51, 71, 72, 81, 82, 83, 86, 123, 124, 131, 141, 142, 191, 193, 197, 202, 203, 227, 308})
        EXPECT_TRUE(ids.contains(id)) << "no list " << id;
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select tblName From Pub_TypeList Where ID=191")).toString(),
              QStringLiteral("CW_SubjectNew"));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select tblName From Pub_TypeList Where ID=131")).toString(),
              QStringLiteral("GZ_GZSZ"));
    // Change types carry their direction; the plain list and the directed one both read list 72.
    EXPECT_EQ(
        conn()
            .Scalar(QStringLiteral("Select Count(*) From Pub_TypeDetail Where ObjID=72 And InOutType=1"))
            .toInt(),
        2);
    EXPECT_EQ(
        conn()
            .Scalar(QStringLiteral("Select Count(*) From Pub_TypeDetail Where ObjID=72 And InOutType=-1"))
            .toInt(),
        2);
    struct Case {
        const char* list;
        QStringList texts;
    } cases[] = {
        {"ZCIOType", {"入库", "出库", "直接领用", "借出"}},
        {"UseState", {"完好", "正在维修或检验", "待报废", "已报废", "出库", "借出", "正常"}},
        {"IOState", {"完好", "在修"}},
        {"WXState", {"在修", "已结束"}},
        {"JYState", {"在检"}},
        {"WXType", {"保养"}},
        {"BYType", {"一保", "二保"}},
        {"DBState", {"调拨中", "已完成", "完成"}},
        {"LYType", {"入库", "调拨出库", "供应部队"}},
        {"EquipType", {"固定资产", "库存物资"}},
        {"Address", {"基地"}},
        {"ProjName", {"基地"}},
        {"SFKMode", {"储值卡扣除", "现金", "挂账", "免费"}},
        {"CkSet", {"配件仓库"}},
        {"Department", {"设备部"}},
    };
    for (const Case& c : cases) {
        const QStringList got = Entries(QString::fromLatin1(c.list));
        for (const QString& t : c.texts)
            EXPECT_TRUE(got.contains(t)) << c.list << " lacks " << S(t);
    }
    // The departments of the login (list 51) and of the user groups are the same names.
    QStringList groups;
    for (const QVariantMap& g : Rows(conn(), QStringLiteral("Select Name From Sys_UGroup Order By ID")))
        groups << Text(g, "Name");
    EXPECT_EQ(Entries(QStringLiteral("Department")), groups);
    // Flow steps of the transfer approval are read under flow 1 and under the kind's own number.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From OA_FLowDetail Where ObjID=1")).toInt(),
              conn().Scalar(QStringLiteral("Select Count(*) From OA_FLowDetail Where ObjID=6085")).toInt());
}

// Modules, property tabs, type lists, order kinds, reports and the command centre name only rows that
// exist; every command the navigation dispatcher opens and every kind's list has its right.
TEST_P(VariantConfigTest, ModulesTabsReportsRightsAndNavigationResolve) {
    const QSet<int> kinds = Ids(sys(), QStringLiteral("Select ID From DBTblList"));
    const QSet<int> grids = Ids(sys(), QStringLiteral("Select GridType From GridList"));
    const QSet<int> lists = Ids(conn(), QStringLiteral("Select ID From Pub_TypeList"));
    const QSet<int> roots = Ids(conn(), QStringLiteral("Select ID From Sys_Roles Where ParentID=0"));
    const QSet<int> reportGroups = Ids(sys(), QStringLiteral("Select ID From AnlyList Where ParentID=0"));
    const QSet<int> roles = RoleCodes();

    const QVector<QVariantMap> modules = Rows(sys(), QStringLiteral("Select * From SoftParm"));
    ASSERT_GE(modules.size(), 16);
    for (const QVariantMap& m : modules) {
        const int soft = Number(m, "SoftID");
        SCOPED_TRACE(soft);
        const QString table = Text(m, "TableName");
        ASSERT_TRUE(Exists(table)) << S(table);
        if (!Text(m, "ViewName").isEmpty()) {
            EXPECT_TRUE(Exists(Text(m, "ViewName")));
        }
        if (!Text(m, "TableGroup").isEmpty()) {
            EXPECT_TRUE(Exists(Text(m, "TableGroup")));
            EXPECT_TRUE(Fields(table).contains(Text(m, "ParentKey").toLower()))
                << "group key " << S(Text(m, "ParentKey"));
        }
        EXPECT_TRUE(grids.contains(Number(m, "GridType")));
        for (int k : Numbers(Text(m, "DBIDIndex")) + Numbers(Text(m, "CheckList")))
            EXPECT_TRUE(kinds.contains(k)) << k;
        for (int r : Numbers(Text(m, "RoleStrIndex")))
            EXPECT_TRUE(roots.contains(r)) << "role root " << r;
        for (int r : Numbers(Text(m, "RptStrIndex")))
            EXPECT_TRUE(reportGroups.contains(r)) << "report group " << r;
        for (int l : Numbers(Text(m, "StrNavIndex")) + Numbers(Text(m, "StrIndex")))
            EXPECT_TRUE(lists.contains(l)) << "list " << l;
    }

    for (const QVariantMap& t : Rows(sys(), QStringLiteral("Select * From TabPropInfo Order By OrderNo"))) {
        const int control = Number(t, "ControlType");
        if (control != 5 && control != 6) continue;
        SCOPED_TRACE(S(Text(t, "TabCaption")));
        EXPECT_TRUE(Exists(Text(t, "TableName")));
        if (!Text(t, "ViewName").isEmpty()) {
            EXPECT_TRUE(Exists(Text(t, "ViewName")));
        }
        EXPECT_TRUE(grids.contains(Number(t, "GridType")));
        EXPECT_TRUE(roles.contains(Number(t, "GridType") + 10000)) << "tab right";
    }

    for (const QVariantMap& t : Rows(sys(), QStringLiteral("Select * From TypeList"))) {
        SCOPED_TRACE(Number(t, "ID"));
        EXPECT_TRUE(Exists(Text(t, "TableName"))) << S(Text(t, "TableName"));
        if (!Text(t, "TableGroup").isEmpty()) {
            EXPECT_TRUE(Exists(Text(t, "TableGroup")));
            EXPECT_TRUE(Fields(Text(t, "TableName")).contains(Text(t, "ParentKey").toLower()));
        }
        EXPECT_TRUE(grids.contains(Number(t, "GridType")));
        // The item grid and the look-up columns of a grouped set, when it names them.
        for (const char* col : {"GridTypeG", "GridTypeCmb"})
            if (const int g = Number(t, col)) {
                EXPECT_TRUE(grids.contains(g)) << col << " " << g;
            }
    }

    // Reports: a tree under the groups; a report with a grid of its own finds it; the administrator's
    // report rights hold every report.
    const QString rights =
        conn().Scalar(QStringLiteral("Select PermString From Sys_Permission Where RoleID=100106")).toString();
    for (const QVariantMap& r : Rows(sys(), QStringLiteral("Select * From AnlyList Where ParentID<>0"))) {
        const int id = Number(r, "ID");
        EXPECT_TRUE(reportGroups.contains(Number(r, "ParentID"))) << id;
        if (Number(r, "BuildType") == 0 && Number(r, "GridType")) {
            EXPECT_TRUE(grids.contains(Number(r, "GridType"))) << id;
        }
        EXPECT_TRUE(rights.contains(QStringLiteral("|%1|").arg(id)))
            << "report " << id << " refused to the administrator";
    }

    // What the navigation dispatcher opens by number.
    for (int k : {122,  4139, 7016, 7018, 7019, 7020, 7021, 8164, 4213, 4088, 4072, 4073, 4074,
                  4076, 4078, 4080, 4081, 4048, 4087, 4104, 6027, 6073, 6003, 6026, 6042, 6045,
                  6104, 7082, 5036, 604,  1021, 4018, 5011, 5121, 523,  533,  534})
        EXPECT_TRUE(kinds.contains(k)) << "kind " << k;
    const QSet<int> typeLists = Ids(sys(), QStringLiteral("Select ID From TypeList"));
    for (int t : {21,  27,  28,  30,  71,  78,  79,  261, 401, 402, 403, 404, 406,
                  407, 408, 409, 410, 411, 412, 413, 414, 415, 416, 417, 610, 8111})
        EXPECT_TRUE(typeLists.contains(t)) << "type list " << t;
    const QSet<int> softs = Ids(sys(), QStringLiteral("Select SoftID From SoftParm"));
    for (int m : {1, 2, 3, 4, 5, 6, 7, 8, 34, 82, 106})
        EXPECT_TRUE(softs.contains(m)) << "module " << m;
    const QSet<int> orders = Ids(sys(), QStringLiteral("Select ID From OrderList"));
    for (int o :
         {1,  2,  3,  5,  6,  7,  8,  9,  10, 31, 32, 33, 35, 41, 42,  43,   45,   51,   52,   53,   54,
          55, 56, 57, 58, 61, 62, 63, 64, 65, 66, 71, 72, 81, 82, 101, 2451, 2453, 4831, 4841, 4871, 4881})
        EXPECT_TRUE(orders.contains(o)) << "order kind " << o;
    const QSet<int> reports = Ids(sys(), QStringLiteral("Select ID From AnlyList"));
    for (int r : {2, 74, 583, 584, 315})
        EXPECT_TRUE(reports.contains(r)) << "report " << r;
    const QSet<int> reportsEx = Ids(sys(), QStringLiteral("Select ID From AnlyListEx Where ParentID=0"));
    for (int r : {1, 2, 3, 5})
        EXPECT_TRUE(reportsEx.contains(r)) << "report group " << r;

    // Rights: the commands the dispatcher checks, the command centre's items and every listed kind.
    for (int c :
         {1047, 1049, 1051,  1056,  1063,  1064,   1079,   1080,   1081,   1082, 1083, 1084, 1085, 1086, 1087,
          1088, 1089, 1090,  1091,  1092,  1094,   1095,   1221,   1268,   1381, 1382, 1400, 1401, 1402, 1403,
          1474, 1475, 1485,  1601,  1602,  1603,   1604,   1605,   1611,   1612, 1613, 1076, 1473, 1606, 1607,
          1608, 1609, 1054,  1220,  1310,  1311,   1313,   1314,   1315,   1316, 1470, 1476, 1477, 1479, 1493,
          1495, 8111, 1206,  1497,  1503,  1504,   1506,   1507,   1508,   1509, 1510, 1511, 1513, 1514, 1610,
          1806, 1244, 1312,  1491,  1704,  1714,   1242,   1243,   1432,   1431, 1434, 1435, 1067, 1406, 1071,
          1295, 1296, 1297,  1298,  1317,  1409,   1410,   1416,   1417,   1500, 1516, 1517, 1518, 1246, 1218,
          1303, 1355, 1357,  1237,  1238,  1239,   1240,   1309,   1418,   1404, 1405, 1656, 1077, 1478, 1486,
          1487, 1488, 1492,  1494,  1498,  1499,   1501,   1502,   1505,   1512, 1804, 1805, 1031, 1293, 1073,
          1249, 1266, 1292,  1294,  1308,  1245,   1906,   1186,   1247,   1187, 1248, 1419, 2,    3,    1711,
          1712, 1713, 16003, 16104, 17072, 217338, 221338, 218138, 218038, 1811, 1813, 1814})
        EXPECT_TRUE(roles.contains(c)) << "no right for command " << c;
    for (const char* t : {"ListViewPos", "ListRelViewPos"}) {
        const QVector<QVariantMap> items =
            Rows(sys(), QStringLiteral("Select * From ") + QString::fromLatin1(t));
        EXPECT_FALSE(items.isEmpty()) << t;
        for (const QVariantMap& i : items)
            EXPECT_TRUE(roles.contains(Text(i, "Key").toInt())) << t << " " << S(Text(i, "Key"));
    }
    for (const QVariantMap& k : Rows(sys(), QStringLiteral("Select ID, MsgID, GridTypeC From DBTblList"))) {
        const int id = Number(k, "ID");
        bool isPage = false;
        for (const QVariantMap& o :
             Rows(sys(), QStringLiteral("Select ID From DBTblList Where GridTypeC=%1").arg(id)))
            isPage = isPage || Number(o, "ID") != id;
        if (!isPage) {
            EXPECT_TRUE(roles.contains(Number(k, "MsgID")))
                << "kind " << id << " list right " << Number(k, "MsgID");
        }
    }
}

VR_INSTANTIATE_DB_TEST(VariantConfigTest);

} // namespace
