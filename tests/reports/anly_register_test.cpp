// The goods family in the dispatch table: each of its grid types reaches its analysis with the
// window's values (told apart by what the analysis hands back).
#include "anly_fixture.h"
#include "reports/analysis_dispatch.h"

#include <QFile>

namespace anlytest {

class AnlyRegisterTest : public AnlyDbTest {
protected:
    // The shown column keys of the shipped layout of a grid type.
    static QStringList layoutKeys(int gridType) {
        QFile f(vrtest::SourcePath("/schema/vrcfg/GridDisp/") + QString::number(gridType) +
                QStringLiteral(".rows"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << gridType;
        QStringList keys;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList cells = lines[i].split(QLatin1Char('\t'));
            if (cells.size() > 9 && cells[9] == QStringLiteral("0")) keys << cells[2];
        }
        EXPECT_FALSE(keys.isEmpty()) << gridType;
        return keys;
    }
    // Every shown column of the layout has its field in the analysis's result.
    static void expectLayoutFilled(int gridType, vdb::Recordset& rs) {
        static const QList<int> shipped{51, 52, 53, 61,  62,  63,  71,  72, 73,
                                        74, 75, 76, 405, 413, 415, 420, 423};
        if (!shipped.contains(gridType)) return; // the second set of types shares no layout of its own
        for (const QString& key : layoutKeys(gridType))
            EXPECT_TRUE(rs.HasField(key)) << gridType << " " << key.toStdString();
    }
};

TEST_P(AnlyRegisterTest, EveryGridTypeReachesItsAnalysis) {
    lines({
        {"P1", 21, "2024-02-10", "A01", 5, 1, 50, "个", "M1", "一号库", nullptr, nullptr, nullptr, 10, "甲"},
        {"P2", 21, "2024-03-10", "A01", 5, 1, 50, "个", "M1", "一号库", nullptr, nullptr, nullptr, 10, "甲"},
    });
    mdlRpt::RegisterGoodsAnalyses();
    struct Case {
        std::initializer_list<int> types;
        const char* field; // a field only that analysis hands back; nullptr: no rows (the other side)
        const char* value = nullptr; // the first row's value; nullptr: no rows
    } cases[] = {
        {{51, 161}, "maxprice", "10"},      {{61, 171}, nullptr},
        {{52, 162}, "TotalPrice", "100"},   {{62, 172}, nullptr},
        {{53, 163}, "PreSumPrice", "50"},   {{63, 173, 519}, "PreSumPrice"},
        {{71, 181}, "PerAmount", "100"},    {{72, 182}, "FirstMonth", "2"},
        {{73, 75, 183, 185}, "CKName", ""}, {{74, 184}, "CKName", "一号库"},
        {{76, 186}, "SumQMAmount", "10"},   {{420}, "GroupName", ""},
        {{423}, "SumQCAmount", "5"},
    };
    for (const Case& c : cases)
        for (int type : c.types) {
            SCOPED_TRACE(type);
            const mdlRpt::AnalysisEntry* entry = mdlRpt::FindAnalysis(type);
            ASSERT_NE(entry, nullptr);
            mdlRpt::AnlyRs rs;
            mdlRpt::AnalysisArgs args;
            args.gridType = type;
            args.recordSet = &rs;
            args.startDate = QStringLiteral("2024-03-01");
            args.endDate = QStringLiteral("2024-03-31");
            args.year = QStringLiteral("2024");
            args.periodList = QStringList{"1月", "2月", "3月"};
            args.periodIndex = 2;
            args.goodsKeys = QStringLiteral("CLCode,Unit,CLName,XHType ");
            const mdlRpt::AnalysisOutcome out = (*entry)(args);
            EXPECT_TRUE(out.ran && out.ok);
            if (!c.field) {
                EXPECT_FALSE(rs);
                continue;
            }
            ASSERT_TRUE(rs);
            ASSERT_TRUE(rs->HasField(QString::fromLatin1(c.field)));
            expectLayoutFilled(type, *rs);
            ASSERT_EQ(rs->IsEmpty(), c.value == nullptr);
            if (c.value) {
                rs->MoveFirst();
                EXPECT_EQ(cellText(rs->Value(QString::fromLatin1(c.field))), QString::fromUtf8(c.value));
            }
        }
    // The ledger hands its text on to the paged loading.
    for (int type : {405, 413, 415}) {
        SCOPED_TRACE(type);
        mdlRpt::AnlyRs rs;
        mdlRpt::AnalysisArgs args;
        args.recordSet = &rs;
        args.startDate = QStringLiteral("2024-03-01");
        args.endDate = QStringLiteral("2024-03-31");
        args.goodsKeys = QStringLiteral("CLCode,Unit,CLName,XHType ");
        const mdlRpt::AnalysisOutcome out = (*mdlRpt::FindAnalysis(type))(args);
        EXPECT_TRUE(out.ok);
        EXPECT_EQ(
            out.continuationSql.startsWith(QStringLiteral("Select * From Anly_CJMX0071 Order By CKName,")),
            type == 405)
            << out.continuationSql.toStdString();
        EXPECT_EQ(rows(QStringLiteral("Select Count(*) From (") +
                       out.continuationSql.section(" Order By", 0, 0) + QStringLiteral(") q")),
                  QStringList{"3"});
    }
}

VR_INSTANTIATE_DB_TEST(AnlyRegisterTest);

} // namespace anlytest
