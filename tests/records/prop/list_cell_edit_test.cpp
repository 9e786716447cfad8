// A list cell edited in place as a user edits it: the typed text written at once to the row's record
// (bound, so a quote is a character), a column the table lacks writes nothing, and a date column is
// edited with the drop-down calendar whose pick is stored at once and whose Esc restores the cell.
// The list's own rules make it editable only in approval lists and there only in the marks; these
// tests lift them for the cells they edit, to reach the write-back behind them.
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_types.h"
#include "records/input/list_grid_events.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "records/prop/prop_pane.h"
#include "support/program_dir.h"
#include "support/wait.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ListCellEditTest : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mdlDoc::InstallPropPane();
        mdlDoc::InstallListGridEvents(); // the list's own edit rule, as the program installs it
        ASSERT_NO_FATAL_FAILURE(equipment(3));
    }
    std::unique_ptr<frmDocument> openLedger() {
        auto w = listtest::LedgerWindow(6);
        w->show();
        listtest::SettleList(*w);
        // The cells these tests edit may be edited: the list alone is editable only in approval
        // lists, and there only in the marks.
        w->grdPage->SetEditable(2);
        QObject::connect(w->grdPage, &vgrid::FlexGrid::BeforeEdit, w.get(),
                         [](int, int, bool& cancel) { cancel = false; });
        return w;
    }
    // Puts the cursor on the record's cell and starts the edit with a key, as a user does.
    static void startEdit(frmDocument& w, qint64 id, int col, Qt::Key key) {
        vgrid::FlexGrid* g = w.grdPage;
        const int r = w.FindRecordRow(id);
        ASSERT_GE(r, g->FixedRows());
        g->SetRow(r);
        g->SetCol(col);
        g->ShowCell(r, col);
        g->setFocus();
        QTest::keyClick(g, key);
        QApplication::processEvents();
    }
    static void typeAndEnter(frmDocument& w, const QString& text) {
        QWidget* editor = w.grdPage->EditWindow();
        ASSERT_TRUE(editor && editor->isVisible());
        auto* line = qobject_cast<QLineEdit*>(editor);
        ASSERT_TRUE(line);
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        line->insert(text);
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
    }
    QString stored(const char* column, int id) {
        return mdlControl::ValueText(conn().Scalar(
            QStringLiteral("Select %1 From EquipMent Where ID=?").arg(QString::fromLatin1(column)), {id}));
    }
};

TEST_P(ListCellEditTest, ATypedCellIsWrittenToItsRecordAtOnce) {
    auto w = openLedger();
    vgrid::FlexGrid* g = w->grdPage;
    const int name = g->ColIndex(QStringLiteral("Name"));
    ASSERT_GE(name, 0);

    for (const QString& text :
         {QStringLiteral("新名称"), QStringLiteral("O'Brien'); Delete From EquipMent --")}) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_NO_FATAL_FAILURE(startEdit(*w, 2, name, Qt::Key_X));
        ASSERT_NO_FATAL_FAILURE(typeAndEnter(*w, text));
        EXPECT_EQ(stored("Name", 2), text);
        EXPECT_EQ(g->TextMatrix(w->FindRecordRow(2), name), text);
        EXPECT_EQ(stored("Name", 1), QStringLiteral("设备1")); // the other rows as they were
        EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent"), {}).toInt(), 3);
    }
    // A column the table does not have keeps the typed text in the grid and writes nothing.
    const int other = g->ColIndex(QStringLiteral("Code"));
    ASSERT_GE(other, 0);
    g->SetColKey(other, QStringLiteral("NoSuchColumn"));
    ASSERT_NO_FATAL_FAILURE(startEdit(*w, 3, other, Qt::Key_X));
    ASSERT_NO_FATAL_FAILURE(typeAndEnter(*w, QStringLiteral("X1")));
    EXPECT_EQ(g->TextMatrix(w->FindRecordRow(3), other), QStringLiteral("X1"));
    EXPECT_EQ(stored("Code", 3), QStringLiteral("E3"));
}

TEST_P(ListCellEditTest, ADateCellIsPickedInTheCalendarAndEscOnlyRestoresTheCell) {
    const vrtest::TestProgramDir logDir;
    auto w = openLedger();
    vgrid::FlexGrid* g = w->grdPage;
    const int col = g->ColIndex(QStringLiteral("BeginDate"));
    ASSERT_GE(col, 0);
    ASSERT_EQ(g->ColDataType(col), vgrid::DataType::Date);
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Update EquipMent Set BeginDate=? Where ID=1"),
                                {QStringLiteral("2024-01-02 00:00:00")}));
    const int r = w->FindRecordRow(1);
    g->SetTextMatrix(r, col, QStringLiteral("2024-01-02"));
    ASSERT_NO_FATAL_FAILURE(startEdit(*w, 1, col, Qt::Key_F2));
    auto* pick = g->findChild<QDateTimeEdit*>(QStringLiteral("dtPick"));
    ASSERT_TRUE(pick);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pick->isVisible(); }, vrtest::kWaitMs));
    EXPECT_FALSE(g->EditWindow() && g->EditWindow()->isVisible()); // the calendar, not the text editor
    // While it is open the list stays where it is.
    const int top = g->TopRow();
    bool refused = false;
    emit g->BeforeScroll(top, 0, top + 1, 0, refused);
    EXPECT_TRUE(refused);

    // The selected record as a kind read from its table has it (this ledger reads a view, which not
    // every engine can write through).
    w->mAdoRs = conn().OpenRecordsetP(QStringLiteral("Select * From EquipMent Where ID=?"), {1});
    ASSERT_TRUE(w->mAdoRs);
    if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
    pick->setFocus();
    pick->setDate(QDate(2025, 3, 4));
    QApplication::processEvents();
    EXPECT_EQ(g->TextMatrix(r, col), QStringLiteral("2025-03-04"));
    EXPECT_TRUE(stored("BeginDate", 1).startsWith(QStringLiteral("2025-03-04")))
        << stored("BeginDate", 1).toStdString() << logDir.ErrorLog().toStdString();
    // Esc shows the old text again; the picked date stays stored.
    QTest::keyClick(pick, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(pick->isVisible());
    EXPECT_EQ(g->TextMatrix(r, col), QStringLiteral("2024-01-02"));
    EXPECT_TRUE(stored("BeginDate", 1).startsWith(QStringLiteral("2025-03-04")));
    EXPECT_TRUE(w->isVisible()); // Esc closed the calendar, not the window
}

VR_INSTANTIATE_LIST_FORMS_TEST(ListCellEditTest);

} // namespace
