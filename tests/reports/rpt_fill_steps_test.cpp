// Filling print templates in the report control: parameter cells, padding, code pictures read back
// by a scanner, sub-reports from the account set, and a grid copied into a grid template.
#include "app/session.h"
#include "app/user_settings.h"
#include "core/msg_box.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "platform/report/china_excel.h"
#include "reports/rpt_fill_steps.h"
#include "security/perm_cache.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"
#include "support/wait.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using mdlRpt::RptParmDict;
using vrpt::ChinaExcel;

namespace {

// A sheet of rows × cols with the given texts.
void MakeSheet(ChinaExcel& ctl, int rows, int cols) {
    // Replaces the whole sheet, so texts, user values and user strings set earlier are gone; call
    // it before filling cells. The tests address the cells from 1, not 0.
    ctl.Sheet() = vrpt::RptSheet(rows, cols);
}

// Each case gets its own row, with the key list as the user string of column 2 and the visible
// text in the same cell. One pass fills them all, and the cell text afterwards shows which of the
// two was used.
TEST(RptUserValue, KeysJoinedByBarsAndTextsThatNameKeys) {
    struct Case {
        const char* userString;
        const char* text;
        const char* expected;
    } cases[] = {
        {" BillMan ", "原文", "张三"},             // trimmed and lower-cased
        {"billman|begindate", "原文", "张三2026-01-01"},
        {"nokey|begindate", "原文", "2026-01-01"},
        {"nokey|none", "原文", ""},                 // no key of a bar list: emptied
        {"billman | begindate", "原文", ""},        // blanks next to a bar find no key
        {"nokey", "原文", "原文"},                  // a single unknown key leaves the text
        {"", "BeginDate", "2026-01-01"},            // the text itself names a key
        {"alias", "原文", "2026-12-31"},            // a value that is itself a key is replaced once more
        {"", "O'Neil", "O'Neil"},
    };
    // The keys are stored in lower case while the cases ask for "BillMan" and "BeginDate", so a
    // match depends on the lookup lowering its input. The value "EndDate" of alias is itself a key
    // in other case, which gives 2026-12-31 after a second replacement.
    RptParmDict parms;
    parms.Add("billman", "张三");
    parms.Add("begindate", "2026-01-01");
    parms.Add("enddate", "2026-12-31");
    parms.Add("alias", "EndDate");
    ChinaExcel ctl;
    MakeSheet(ctl, int(std::size(cases)), 2);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        ctl.SetCellUserString(i + 1, 2, i + 1, 2, QString::fromUtf8(cases[i].userString));
        ctl.SetCellText(i + 1, 2, QString::fromUtf8(cases[i].text));
    }
    mdlRpt::CalcRptUserValue(ctl, parms);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(ctl.GetCellText(i + 1, 2), QString::fromUtf8(cases[i].expected)) << cases[i].userString;
}

// Cell (1,1) carries the report kind and cell (1,2) the rows per page. Kind 1 with 10 per page
// takes 23 records to 30, while 20 already fill two pages and 0 stay 0. A multiple of zero or
// below, or another kind, leaves the count alone.
TEST(RptPadding, MainSubDetailListsArePaddedToWholePages) {
    struct Case {
        int kind, multiple, records, rows;
    } cases[] = {{1, 10, 23, 30}, {1, 10, 20, 20}, {1, 10, 0, 0}, {1, 0, 23, 23}, {1, -5, 3, 3}, {2, 10, 23, 23}, {0, 10, 1, 1}};
    for (const Case& c : cases) {
        ChinaExcel ctl;
        MakeSheet(ctl, 3, 3);
        ctl.SetCellUserValue(1, 1, 1, 1, c.kind);
        ctl.SetCellUserValue(1, 2, 1, 2, c.multiple);
        auto detail = std::make_shared<vrpt::RptTable>();
        detail->fields = QStringList{"Name"};
        for (int i = 0; i < c.records; ++i) detail->rows.push_back({QStringLiteral("x%1").arg(i)});
        // The control gets the same shared table that the test keeps, so the padding has to grow
        // it in place for the size check below to see it. The first table is null, and padding
        // must work without it.
        ctl.SetTables(nullptr, detail);
        mdlRpt::PadDetailRows(ctl);
        EXPECT_EQ(int(detail->rows.size()), c.rows) << c.kind << "/" << c.multiple << "/" << c.records;
        // Of the cases here just the first one, 23 to 30, is really padded. The guard also keeps
        // back() away from the empty list of the zero-record case.
        if (c.rows > c.records) {
            EXPECT_FALSE(detail->rows.back()[0].isValid()) << "padding records are empty";
        }
    }
}

// A name that is fit for a file stays as it is, Chinese letters included. Other texts are changed
// and get a hash at the end, so a cell text can't lead out of the picture folder.
TEST(RptCodeNames, NamesFromCellTextsStayInsideTheirFolder) {
    EXPECT_EQ(mdlRpt::CodePictureName("ABC123"), "ABC123");
    EXPECT_EQ(mdlRpt::CodePictureName("泵-01"), "泵-01");
    // Covers parent folders, both separators, a drive letter, an empty text, wildcards and a
    // leading dot. The empty text matters too, as it must still give a usable file name.
    for (const char* bad : {"../../etc/x", "a/b", "C:\\x", "..", "", "a*b?", ".hidden"}) {
        const QString name = mdlRpt::CodePictureName(QString::fromUtf8(bad));
        EXPECT_FALSE(name.contains('/') || name.contains('\\') || name.startsWith('.')) << bad;
        EXPECT_NE(name, QString::fromUtf8(bad)) << bad;
        EXPECT_TRUE(name.contains(QRegularExpression("_[0-9a-f]{8}$"))) << bad << " gets a short hash";
    }
    // Replacing the forbidden character alone could turn both texts into the same name, and one
    // picture would then overwrite the other. The hash of the text keeps them apart.
    EXPECT_NE(mdlRpt::CodePictureName("a/b"), mdlRpt::CodePictureName("a*b")) << "different texts, different files";
    EXPECT_EQ(mdlRpt::BarPictureWidthTwips("ABC123"), 2500);
}

// The text is split at the carriage return and the first two parts are compared. "A\rA\rB" gives
// "A", so a third part is dropped. In "数量\r\n数量" the second part starts with the line feed, so the
// parts differ and the text stays. A lone "\r" has two equal empty parts and becomes empty.
TEST(RptMergeText, OnlyACarriageReturnBetweenEqualPartsJoins) {
    struct {
        QString in, out;
    } cases[] = {{"数量\r数量", "数量"}, {"数量\r金额", "数量\r金额"}, {"数量\r\n数量", "数量\r\n数量"},
                 {"数量", "数量"}, {"\r", ""}, {"A\rA\rB", "A"}, {"A\nA", "A\nA"}};
    for (const auto& c : cases) EXPECT_EQ(mdlRpt::MergeText(c.in), c.out) << c.in.toStdString();
}

// Database-backed steps: code pictures over a record set, sub-reports of other kinds.
const char* kFillSchema = "table Equip\n    ID long key\n    Code text\n    Name text\n"
                          "table Part\n    ID long key\n    ObjID long\n    PartName text\n    Qty double\n"
                          "table DBTblList\n    ID long key\n    TblName text\n    TableView text\n";

// Runs the steps against a real database with a small set of equipment and parts. The steps also
// read the session, the permission cache and the work path from globals, so the fixture sets these
// for each test and resets them afterwards.
class RptFillDb : public vrtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns here like a normal call, so it has to
        // be checked by hand before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kFillSchema));
        // The quote in "B'2" would break a statement put together from text, and the Chinese names
        // check that the encoding survives the way to the database and into the pictures.
        const std::tuple<int, const char*, const char*> equips[] = {{7, "A1", "Pump"}, {12, "B'2", "阀门"}, {13, "C3", "电机"}};
        for (const auto& [id, code, name] : equips)
            ASSERT_TRUE(conn().ExecuteP("Insert Into Equip (ID, Code, Name) Values (?,?,?)", {id, code, QString::fromUtf8(name)}));
        // Equipment 7 gets parts 1 to 3, equipment 12 gets part 4 and equipment 13 none, which
        // gives the tests a sub-report of several rows, one row and no rows. Qty is twice the part
        // number.
        for (int i = 1; i <= 4; ++i)
            ASSERT_TRUE(conn().ExecuteP("Insert Into Part (ID, ObjID, PartName, Qty) Values (?,?,?,?)",
                                        {i, i <= 3 ? 7 : 12, QStringLiteral("零件%1").arg(i), i * 2}));
        ASSERT_TRUE(conn().ExecuteP("Insert Into DBTblList (ID, TblName, TableView) Values (?,?,?)", {7010, "Part", ""}));
        ASSERT_TRUE(conn().ExecuteP("Insert Into DBTblList (ID, TblName, TableView) Values (?,?,?)",
                                    {7099, "Part Where 1=1;Drop Table Equip --", ""}));
        // The administrator prints: the kinds' rows are his to read.
        gSession.IsAdmin = true;
        // The cache is empty but marked as loaded, so it grants nothing. A test that turns IsAdmin
        // off therefore has a user without any rights.
        gPermCache = std::make_shared<PermDictionary>();
        gPermCache->Loaded = true;
        gSession.DbConn = db->conn;
        gDbSys = db->conn;
        // The work path is kept for TearDown and then pointed at the test's own folder, where the
        // code pictures are expected.
        keepWork = gSettings.DftPathWork;
        gSettings.DftPathWork = program.path();
    }
    // The globals give up their hold on the connection before the base fixture tears down, so no
    // reference from here outlives the test.
    void TearDown() override {
        gSession.IsAdmin = false;
        gPermCache.reset();
        gSession.DbConn.reset();
        gDbSys.reset();
        gSettings.DftPathWork = keepWork;
        DbTest::TearDown();
    }
    // The condition is pasted into the statement as it stands, so pass fixed texts from the test
    // code. The order by ID matters, as the QR cells walk the records one after the other.
    vdb::RecordsetPtr equips(const char* where = "") {
        return conn().OpenRecordsetP(QStringLiteral("Select * From Equip %1 Order By ID").arg(where), {});
    }
    // Returns what the external scanner reads from the picture, without the line end it prints. If
    // the program can't start or finds no code, the result is an empty string and the comparison
    // fails.
    static QString decode(const QString& picture) {
        QProcess p;
        p.start("zbarimg", {"--quiet", "--raw", picture});
        p.waitForFinished(vrtest::kWaitMs);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    vrtest::TestProgramDir program;
    QString keepWork;
};

// User value 6 marks a QR cell and 5 a barcode cell. The pictures are read back from their files
// by a separate program, so the test checks the encoded content and not merely that an image was
// made.
TEST_P(RptFillDb, QRCellsWalkTheRecordsAndScannersReadThem) {
    if (QStandardPaths::findExecutable("zbarimg").isEmpty()) GTEST_SKIP() << "zbarimg missing";
    ChinaExcel ctl;
    MakeSheet(ctl, 3, 3);
    // Row 1: a template on the current record, a numeric text jumping to ID 12 with a template, then
    // a cell taking the record after it.
    ctl.SetCellUserValue(1, 1, 1, 3, 6);
    // The cell has a template and no text, so its fields come from the current record, ID 7, and
    // the file is named after that ID.
    ctl.SetCellUserString(1, 1, 1, 1, "No.[Code] [Name]");
    // The number selects the record with ID 12 and its template is filled from there, so the
    // picture holds "B'2/阀门" in 12.jpg and not the digits themselves.
    ctl.SetCellText(1, 2, "12");
    ctl.SetCellUserString(1, 2, 1, 2, "[Code]/[Name]");
    // Without a template and with a text that is no number, the text itself is encoded and also
    // names the file.
    ctl.SetCellText(1, 3, "plain");
    ctl.SetCellUserValue(2, 1, 2, 1, 5);
    ctl.SetCellText(2, 1, "ABC123");
    auto rs = equips();
    mdlRpt::CalcRptQRCode(ctl, rs.get());
    const QDir folder(mdlRpt::QRCodeFolder());
    EXPECT_TRUE(folder.absolutePath().startsWith(QDir(program.path()).absolutePath()));
    EXPECT_EQ(decode(folder.filePath("7.jpg")), "No.A1 Pump");
    EXPECT_EQ(decode(folder.filePath("12.jpg")), QStringLiteral("B'2/阀门"));
    EXPECT_EQ(decode(folder.filePath("plain.jpg")), "plain");
    // The prefix "Bar" keeps a barcode file apart from a QR picture made from the same text.
    EXPECT_EQ(decode(folder.filePath("BarABC123.jpg")), "ABC123");
    // The picture takes the place of the text, which must be emptied or both would be printed in
    // the cell.
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(ctl.GetCellText(1, c), "");
        EXPECT_FALSE(ctl.Sheet().at(1, c).picture.isNull());
    }
    EXPECT_FALSE(ctl.Sheet().at(2, 1).picture.isNull());
    EXPECT_TRUE(program.ErrorLog().isEmpty()) << program.ErrorLog().toStdString();
}

// Three QR cells meet two records. The third cell is still drawn from its own text, but then there
// is no further record to move to, and the pass stops with a log entry before it reaches row 2.
TEST_P(RptFillDb, MoreQRCellsThanRecordsEndThePassLogged) {
    ChinaExcel ctl;
    MakeSheet(ctl, 2, 3);
    ctl.SetCellUserValue(1, 1, 1, 3, 6);
    for (int c = 1; c <= 3; ++c) ctl.SetCellText(1, c, QStringLiteral("q%1").arg(c));
    ctl.SetCellUserValue(2, 1, 2, 1, 5);
    ctl.SetCellText(2, 1, "BAR");
    auto two = equips("Where ID<13");
    mdlRpt::CalcRptQRCode(ctl, two.get());
    EXPECT_EQ(ctl.GetCellText(1, 3), "") << "the third cell gets its picture";
    EXPECT_FALSE(ctl.Sheet().at(1, 3).picture.isNull());
    EXPECT_EQ(ctl.GetCellText(2, 1), "BAR") << "the pass ended before the barcode";
    EXPECT_TRUE(program.ErrorLog().contains("CalcRptQRCode"));
    // No records: no pictures at all, barcodes included.
    ChinaExcel empty;
    MakeSheet(empty, 1, 1);
    empty.SetCellUserValue(1, 1, 1, 1, 5);
    empty.SetCellText(1, 1, "X1");
    // A record set without rows and a null pointer must both leave the sheet as it was, even for a
    // barcode cell, whose content needs no record.
    auto none = equips("Where ID<0");
    mdlRpt::CalcRptQRCode(empty, none.get());
    mdlRpt::CalcRptQRCode(empty, nullptr);
    EXPECT_EQ(empty.GetCellText(1, 1), "X1");
}

// The list in cell (2,2) holds entries of template row and kind, split by bars. Working from the
// last entry up means that rows inserted for row 4 don't shift row 2, so the row numbers in the
// list stay valid.
TEST_P(RptFillDb, SubReportsLayOutTheirRowsLastEntryFirst) {
    MsgBoxCapture boxes;
    ChinaExcel ctl;
    MakeSheet(ctl, 6, 3);
    ctl.SetCellText(2, 1, "PartName");
    ctl.SetCellText(2, 2, "Qty");
    ctl.SetCellFormula(2, 3, "1+1");
    ctl.SetCellText(4, 1, "PartName");
    ctl.SetCellText(4, 2, "Nope");
    ctl.SetCellText(6, 1, QStringLiteral("表尾"));
    // Besides two good entries the list has one without a comma, a kind whose table name holds
    // SQL, and a kind that is not in DBTblList. The bad ones must not stop the good ones.
    ctl.SetCellUserString(2, 2, 2, 2, "2,7010|bad|4,7010|5,7099|5,1234");
    auto main = equips("Where ID=7");
    mdlRpt::BuildSubRptList(ctl, main.get());
    // Laid out from the last entry: unknown kinds skipped, then row 4, then row 2 (rows 4.. moved).
    QStringList col1;
    // Each good entry lays out three parts and so inserts two rows, which takes the sheet from 6
    // to 10. Row 4 ends up at row 6 and the footer moves from row 6 to row 10.
    for (int r = 1; r <= ctl.RowCount(); ++r) col1 << ctl.GetCellText(r, 1);
    EXPECT_EQ(col1, (QStringList{"", "零件1", "零件2", "零件3", "", "零件1", "零件2", "零件3", "", QStringLiteral("表尾")}));
    EXPECT_EQ(ctl.GetCellText(3, 2), "4");
    EXPECT_EQ(ctl.GetCellFormula(2, 3), "") << "the template row's formulas are cleared";
    EXPECT_EQ(ctl.GetCellText(6, 2), "Nope") << "a missing field leaves its cells";
    ASSERT_EQ(boxes.Count(), 3) << "one warning for each of the three records at the missing field";
    for (const auto& box : boxes.Messages())
        EXPECT_EQ(box.prompt, QStringLiteral("从表字段名[Nope]不存在，请在报表设计状态下仔细核对一下报表的字段名"));
    const QByteArray log = program.ErrorLog();
    EXPECT_TRUE(log.contains("7099") && log.contains("1234")) << "unknown kinds are logged";
    EXPECT_TRUE(log.contains("bad")) << "an entry without a comma is logged";
    EXPECT_TRUE(conn().IsExistTable("Equip")) << "a table name from configuration never runs as SQL";
}

// The row number is rounded with halves going to the even number, so 2.5 gives 2 and 2.6 gives 3,
// and blanks around it are ignored. A text that is no number ends the walk with the sheet
// unchanged.
TEST_P(RptFillDb, SubReportRowsAreReadAsWholeNumbers) {
    const struct {
        const char* list;
        int filledRow; // 0: the walk ends before any list is laid out
    } cases[] = {{" 2 ,7010", 2}, {"2.5,7010", 2}, {"2.6,7010", 3}, {"x,7010", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        ChinaExcel ctl;
        MakeSheet(ctl, 4, 2);
        // All three rows are possible templates, so a wrongly rounded number shows up as the part
        // in the wrong row. Equipment 12 has a single part, so no rows are inserted and the row
        // numbers stay put.
        for (int r = 2; r <= 4; ++r) ctl.SetCellText(r, 1, "PartName");
        ctl.SetCellUserString(2, 2, 2, 2, c.list);
        auto main = equips("Where ID=12");
        mdlRpt::BuildSubRptList(ctl, main.get());
        for (int r = 2; r <= 4; ++r)
            EXPECT_EQ(ctl.GetCellText(r, 1), r == c.filledRow ? QStringLiteral("零件4") : QStringLiteral("PartName")) << r;
    }
}

// A user who may not see the kind's table is told so, and its rows are not laid out.
TEST_P(RptFillDb, ASubReportOfAKindTheUserMayNotSeeIsRefused) {
    gSession.IsAdmin = false;
    gSession.UserName = QStringLiteral("李四");
    MsgBoxCapture boxes;
    ChinaExcel ctl;
    MakeSheet(ctl, 3, 2);
    ctl.SetCellText(2, 1, "PartName");
    auto main = equips("Where ID=7");
    // Equipment 7 has three parts, so an unrefused call would grow the sheet to five rows. The
    // unchanged count and the field name still in place show that nothing was read into it.
    mdlRpt::BuildSubRpt(ctl, 2, 7010, main.get());
    EXPECT_EQ(ctl.RowCount(), 3);
    EXPECT_EQ(ctl.GetCellText(2, 1), "PartName");
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("您没有查看“Part”的权限，报表不能读取它的数据"));
}

// Equipment 13 has no parts. The field names then stay in the template row, but its formulas are
// cleared all the same.
TEST_P(RptFillDb, ASubReportWithoutRowsKeepsItsTemplateRow) {
    ChinaExcel ctl;
    MakeSheet(ctl, 3, 2);
    ctl.SetCellText(2, 1, "PartName");
    ctl.SetCellFormula(2, 2, "1+1");
    auto main = equips("Where ID=13");
    mdlRpt::BuildSubRpt(ctl, 2, 7010, main.get());
    EXPECT_EQ(ctl.RowCount(), 3);
    EXPECT_EQ(ctl.GetCellText(2, 1), "PartName");
    EXPECT_EQ(ctl.GetCellFormula(2, 2), "");
    // One row: the template row is overwritten, nothing inserted.
    auto one = equips("Where ID=12");
    // The same sheet is used again, which works because the empty run before left "PartName" in
    // place.
    mdlRpt::BuildSubRpt(ctl, 2, 7010, one.get());
    EXPECT_EQ(ctl.RowCount(), 3);
    EXPECT_EQ(ctl.GetCellText(2, 1), QStringLiteral("零件4"));
}

// Column 1 carries the marker that picks the record set: subrs2 the first one handed in, subrs3
// the second. The rows are walked from the bottom up, and a subrs3 row is the last one to be
// handled.
TEST_P(RptFillDb, MarkedRowsTakeTheSecondAndThirdListsAndSubrs3EndsTheWalk) {
    ChinaExcel ctl;
    MakeSheet(ctl, 6, 3);
    ctl.SetCellUserString(2, 1, 2, 1, "subrs2");
    ctl.SetCellUserString(4, 1, 4, 1, "subrs3");
    ctl.SetCellUserString(6, 1, 6, 1, "subrs2");
    for (int r : {2, 4, 6}) {
        ctl.SetCellText(r, 1, "Code");
        ctl.SetCellText(r, 2, "%");
        ctl.SetCellText(r, 3, "Name");
    }
    // The first set has two records, 7 and 12, so filling row 6 inserts one row and the sheet
    // grows from 6 to 7. The second set has the single record 13 and overwrites row 4.
    auto rs2 = equips("Where ID<13");
    auto rs3 = equips("Where ID=13");
    mdlRpt::BuildSubRptOtherList(ctl, rs2.get(), rs3.get());
    // Row 6 (subrs2) first, then row 4 (subrs3) and the walk ends: row 2 is neither filled nor cleared.
    EXPECT_EQ(ctl.RowCount(), 7);
    EXPECT_EQ(ctl.GetCellText(6, 1), "A1");
    EXPECT_EQ(ctl.GetCellText(7, 3), QStringLiteral("阀门"));
    EXPECT_EQ(ctl.GetCellText(6, 2), "%") << "\"%\" is no field name";
    EXPECT_EQ(ctl.GetCellText(4, 1), "C3");
    EXPECT_EQ(ctl.GetCellText(2, 1), "Code");
    EXPECT_EQ(ctl.GetCellUserString(2, 1), "subrs2");
    EXPECT_EQ(ctl.GetCellUserString(4, 1), "");
    EXPECT_EQ(ctl.GetCellUserString(7, 1), "") << "the marker is cleared";
    // A marked row whose list was not handed in: marker cleared, texts kept.
    ChinaExcel other;
    MakeSheet(other, 2, 1);
    other.SetCellUserString(2, 1, 2, 1, "subrs2");
    other.SetCellText(2, 1, "Code");
    // Both lists are null here, which must be harmless: the marker goes, so it can't be printed or
    // found again, and the row keeps its texts.
    mdlRpt::BuildSubRptOtherList(other, nullptr, nullptr);
    EXPECT_EQ(other.GetCellUserString(2, 1), "");
    EXPECT_EQ(other.GetCellText(2, 1), "Code");
}

// The TEST_P bodies above are just patterns until the suite is instantiated, so without this line
// none of them would run.
VR_INSTANTIATE_DB_TEST(RptFillDb);

// A grid of two header rows copied into a grid template.
class GridReport : public testing::Test {
protected:
    // Column 0 is fixed and column 4 hidden, so the sheet should get grid columns 1, 2, 3 and 5 as
    // its columns 1 to 4. The two fixed rows are the header, and the three rows below hold texts
    // like "2-5" that name their grid row and column.
    void SetUp() override {
        grid.SetCols(6);
        grid.SetFixedCols(1);
        grid.SetFixedRows(2);
        grid.SetRows(5);
        // The last column has "金额\r金额" above "金额". The two agree once the doubled text is joined,
        // and the tall merged cell depends on that.
        const char* head0[] = {"", "名称", "数量", "数量", "隐藏", "金额\r金额"};
        const char* head1[] = {"", "名称", "入库", "出库", "隐藏", "金额"};
        for (int c = 0; c < 6; ++c) {
            grid.SetTextMatrix(0, c, QString::fromUtf8(head0[c]));
            grid.SetTextMatrix(1, c, QString::fromUtf8(head1[c]));
            grid.SetColWidth(c, 1500);
        }
        grid.SetColHidden(4, true);
        grid.SetColDataType(2, 3);
        grid.SetColDataType(3, 5);
        grid.SetColFormat(3, "#,###.##");
        grid.SetColDataType(5, 5);
        grid.SetColFormat(5, "#.##%");
        // This column has a number format but no data type set here, and it must still arrive as
        // text, so the format string alone doesn't make a column numeric.
        grid.SetColFormat(1, "0.00");
        for (int r = 2; r < 5; ++r)
            for (int c = 0; c < 6; ++c) grid.SetTextMatrix(r, c, QStringLiteral("%1-%2").arg(r).arg(c));
    }
    vgrid::FlexGrid grid;
};

// Cell (2,1) gives the row where the header starts, but rows 1 and 2 are kept free: 0 and 2 both
// give row 3, while 5 is taken as it is.
TEST_F(GridReport, HeaderDataFormatsAndMergesReachTheSheet) {
    struct Case {
        int startValue, r0;
    } cases[] = {{0, 3}, {2, 3}, {5, 5}};
    for (const Case& c : cases) {
        ChinaExcel ctl;
        // Rows r0 and r0 + 1 take the header, and the template's footer stands at r0 + 2. The
        // three data rows push it down to r0 + 5.
        MakeSheet(ctl, c.r0 + 3, 4);
        ctl.SetCellUserValue(1, 1, 1, 1, 1000);
        ctl.SetCellUserValue(2, 1, 2, 1, c.startValue);
        ctl.SetCellUserString(1, 1, 1, 1, "rpttitle");
        ctl.SetCellText(c.r0 + 2, 1, QStringLiteral("制表人"));
        ctl.SetCellText(c.r0 + 2, 4, QStringLiteral("日期")); // the last visible column
        RptParmDict parms;
        ASSERT_TRUE(mdlRpt::BuildRptDataByGrid(ctl, &grid, QStringLiteral("月报"), parms));
        {
            // Previewed again with the same dictionary (the template reloaded).
            ChinaExcel again;
            MakeSheet(again, 3, 3);
            ASSERT_TRUE(mdlRpt::BuildRptDataByGrid(again, &grid, QStringLiteral("月报二"), parms));
        }
        const int r0 = c.r0;
        EXPECT_EQ(ctl.ColCount(), 4) << "the hidden column leaves no gap";
        EXPECT_EQ(ctl.GetCellText(r0, 4), QStringLiteral("金额"));
        EXPECT_EQ(ctl.GetCellText(r0 + 2, 4), "2-5");
        // The grid width of 1500 arrives as 100 in the sheet, a fifteenth of it.
        EXPECT_EQ(ctl.Sheet().colWidth(1), 100);
        // Formats by type and format string: text, plain, thousands, percentage.
        const int kinds[] = {8, 1, 5, 4}, decs[] = {0, 0, 2, 2};
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(ctl.Sheet().at(r0 + 2, i).numberKind, kinds[i - 1]) << i;
            EXPECT_EQ(ctl.Sheet().at(r0 + 2, i).decimals, decs[i - 1]) << i;
        }
        // Every column of the template's rows below moved down by the data rows.
        EXPECT_EQ(ctl.GetCellText(r0 + 2 + 3, 1), QStringLiteral("制表人"));
        EXPECT_EQ(ctl.GetCellText(r0 + 2 + 3, 4), QStringLiteral("日期"));
        // Tall header cells where both rows agree; the run 数量 数量 merged along the first row.
        EXPECT_EQ(ctl.Sheet().mergeAt(r0 + 1, 1), QRect(1, r0, 1, 2));
        // Asked at the second cell of the run. The merge is one row high because the cells below,
        // 入库 and 出库, differ.
        EXPECT_EQ(ctl.Sheet().mergeAt(r0, 3), QRect(2, r0, 2, 1));
        EXPECT_EQ(ctl.Sheet().mergeAt(r0 + 1, 4), QRect(4, r0, 1, 2));
        EXPECT_EQ(ctl.Sheet().at(r0, 2).hAlign, 2);
        EXPECT_EQ(ctl.Sheet().at(r0 + 3, 4).borders, vrpt::BorderAll);
        // The second copy must replace the title under the same key and not add another. The check
        // is fatal because the next line dereferences the result of Find.
        ASSERT_EQ(parms.Count(), 1) << "one title entry after two copies";
        EXPECT_EQ(*parms.Find("rpttitle"), QStringLiteral("月报二"));
    }
}

// A null grid and a grid without rows both return false before the sheet is touched, so its four
// rows remain.
TEST_F(GridReport, NoGridOrAnEmptyOneCopiesNothing) {
    ChinaExcel ctl;
    MakeSheet(ctl, 4, 2);
    RptParmDict parms;
    EXPECT_FALSE(mdlRpt::BuildRptDataByGrid(ctl, nullptr, "t", parms));
    vgrid::FlexGrid empty;
    empty.SetRows(0);
    EXPECT_FALSE(mdlRpt::BuildRptDataByGrid(ctl, &empty, "t", parms));
    EXPECT_EQ(ctl.RowCount(), 4);
}

} // namespace
