// The monthly depreciation run on both engines: batches, lines, running totals and cost rows, the
// re-run, the month dialog, and a failure at any statement leaving the month as it was.
#include "core/core_links.h"
#include "core/msg_box.h"
#include "data/dlg_input_date.h"
#include "equip_fixture.h"
#include "records/equip/equip_links.h"
#include "records/equip/zjf_run.h"
#include "records/records_links.h"
#include "support/fail_each_statement.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>


namespace {

class ZjfRunTest : public equiptest::AccountSetTest {
protected:
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
    MsgBoxCapture boxes;

    void SetUp() override {
        AccountSetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlLinks::Core().now = [] { return QDateTime(QDate(2024, 7, 30), QTime(10, 0)); };
        gSession.UserName = QStringLiteral("王工");
        gSession.DBVer = 25;
        // 1 straight line, 2 sum of the years' digits without a scrap flag, 3 scrapped, 4 in use
        // only from the batch date on, 5 not depreciated.
        exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, OriginValue, EndValue, JRate, UseYears, "
                            "ZJType, ZJMethod, "
                            "BeginDate, DelFlag) Values "
                            "(1, 'E1', '车床', 12000, 600, 5, 5, 1, '平均年限法', ?, 0), "
                            "(2, 'E2', '铣床', 15500, 500, 0, 5, 2, '年数总和法', ?, Null), "
                            "(3, 'E3', '刨床', 9000, 0, 0, 5, 1, '平均年限法', ?, 1), "
                            "(4, 'E4', '钻床', 6000, 0, 0, 5, 1, '平均年限法', ?, 0), "
                            "(5, 'E5', '台钳', 800, 0, 0, 5, 0, '不计提折旧', ?, 0)"),
             {day(2020, 1, 15), day(2020, 1, 15), day(2020, 1, 15), day(2024, 6, 28), day(2021, 1, 1)});
        // A cost row of the roll-up and a line of another month with its cost row: never the run's.
        exec(QStringLiteral(
            "Insert Into Equip_ZJDetail (ID, PID, ObjID, ZJYear, ZJMonth, CurMonthZJVal) Values "
            "(900, 50, 1, 2024, 5, 190)"));
        exec(QStringLiteral("Insert Into Equip_FY (ObjID, ZJID, ZJF, FYLY) Values (1, 900, 190, '折旧费'), "
                            "(1, 1, 55, '维修费'), (2, 0, 7, '燃油费')"));
    }
    static QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
    bool run(int year, int month) {
        QString cond;
        return mdlRpt::RunEquipZJF(year, month, cond);
    }
    QStringList lines() {
        return rows(
            QStringLiteral("Select ObjID, ZJYear, ZJMonth, PID, SYMonths, CurMonthZJVal, LjZjVal From "
                           "Equip_ZJDetail Order By ZJYear, ZJMonth, ObjID"));
    }
    QStringList costs() {
        return rows(QStringLiteral("Select F.ObjID, F.ZJF, F.FYLY, D.ZJMonth From Equip_FY As F Left Join "
                                   "Equip_ZJDetail As D On D.ID=F.ZJID Order By F.FYLY, F.ObjID, F.ZJF"));
    }
    QStringList sums() {
        return rows(QStringLiteral("Select ID, SumZJVal From EquipMent Order By ID"), true);
    }
    QStringList state() {
        return lines() + costs() + sums() + rows(QStringLiteral("Select * From Equip_ZJB"));
    }
};

TEST_P(ZjfRunTest, BooksTheMonthAndARerunReplacesIt) {
    ASSERT_TRUE(run(2024, 6));
    EXPECT_EQ(rows(QStringLiteral("Select ID, ZJYear, ZJMonth, BillMan From Equip_ZJB")),
              QStringList{"1|2024|6|王工"});
    EXPECT_EQ(scalar(QStringLiteral("Select ZJDate From Equip_ZJB")).toDate(), QDate(2024, 6, 28));
    const QStringList june = {"1|2024|5|50||190|", "1|2024|6|1|53|190|10070",
                              "2|2024|6|1|53|83.3333|14416.6667", "5|2024|6|1|41|0|0"};
    EXPECT_EQ(lines(), june);
    // One cost row per line, keyed by it; the roll-up's rows and another month's stay.
    EXPECT_EQ(costs(), (QStringList{"1|190|折旧费|5", "1|190|折旧费|6", "2|83.3333|折旧费|6", "5|0|折旧费|6",
                                    "2|7|燃油费|", "1|55|维修费|"}));
    EXPECT_EQ(sums(), (QStringList{"1|380", "2|83.3333", "3|null", "4|null", "5|0"}));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From EquipMent Where DelFlag Is Null")).toInt(), 0);

    // The same month again: the batch keeps its key, the totals stay, nothing is counted twice.
    mdlLinks::Core().now = [] { return QDateTime(QDate(2024, 8, 2), QTime(9, 0)); };
    ASSERT_TRUE(run(2024, 6));
    EXPECT_EQ(rows(QStringLiteral("Select ID, ZJYear, ZJMonth From Equip_ZJB")), QStringList{"1|2024|6"});
    EXPECT_EQ(scalar(QStringLiteral("Select ZJDate From Equip_ZJB")).toDate(), QDate(2024, 6, 2));
    EXPECT_EQ(lines(), june);
    EXPECT_EQ(sums(), (QStringList{"1|380", "2|83.3333", "3|null", "4|null", "5|0"}));
    EXPECT_EQ(costs().size(), 6);
    EXPECT_EQ(boxes.Count(), 0);

    // July adds to the totals under a second batch.
    ASSERT_TRUE(run(2024, 7));
    EXPECT_EQ(rows(QStringLiteral("Select ID, ZJMonth From Equip_ZJB Order By ID")),
              (QStringList{"1|6", "2|7"}));
    // Money columns keep four decimals on the server: compare the sum to a cent.
    EXPECT_NEAR(scalar(QStringLiteral("Select SumZJVal From EquipMent Where ID=2")).toDouble(), 166.6667,
                0.001);
    exec(QStringLiteral("Update EquipMent Set SumZJVal=0 Where ID=2"));
    EXPECT_EQ(sums(), (QStringList{"1|570", "2|0", "3|null", "4|100", "5|0"}));
}

// Two runs of one month at once: the second waits for the first and replaces its lines, never
// adding its own beside them (on the server; the file engine serialises whole transactions).
TEST_P(ZjfRunTest, ASecondRunOfTheMonthWaitsAndReplacesTheFirstOnesLines) {
    if (!isPg()) GTEST_SKIP() << "the file engine writes one transaction at a time";
    ASSERT_TRUE(run(2024, 6));
    const QStringList june = lines();
    bool ok = false;
    ASSERT_TRUE(whileAnotherSessionHolds(QStringLiteral("Equip_ZJDetail"),
                                         QStringLiteral("Insert Into Equip_ZJDetail (ID, PID, ObjID, ZJYear, "
                                                        "ZJMonth, CurMonthZJVal) Values (5000, 1, 4, 2024, 6, 1)"),
                                         [&] { ok = run(2024, 6); }));
    ASSERT_TRUE(ok);
    EXPECT_EQ(lines(), june);
}

// Equipment that no longer qualifies loses its line of the month, and its total follows.
TEST_P(ZjfRunTest, ARerunRecomputesTheTotalOfEquipmentLeftOut) {
    ASSERT_TRUE(run(2024, 6));
    exec(QStringLiteral("Update EquipMent Set DelFlag=1 Where ID=2"));
    ASSERT_TRUE(run(2024, 6));
    EXPECT_EQ(sums(), (QStringList{"1|380", "2|0", "3|null", "4|null", "5|0"}));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_FY Where ObjID=2 And FYLY='折旧费'")).toInt(),
              0);

    // With nothing left to take, the month's lines and their cost rows go.
    exec(QStringLiteral("Update EquipMent Set DelFlag=1"));
    ASSERT_TRUE(run(2024, 6));
    EXPECT_EQ(lines(), QStringList{"1|2024|5|50||190|"});
    EXPECT_EQ(sums(), (QStringList{"1|190", "2|0", "3|null", "4|null", "5|0"}));
    EXPECT_EQ(costs(), (QStringList{"1|190|折旧费|5", "2|7|燃油费|", "1|55|维修费|"}));
}

TEST_P(ZjfRunTest, AFailureAnywhereKeepsTheMonthAsItWas) {
    ASSERT_TRUE(run(2024, 6));
    exec(QStringLiteral("Update EquipMent Set OriginValue=24000 Where ID=1"));
    const QStringList before = state();
    vrtest::FailEachStatementInTurn(
        conn(), {.prepare = [&] { boxes.Clear(); },
                 .op = [&] { return run(2024, 6); },
                 .afterFailure =
                     [&](int) {
                         ASSERT_EQ(state(), before);
                         EXPECT_EQ(boxes.Count(), 0); // logged only
                     }});
    EXPECT_EQ(sums()[0], QStringLiteral("1|570"));
    EXPECT_TRUE(dir.ErrorLog().contains("AutoEquipZJF"));
}

// The month dialog as the user meets it: Cancel changes nothing, OK books the chosen month.
TEST_P(ZjfRunTest, TheMonthDialogCancelAndOK) {
    QString answer = QStringLiteral("cancel");
    int shown = 0;
    mdlLinks::Records().runModal = [&](QDialog& d) {
        ++shown;
        d.show();
        auto* year = d.findChild<QLineEdit*>(QStringLiteral("txtYear"));
        auto* month = d.findChild<QComboBox*>(QStringLiteral("cmbPeriod"));
        ASSERT_TRUE(year && month);
        EXPECT_EQ(year->text(), QStringLiteral("2024"));
        EXPECT_EQ(month->currentText(), QStringLiteral("7"));
        year->clear();
        QTest::keyClicks(year, QStringLiteral("2024"));
        month->setCurrentIndex(5);
        QTest::mouseClick(d.findChild<QPushButton*>(answer == QLatin1String("ok")
                                                        ? QStringLiteral("cmdOK")
                                                        : QStringLiteral("cmdCancel")),
                          Qt::LeftButton);
    };
    const QStringList before = state();
    QString cond;
    mdlRpt::AutoEquipZJF(QString(), cond);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(cond.isEmpty());

    answer = QStringLiteral("ok");
    cond = QStringLiteral("Code<>'E2'");
    mdlRpt::AutoEquipZJF(QString(), cond);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(cond, QStringLiteral(" And Code<>'E2' And BeginDate<? And DelFlag=0"));
    EXPECT_EQ(rows(QStringLiteral("Select ObjID From Equip_ZJDetail Where ZJMonth=6 Order By ObjID")),
              (QStringList{"1", "5"}));
    EXPECT_EQ(boxes.Count(), 0);
}

// The dialog's year is taken as it comes: one that makes no date books no line and says nothing.
TEST_P(ZjfRunTest, AYearThatMakesNoDateBooksNothing) {
    EXPECT_TRUE(run(0, 6));
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_ZJDetail Where ZJYear=0")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_ZJB Where ZJYear=0 And ZJMonth=6")).toInt(),
              1);
}

// The total of one equipment, as the cost roll-up asks for it: all its lines, 0 without any.
TEST_P(ZjfRunTest, TheTotalOfOneEquipmentSumsAllItsLines) {
    exec(QStringLiteral("Insert Into Equip_ZJDetail (ID, PID, ObjID, ZJYear, ZJMonth, CurMonthZJVal) Values "
                        "(901, 51, 1, 2024, 4, 10.5)"));
    mdlRpt::UpdateEquipSumZJF(1);
    mdlRpt::UpdateEquipSumZJF(2);
    EXPECT_EQ(sums().mid(0, 2).join(u' ').toStdString(), "1|200.5 2|0");
}

VR_INSTANTIATE_DB_TEST(ZjfRunTest);

} // namespace

namespace {

// 查看折旧信息 of the list: today's figures of the asset's row, through the installed link.
class ZjfLinksTest : public equiptest::AccountSetTest {
protected:
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    mdlLinks::KeepLinks<RecordsLinks> keepRecords{mdlLinks::Records()};
};

TEST_P(ZjfLinksTest, TheDepreciationTextShowsTodaysFigures) {
    mdlLinks::Core().now = [] { return QDateTime(QDate(2021, 3, 10), QTime(8, 0)); };
    exec(QStringLiteral(
             "Insert Into EquipMent (ID, Code, OriginValue, EndValue, JRate, UseYears, ZJType, ZJMethod, "
             "BeginDate, DelFlag) Values (1, 'E1', 12000, 600, 5, 5, 1, '平均年限法', ?, 0)"),
         {QDateTime(QDate(2020, 1, 15), QTime(0, 0))});
    mdlDoc::InstallEquipDepreciationLinks();
    const RecordsLinks& links = mdlLinks::Records();
    ASSERT_TRUE(links.depreciationText && links.monthlyDepreciation && links.splitEquip &&
                links.equipAutoScrap && links.equipAutoRent && links.equipAutoDetails);
    const QString text =
        links.depreciationText(conn().OpenRecordset(QStringLiteral("Select * From EquipMent")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("折旧方法:平均年限法\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("使用月数:14\r\n累计折旧:2660\r\n净值:9340\r\n")))
        << text.toStdString();
}

VR_INSTANTIATE_DB_TEST(ZjfLinksTest);

} // namespace
