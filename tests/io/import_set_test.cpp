// The wage import settings as a user meets them: sets and their sheets, the refusal without a
// sheet, OK and Cancel, and edited item cells written back as bound values to the named table only.
#include "app/tool_buttons.h"
#include "io/dlg_imp_set.h"
#include "records/list/list_fixture.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// SetUp files the grid layout under this type and the tests pass it to Init, so both must use the
// same number.
constexpr int kSetGridType = 98765;

class ImpSetTest : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the connections are used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Each entry is key, caption and data type; the caption also fills Name, and the type is
        // text turned into a number when bound.
        const char* cols[][3] = {{"ID", "序号", "3"}, {"IsUse", "选择", "11"}, {"Code", "编码", "8"}, {"Name", "名称", "8"}};
        int order = 0;
        for (const auto& c : cols)
            ASSERT_TRUE(gDbSys->ExecuteP(QStringLiteral("Insert Into GridDisp (GridType,OrderNo,Key,Caption,Name,Width,"
                                                        "DataType,IsHidden) Values (?,?,?,?,?,1000,?,0)"),
                                         {kSetGridType, ++order, QString::fromLatin1(c[0]), QString::fromUtf8(c[1]),
                                          QString::fromUtf8(c[1]), QString::fromLatin1(c[2]).toInt()}))
                << gDbSys->LastError().toStdString();
        ASSERT_TRUE(gDbSys->ExecuteP(QStringLiteral("Insert Into GridList (GridType,FixRows,FrozenCols,RowHeight,WordWrap) "
                                                     "Values (?,1,0,300,0)"),
                                     {kSetGridType}));
        // The layout went in by direct SQL, so layouts cached earlier are dropped before a dialog
        // asks for this one.
        gGridDispCache.Clear();
        // Set 1 owns sheets 7 and 8 and items 1 to 3, item 3 having TypeF 1; set 2 owns item 4 and
        // no sheet, which the refusal needs.
        ASSERT_TRUE(conn().ExecuteScript(QStringLiteral(
            "INSERT INTO GZ_ZTB (ID,Code,Name,OrderNo) VALUES (1,'01','管理人员',1),(2,'02','临时工',2);\n"
            "INSERT INTO GZ_GZZT (ID,ZTID,Name) VALUES (7,1,'一月'),(8,1,'二月');\n"
            "INSERT INTO GZ_ZTDetail (ID,ObjID,TypeF,Code,Name,OrderNo) VALUES (1,1,0,'JB','基本工资',1),"
            "(2,1,0,'JJ','奖金',2),(3,1,1,'SF','实发',3),(4,2,0,'RX','日薪',1);\n")));
    }
    static void click(dlgImpSet& d, const char* key) {
        d.tbrTop_ButtonClick(QString::fromLatin1(key));
    }
};

TEST_P(ImpSetTest, ASheetIsChosenOrTheUserIsTold) {
    dlgImpSet d;
    d.Init(kSetGridType);
    d.show();
    ASSERT_EQ(d.cmbZT->count(), 2);
    EXPECT_EQ(d.cmbZT->currentText(), QStringLiteral("管理人员"));
    EXPECT_EQ(d.cmbGZZT->count(), 2);
    // The items of the set (TypeF 0 only).
    EXPECT_EQ(d.grdPage->Rows() - d.grdPage->FixedRows(), 2);

    // Changing the set refills both the sheet list and the item grid; with no sheet to choose, OK
    // must refuse and leave the dialog open.
    d.cmbZT->setCurrentIndex(1);
    EXPECT_EQ(d.cmbGZZT->count(), 0);
    EXPECT_EQ(d.grdPage->Rows() - d.grdPage->FixedRows(), 1);
    click(d, "OK");
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("请选择要导入的工资帐套！"));
    EXPECT_EQ(d.mRet, 2);
    EXPECT_TRUE(d.isVisible());

    d.cmbZT->setCurrentIndex(0);
    d.cmbGZZT->setCurrentIndex(d.cmbGZZT->findText(QStringLiteral("二月")));
    click(d, "OK");
    EXPECT_EQ(d.mRet, 1);
    EXPECT_EQ(d.mlngGZZTID, 8);
    EXPECT_FALSE(d.isVisible());
    // The same dialog is reused, so Cancel has to replace the 1 that OK left in mRet.
    d.show();
    click(d, "Cancel");
    EXPECT_EQ(d.mRet, 2);

    // The chosen set comes back at the next opening.
    d.show();
    // The dialog is closed with neither OK nor Cancel, so the set is remembered without being
    // confirmed.
    d.cmbZT->setCurrentIndex(1);
    d.close();
    dlgImpSet again;
    again.Init(kSetGridType);
    again.show();
    EXPECT_EQ(again.cmbZT->currentText(), QStringLiteral("临时工"));
}

TEST_P(ImpSetTest, EditedCellsAreWrittenBackBoundAndOnlyWhenATableIsNamed) {
    dlgImpSet d;
    d.Init(kSetGridType);
    d.show();
    vgrid::FlexGrid* g = d.grdPage;
    // The cell must be current before EditCell opens its editor, and Return commits the text. The
    // ASSERT leaves only this lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    const auto typeInto = [&](int row, const QString& key, const QString& text) {
        g->SetRow(row);
        g->SetCol(g->ColIndex(key));
        g->EditCell();
        auto* line = qobject_cast<QLineEdit*>(g->EditWindow());
        ASSERT_NE(line, nullptr);
        line->setText(text);
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
    };
    const int row = g->FindRow(QStringLiteral("JB"), g->FixedRows(), g->ColIndex(QStringLiteral("Code")));
    ASSERT_GE(row, g->FixedRows());
    // No table has been named yet, so the edit must not reach the database.
    ASSERT_NO_FATAL_FAILURE(typeInto(row, QStringLiteral("Name"), QStringLiteral("未写入")));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From GZ_ZTDetail Where ID=1")).toString(), QStringLiteral("基本工资"));

    d.SetWriteBack(db->conn, QStringLiteral("GZ_ZTDetail"));
    // Spliced into SQL, the quote would end the literal and Where 1=1 would match every item;
    // bound, the text is stored whole in item 1 and item 2 keeps its name.
    const QString hostile = QStringLiteral("基本' Where 1=1; --");
    ASSERT_NO_FATAL_FAILURE(typeInto(row, QStringLiteral("Name"), hostile));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From GZ_ZTDetail Where ID=1")).toString(), hostile);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From GZ_ZTDetail Where ID=2")).toString(), QStringLiteral("奖金"));
}

VR_INSTANTIATE_DB_TEST(ImpSetTest);

} // namespace
