// The depreciation calculator: each method's figures at given dates, scrapping, lives of a year or
// less, the text of GetMsg and the setters of the form's value fields.
#include "data/grid_totals.h"
#include "records/equip/zjf_calc.h"

#include <gtest/gtest.h>

#include <QDate>
#include <cmath>

namespace {

clsZJF zjfMake(const char* method, double origin, double end, double jrate, double years, const char* begin) {
    clsZJF z;
    z.ZJMethod = QString::fromUtf8(method);
    z.OriginValue = origin;
    z.EndValue = end;
    z.JRate = jrate;
    z.UseYears = years;
    z.BeginDate = QString::fromLatin1(begin);
    return z;
}

clsZJF zjfAt(clsZJF z, const QString& date) {
    z.CalcDate = date;
    z.Calc();
    return z;
}

QString zjfT(double v) {
    return mdlGridEx::SumText(v);
}

// Figures as text: SYMonths|SYYears|CurMonthZJVal|CurYearZJVal|LjZjVal|CurVal
QString zjfFigures(const clsZJF& z) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(z.SYMonths)
        .arg(z.SYYears)
        .arg(zjfT(z.CurMonthZJVal), zjfT(z.CurYearZJVal), zjfT(z.LjZjVal), zjfT(z.CurVal));
}

TEST(ZjfCalcTest, FiguresOfEachMethodAtGivenDates) {
    const clsZJF line = zjfMake("平均年限法", 12000, 600, 5, 5, "2020-01-15");
    const clsZJF syd = zjfMake("年数总和法", 15500, 500, 0, 5, "2020-01-15");
    const clsZJF ddb = zjfMake("双倍余额法", 10000, 400, 4, 5, "2020-01-15");
    struct Case {
        const clsZJF* calc;
        const char* date;
        const char* figures;
    } cases[] = {
        // straight line within the life, its last month, past it
        {&line, "2021-03-10", "14|2|190|570|2660|9340"},
        {&line, "2025-01-10", "60|5|190|190|11400|600"},
        {&line, "2025-02-10", "61|5|0|0|11400|600"},
        // a start at the month's end counts one month; a start in the month of the date none
        {&line, "2020-02-01", "1|1|190|190|190|11810"},
        {&line, "2020-01-31", "0|0|0|0|0|12000"},
        {&line, "2019-12-31", "-1|0|0|0|0|12000"},
        // sum of the years' digits: whole years, a partly used year, before use, past the life
        {&syd, "2022-01-20", "24|2|333.333333333333|0|9000|6500"},
        {&syd, "2022-04-20", "27|3|250|0|9750|5750"},
        {&syd, "2020-01-20", "0|0|0|0|0|15500"},
        {&syd, "2025-02-20", "61|5|0|0|15000|500"},
        // double declining balance: declining years, the last two years, the end of life
        {&ddb, "2021-01-15", "12|1|333.333333333333|0|4000|6000"},
        {&ddb, "2023-01-15", "36|3|120|0|7840|2160"},
        {&ddb, "2023-07-15", "42|4|90|1080|8380|1620"},
        {&ddb, "2025-02-15", "61|5|0|0|9600|400"},
    };
    for (const Case& c : cases) {
        const clsZJF z = zjfAt(*c.calc, QString::fromLatin1(c.date));
        EXPECT_EQ(zjfFigures(z).toStdString(), c.figures) << c.calc->ZJMethod.toStdString() << " " << c.date;
    }
    const clsZJF z = zjfAt(line, QStringLiteral("2021-03-10"));
    EXPECT_DOUBLE_EQ(z.YearZJRate, 0.19);
    EXPECT_DOUBLE_EQ(z.MonthZJRate, 0.19 / 12);
    const clsZJF s = zjfAt(syd, QStringLiteral("2022-01-20"));
    EXPECT_DOUBLE_EQ(s.SumYear, 15);
    EXPECT_DOUBLE_EQ(s.YearZJRate, 4.0 / 15);
}

// Whatever the method, the months booked one by one add up to the accumulated depreciation, so the
// monthly run and the report of a period agree.
TEST(ZjfCalcTest, BookedMonthsAddUpToTheAccumulatedDepreciation) {
    const clsZJF calcs[] = {
        zjfMake("平均年限法", 12000, 600, 5, 5, "2020-01-15"),
        zjfMake("年数总和法", 15500, 500, 0, 5, "2020-01-15"),
        zjfMake("年数总和法", 1000, 100, 0, 0.5, "2020-01-15"),
        zjfMake("双倍余额法", 10000, 400, 4, 5, "2020-01-15"),
        zjfMake("双倍余额法", 9000, 0, 0, 1, "2020-01-15"),
        zjfMake("双倍余额法", 9000, 300, 0, 3, "2020-01-15"),
        zjfMake("不计提折旧", 9000, 300, 0, 3, "2020-01-15"),
    };
    for (const clsZJF& c : calcs) {
        double booked = 0;
        for (int n = 0; n <= c.UseYears * 12 + 4; ++n) {
            const QDate d = QDate(2020, 1, 20).addMonths(n);
            const clsZJF z = zjfAt(c, d.toString(QStringLiteral("yyyy-MM-dd")));
            booked += z.CurMonthZJVal;
            ASSERT_NEAR(booked, z.LjZjVal, 1e-6)
                << c.ZJMethod.toStdString() << " life " << c.UseYears << " month " << n;
            EXPECT_NEAR(z.CurVal, c.OriginValue - z.LjZjVal, 1e-6);
        }
        if (c.ZJMethod != QStringLiteral("不计提折旧")) {
            EXPECT_NEAR(booked, c.OriginValue - c.EndValue, 1e-6);
        }
    }
}

TEST(ZjfCalcTest, ScrappedBeforeAndAfterTheDate) {
    clsZJF z = zjfMake("平均年限法", 12000, 600, 5, 5, "2020-01-15");
    z.DelFlag = true;
    z.DelDate = QStringLiteral("2021-03-05");
    // Scrapped three months before: the figures of the scrapping month, nothing this month, the
    // months counted to the date.
    const clsZJF before = zjfAt(z, QStringLiteral("2021-06-10"));
    EXPECT_EQ(zjfFigures(before).toStdString(), "17|2|0|570|2660|9340");
    // Scrapped in an earlier year: nothing for this year.
    EXPECT_EQ(zjfFigures(zjfAt(z, QStringLiteral("2022-02-10"))).toStdString(), "25|2|0|0|2660|9340");
    // Scrapped after the date: computed as in use.
    z.DelDate = QStringLiteral("2021-09-01");
    EXPECT_EQ(zjfFigures(zjfAt(z, QStringLiteral("2021-03-10"))).toStdString(), "14|2|190|570|2660|9340");
}

TEST(ZjfCalcTest, LivesOfZeroAndOfFractionalYears) {
    clsZJF zero = zjfAt(zjfMake("平均年限法", 1200, 0, 0, 0, "2020-01-15"), QStringLiteral("2020-04-10"));
    EXPECT_EQ(zero.UseYears, 1);
    EXPECT_EQ(zjfFigures(zero).toStdString(), "3|1|100|300|300|900");
    EXPECT_TRUE(zero.GetMsg().contains(QStringLiteral("使用年限:1\r\n")));

    clsZJF half = zjfAt(zjfMake("平均年限法", 3000, 0, 0, 2.5, "2020-01-15"), QStringLiteral("2022-08-10"));
    EXPECT_DOUBLE_EQ(half.SumYear, 3);
    EXPECT_EQ(half.UseMonths, 30);
    EXPECT_EQ(zjfFigures(half).toStdString(), "31|2|0|0|3000|0"); // past the life from month 31

    // Under a year, month by month: 6 months, the first carrying 6/21 of the amount.
    clsZJF months =
        zjfAt(zjfMake("年数总和法", 2200, 100, 0, 0.5, "2020-01-15"), QStringLiteral("2020-02-10"));
    EXPECT_DOUBLE_EQ(months.SumMonhs, 21);
    EXPECT_DOUBLE_EQ(months.MonthZJRate, 6.0 / 21);
    EXPECT_EQ(zjfT(months.CurMonthZJVal), QStringLiteral("600"));
    EXPECT_EQ(zjfT(months.YearZJRate * 21), QStringLiteral("72"));
}

TEST(ZjfCalcTest, OnlyTheMethodNameCountsAndEachCalcStartsAfresh) {
    clsZJF z = zjfMake("平均年限法", 12000, 600, 5, 5, "2020-01-15");
    z.ZJType = 2;
    z.CalcDate = QStringLiteral("2021-03-10");
    z.Calc();
    EXPECT_EQ(zjfFigures(z).toStdString(), "14|2|190|570|2660|9340");
    z.CalcDate = QStringLiteral("2025-02-10");
    z.Calc();
    EXPECT_EQ(
        zjfFigures(z).toStdString(),
        zjfFigures(zjfAt(zjfMake("平均年限法", 12000, 600, 5, 5, "2020-01-15"), QStringLiteral("2025-02-10")))
            .toStdString());
    // No depreciation, and a name that is none of the four: the original value stays.
    for (const char* name : {"不计提折旧", "其他"}) {
        const clsZJF n = zjfAt(zjfMake(name, 5000, 100, 2, 5, "2020-01-15"), QStringLiteral("2022-01-10"));
        EXPECT_EQ(zjfFigures(n).toStdString(), "24|2|0|0|0|5000") << name;
        EXPECT_EQ(n.YearZJRate, 0);
    }
}

TEST(ZjfCalcTest, DatesThatAreNoDatesFailTheCalculation) {
    for (const char* begin : {"", "soon", "2020-13-40"}) {
        clsZJF z = zjfMake("平均年限法", 12000, 600, 5, 5, begin);
        z.CalcDate = QStringLiteral("2021-03-10");
        EXPECT_ANY_THROW(z.Calc()) << begin;
        EXPECT_EQ(z.LjZjVal, 0);
        EXPECT_EQ(z.CurVal, 0);
    }
    clsZJF z = zjfMake("平均年限法", 12000, 600, 5, 5, "2020-01-15");
    z.DelFlag = true;
    z.DelDate = QStringLiteral("never");
    z.CalcDate = QStringLiteral("2021-03-10");
    EXPECT_ANY_THROW(z.Calc());
}

TEST(ZjfCalcTest, GetMsgShowsTheLastFigures) {
    const clsZJF z =
        zjfAt(zjfMake("平均年限法", 12000, 600, 5, 5, "2020-01-15"), QStringLiteral("2021-03-10"));
    EXPECT_EQ(
        z.GetMsg(),
        QStringLiteral("折旧方法:平均年限法\r\n使用年限:5\r\n期初值:12000\r\n净残值:600\r\n残值率:5%\r\n"
                       "使用年数:2\r\n使用月数:14\r\n累计折旧:2660\r\n净值:9340\r\n年折旧率:19%\r\n"
                       "月折旧率:1.58%\r\n本月折旧:190\r\n"));
}

TEST(ZjfCalcTest, SettersKeepTheValueFieldsConsistent) {
    clsZJF z;
    z.SetOriginValue(2000); // no rate yet: the residual value follows it at 0
    EXPECT_EQ(z.EndValue, 0);
    z.SetJRate(5);
    EXPECT_DOUBLE_EQ(z.EndValue, 100);
    z.SetEndValue(300);
    EXPECT_DOUBLE_EQ(z.JRate, 15);
    z.SetOriginValue(4000);
    EXPECT_DOUBLE_EQ(z.EndValue, 600);
    z.SetOriginValue(0); // 0 leaves the residual value as it was
    EXPECT_DOUBLE_EQ(z.EndValue, 600);
    z.SetEndValue(50); // no original value: the rate stays
    EXPECT_DOUBLE_EQ(z.JRate, 15);
    z.SetPrice(12.5);
    z.SetAmount(4);
    EXPECT_DOUBLE_EQ(z.OriginValue, 50);
    EXPECT_DOUBLE_EQ(z.EndValue, 7.5);
    z.SetPrice(10);
    EXPECT_DOUBLE_EQ(z.OriginValue, 40);
    EXPECT_DOUBLE_EQ(z.EndValue, 6);

    // The product always rules, even with a factor still 0.
    clsZJF typed;
    typed.SetJRate(5);
    typed.SetOriginValue(10000);
    typed.SetAmount(2);
    EXPECT_EQ(typed.OriginValue, 0);
    EXPECT_EQ(typed.EndValue, 0);
    typed.SetPrice(4000);
    EXPECT_DOUBLE_EQ(typed.OriginValue, 8000);
    EXPECT_DOUBLE_EQ(typed.EndValue, 400);
}

} // namespace
