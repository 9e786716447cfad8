// Renumbering from a list grid as the user does it: the options dialog answered, the selected rows
// renumbered in the table and the grid, the old codes shown while the grid is exported.
#include "app/session.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "data/data_links.h"
#include "data/modal_script.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/dlg_re_code.h"
#include "support/db_test_support.h"
#include "support/program_dir.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Runs the renumbering command on a three-row table and a grid showing the same rows, then checks
// both sides. SetUp builds table, grid, session and option store before a test body runs. A
// ModalScript set up ahead of the call to ObjectReCode works the dialog's widgets, after which
// table() reads the codes from the database and shownCodes() those in the grid. The dialog's
// choices pass from one opening to the next through the option store, so the order of openings
// within a test matters. The last test leaves the command out and works the dialog directly.
class ReCodeWindowTest : public vrtest::DbTest {
protected:
    // Declared before userStore, so it is destroyed after the store whose user.ini lies in it.
    vrtest::TestProgramDir dir;
    vrtest::UserStore userStore;
    SessionRecord saved;
    mdlLinks::KeepLinks<DataLinks> keep{mdlLinks::Data()};
    std::unique_ptr<vgrid::FlexGrid> grid;

    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked again here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(R"(
table RecT
    ID long key
    Code text
    CodeEx text
    BarCode text
)"));
        // IDs 11 to 13 differ from grid rows 1 to 3, so a mix-up of row number and record ID shows
        // up in table(). BarCode stays null.
        ASSERT_TRUE(conn().Execute(QStringLiteral(
            "Insert Into RecT (ID, Code, CodeEx) Values (11, 'a', 'X1'), (12, 'b', 'X2'), (13, 'c', 'X3')")));
        // Copied before DbConn is replaced, so that TearDown can put back the earlier connection
        // with the rest of the session.
        saved = gSession;
        gSession.DbConn = db->conn;
        // The tests that check first-use defaults need a store with no choices in it yet, so it is
        // set before a dialog opens.
        userStore.Use(dir.filePath(QStringLiteral("user.ini")));
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\vrequip"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
        grid = std::make_unique<vgrid::FlexGrid>();
        // Row 0 holds the headings and column 0 stays blank, which leaves rows 1 to 3 for the
        // records. Each named column gets a key, by which ColIndex finds it, and the same word as
        // heading text.
        grid->SetCols(4);
        grid->SetRows(4);
        const char* keys[] = {"", "ID", "Code", "CodeEx"};
        for (int c = 1; c < 4; ++c) {
            grid->SetColKey(c, QString::fromLatin1(keys[c]));
            grid->SetTextMatrix(0, c, QString::fromLatin1(keys[c]));
        }
        const char* cells[][3] = {{"11", "a", "X1"}, {"12", "b", "X2"}, {"13", "c", "X3"}};
        // The array has no heading row or blank column, hence the two offsets: row 2, column 3
        // takes cells[1][2], "X2".
        for (int r = 1; r < 4; ++r)
            for (int c = 1; c < 4; ++c) grid->SetTextMatrix(r, c, QString::fromLatin1(cells[r - 1][c - 1]));
        grid->show();
    }
    void TearDown() override {
        grid.reset();
        mdlReg::ResetForTest();
        // Put back before the base class tears down, so the session no longer holds the test's
        // connection by then.
        gSession = saved;
        DbTest::TearDown();
    }
    // Gives one "ID|Code|CodeEx" text per record, sorted by ID so that comparisons don't depend on
    // storage order. If the query can't be opened the list is empty, and the comparison fails.
    QStringList table() {
        QStringList out;
        auto rs = conn().OpenRecordset(QStringLiteral("Select ID, Code, CodeEx From RecT Order By ID"));
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("%1|%2|%3").arg(rs->Value(0).toString(), rs->Value(1).toString(), rs->Value(2).toString());
        return out;
    }
    // Looks the column up by key, so the result holds even if Code has moved.
    QStringList shownCodes() {
        QStringList out;
        for (int r = 1; r < grid->Rows(); ++r) out << grid->TextMatrix(r, grid->ColIndex(QStringLiteral("Code")));
        return out;
    }
};

TEST_P(ReCodeWindowTest, TheUserRenumbersTwoSelectedRows) {
    grid->Select(1, 1, 2, 3); // rows 11 and 12
    bool firstUse = false;
    vrtest::ModalScript answer("dlgReCode", [&](QWidget* w) {
        auto* d = qobject_cast<dlgReCode*>(w);
        // A failed ASSERT leaves only this lambda; the test body goes on and makes its own checks.
        ASSERT_TRUE(d);
        // First use: all rows, Code, rule 1 with prefix A and length 6, no start number.
        firstUse = d->optRange[0]->isChecked() && d->optType[0]->isChecked() && d->optReCodeType[0]->isChecked() &&
                   d->txtPreCode->text() == "A" && d->txtCodeLen->text() == "6" && !d->chkStartNo->isChecked();
        QTest::mouseClick(d->optRange[1], Qt::LeftButton);
        d->txtPreCode->setText(QStringLiteral("设"));
        d->txtCodeLen->setText(QStringLiteral("3"));
        d->chkStartNo->setChecked(true);
        // The length counts the digits without the prefix. From 998 the two selected rows take 998
        // and 999, the last number that fits three digits; record 13 is not selected and keeps
        // "c".
        d->txtStartNo->setText(QStringLiteral("998"));
        QTest::mouseClick(d->cmdOk, Qt::LeftButton);
    });
    mdlDoc::ObjectReCode(grid.get(), QStringLiteral("RecT"));
    EXPECT_EQ(answer.shown, 1);
    EXPECT_TRUE(firstUse);
    EXPECT_EQ(table(), (QStringList{"11|设998|X1", "12|设999|X2", "13|c|X3"}));
    EXPECT_EQ(shownCodes(), (QStringList{"设998", "设999", "c"}));

    // The next opening starts from the stored choices; Cancel renumbers nothing.
    bool remembered = false;
    vrtest::ModalScript cancel("dlgReCode", [&](QWidget* w) {
        auto* d = qobject_cast<dlgReCode*>(w);
        remembered = d->optRange[1]->isChecked() && d->txtPreCode->text() == QStringLiteral("设") &&
                     d->chkStartNo->isChecked() && d->txtStartNo->text() == "998";
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    // Both scripts wait for the same dialog, so the first is stopped before the next opening;
    // otherwise it could answer with OK again.
    answer.stop();
    mdlDoc::ObjectReCode(grid.get(), QStringLiteral("RecT"));
    EXPECT_TRUE(remembered);
    EXPECT_EQ(table(), (QStringList{"11|设998|X1", "12|设999|X2", "13|c|X3"}));
}

TEST_P(ReCodeWindowTest, AllRowsFromCodeExWithTheOldCodesExported) {
    QStringList exported;
    // Takes the place of the export and copies the cells during the call, because the old-code
    // column no longer exists once ObjectReCode returns.
    mdlLinks::Data().procExportExcel = [&](QWidget*, vgrid::FlexGrid* g) {
        const int old = g->ColIndex(QStringLiteral("OldCode_1_1_1"));
        ASSERT_EQ(old, g->ColIndex(QStringLiteral("Code")) - 1); // just before Code
        // Starts at row 0 so the two headings are captured too, giving four entries for three
        // records.
        for (int r = 0; r < g->Rows(); ++r)
            exported << g->TextMatrix(r, old) + QLatin1Char('>') + g->TextMatrix(r, old + 1);
    };
    vrtest::ModalScript answer("dlgReCode", [&](QWidget* w) {
        auto* d = qobject_cast<dlgReCode*>(w);
        d->optReCodeType[1]->setChecked(true);
        // With this box ticked the record's ID is added to the copied CodeEx after an underscore:
        // "X1" of record 11 becomes "X1_11".
        d->chkAddTpye[0]->setChecked(true);
        d->chkRecodeAutoExport->setChecked(true);
        QTest::mouseClick(d->cmdOk, Qt::LeftButton);
    });
    mdlDoc::ObjectReCode(grid.get(), QStringLiteral("RecT"));
    EXPECT_EQ(table(), (QStringList{"11|X1_11|X1", "12|X2_12|X2", "13|X3_13|X3"}));
    EXPECT_EQ(exported, (QStringList{"旧编码>Code", "a>X1_11", "b>X2_12", "c>X3_13"}));
    EXPECT_EQ(grid->Cols(), 4); // the old-code column is gone again
    EXPECT_EQ(grid->ColIndex(QStringLiteral("OldCode_1_1_1")), -1);
    EXPECT_EQ(shownCodes(), (QStringList{"X1_11", "X2_12", "X3_13"}));
    EXPECT_EQ(grid->SelectedRows(), 3); // "all" leaves every row selected

    // A grid without the CodeEx the rule copies from: nothing renumbered, only the error log told.
    grid->SetColKey(3, QStringLiteral("Remark"));
    MsgBoxCapture boxes;
    // The script above is still active and answers this opening too, with the same rule.
    mdlDoc::ObjectReCode(grid.get(), QStringLiteral("RecT"));
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(table(), (QStringList{"11|X1_11|X1", "12|X2_12|X2", "13|X3_13|X3"}));
}

// Nothing typed is refused: the start and the length are the numbers their boxes begin with, and
// text that begins with no number counts as 0.
TEST_P(ReCodeWindowTest, StartAndLengthAreTheNumbersTheBoxesBeginWith) {
    // "7号" and "3位" read as 7 and 3, giving A007. A length of 0 pads nothing, and a number longer
    // than the length is not cut: 99 is followed by 100.
    const struct {
        const char* start;
        const char* len;
        QStringList table; // after renumbering all rows with prefix A
    } cases[] = {
        {"7号", "3位", {"11|A007|X1", "12|A008|X2", "13|A009|X3"}},
        {"abc", "2", {"11|A00|X1", "12|A01|X2", "13|A02|X3"}},
        {"99", "x", {"11|A99|X1", "12|A100|X2", "13|A101|X3"}},
    };
    // The cases share one table, each overwriting the codes of the one before. Their expected
    // codes all differ, so leftovers can't pass for a result.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.len);
        MsgBoxCapture box(vbOK);
        vrtest::ModalScript answer("dlgReCode", [&](QWidget* w) {
            auto* d = qobject_cast<dlgReCode*>(w);
            ASSERT_TRUE(d);
            // Each opening starts from the choices stored by the case before, so the range and the
            // texts are set again every time.
            QTest::mouseClick(d->optRange[0], Qt::LeftButton);
            d->txtPreCode->setText(QStringLiteral("A"));
            d->chkStartNo->setChecked(true);
            d->txtStartNo->setText(QString::fromUtf8(c.start));
            d->txtCodeLen->setText(QString::fromUtf8(c.len));
            QTest::mouseClick(d->cmdOk, Qt::LeftButton);
        });
        mdlDoc::ObjectReCode(grid.get(), QStringLiteral("RecT"));
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(box.Count(), 0) << box.LastPrompt().toStdString();
        EXPECT_EQ(table(), c.table);
    }
}

// First use shows every option at its default; OK stores all twelve and the next opening shows
// them again; the close box cancels, also after an earlier OK.
TEST_P(ReCodeWindowTest, OptionsStartFromTheirDefaultsAndComeBackAfterOk) {
    // These six, with three radio groups and three text boxes, make up the twelve options.
    const char* checks[] = {"chkStartNo",   "chkReCodeNull",  "chkAddTpye_0",
                            "chkAddTpye_1", "chkReCodeGroup", "chkRecodeAutoExport"};
    const auto radio = [](dlgReCode& d, const char* name) {
        auto* b = d.findChild<QRadioButton*>(QLatin1String(name));
        EXPECT_TRUE(b) << name;
        return b;
    };
    const auto check = [](dlgReCode& d, const char* name) {
        auto* b = d.findChild<QCheckBox*>(QLatin1String(name));
        EXPECT_TRUE(b) << name;
        return b;
    };
    const auto text = [](dlgReCode& d, const char* name) {
        return d.findChild<QLineEdit*>(QLatin1String(name))->text();
    };
    {
        dlgReCode d;
        // mRet reads 2, the cancelled result, until OK sets it to 1.
        EXPECT_EQ(d.mRet, 2);
        for (const char* name : {"optRange_0", "optType_0", "optReCodeType_0"})
            EXPECT_TRUE(radio(d, name)->isChecked()) << name;
        for (const char* name : checks)
            EXPECT_FALSE(check(d, name)->isChecked()) << name;
        EXPECT_EQ(text(d, "txtPreCode"), "A");
        EXPECT_EQ(text(d, "txtCodeLen"), "6");
        EXPECT_EQ(text(d, "txtStartNo"), "0");

        d.show();
        // The clicks below aim at positions inside the buttons, so the dialog has to be on screen
        // with its layout done.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        // a click on the button's indicator, as wide buttons take clicks only there and on their text
        const auto click = [](QAbstractButton* b) {
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        };
        // Every option is moved off its default, here and below; one that was not stored would
        // come back as the default and fail the second half.
        for (const char* name : {"optRange_1", "optType_1", "optReCodeType_2"})
            click(radio(d, name));
        for (const char* name : checks)
            click(check(d, name));
        for (auto [name, value] :
             {std::pair{"txtPreCode", "B-"}, {"txtCodeLen", "4"}, {"txtStartNo", "25"}}) {
            auto* edit = d.findChild<QLineEdit*>(QLatin1String(name));
            // Keys are typed into the existing text, so without clearing, "B-" would be added to
            // the default "A".
            edit->clear();
            QTest::keyClicks(edit, QString::fromLatin1(value));
        }
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
        EXPECT_EQ(d.mRet, 1);
        EXPECT_EQ(d.mlngRange, 1);
        EXPECT_EQ(d.mlngType, 1);
        EXPECT_EQ(d.mlngReCodeType, 2);
        EXPECT_EQ(d.mlngReCodeNull, 1);
        EXPECT_EQ(d.mlchkStartNo, 1);
        EXPECT_DOUBLE_EQ(d.mlngStartNo, 25);
        // mRet is still 1 from the OK above. Closing has to set it back to 2, or the caller would
        // take the old answer for a new one.
        d.show();
        d.close();
        EXPECT_EQ(d.mRet, 2);
    }
    // A new object made after the first is destroyed, so the values it shows can come only from
    // the store.
    dlgReCode d;
    for (const char* name : {"optRange_1", "optType_1", "optReCodeType_2"})
        EXPECT_TRUE(radio(d, name)->isChecked()) << name;
    for (const char* name : checks)
        EXPECT_TRUE(check(d, name)->isChecked()) << name;
    EXPECT_EQ(text(d, "txtPreCode"), "B-");
    EXPECT_EQ(text(d, "txtCodeLen"), "4");
    EXPECT_EQ(text(d, "txtStartNo"), "25");
    EXPECT_EQ(d.mRet, 2);
}

// TEST_P only registers a pattern; without an instantiation none of the tests above would run.
VR_INSTANTIATE_DB_TEST(ReCodeWindowTest);

} // namespace
