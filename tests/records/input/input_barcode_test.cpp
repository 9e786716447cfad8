// The input window's barcode box and stocktaking fill: counts typed, scanned and pasted into a
// stocktaking record, materials scanned into a maintenance record, and the department's equipment
// filled into the page.
#include "save_fixture.h"
#include "support/fail_each_statement.h"

#include "data/material_line.h"
#include "forms/field_values.h"
#include "support/wait.h"

#include <QClipboard>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace inputtest;

namespace {

class InputBarcodeTest : public SaveTestBase {
protected:
    void SetUp() override {
        SaveTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The page's lines are written with the record, as the program installs it.
        mdlDoc::InputSave().saveProp = [](dlgInputEx& w) { w.SaveProp(); };
        equip(11, "SB-A", "690001", "设备部", 1, 100);
        equip(12, "SB-B", "690002", "设备部", 2, 50);
        equip(13, "SB-C", "690003", "设备部", 5, 10);
        equip(14, "SB-D", "O'Brien-1", "仓库", 1, 30);
        equip(15, "SB-E", "", "仓库", 1, 30); // no barcode: a blank line must not find it
    }
    void equip(int id, const char* code, const char* barcode, const char* dept, double amount, double price) {
        exec(QStringLiteral("Insert Into EquipMent (ID, Code, Name, BarCode, UseDepartment, Amount, Price) "
                            "Values (?, ?, ?, ?, ?, ?, ?)"),
             {id, QString::fromUtf8(code), QString::fromUtf8(code), QString::fromUtf8(barcode),
              QString::fromUtf8(dept), amount, price});
    }
    // A new stocktaking record of the department, its page filled from the department.
    dlgInputEx& stocktaking(const QString& dept = QStringLiteral("设备部")) {
        dlgInputEx& d = open(5036, "Equip_PDM", 2, -1);
        Field(d, "DepartMent")->SetText(dept);
        d.AutoEquipPD();
        return d;
    }
    static QString cell(vgrid::FlexGrid* g, int row, const char* key) {
        const int c = g->ColIndex(QString::fromLatin1(key));
        EXPECT_GE(c, 0) << key;
        return c < 0 ? QString() : g->TextMatrix(row, c);
    }
    static int rowOf(vgrid::FlexGrid* g, const char* code) {
        return g->FindRow(QString::fromUtf8(code), g->FixedRows(), g->ColIndex(QStringLiteral("Code")));
    }
    // "PDAmount/AmountDiff/PDFlag/PDMan" of the equipment's line, "-" when it has none.
    static QString counted(vgrid::FlexGrid* g, const char* code) {
        const int r = rowOf(g, code);
        if (r < 0) return QStringLiteral("-");
        return QStringList{cell(g, r, "PDAmount"), cell(g, r, "AmountDiff"), cell(g, r, "PDFlag"),
                           cell(g, r, "PDMan")}
            .join(u'/');
    }
    // Types (or pastes) the text into the barcode box and presses Enter, as the user does.
    static void enter(dlgInputEx& d, const QString& text) {
        d.txtBarCode->setFocus();
        d.txtBarCode->setText(text);
        QTest::keyClick(d.txtBarCode, Qt::Key_Return);
    }
    static int lines(vgrid::FlexGrid* g) { return g->Rows() - g->FixedRows(); }
};

TEST_P(InputBarcodeTest, TheBoxRecordsEachCountOnTheStocktakingPage) {
    struct Case {
        const char* name;
        const char* text;
        QStringList counts; // of SB-A, SB-B, SB-C, SB-D
        const char* box;    // left in the box
        const char* told;   // part of the message, "" for none
        int lines = 3;
    };
    const Case cases[] = {
        {"one code", "690001", {"1/0/1/张三", "2///", "5///", "-"}, "", ""},
        {"a quantity", "690001,3", {"3/2/1/张三", "2///", "5///", "-"}, "", ""},
        {"a repeated scan replaces the count",
         "690001,3\r\n690001",
         {"1/0/1/张三", "2///", "5///", "-"},
         "",
         ""},
        {"several lines and a blank one",
         "690002\n\n690003,4\r\n",
         {"1///", "1/-1/1/张三", "4/-1/1/张三", "-"},
         "",
         ""},
        {"a bad quantity stops the batch",
         "690002,1\r\n690001,x\r\n690003",
         {"1///", "1/-1/1/张三", "5///", "-"},
         "690002,1\r\n690001,x\r\n690003",
         ""},
        {"an unknown code is dropped",
         "NOPE\r\n690001\r\nNOPE",
         {"1/0/1/张三", "2///", "5///", "-"},
         "",
         ""},
        {"a quote in the code finds its equipment",
         "O'Brien-1,2",
         {"1///", "2///", "5///", "2/1/1/张三"},
         "",
         "",
         4},
        {"an empty box does nothing", "", {"1///", "2///", "5///", "-"}, "", ""},
        {"a lower-case code finds its line", "o'brien-1", {"1///", "2///", "5///", "1/0/1/张三"}, "", "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlgInputEx& d = stocktaking();
        ASSERT_TRUE(d.txtBarCode->isVisibleTo(&d));
        vgrid::FlexGrid* g = d.grdPage;
        ASSERT_EQ(lines(g), 3);
        boxes().Clear();
        enter(d, QString::fromUtf8(c.text));
        QStringList got;
        for (const char* code : {"SB-A", "SB-B", "SB-C", "SB-D"})
            got << counted(g, code);
        EXPECT_EQ(got, c.counts);
        EXPECT_EQ(lines(g), c.lines);
        EXPECT_EQ(d.txtBarCode->text(), QString::fromUtf8(c.box));
        if (*c.told) {
            EXPECT_EQ(boxes().Count(), 1);
            EXPECT_TRUE(boxes().LastPrompt().contains(QString::fromUtf8(c.told)))
                << boxes().LastPrompt().toStdString();
        } else {
            EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        }
        // The count is stamped with today's date.
        const int a = rowOf(g, "SB-A");
        if (c.counts[0].endsWith(QStringLiteral("张三"))) {
            EXPECT_TRUE(
                cell(g, a, "PDDate").startsWith(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        }
    }
}

TEST_P(InputBarcodeTest, ACodeWhoseEquipmentCannotBeReadIsSkippedAndTheRestRecorded) {
    dlgInputEx& d = stocktaking();
    vgrid::FlexGrid* g = d.grdPage;
    // SB-D is not on the page: its code is looked up, and that read fails.
    const vrtest::StatementFault fault = vrtest::FaultOn(conn());
    boxes().Clear();
    fault.arm(1);
    enter(d, QStringLiteral("O'Brien-1,2\r\n690001,3"));
    EXPECT_TRUE(fault.fired());
    fault.disarm();
    EXPECT_EQ(counted(g, "SB-D"), QStringLiteral("-"));
    EXPECT_EQ(counted(g, "SB-A"), QStringLiteral("3/2/1/张三"));
    EXPECT_EQ(d.txtBarCode->text(), QString());
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    // Scanned again, the read now succeeds.
    enter(d, QStringLiteral("O'Brien-1,2"));
    EXPECT_EQ(counted(g, "SB-D"), QStringLiteral("2/1/1/张三"));
}

TEST_P(InputBarcodeTest, TheFillListsTheDepartmentsEquipmentOnceAsTheBooksHaveIt) {
    dlgInputEx& d = open(5036, "Equip_PDM", 2, -1);
    Field(d, "DepartMent")->SetText(QStringLiteral("  设备部 "));
    for (int run = 0; run < 2; ++run) {
        d.AutoEquipPD();
        vgrid::FlexGrid* g = d.grdPage;
        ASSERT_EQ(lines(g), 3) << "run " << run;
        QStringList got;
        for (const char* code : {"SB-A", "SB-B", "SB-C"}) {
            const int r = rowOf(g, code);
            ASSERT_GE(r, 1) << code;
            got << cell(g, r, "AmountEx") + u'/' + cell(g, r, "PDAmount") + u'/' + cell(g, r, "BarCode") +
                       u'/' + cell(g, r, "ID");
        }
        EXPECT_EQ(got, (QStringList{"1/1/690001/", "2/2/690002/", "5/5/690003/"}));
    }
    EXPECT_EQ(Field(d, "TotalAmountPD")->Text(), QStringLiteral("8"));

    // A layout without the department field is told so and keeps its page.
    ASSERT_NO_FATAL_FAILURE(addKind(9936, "Equip_PDM", {{"BillCode"}}));
    dlgInputEx& bare = open(9936, "Equip_PDM", 2, -1);
    boxes().Clear();
    bare.AutoEquipPD();
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("无部门设置字段，无法自动盘点！"));
}

TEST_P(InputBarcodeTest, AFilledLineIsNoStoredLineSoDeletingItLeavesOtherRecordsAlone) {
    // Another stocktaking record's stored line whose ID is that of the equipment SB-A.
    exec(QStringLiteral("Insert Into Equip_PDM (ID, BillCode) Values (90, 'PD-90')"));
    exec(QStringLiteral("Insert Into Equip_PDD (ID, PID, Code) Values (11, 90, 'SB-X')"));
    dlgInputEx& d = stocktaking();
    vgrid::FlexGrid* g = d.grdPage;
    g->Select(rowOf(g, "SB-A"), 1);
    boxes().Queue({vbYes});
    d.DelProp();
    EXPECT_EQ(lines(g), 2);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Equip_PDD Where ID=11")).toInt(), 1);
}

TEST_P(InputBarcodeTest, AStocktakingRecordIsFilledCountedSavedAndReopenedAsTheUserDoesIt) {
    dlgInputEx& d = open(5036, "Equip_PDM", 2, -1);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    Field(d, "DepartMent")->SetText(QStringLiteral("设备部"));
    vgrid::FlexGrid* g = d.grdPage;
    // The page's context menu offers the fill; choosing it lists the department's equipment.
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    QMenu* menu = d.findChild<QMenu*>(QStringLiteral("Popup"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, vrtest::kWaitMs));
    QAction* fill = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("自动盘点资产")) fill = a;
    ASSERT_TRUE(fill);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(fill).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines(g) == 3; }, vrtest::kWaitMs));

    // A scan, then a pasted batch, one of them a piece of another department.
    // The scanner's Enter is the box's alone: the window's default button does not take it.
    d.cmdAddLike->show();
    d.cmdAddLike->setDefault(true);
    QTest::keyClicks(d.txtBarCode, QStringLiteral("690001"));
    QTest::keyClick(d.txtBarCode, Qt::Key_Return);
    EXPECT_FALSE(d.windowTitle().endsWith(QStringLiteral("_增加类似")));
    d.cmdAddLike->hide();
    // Pasted lines, as copied from a list.
    QApplication::clipboard()->setText(QStringLiteral("690002,1\r\n690003,6\r\nO'Brien-1"));
    d.txtBarCode->setFocus();
    QTest::keyClick(d.txtBarCode, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(d.txtBarCode, Qt::Key_Return);
    EXPECT_TRUE(d.txtBarCode->text().isEmpty());
    ASSERT_EQ(lines(g), 4);
    EXPECT_EQ(Field(d, "TotalAmountPD")->Text(), QStringLiteral("9"));
    EXPECT_EQ(Field(d, "SumYPDAmount")->Text(), QStringLiteral("4"));
    EXPECT_EQ(Field(d, "TotalPricePD")->Text(), QStringLiteral("240"));

    Field(d, "PDDate")->SetText(QStringLiteral("2026-12-14"));
    Field(d, "PDMan")->SetText(QStringLiteral("张三"));
    ASSERT_TRUE(d.ProcSave(false)) << boxes().LastPrompt().toStdString();
    const int id = int(d.mlngID);
    ASSERT_GT(id, 0);
    auto stored = [&](const char* code) {
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select PDAmount, AmountDiff, PDFlag, PDMan, BarCode From Equip_PDD "
                           "Where PID=? And Code=?"),
            {id, QString::fromUtf8(code)});
        if (!rs || rs->EOF_()) return QStringLiteral("-");
        return QStringList{mdlControl::ValueText(rs->Value(0)), mdlControl::ValueText(rs->Value(1)),
                           QString::number(rs->Value(2).toInt() != 0), mdlControl::ValueText(rs->Value(3)),
                           mdlControl::ValueText(rs->Value(4))}
            .join(u'/');
    };
    EXPECT_EQ(stored("SB-A"), QStringLiteral("1/0/1/张三/690001"));
    EXPECT_EQ(stored("SB-B"), QStringLiteral("1/-1/1/张三/690002"));
    EXPECT_EQ(stored("SB-C"), QStringLiteral("6/1/1/张三/690003"));
    EXPECT_EQ(stored("SB-D"), QStringLiteral("1/0/1/张三/O'Brien-1"));

    // Reopened: a scan finds its saved line, replaces its count and the totals follow.
    dlgInputEx& again = open(5036, "Equip_PDM", 3, id);
    vgrid::FlexGrid* page = again.grdPage;
    ASSERT_EQ(lines(page), 4);
    enter(again, QStringLiteral("690003,5"));
    ASSERT_EQ(lines(page), 4);
    EXPECT_EQ(counted(page, "SB-C"), QStringLiteral("5/0/1/张三"));
    EXPECT_EQ(Field(again, "TotalAmountPD")->Text(), QStringLiteral("8"));
    EXPECT_EQ(Field(again, "SumYPDAmount")->Text(), QStringLiteral("4"));
}

TEST_P(InputBarcodeTest, MaterialsAreScannedByBarcodeOrCode) {
    for (const auto& [id, code, name, barcode] :
         {std::tuple{1, "M1", "轴承", "111"}, {2, "M2", "皮带", "222"}, {3, "M3", "油封", "Q'3"}})
        exec(QStringLiteral(
                 "Insert Into Pub_CJB (ID, Code, CLCode, Name, BarCode, SalePrice, CostPrice) Values (?, "
                 "?, ?, ?, ?, 99, ?)"),
             {id, QString::fromUtf8(code), QString::fromUtf8(code), QString::fromUtf8(name),
              QString::fromUtf8(barcode), id * 10.5});
    dlgInputEx& d = open(6003, "Equip_WX", 2, -1);
    vgrid::FlexGrid* g = d.grdPage;
    ASSERT_TRUE(d.txtBarCode->isVisibleTo(&d));
    auto amounts = [&] {
        QStringList out;
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            out << cell(g, r, "CLCode") + u'=' + cell(g, r, "Amount");
        out.sort();
        return out;
    };
    enter(d, QStringLiteral("111"));
    enter(d, QStringLiteral("111"));
    EXPECT_EQ(amounts(), QStringList{"M1=2"});
    enter(d, QStringLiteral("M2"));  // a code that is no barcode
    enter(d, QStringLiteral("222")); // then its barcode: the same line
    enter(d, QStringLiteral("Q'3"));
    EXPECT_EQ(amounts(), (QStringList{"M1=2", "M2=2", "M3=1"}));

    // Each line carries its goods, priced at their cost as materials used on a repair.
    for (int r = g->FixedRows(); r < g->Rows(); ++r) {
        auto line = std::dynamic_pointer_cast<clsMtl>(mdlGridEx::RowRecordOf(g, r));
        ASSERT_TRUE(line);
        EXPECT_EQ(cell(g, r, "CLName"), line->name);
        EXPECT_DOUBLE_EQ(line->OriginPrice(), line->Code.mid(1, 1).toInt() * 10.5)
            << line->Code.toStdString();
    }
    EXPECT_TRUE(d.txtBarCode->text().isEmpty());
    // Unknown: nothing added, the text stays to be corrected.
    enter(d, QStringLiteral("999"));
    EXPECT_EQ(amounts().size(), 3);
    EXPECT_EQ(d.txtBarCode->text(), QStringLiteral("999"));
}

} // namespace

VR_INSTANTIATE_DB_TEST(InputBarcodeTest);
