// The settings the list window reads as it opens (its encrypted columns, the navigation lists, the
// value list of the query field) are read once while nothing is written through the account set's
// connection; a setting written through the program shows at the next opening.
#include "app/sys_parms.h"
#include "platform/db/db_driver.h"
#include "records/list/search_fixture.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class ListSettingsReadTest : public listtest::SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(rows());
        ASSERT_NO_FATAL_FAILURE(lookupRows());
    }
    // The window opened and its rows listed; the statements it sent on the account set's connection.
    int openCounted(std::unique_ptr<frmDocument>& w) {
        return vrtest::StatementsSent(conn(), [&] {
            w = openMain();
            EXPECT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));
        });
    }
    static QString navTexts(const frmDocument& w) {
        QStringList out;
        for (int i = 0; i < w.treeNavigate->topLevelItemCount(); ++i)
            out << w.treeNavigate->topLevelItem(i)->text(0);
        return out.join(u',');
    }
};

} // namespace

TEST_P(ListSettingsReadTest, ASecondOpeningReadsNoSettingAgainAndAWriteShowsAtTheNextOpening) {
    std::unique_ptr<frmDocument> w;
    const int first = openCounted(w);
    EXPECT_EQ(w->CryptFieldList, QString());
    EXPECT_EQ(navTexts(*w), QStringLiteral("部门,设备类别,使用状态"));
    w.reset();
    // The parameter, the navigation lists and the query field's list are not read again.
    const int second = openCounted(w);
    EXPECT_LE(second, first - 3) << first << " then " << second;
    w.reset();

    mdlSystem::SetParmValue(QStringLiteral("fieldcrypt6020"), QStringLiteral("Price|Name|"));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Pub_TypeList Set Name='设备分类' Where ID=601")));
    w = openMain();
    EXPECT_EQ(listed(*w), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(w->CryptFieldList, QStringLiteral("Price|Name|"));
    EXPECT_EQ(navTexts(*w), QStringLiteral("部门,设备分类,使用状态"));
}

VR_INSTANTIATE_DB_TEST(ListSettingsReadTest);
