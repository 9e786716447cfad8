// The depreciation report and the stock-asset register on both engines: figures of a period, the
// groupings, scrapped equipment, running balances per article, and the user's own scratch tables.
#include "core/msg_box.h"
#include "data/grid_apply.h"
#include "equip_report_window.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/zjf_run.h"
#include "zjf_fixture.h"

namespace {

// Fixture for the depreciation report. SetUp stores four pieces of equipment, a test names the
// wanted columns with keys(), report() fills rs and the grid for January to June 2024, and
// gridText() turns the grid into one comparable string.
class ZjfReportTest : public equiptest::AccountSetTest {
protected:
    MsgBoxCapture boxes;
    vgrid::FlexGrid grid;
    std::shared_ptr<vdb::Recordset> rs;

    void SetUp() override {
        AccountSetTest::SetUp();
        // A skip or a fatal assertion in the base SetUp returns only from that function, so the
        // state has to be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        gSession.DBVer = 25;
        // The user's number, padded to three digits, ends the names of the scratch tables: 7 gives
        // Equip_ZJF007 and Anly_EquipIO007, which the tests count.
        gSession.UserID = 7;
        // E1 is the plain case. E2 has the same method name but ZJType 0, which keeps it off the
        // report. E3 was scrapped in March 2023, before the period. E4 has no department. The
        // dates are bound in the order of the question marks, so E3 takes two of them.
        exec(QStringLiteral("Insert Into EquipMent (ID, Code, OriginValue, EndValue, JRate, UseYears, "
                            "ZJType, ZJMethod, BeginDate, "
                            "DelFlag, DelDate, UseDepartMent, EquipType) Values "
                            "(1, 'E1', 12000, 600, 5, 5, 1, '平均年限法', ?, 0, Null, '机修', '生产设备'), "
                            "(2, 'E2', 5000, 0, 0, 5, 0, '平均年限法', ?, 0, Null, '机修', '生产设备'), "
                            "(3, 'E3', 6000, 0, 0, 5, 1, '平均年限法', ?, 1, ?, '机修', '检测仪器'), "
                            "(4, 'E4', 15500, 500, 0, 5, 2, '年数总和法', ?, 0, Null, Null, '检测仪器')"),
             {day(2020, 1, 15), day(2020, 1, 15), day(2020, 1, 15), day(2023, 3, 1), day(2020, 1, 15)});
        grid.SetCols(4);
        grid.SetFixedRows(1);
        grid.SetRows(1);
    }
    static QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
    // The keys decide which result fields the report shows and in what order, so a test must set
    // them before report() and write its expected text in the same order.
    void keys(const QStringList& k) {
        grid.SetCols(int(k.size()));
        for (int c = 0; c < k.size(); ++c)
            grid.SetColKey(c, k[c]);
    }
    // Joins the cells of a row with a bar and the rows with a semicolon. Fixed rows are skipped,
    // but the total row is part of the text.
    QString gridText() {
        QStringList out;
        for (int r = grid.FixedRows(); r < grid.Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.Cols(); ++c)
                cells << grid.TextMatrix(r, c);
            out << cells.join(u'|');
        }
        return out.join(QStringLiteral(" ; "));
    }
    // A grouping of 0 lists single equipment, 1 sums per department and 2 per type. A hide of 1
    // leaves out scrapped equipment.
    bool report(int grouping, int hide, QString cond = QString()) {
        return mdlRpt::AnlyEquipZJF(rs, &grid, QStringLiteral("2024-01-01"), QStringLiteral("2024-06-30"),
                                    cond, grouping, hide);
    }
};

TEST_P(ZjfReportTest, FiguresOfAPeriodPerEquipment) {
    keys({"#", "Code", "SYMonths", "SYMonths1", "PeriodMonth", "LJZJVal", "LJZJVal1", "PeriodZJVal"});
    ASSERT_TRUE(report(0, 0));
    const QString text = gridText();
    // E1 loses (12000 - 600) / 60 = 190 a month. From January 2020 it is 53 months to the end date
    // and 48 to the start date, so 53 * 190 = 10070, 48 * 190 = 9120, and the 5 months between
    // them make 950.
    EXPECT_TRUE(text.startsWith(QStringLiteral("1|E1|53|48|5|10070|9120|950 ; "))) << text.toStdString();
    // Scrapped equipment stays with its figures frozen at the scrapping month; no-depreciation kinds
    // are not listed.
    EXPECT_TRUE(text.contains(QStringLiteral("E3|53|48|5|3800|3800|0"))) << text.toStdString();
    // E3 above loses 6000 / 60 = 100 a month and stops after the 38 months to March 2023, hence
    // 3800 at both dates and 0 for the period, while its months in use go on counting.
    EXPECT_FALSE(text.contains(QStringLiteral("E2|")));
    EXPECT_TRUE(text.contains(QStringLiteral("合计"))) << text.toStdString();
    // The user's own scratch table holds the rows; the shared one stays empty.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_ZJF007")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_ZJF")).toInt(), 0);

    ASSERT_TRUE(report(0, 1));
    EXPECT_FALSE(gridText().contains(QStringLiteral("E3|")));
    // Three rows became two, not five, so a new run replaces the user's earlier rows.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_ZJF007")).toInt(), 2);
}

TEST_P(ZjfReportTest, SumsPerDepartmentAndPerType) {
    keys({"UseDepartMent", "SumOriginValue", "SumPeriodZJVal"});
    ASSERT_TRUE(report(1, 0));
    // Equipment without a department is summed under an empty group.
    ASSERT_EQ(rs->RecordCount(), 2);
    QStringList groups;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        groups << rs->Value(0).toString() + u'=' + rs->Value(QStringLiteral("SumOriginValue")).toString();
    // Sorting makes the check independent of the order in which an engine returns the groups, the
    // empty one included.
    groups.sort();
    // E1 and E3 share a department, 12000 + 6000 = 18000, and E4 stands alone with 15500.
    EXPECT_EQ(groups.join(u' ').toStdString(), "=15500 机修=18000");

    keys({"EquipType", "SumOriginValue"});
    // Without E1 only E3 and E4 are left, both of one type, so a single group of 6000 + 15500 =
    // 21500 remains.
    ASSERT_TRUE(report(2, 0, QStringLiteral("Code<>'E1'")));
    EXPECT_EQ(rs->RecordCount(), 1);
    rs->MoveFirst();
    EXPECT_EQ(rs->Value(QStringLiteral("SumOriginValue")).toDouble(), 21500);
}

TEST_P(ZjfReportTest, NothingQualifiesLeavesTheFixedRowsOnly) {
    keys({"Code"});
    ASSERT_TRUE(report(0, 0));
    EXPECT_GT(grid.Rows(), 1);
    // The condition may begin with "and" or, as in the grouping test, go without it.
    ASSERT_TRUE(report(0, 0, QStringLiteral("and Code='none'")));
    EXPECT_EQ(grid.Rows(), 1);
    // A condition the database refuses is logged only, and the grid keeps what it showed.
    grid.SetRows(2);
    boxes.Clear();
    EXPECT_FALSE(report(0, 0, QStringLiteral("NoSuchColumn=1")));
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_TRUE(dir.ErrorLog().contains("AnlyEquipZJF"));
}

// Adds articles and their stock movements to the equipment of the base fixture, which has no
// movements and so never shows up in the register.
class ZjfRegisterTest : public ZjfReportTest {
protected:
    void SetUp() override {
        ZjfReportTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral(
                 "Insert Into EquipMent (ID, Code, Name, XHType, EquipType, BuyDate, Vender) Values "
                 "(10, 'M8', '螺栓', 'M8', '库存物资', ?, '东方五金'), "
                 "(11, 'M10', '螺栓', 'M10', '库存物资', ?, ''), "
                 "(12, 'P1', '垫片', Null, '库存物资', Null, '东方五金'), "
                 "(13, 'F1', '车床', 'C6140', '固定资产', Null, Null)"),
             {day(2023, 12, 1), day(2023, 12, 1)});
        // Amount1 and SumP1 are added to the balance, Amount2 and SumP2 taken off, and Null counts
        // as 0. One line is not approved and one is dated after January. Those of 1 and 31 January
        // lie on the period's limits, and both limits belong to it.
        exec(QStringLiteral(
                 "Insert Into Equip_ZCIO (ObjID, BillDate, Amount1, SumP1, Amount2, SumP2, AuthStatus, "
                 "EmpMan) "
                 "Values (10, ?, 10, 500, 0, 0, '办理审结', '李四'), (10, ?, 0, 0, 4, 200, '办理审结', "
                 "'李四'), "
                 "(11, ?, 3, 90, Null, Null, '办理审结', '李四'), (12, ?, 2, 10, 0, 0, '办理审结', '李四'), "
                 "(10, ?, 1, 50, 0, 0, '未提交', '李四'), (10, ?, 1, 50, 0, 0, '办理审结', '李四'), "
                 "(13, ?, 1, 9000, 0, 0, '办理审结', '')"),
             {day(2024, 1, 5), day(2024, 1, 10), day(2024, 1, 1), day(2024, 1, 20), day(2024, 1, 12),
              day(2024, 2, 1), day(2024, 1, 31)});
    }
    bool registerOf(const char* kind, QString cond = QString()) {
        return mdlRpt::AnlyEquipIO(rs, &grid, QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31"),
                                   QString::fromUtf8(kind), cond, 0, 1);
    }
    // One entry per line, in the order of the recordset: name with model, quantity balance, value
    // balance and memo.
    QString balances() {
        QStringList out;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            out << rs->Value(QStringLiteral("NameX")).toString() + u'|' +
                       rs->Value(QStringLiteral("Amount3")).toString() + u'|' +
                       rs->Value(QStringLiteral("SumP3")).toString() + u'|' +
                       rs->Value(QStringLiteral("MemoF")).toString();
        return out.join(QStringLiteral(" ; "));
    }
};

TEST_P(ZjfRegisterTest, RunningBalancesPerArticle) {
    keys({"#", "Code", "Amount3", "SumP3"});
    ASSERT_TRUE(registerOf("库存物资"));
    // The line without a model comes first and starts no group; each model keeps its own balance;
    // unapproved lines and lines after the end date are left out.
    EXPECT_EQ(balances().toStdString(), "|2|10| ; 螺栓_M10|3|90| ; 螺栓_M8|10|500|2023-12-01_李四_东方五金 ; "
                                        "螺栓_M8|6|300|2023-12-01_李四_东方五金");
    EXPECT_TRUE(gridText().startsWith(QStringLiteral("1|P1|2|10 ; 2|M10|3|90 ; 3|M8|10|500 ; 4|M8|6|300")))
        << gridText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Anly_EquipIO007")).toInt(), 4);

    // A condition that begins with "and" stands behind "1=1".
    QString cond = QStringLiteral("and Code='M8'");
    ASSERT_TRUE(registerOf("库存物资", cond));
    EXPECT_EQ(rs->RecordCount(), 2);
}

TEST_P(ZjfRegisterTest, FixedAssetsRunAsOneList) {
    exec(QStringLiteral("Update EquipMent Set EquipType='固定资产'"));
    ASSERT_TRUE(registerOf("固定资产"));
    // Here the balance runs on across models: 2, then 2 + 3 = 5, 5 + 10 = 15, 15 - 4 = 11 and 11 +
    // 1 = 12, with the values 10, 100, 600, 400 and 9400 beside them.
    EXPECT_EQ(balances().toStdString(),
              "|2|10| ; 螺栓_M10|5|100| ; 螺栓_M8|15|600|2023-12-01_李四_东方五金 ; "
              "螺栓_M8|11|400|2023-12-01_李四_东方五金 ; 车床_C6140|12|9400|");
    // A kind text that is not the lines' is no register of them.
    ASSERT_TRUE(registerOf("库存物资"));
    EXPECT_EQ(rs->RecordCount(), 0);
    // A copy that fails (a start date that is no date, a refused condition) is logged, and the
    // analysis goes on without lines.
    for (const auto& [start, c] :
         {std::pair{"x' Or '1'='1", ""}, std::pair{"2023-01-01", "NoSuchColumn=1"}}) {
        // A good run first fills the recordset and the grid, so finding them empty afterwards
        // shows that the failed run cleared them. The depreciation report differs: it returns
        // false and leaves the grid alone.
        ASSERT_TRUE(registerOf("固定资产"));
        ASSERT_GT(rs->RecordCount(), 0);
        boxes.Clear();
        // The log keeps the entries of earlier rounds, so only the difference shows that this call
        // wrote exactly one.
        const auto logged = dir.ErrorLog().count("AnlyEquipIO");
        QString cond = QString::fromLatin1(c);
        EXPECT_TRUE(mdlRpt::AnlyEquipIO(rs, &grid, QString::fromLatin1(start), QStringLiteral("2024-01-31"),
                                        QStringLiteral("固定资产"), cond, 0, 0));
        EXPECT_EQ(rs->RecordCount(), 0) << start;
        EXPECT_EQ(grid.Rows(), grid.FixedRows());
        EXPECT_EQ(boxes.Count(), 0);
        EXPECT_EQ(dir.ErrorLog().count("AnlyEquipIO"), logged + 1);
    }
}

VR_INSTANTIATE_DB_TEST(ZjfReportTest);
// Deriving from the other fixture does not bring its tests along, and a parameterised suite runs
// only once it is instantiated, so each class needs its own line.
VR_INSTANTIATE_DB_TEST(ZjfRegisterTest);

} // namespace

namespace {

// The shipped reports, run from the report window, show what each analysis hands back in their
// shipped layouts.
class ZjfReportLayoutTest : public equiptest::EquipReportWindowTest {};

TEST_P(ZjfReportLayoutTest, EachReportKindFillsItsShippedColumns) {
    gSession.DBVer = 25;
    // EndValue is not given, only the rate of 5 percent. The expected 950 is five months at (12000
    // - 600) / 60 = 190, so the residual value has to come from the rate.
    exec(
        QStringLiteral(
            "Insert Into EquipMent (ID, Code, Name, XHType, OriginValue, JRate, UseYears, ZJType, ZJMethod, "
            "BeginDate, DelFlag, UseDepartMent, EquipType) Values (1, 'E1', '车床', 'C6140', 12000, 5, 5, 1, "
            "'平均年限法', ?, 0, '机修', '固定资产')"),
        {day(2020, 1, 15)});
    exec(QStringLiteral(
             "Insert Into Equip_ZCIO (ObjID, BillDate, Amount1, SumP1, AuthStatus) Values (1, ?, 1, 12000, "
             "'办理审结')"),
         {day(2024, 1, 10)});
    struct Case {
        int kind;
        const char* key;
        const char* value;
    } cases[] = {{5026, "PeriodZJVal", "950"},
                 {5035, "SumPeriodZJVal", "950"},
                 {5074, "SumOriginValue", "12000"},
                 {5117, "SumP3", "12000"},
                 {5029, "Code", "E1"},
                 {2073, "BYPeriod1", "1"},
                 {6122, "Name", "车床"}};
    exec(QStringLiteral("Update EquipMent Set WXPeriod=1 Where ID=1"));
    exec(QStringLiteral("Insert Into Crm_SaleSvc (ID, AZDate, BYPeriod1) Values (1, ?, 1)"), {day(2023, 1, 1)});
    exec(QStringLiteral("Insert Into Equip_Days (ID, ObjID, MonthN, LJYZHours, YZMoney) Values (1, 1, ?, 8, 500)"),
         {day(2024, 3, 1)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto w = runReport(c.kind, QDate(2024, 1, 1), QDate(2024, 6, 30));
        const vgrid::FlexGrid& grid = *w->grdPage;
        // Looking the column up by key keeps the test independent of column positions in the
        // layout. A missing key must stop here, before the index is used to read a cell.
        const int col = grid.ColIndex(QString::fromLatin1(c.key));
        ASSERT_GE(col, 0);
        ASSERT_GT(grid.Rows(), grid.FixedRows());
        EXPECT_EQ(grid.TextMatrix(grid.FixedRows(), col).toStdString(), c.value);
    }
    EXPECT_EQ(mdlRpt::FindAnalysis(6065), nullptr);
}

VR_INSTANTIATE_DB_TEST(ZjfReportLayoutTest);

} // namespace
