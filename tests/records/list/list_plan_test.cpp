// Every list of a shipped kind reads its first page by an index in its default order, without the
// engine sorting every record first; a record is read back by its key, never by a walk of the view.
#include "platform/db/recordset.h"
#include "records/list/list_fixture.h"

#include <gtest/gtest.h>

namespace {

// A list window of the configuration as the program opens it: by its module row, or by its record
// kind row.
struct Kind {
    long id;
    QString table; // empty: a module (SoftParm)
};

class ListPlanTest : public listtest::ListTest {
protected:
    listtest::ProgramLinksForTest links;

    std::vector<Kind> shippedKinds() {
        std::vector<Kind> kinds;
        for (const auto& [sql, table] : {std::pair{"Select SoftID From SoftParm Order By SoftID", QString()},
                                         std::pair{"Select ID From DBTblList Order By ID", QStringLiteral("DBTblList")}}) {
            auto rs = gDbSys->OpenRecordset(QString::fromLatin1(sql));
            EXPECT_TRUE(rs) << gDbSys->LastError().toStdString();
            for (; rs && !rs->EOF_(); rs->MoveNext())
                kinds.push_back({long(rs->Value(0).toLongLong()), table});
        }
        return kinds;
    }
};

TEST_P(ListPlanTest, EveryShippedKindReadsItsFirstPageAndARecordByIndex) {
    vrtest::PlanAsForLargeTables(conn());
    const std::vector<Kind> kinds = shippedKinds();
    ASSERT_GT(kinds.size(), 100u);
    int views = 0, knownSorts = 0;
    for (const Kind& k : kinds) {
        frmDocument doc;
        if (k.table.isEmpty())
            doc.Init(k.id, nullptr);
        else
            doc.InitEx(k.id, k.table, nullptr);
        const mdlDoc::MainListSql st = doc.MainListStatement({}, 0);
        const std::string where = (k.table.isEmpty() ? "module " : "kind ") + std::to_string(k.id) + ": " +
                                  st.sql.toStdString();
        SCOPED_TRACE(where);
        // The window's own first read, then the record set's, whose order ends in the key.
        const QStringList first = conn().QueryPlan(st.sql + QStringLiteral(" Limit 301"), st.values);
        if (first.isEmpty()) {
            ADD_FAILURE() << conn().LastError().toStdString();
            continue;
        }
        vdb::RecordsetPtr rs = conn().OpenRecordsetP(st.sql, st.values, 300);
        ASSERT_TRUE(rs) << conn().LastError().toStdString();
        const QStringList page = conn().QueryPlan(rs->BlockStatement(), st.values + QVariantList{300, 0}, true);
        ASSERT_FALSE(page.isEmpty()) << rs->BlockStatement().toStdString() << conn().LastError().toStdString();
        // Known exception: on PostgreSQL a list ordered by the key through a view sorts, as the server
        // cannot tell the view's key column holds no Null and Jet's Nulls-first order needs an index
        // of that order, which the key's is not.
        if (isPg() && !doc.ViewName().isEmpty() && st.sql.endsWith(QLatin1String("Order By ID"))) {
            ++knownSorts;
        } else {
            EXPECT_FALSE(vrtest::PlanSortsAll(first, GetParam())) << first.join(u'\n').toStdString();
            EXPECT_FALSE(vrtest::PlanSortsAll(page, GetParam())) << page.join(u'\n').toStdString();
        }

        // The input window reads a saved record back through the view by its key.
        if (doc.ViewName().isEmpty()) continue;
        ++views;
        const QStringList one =
            conn().QueryPlan(QStringLiteral("Select * From ") + doc.ViewName() + QStringLiteral(" Where ID=?"), {7});
        ASSERT_FALSE(one.isEmpty()) << conn().LastError().toStdString();
        EXPECT_FALSE(vrtest::PlanScansAll(one, GetParam())) << one.join(u'\n').toStdString();
    }
    EXPECT_GT(views, 20);
    EXPECT_LE(knownSorts, 10);
}

} // namespace

VR_INSTANTIATE_DB_TEST(ListPlanTest);
