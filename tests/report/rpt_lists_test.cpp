// Every list a template binds: the detail list and further named lists each repeat their own band,
// and the template's own lists are read through the database source (bound, Select only); a list
// that cannot be read is said and the rest still prints.
#include "pdf_tools.h"
#include "platform/report/china_excel.h"
#include "platform/report/rpt_query.h"
#include "rpt_dialog_tools.h"
#include "rpt_sample.h"
#include "support/db_test_support.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vrpt;

namespace {

std::shared_ptr<RptTable> NamesTable(const QStringList& names) {
    auto t = std::make_shared<RptTable>();
    t->fields = QStringList{"Name", "Qty"};
    // Qty is the position counted from 1, so the sum over a list of three names is 1 + 2 + 3 = 6.
    for (int i = 0; i < names.size(); ++i) t->rows.push_back({names[i], double(i + 1)});
    return t;
}

// A title row, the detail band, a heading, the band of the list "sub2", and a total over sub2.
RptSheet TwoListTemplate() {
    RptSheet s(5, 2);
    s.at(1, 1).dataField = "main.Code";
    s.at(2, 1).dataField = "detail.Name";
    s.at(2, 2).dataField = "detail.Qty";
    s.at(3, 1).text = QStringLiteral("附件");
    s.at(4, 1).dataField = "sub2.Name";
    s.at(4, 2).dataField = "sub2.Qty";
    s.at(5, 1).text = QStringLiteral("附件合计");
    // The range names just the template row of sub2. Filling has to stretch it over the copies of
    // that row and shift it by the rows that the detail list adds above.
    s.at(5, 2).formula = "Sum(B4:B4)";
    return s;
}

TEST(RptLists, EachListRepeatsItsOwnBandAndFormulasFollow) {
    ChinaExcel ctl;
    ctl.Sheet() = TwoListTemplate();
    ctl.SetTables(vrtest::DeliveryHeader("D-7", "x"), NamesTable({"甲", "乙"}));
    ctl.SetListTable("sub2", NamesTable({"螺栓", "垫片", "扳手"}));
    EXPECT_EQ(ctl.BoundListNames(), (QStringList{"main", "detail", "sub2"}));
    ctl.Recalculate();
    // Five template rows, plus one for the second detail record and two for the further records of
    // sub2, make eight. The sum in B5 ends up in row 8 over rows 5 to 7.
    ASSERT_EQ(ctl.RowCount(), 8);
    const char* expected[][2] = {{"D-7", ""}, {"甲", "1"}, {"乙", "2"}, {"附件", ""},
                                 {"螺栓", "1"}, {"垫片", "2"}, {"扳手", "3"}, {"附件合计", "6"}};
    for (int r = 1; r <= 8; ++r) {
        EXPECT_EQ(ctl.GetCellText(r, 1), QString::fromUtf8(expected[r - 1][0])) << r;
        EXPECT_EQ(ctl.GetCellText(r, 2), QString::fromUtf8(expected[r - 1][1])) << r;
    }
    EXPECT_EQ(ctl.Sheet().rowRecord[2], 1) << "the detail rows keep their records for page subtotals";
    // This element belongs to a row of sub2. Its records are not those of the detail list, so the
    // row is marked -1 and cannot be taken for a detail record.
    EXPECT_EQ(ctl.Sheet().rowRecord[5], -1);
}

TEST(RptLists, AnUnboundOrOverlappingListDoesNotRepeat) {
    RptSheet s(3, 2);
    s.at(1, 1).dataField = "detail.Name";
    s.at(1, 2).dataField = "sub3.Name"; // shares the detail band's row: not a band of its own
    s.at(2, 1).dataField = "sub2.Name"; // bound to nothing
    s.at(3, 1).text = "end";
    ChinaExcel ctl;
    ctl.Sheet() = s;
    ctl.SetTables(nullptr, NamesTable({"a", "b"}));
    ctl.SetListTable("sub3", NamesTable({"first", "second"}));
    ctl.Recalculate();
    // Row 1 is repeated for the two detail records, the unbound sub2 leaves its row standing once
    // and blank, and "end" follows: 2 + 1 + 1 rows. The two records of sub3 add none.
    ASSERT_EQ(ctl.RowCount(), 4);
    EXPECT_EQ(ctl.GetCellText(1, 2), "first");
    EXPECT_EQ(ctl.GetCellText(2, 2), "first") << "the overlapping list gives its first record to every copy";
    EXPECT_EQ(ctl.GetCellText(3, 1), "");
    EXPECT_EQ(ctl.GetCellText(4, 1), "end");
    // Unbinding a list by a null set.
    ctl.SetListTable("sub3", nullptr);
    EXPECT_EQ(ctl.BoundListNames(), (QStringList{"detail"}));
}

// The template's own lists on both engines.
class RptQueries : public vrtest::DbTest {
protected:
    void SetUp() override {
        vrtest::DbTest::SetUp();
        // A skip or a fatal failure in the base class returns from its own SetUp but not from this
        // one, so without this check the script would run with no usable connection.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(conn().ExecuteScript("CREATE TABLE EqPart (ID integer, ObjID integer, Name varchar(80), Qty double precision);"))
            << conn().LastError().toStdString();
        const struct {
            int id, obj;
            const char* name;
        } rows[] = {{3, 1, "O'Ring"}, {1, 1, "轴承"}, {2, 2, "别的设备"}, {4, 1, "皮带"}};
        for (const auto& r : rows)
            ASSERT_TRUE(conn().ExecuteP("Insert Into EqPart (ID, ObjID, Name, Qty) Values (?, ?, ?, ?)",
                                        {r.id, r.obj, QString::fromUtf8(r.name), r.id * 2}));
        // The source is set through a free function and not on a control, so it outlives a single
        // ChinaExcel; TearDown has to take it back.
        SetReportKindSource([] { return std::vector<RptKindSource>{{7010, QStringLiteral("配件"), QStringLiteral("EqPart")}}; });
    }
    void TearDown() override {
        SetReportKindSource({});
        vrtest::DbTest::TearDown();
    }
    // The id is a QVariant so that a test can also pass a text where the table holds integers.
    static std::shared_ptr<RptTable> MainRecord(const QVariant& id) {
        auto t = std::make_shared<RptTable>();
        t->fields = QStringList{"ID", "Code"};
        t->rows.push_back({id, QStringLiteral("SB-1")});
        return t;
    }
    // Picks a field of a source in the data wizard for the current cell.
    static void PickInWizard(ChinaExcel& ctl, int row, int col, const QString& source, const QString& field) {
        ctl.SetSelection(row, col, row, col);
        // The handler is set up before the dialog is opened, because DataWizardDialog does not
        // return until the modal dialog has closed.
        vrtest::WhenModal("dlgRptDataWizard", [=](QDialog* d) {
            auto* cbo = d->findChild<QComboBox*>(QStringLiteral("cboSource"));
            ASSERT_TRUE(cbo);
            // findText gives -1 for an unknown source. The check stops the handler there, before
            // the combo box is cleared by that index and a field is looked for in the wrong list.
            const int at = cbo->findText(source);
            ASSERT_GE(at, 0) << source.toStdString();
            cbo->setCurrentIndex(at);
            vrtest::PickListItem(d, "lstField", field);
            vrtest::ClickButton(d, "cmdOK");
        });
        ctl.DataWizardDialog();
    }
    // The texts pile up as reports are computed, so a test that counts them clears them before
    // each report.
    vrtest::NoticeCatcher notices;
    QTemporaryDir dir;
};

TEST_P(RptQueries, TheDataWizardBindsAKindsRowsAndTheTemplateReadsThemForTheMainRecord) {
    ChinaExcel design;
    design.SetRowCount(3);
    design.SetColCount(2);
    design.SetDatabaseSource(db->conn);
    design.SetTables(MainRecord(1), nullptr);
    PickInWizard(design, 1, 1, QStringLiteral("主记录"), "Code");
    PickInWizard(design, 2, 1, QStringLiteral("记录类型 7010 配件"), "Name");
    PickInWizard(design, 2, 2, QStringLiteral("记录类型 7010 配件"), "Qty");
    design.SetCellText(3, 1, QStringLiteral("合计"));
    design.SetCellFormula(3, 2, "Sum(B2:B2)");
    EXPECT_EQ(design.GetCellDataField(1, 1), "main.Code");
    // The names are compared in lower case, since a database may fold the column names of a CREATE
    // TABLE that does not quote them.
    EXPECT_EQ(design.GetCellDataField(2, 2).toLower(), "k7010.qty");
    // Both picks come from the same kind, so the second adds its column to the query of the first
    // instead of making another one.
    ASSERT_EQ(design.Queries().size(), 1u);
    EXPECT_EQ(design.Queries()[0].columns.join(',').toLower(), "name,qty");
    // The link was not picked in the dialog; the wizard set it along with the query.
    EXPECT_EQ(design.Queries()[0].linkField, "ObjID");
    const QString file = dir.filePath("parts.tab");
    ASSERT_TRUE(design.SaveFile(file));

    // Printing: the template's list reads only the main record's rows, in ID order.
    ChinaExcel ctl;
    // The second control gets its query from the file alone, so this also shows that a saved
    // template keeps its lists. The connection and the main record are not part of it and are set
    // again below.
    ASSERT_TRUE(ctl.OpenFile(file));
    ctl.SetDatabaseSource(db->conn);
    ctl.SetTables(MainRecord(1), nullptr);
    ctl.Recalculate();
    EXPECT_TRUE(notices.texts.isEmpty()) << notices.texts.join('\n').toStdString();
    // One main row, three parts of ObjID 1 and the total make five rows. The part with ObjID 2 is
    // left out.
    ASSERT_EQ(ctl.RowCount(), 5);
    EXPECT_EQ(ctl.GetCellText(1, 1), "SB-1");
    EXPECT_EQ(ctl.GetCellText(2, 1), QStringLiteral("轴承"));
    EXPECT_EQ(ctl.GetCellText(3, 1), "O'Ring");
    EXPECT_EQ(ctl.GetCellText(4, 1), QStringLiteral("皮带"));
    // Sum(B2:B2) has grown to B2:B4: 2 + 6 + 8 = 16.
    EXPECT_EQ(ctl.GetCellText(5, 2), "16");
    // A plain return, not a skip: the checks above have already run and count as passed without
    // poppler.
    if (!vrtest::HaveTool("pdftotext")) return;
    const QString pdf = dir.filePath("parts.pdf");
    ASSERT_TRUE(ctl.PrintToPdf(pdf));
    const QStringList lines = vrtest::PdfLines(pdf);
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[2], "O'Ring 6");
}

TEST_P(RptQueries, AListThatCannotBeReadIsSaidAndTheRestStillPrints) {
    struct Case {
        const char* why;
        RptQuery query;
        QVariant mainId;
        const char* message;
    };
    // Each case spoils one part of an otherwise good query: the table name, a column, the table's
    // existence, or the field of the main record. The message has to name that part, so a case
    // cannot pass by failing for another reason.
    const Case cases[] = {
        {"a table name with SQL", {"q", "EqPart; Drop Table EqPart", {"Name"}, "ObjID", "ID"}, 1, "不合法"},
        {"a column that is no column", {"q", "EqPart", {"Name) From EqPart --"}, "ObjID", "ID"}, 1, "没有字段"},
        {"a missing table", {"q", "NoSuchTable", {"Name"}, "ObjID", "ID"}, 1, "没有表或视图"},
        {"a link the main record lacks", {"q", "EqPart", {"Name"}, "ObjID", "EquipID"}, 1, "主记录没有字段"},
    };
    for (const Case& c : cases) {
        notices.texts.clear();
        ChinaExcel ctl;
        RptSheet s(2, 1);
        s.at(1, 1).dataField = "main.Code";
        s.at(2, 1).dataField = "q.Name";
        ctl.Sheet() = s;
        // SetQuery takes these queries, since it has no database to compare them with yet. They
        // are turned down in Recalculate, which is where the notice comes from.
        ASSERT_TRUE(ctl.SetQuery(c.query));
        ctl.SetDatabaseSource(db->conn);
        ctl.SetTables(MainRecord(c.mainId), nullptr);
        ctl.Recalculate();
        // Exactly one notice: a failed list must not be reported again for each cell bound to it.
        ASSERT_EQ(notices.texts.size(), 1) << c.why;
        EXPECT_TRUE(notices.texts[0].contains(QString::fromUtf8(c.message))) << c.why << ": " << notices.texts[0].toStdString();
        EXPECT_FALSE(notices.texts[0].contains(QLatin1String("Select"), Qt::CaseInsensitive)) << "no SQL for the user";
        EXPECT_EQ(ctl.GetCellText(1, 1), "SB-1") << c.why;
        EXPECT_EQ(ctl.GetCellText(2, 1), "") << c.why;
    }
    EXPECT_EQ(conn().Scalar("Select Count(*) From EqPart").toInt(), 4) << "nothing was run but Selects";

    // The main record's value is bound: a text that looks like SQL matches nothing.
    notices.texts.clear();
    ChinaExcel ctl;
    RptSheet s(1, 1);
    s.at(1, 1).dataField = "q.Name";
    ctl.Sheet() = s;
    ASSERT_TRUE(ctl.SetQuery({"q", "EqPart", {"Name"}, "ObjID", "ID"}));
    ctl.SetDatabaseSource(db->conn);
    ctl.SetTables(MainRecord(QStringLiteral("1 or 1=1")), nullptr);
    ctl.Recalculate();
    // An empty result leaves the band as one blank row. Pasted into the statement, the value would
    // make the condition "ObjID = 1 or 1=1", which holds for all four rows, and the report would
    // have four.
    EXPECT_EQ(ctl.RowCount(), 1);
    EXPECT_EQ(ctl.GetCellText(1, 1), "");

    // No database source at all.
    notices.texts.clear();
    ChinaExcel none;
    // The same sheet is used again, but SetDatabaseSource is not called, so the query has nothing
    // to read from.
    none.Sheet() = s;
    ASSERT_TRUE(none.SetQuery({"q", "EqPart", {"Name"}, "", ""}));
    none.Recalculate();
    ASSERT_EQ(notices.texts.size(), 1);
    EXPECT_TRUE(notices.texts[0].contains(QStringLiteral("没有数据库连接")));
}

TEST_P(RptQueries, QueryNamesCannotTakeABoundListsName) {
    ChinaExcel ctl;
    ctl.SetListTable("sub2", NamesTable({"a"}));
    // "Detail" shows that case does not matter when names are compared, and "bad name" that a
    // space is not allowed. A query under a taken name would leave it open which list a field such
    // as sub2.Name means.
    for (const char* taken : {"main", "Detail", "sub2", "bad name", ""})
        EXPECT_FALSE(ctl.SetQuery({taken, "EqPart", {"Name"}, "", ""})) << taken;
    EXPECT_TRUE(ctl.SetQuery({"parts", "EqPart", {"Name"}, "", ""}));
    EXPECT_TRUE(ctl.SetQuery({"Parts", "EqPart", {"Name", "Qty"}, "", ""})) << "replaced by its name";
    ASSERT_EQ(ctl.Queries().size(), 1u);
    EXPECT_EQ(ctl.Queries()[0].columns.size(), 2);
}

// The tables of users, rights and settings are no template's to read, whoever prints it: refused
// before anything is asked of them, the user told which, and nothing prints or exports. Other
// tables pass the program's guard, which may hold their rows to the user's data scope.
TEST_P(RptQueries, ATemplateReadsOnlyWhatTheGuardAllowsAndARefusalPrintsNothing) {
    // The table really exists and has a row, so the refusal of Sys_Users below cannot come from a
    // missing table.
    ASSERT_TRUE(
        conn().ExecuteScript("CREATE TABLE Sys_Users (ID integer, Name varchar(80), Pwd varchar(200));"
                             "INSERT INTO Sys_Users VALUES (2, 'Admin', 'pbkdf2-sha256$1$salt$hash');"))
        << conn().LastError().toStdString();
    QStringList asked;
    QString scope;
    bool allow = true;
    // The guard returns whether the table may be read, and hands back a condition for its rows
    // through s or a reason through why. It refers to the three locals above, so changing allow or
    // scope between two reports changes its next answer.
    SetReportTableGuard([&](const QString& table, QString* s, QString* why) {
        asked << table;
        *s = scope;
        if (!allow) *why = QStringLiteral("您没有查看“%1”的权限").arg(table);
        return allow;
    });
    // The destructor removes the guard even when an ASSERT leaves the test early. It is declared
    // after the locals that the guard refers to, so it runs before they are destroyed.
    struct Restore {
        ~Restore() { SetReportTableGuard({}); }
    } restore;
    // Computes a report with one query and hands back the control for checking. Both records are
    // cleared first, so they hold what this report alone caused. EXPECT is used inside because an
    // ASSERT cannot return from a lambda that yields a value.
    const auto print = [&](const RptQuery& q) {
        notices.texts.clear();
        asked.clear();
        auto ctl = std::make_unique<ChinaExcel>();
        RptSheet s(2, 1);
        s.at(1, 1).dataField = "main.Code";
        s.at(2, 1).dataField = "q." + q.columns.value(0);
        ctl->Sheet() = s;
        EXPECT_TRUE(ctl->SetQuery(q));
        ctl->SetDatabaseSource(db->conn);
        ctl->SetTables(MainRecord(1), nullptr);
        ctl->Recalculate();
        return ctl;
    };
    // The spelling varies on purpose: case is ignored, and a view named after such a table is
    // refused like the table. This test creates Sys_Users alone, yet the other names get the same
    // notice, so the name is judged before the table is looked up.
    for (const char* secret :
         {"Sys_Users", "SYS_USERS", "v_Sys_users", "Sys_Permission", "Sys_Roles", "Pub_ParmSet"}) {
        SCOPED_TRACE(secret);
        auto ctl = print({"q", secret, {"Name"}, "", ""});
        EXPECT_TRUE(asked.isEmpty()) << "refused before the guard";
        EXPECT_TRUE(ctl->Refused());
        ASSERT_EQ(notices.texts.size(), 1);
        EXPECT_TRUE(
            notices.texts[0].contains(QStringLiteral("您没有查看“%1”的权限").arg(QLatin1String(secret))))
            << notices.texts[0].toStdString();
        EXPECT_TRUE(notices.texts[0].contains(QStringLiteral("报表不能打印")));
        EXPECT_EQ(ctl->GetCellText(2, 1), "");
        const QString pdf = dir.filePath(QStringLiteral("refused.pdf"));
        EXPECT_FALSE(ctl->PrintToPdf(pdf));
        // A refused print must not leave a file behind either, not even an empty one.
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_FALSE(ctl->ExportExcelFile(dir.filePath(QStringLiteral("refused.xlsx"))));
    }
    // The guard refuses: said, nothing prints.
    allow = false;
    auto refused = print({"q", "EqPart", {"Name"}, "ObjID", "ID"});
    // The guard was asked once, with the table's name as the query gives it.
    EXPECT_EQ(asked, QStringList{"EqPart"});
    EXPECT_TRUE(refused->Refused());
    EXPECT_EQ(refused->GetCellText(2, 1), "");
    EXPECT_FALSE(refused->PrintToPdf(dir.filePath(QStringLiteral("refused.pdf"))));
    // The guard allows within a scope: only those of the main record's rows print.
    allow = true;
    scope = QStringLiteral("Qty > 4");
    auto scoped = print({"q", "EqPart", {"Name"}, "ObjID", "ID"});
    EXPECT_FALSE(scoped->Refused());
    EXPECT_TRUE(notices.texts.isEmpty()) << notices.texts.join('\n').toStdString();
    // The condition is added to the link to the main record and does not replace it. Of the
    // quantities 2, 6 and 8 of ObjID 1, two are above 4, which makes two rows below the main one.
    ASSERT_EQ(scoped->RowCount(), 3);
    EXPECT_EQ(scoped->GetCellText(2, 1), "O'Ring");
    EXPECT_EQ(scoped->GetCellText(3, 1), QStringLiteral("皮带"));
    EXPECT_TRUE(scoped->PrintToPdf(dir.filePath(QStringLiteral("scoped.pdf"))));
}

VR_INSTANTIATE_DB_TEST(RptQueries);

} // namespace
