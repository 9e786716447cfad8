// The employee list as a user opens it: on a new day the first opening recalculates service and age
// before the rows are read, a later one the same day does not; both list forms do this.
#include "app/sys_parms.h"
#include "records/list/list_fixture.h"

namespace {

class AutoCalcListTest : public listtest::ListTest {
protected:
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};

    void SetUp() override {
        ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gParmCache.clear();
        gSession.DBVer = 19;
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into RS_Employee (ID, Code, Name, RZDate, birthday, "
                                                   "ZZState, WorkYears, Age) Values (1, 'E1', '张三', ?, ?, '在职', 77, 77)"),
                                    {QDateTime(QDate(2023, 12, 31), QTime(0, 0)),
                                     QDateTime(QDate(1990, 3, 16), QTime(0, 0))}));
        mdlSystem::SetParmValue(QStringLiteral("RSAutoCalcAge"), QStringLiteral("2024-03-14"));
    }
    void TearDown() override {
        gParmCache.clear();
        ListTest::TearDown();
    }
    // Opens the employee list (kind 7010) in the form; the age the list shows, the service the table holds.
    std::pair<QString, int> openEmployees(const QString& form, const QDate& today) {
        mdlLinks::Core().now = [today] { return QDateTime(today, QTime(8, 0)); };
        frmDocument w(form);
        w.InitEx(7010, QStringLiteral("DBTblList"), nullptr);
        w.resize(900, 600);
        w.show();
        EXPECT_TRUE(listtest::SettleList(w));
        QString shown;
        const int col = w.grdPage->ColIndex(QStringLiteral("Age"));
        EXPECT_GT(col, 0);
        EXPECT_GT(w.grdPage->Rows(), w.grdPage->FixedRows());
        if (col > 0 && w.grdPage->Rows() > w.grdPage->FixedRows())
            shown = w.grdPage->TextMatrix(w.grdPage->FixedRows(), col);
        w.close();
        return {shown, conn().Scalar(QStringLiteral("Select WorkYears From RS_Employee")).toInt()};
    }
};

TEST_P(AutoCalcListTest, TheFirstOpeningOfANewDayRecalculatesBeforeTheRowsAreRead) {
    auto [shown, stored] = openEmployees(QStringLiteral("dlgCustomer"), QDate(2024, 3, 15));
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(shown, QStringLiteral("34")); // the recalculated age is what the first page shows
    EXPECT_EQ(mdlSystem::GetParmValue(QStringLiteral("RSAutoCalcAge"), QString()).toString(),
              QStringLiteral("2024-03-15"));
    // Once a day: a second opening the same day leaves the columns alone.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update RS_Employee Set WorkYears=77, Age=77")));
    EXPECT_EQ(openEmployees(QStringLiteral("frmDocument"), QDate(2024, 3, 15)), std::make_pair(QStringLiteral("77"), 77));
    // The main list form on the next day: its early first page already shows the recalculated age.
    EXPECT_EQ(openEmployees(QStringLiteral("frmDocument"), QDate(2024, 3, 16)), std::make_pair(QStringLiteral("34"), 1));
    EXPECT_EQ(boxes.Count(), 0);
}

VR_INSTANTIATE_DB_TEST(AutoCalcListTest);

} // namespace
