// Saving a record from the input window: the checks in the order the user meets them, the record
// written with its after-save steps in one transaction, the caller's list row, continuous adding,
// saving again after a print, the close question and the settings kept for the next opening.
#include "save_fixture.h"

#include "app/user_settings.h"
#include "core/settings_store.h"
#include "forms/field_widgets.h"
#include "platform/grid/flex_types.h"
#include "records/input/doc_open.h"
#include "records/input/list_grid_events.h"
#include "records/list/frm_document.h"
#include "records/list/list_fixture.h"
#include "records/rules/calc_prop.h"
#include "support/fail_each_statement.h"
#include "support/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTreeWidget>

using namespace inputtest;

namespace {

// Most tests open their window on this kind, which SetUp registers over SaveRec with two fields,
// Code and Name. The number also ends up in the names of the stored settings, so the window's
// adding choice is kept as AddType9911.
constexpr int kKind = 9911;

// SaveRec holds the records under test, SaveLog takes the row an after-save rule writes, and
// SaveGroup supplies the group name shown in a list row. Some window fields used further down,
// such as PwdEx or FZMan, have no column here. CRM_STOCK is not declared here either.
const char* kSchema = R"(
table SaveRec
    ID long key
    Code text
    Name text
    Pwd text
    GroupID long
    BillMan text
    BillCode text
    BarCode text
    DelFlag long
table SaveLog
    ID long key
    RecID long
    Note text
table SaveGroup
    ID long key
    Code text
    Name text
)";

class InputSaveTest : public SaveTestBase {
protected:
    // Leaves early when the base set-up skipped or failed, because a return or an ASSERT inside
    // the base method ends that method alone and this one would go on without a database.
    void SetUp() override {
        SaveTestBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        // Name is set up as a required field, and the refusal tests depend on that. Columns such
        // as BillCode and BillMan are left out of the kind, so a test can change them behind the
        // window's back.
        ASSERT_NO_FATAL_FAILURE(addKind(kKind, "SaveRec", {{"Code"}, {"Name", 0, 1}}));
        // Record 5 is the single starting row. Counts below therefore begin at 1, and the first
        // record added gets ID 6, the second 7.
        exec(QStringLiteral("Insert Into SaveRec (ID, Code, Name) Values (5, 'A5', '甲')"));
    }
    // Shortens the base call to this table and, by default, this kind. Operation 2 adds and goes
    // with ID -1, 3 edits the record with the given ID, and 18 starts a new record from an
    // existing one.
    dlgInputEx& open(long operation, int id, vgrid::FlexGrid* grid = nullptr, int kind = kKind) {
        return SaveTestBase::open(kind, "SaveRec", operation, id, grid);
    }
    int count(const char* table = "SaveRec") { return SaveTestBase::count(table); }
    // The field name is put into the statement text because a column name cannot be bound as a
    // parameter; the ID is bound. The value is read from the database, so it shows what was really
    // written and not what the window holds.
    QString stored(const char* field, int id) {
        return scalar(QStringLiteral("Select %1 From SaveRec Where ID=?").arg(QString::fromLatin1(field)),
                      {id})
            .toString();
    }
};

// The grid has a heading row 0 and a leading column 0, so the three named columns are 1 to 3: cell
// (2, 3) is the Name of the second record, and two records make Rows() equal 3.
TEST_P(InputSaveTest, OkSavesAnEditIntoTheCallersRowAndClosesTheWindow) {
    // A second record sits in the row above the edited one, so a save that wrote to the first row
    // or refreshed the wrong record would show up in cell (1, 3).
    exec(QStringLiteral("Insert Into SaveRec (ID, Code, Name) Values (6, 'A6', '别的')"));
    auto* grid = listGrid({QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Name")},
                          {{QStringLiteral("6"), QStringLiteral("A6"), QStringLiteral("别的")},
                           {QStringLiteral("5"), QStringLiteral("A5"), QStringLiteral("甲")}});
    // Makes the row of record 5 the current one before the window opens, as it would be for a user
    // who edits from the list.
    grid->SetRow(2);
    dlgInputEx& d = open(3, 5, grid);
    // The spy has to be connected before OK is clicked, since it counts just the signals sent
    // after it was made.
    QSignalSpy saved(&d, &dlgInputEx::RecordSaved);
    d.show();
    // Typed as the user types it.
    QLineEdit* name = Field(d, "Name")->txtBox;
    ASSERT_TRUE(name);
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Lathe 2"));
    ClickTop(d, "OK");
    EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(stored("Name", 5), QStringLiteral("Lathe 2"));
    EXPECT_EQ(grid->TextMatrix(2, 3), QStringLiteral("Lathe 2"));
    EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("别的"));
    EXPECT_EQ(grid->Rows(), 3);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).toLongLong(), 5);
    // mRet is the window's answer to its caller: 1 after a successful save, 2 when nothing was
    // saved or the user cancelled.
    EXPECT_EQ(d.mRet, 1);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(count(), 2);
}

// Two windows on one record: the later save, made from what its window loaded before the first save
// landed, is refused; nothing is written and the typed text stays, or the user loads the record again.
TEST_P(InputSaveTest, OfTwoWindowsOnOneRecordTheLaterSaveIsRefusedAndMayReload) {
    dlgInputEx& first = open(3, 5);
    // The second window is built by hand so that it lives beside the one open() returned. Its
    // recordset is read before the first save, so it still holds 甲 when the first window stores
    // Lathe 1.
    auto second = std::make_unique<dlgInputEx>();
    second->Init(3, kKind, 0, nullptr,
                 conn().OpenRecordset(QStringLiteral("Select * From SaveRec Where ID=5")), QString(), nullptr,
                 QString(), kMsg);
    ASSERT_TRUE(second->Load());
    first.show();
    second->show();
    // Selects the old text first, so the typed text replaces it. Real key events are used so that
    // the window goes through the same change handling as with a user.
    auto type = [](dlgInputEx& d, const QString& text) {
        QLineEdit* name = Field(d, "Name")->txtBox;
        name->selectAll();
        QTest::keyClicks(name, text);
    };
    type(first, QStringLiteral("Lathe 1"));
    ClickTop(first, "OK");
    ASSERT_EQ(stored("Name", 5), QStringLiteral("Lathe 1"));

    type(*second, QStringLiteral("Lathe 2"));
    // Answers the offer to load the record again with No. The window must then stay open with
    // Lathe 2 still typed, and the database must keep Lathe 1.
    boxes().Queue({vbNo});
    ClickTop(*second, "OK");
    EXPECT_TRUE(boxes().LastPrompt().startsWith(QStringLiteral("记录已被其他用户修改")))
        << boxes().LastPrompt().toStdString();
    EXPECT_EQ(stored("Name", 5), QStringLiteral("Lathe 1"));
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(Field(*second, "Name")->Text(), QStringLiteral("Lathe 2"));
    // A refused save leaves the result at 2, so a caller would not take the record as saved.
    EXPECT_EQ(second->mRet, 2);

    // Asked again on the next OK; Yes shows the record as it is stored now.
    boxes().Queue({vbYes});
    ClickTop(*second, "OK");
    // Yes drops the typed Lathe 2 in favour of the stored Lathe 1. It also renews what the window
    // compares against, which is why the save of Lathe 3 further down goes through without a
    // question.
    EXPECT_EQ(stored("Name", 5), QStringLiteral("Lathe 1"));
    EXPECT_EQ(Field(*second, "Name")->Text(), QStringLiteral("Lathe 1"));
    EXPECT_TRUE(second->isVisible());

    // A field the window does not show, changed by someone else, is no conflict and stays.
    exec(QStringLiteral("Update SaveRec Set BillCode='B-9' Where ID=5"));
    // The number of boxes so far is remembered instead of cleared, and the next save must not
    // raise it. BillCode is not a field of this kind, so its new value B-9 must neither count as a
    // conflict nor be overwritten.
    const int asked = boxes().Count();
    type(*second, QStringLiteral("Lathe 3"));
    ClickTop(*second, "OK");
    EXPECT_EQ(boxes().Count(), asked) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(stored("Name", 5), QStringLiteral("Lathe 3"));
    EXPECT_EQ(stored("BillCode", 5), QStringLiteral("B-9"));
    EXPECT_EQ(second->mRet, 1);

    // A record deleted meanwhile: said so, nothing written.
    dlgInputEx& third = open(3, 5);
    // The record is removed after the third window loaded it. The save must notice that its row is
    // gone, and must not bring the record back by inserting it: the count stays 0.
    exec(QStringLiteral("Delete From SaveRec Where ID=5"));
    third.show();
    type(third, QStringLiteral("Lathe 4"));
    ClickTop(third, "OK");
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("该记录已被其他用户删除，修改未能保存。"));
    EXPECT_EQ(count(), 0);
}

// The caller's row shows the saved record as the list reads it (the kind's view), the columns that
// view lacks from the row written.
TEST_P(InputSaveTest, TheCallersRowTakesTheViewsColumnsAndTheWrittenRowsOthers) {
    // The view has ID and Code but no Name, and adds a constant Tag that the table lacks. One list
    // row thus needs both sources: Tag can come from the view alone, Name from the written row
    // alone.
    exec(QStringLiteral("Create View v_SaveRecShort As Select ID, Code, 'V' As Tag From SaveRec"));
    auto* grid = listGrid(
        {QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Tag")},
        {{QStringLiteral("5"), QStringLiteral("A5"), QStringLiteral("甲"), QString()}});
    for (const char* view : {"v_SaveRecShort", "v_Missing"}) {
        SCOPED_TRACE(view);
        dlgInputEx& d = open(3, 5, grid);
        d.TableView = QString::fromLatin1(view); // a view that fails to read leaves the written row
        // Code and Name carry the view's name, so the two passes store different values. Text left
        // in the row by the first pass cannot satisfy the checks of the second.
        const QString code = QStringLiteral("C-") + QString::fromLatin1(view);
        Field(d, "Code")->SetText(code);
        Field(d, "Name")->SetText(QStringLiteral("乙") + QString::fromLatin1(view));
        ASSERT_TRUE(d.ProcSave(true)) << boxes().LastPrompt().toStdString();
        EXPECT_EQ(grid->TextMatrix(1, 2), code);
        EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("乙") + QString::fromLatin1(view));
        // The first pass fills the empty Tag cell from the view. In the second pass the view
        // cannot be read, and the V seen here is the one left from the first pass: a failed read
        // must not blank the cell.
        EXPECT_EQ(grid->TextMatrix(1, 4), QStringLiteral("V"));
    }
}

// The row's own ID is 77, while DBID and ObjID point to record 5 of this kind. If the save treated
// the grid as a list of the records, an edit would replace 待审 in column 4 and an add would append
// a row.
TEST_P(InputSaveTest, AWorklistCallersRowIsNeverOverwrittenWithTheRecord) {
    // The approval worklist's row names record 5 by its kind and ID; it is not the record.
    auto* grid = listGrid(
        {QStringLiteral("ID"), QStringLiteral("DBID"), QStringLiteral("ObjID"), QStringLiteral("Name")},
        {{QStringLiteral("77"), QString::number(kKind), QStringLiteral("5"), QStringLiteral("待审")}});
    for (long op : {3L, 2L}) {
        dlgInputEx& d = open(op, op == 3 ? 5 : -1, grid);
        QSignalSpy saved(&d, &dlgInputEx::RecordSaved);
        // The edit keeps its own code and the add uses an unused one, so the duplicate code
        // question does not come up.
        Field(d, "Code")->SetText(op == 3 ? QStringLiteral("A5") : QStringLiteral("N1"));
        Field(d, "Name")->SetText(QStringLiteral("改过"));
        ASSERT_TRUE(d.ProcSave(true)) << op << boxes().LastPrompt().toStdString();
        EXPECT_EQ(saved.count(), 1) << op;
        EXPECT_EQ(grid->Rows(), 2) << op;
        EXPECT_EQ(grid->TextMatrix(1, 1), QStringLiteral("77")) << op;
        EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("5")) << op;
        EXPECT_EQ(grid->TextMatrix(1, 4), QStringLiteral("待审")) << op;
    }
    EXPECT_EQ(stored("Name", 5), QStringLiteral("改过"));
    // The add did store its record beside record 5; it is just the worklist that stays as it was.
    EXPECT_EQ(count(), 2);
}

// The list starts with its heading row and record 5 in row 1. The new record, ID 6, goes into row
// 2, giving three rows.
TEST_P(InputSaveTest, AnAddPutsTheNewRecordInARowAfterTheCurrentOne) {
    auto* grid = listGrid({QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Name")},
                          {{QStringLiteral("5"), QStringLiteral("A5"), QStringLiteral("甲")}});
    dlgInputEx& d = open(2, -1, grid);
    QSignalSpy saved(&d, &dlgInputEx::RecordSaved);
    Field(d, "Code")->SetText(QStringLiteral("B1"));
    Field(d, "Name")->SetText(QStringLiteral("乙"));
    ASSERT_TRUE(d.ProcSave(true));
    EXPECT_EQ(count(), 2);
    ASSERT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->TextMatrix(2, 1), QStringLiteral("6"));
    EXPECT_EQ(grid->TextMatrix(2, 3), QStringLiteral("乙"));
    // The current row moves to the new record.
    EXPECT_EQ(grid->Row(), 2);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).toLongLong(), 6);
}

// One window is given six obstacles at once, and each round checks which refusal comes first.
// Moving a check inside ProcSave to another place makes the wrong message appear in some round and
// fails the test.
TEST_P(InputSaveTest, TheChecksRefuseInTheirOrderAndWriteNothing) {
    // A kind with a password pair and a group list beside the required name.
    ASSERT_NO_FATAL_FAILURE(
        addKind(9912, "SaveRec", {{"Code"}, {"Name", 0, 1}, {"Pwd"}, {"PwdEx"}, {"GroupID", 1, 0}}));
    // The rights are letters read by position, A for granted and N for not. The second stands for
    // adding and the third for editing, so ANAAA refuses this add-like, while NANNN, set by a
    // later step, grants adding and nothing else.
    SetRights(false, {{kMsg, QStringLiteral("ANAAA")}}); // edit allowed, add not: add-like is an add
    dlgInputEx& d = open(18, 5, nullptr, 9912);
    ASSERT_TRUE(Field(d, "GroupID")->cmbBox);
    // Everything wrong at once; each step mends the fault the last refusal named.
    d.lblFlag->show();
    // The flag decides the refusal, not the label: the first step sets the flag back to 0 and
    // leaves lblFlag showing, and the save then gets as far as the rights check.
    d.mlngCheckFlag = 1;
    Field(d, "Name")->SetText(QString());
    Field(d, "Pwd")->SetText(QStringLiteral("一"));
    Field(d, "PwdEx")->SetText(QStringLiteral("二"));
    // Index -1 means that no entry of the combo box is chosen, which is the state the group check
    // refuses.
    Field(d, "GroupID")->cmbBox->setCurrentIndex(-1);
    // A step pairs part of the expected message with the action that removes its cause. The action
    // runs after the refusal was checked, so the next round meets the next obstacle.
    struct Step {
        const char* expected;
        std::function<void()> mend;
    };
    const Step steps[] = {
        {"单据记录已审核，不能再修改！", [&] { d.mlngCheckFlag = 0; }},
        {"没有对该操作的权限",
         [&] {
             SetRights(false, {{kMsg, QStringLiteral("NANNN")}});
         }},
        {"Name*不能为空", [&] { Field(d, "Name")->SetText(QStringLiteral("乙")); }},
        {"两次密码输入不一致！", [&] { Field(d, "PwdEx")->SetText(QStringLiteral("一")); }},
        {"请选定分组！",
         [&] {
             // The list needs an entry before index 0 can be chosen.
             Field(d, "GroupID")->cmbBox->addItem(QStringLiteral("3"));
             Field(d, "GroupID")->cmbBox->setCurrentIndex(0);
         }},
        {"编码[A5]已存在，是否继续增加？", [] {}},
    };
    for (const Step& s : steps) {
        boxes().Clear();
        // No is queued in each round, but it matters for the last one: the duplicate code is a
        // question rather than a plain refusal, and No to it must stop the save like the others.
        boxes().Queue({vbNo});
        EXPECT_FALSE(d.ProcSave(true)) << s.expected;
        // Stops here when no box was shown, because the prompt read next would then not belong to
        // this round.
        ASSERT_GE(boxes().Count(), 1) << s.expected;
        EXPECT_TRUE(boxes().LastPrompt().contains(QString::fromUtf8(s.expected)))
            << s.expected << " / " << boxes().LastPrompt().toStdString();
        EXPECT_EQ(count(), 1) << s.expected;
        EXPECT_EQ(d.mRet, 2);
        s.mend();
    }
    // Yes to the duplicate code: the copy is written.
    boxes().Clear();
    boxes().Queue({vbYes});
    EXPECT_TRUE(d.ProcSave(false));
    // Record 6 now carries the code A5 as well. After Yes a duplicate code is allowed, so the
    // check is a warning and not a rule of the data.
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(stored("Name", 6), QStringLiteral("乙"));
}

TEST_P(InputSaveTest, TheMakerRuleAndLookOnlyModeDecideBeforeAnythingIsWritten) {
    exec(QStringLiteral("Update SaveRec Set BillMan='李四' Where ID=5"));
    // perm is the rights string, maker the stored BillMan, and saves whether ProcSave should
    // succeed. The signed-in user of these tests is 张三.
    struct Case {
        const char* perm;
        const char* maker;
        bool saves;
    };
    const Case cases[] = {
        {"NNANN", "李四", false}, // another user's record without right 5
        {"NNANA", "李四", true},  // with right 5
        {"NNANN", "张三", true},  // the user's own record
        {"NNANN", "", true},      // a record without a maker is anybody's
    };
    for (const Case& c : cases) {
        // Sets the maker for this case and puts the name back to 甲, so a save from an earlier case
        // cannot pass for one here. It runs before the window opens, which then loads the new
        // maker.
        exec(QStringLiteral("Update SaveRec Set BillMan=?, Name='甲' Where ID=5"),
             {QString::fromUtf8(c.maker)});
        SetRights(false, {{kMsg, QString::fromLatin1(c.perm)}});
        dlgInputEx& d = open(3, 5);
        Field(d, "Name")->SetText(QStringLiteral("乙"));
        boxes().Clear();
        EXPECT_EQ(d.ProcSave(false), c.saves) << c.perm << c.maker;
        EXPECT_EQ(stored("Name", 5), c.saves ? QStringLiteral("乙") : QStringLiteral("甲"))
            << c.perm << c.maker;
        if (!c.saves) {
            EXPECT_EQ(boxes().LastPrompt(),
                      QStringLiteral("只有具审核权限能够修改其他人的信息，无审核权限只能修改自己的信息！ "));
        }
    }
    // Look-only mode: nothing to do, nothing written.
    w = std::make_unique<dlgInputEx>();
    w->Init(3, kKind, -3, nullptr, conn().OpenRecordset(QStringLiteral("Select * From SaveRec Where ID=5")),
            QString(), nullptr, QString(), kMsg);
    SetRights(false, {{kMsg, QStringLiteral("NNANN")}});
    ASSERT_TRUE(w->Load());
    Field(*w, "Name")->SetText(QStringLiteral("丙"));
    // Look-only mode reports success although nothing is stored. The return value therefore means
    // that nothing stands in the way of going on, not that a record was written.
    EXPECT_TRUE(w->ProcSave(false));
    EXPECT_NE(stored("Name", 5), QStringLiteral("丙"));
}

TEST_P(InputSaveTest, TheRecordAndItsAfterSaveStepsLandWholeOrNotAtAll) {
    // An after-save rule that writes a row of its own.
    mdlLinks::Records().updateRelData = [this](ControlItems*, const QString& table, qint64, qint64 id,
                                               vgrid::FlexGrid*) {
        conn().ExecuteOrRaise(QStringLiteral("Insert Into SaveLog (ID, RecID, Note) Values (?, ?, ?)"),
                              {int(id), int(id), table});
    };
    // These live outside the callbacks because prepare, the operation and the checks share them.
    // The spy is held by pointer, since a spy is tied to one window and each round opens another.
    bool saved = false;
    dlgInputEx* d = nullptr;
    std::unique_ptr<QSignalSpy> landed;
    // What a complete save leaves: the new record beside record 5, one log row naming record 6,
    // and one signal. It serves both for a tolerated failure and for the final round.
    auto savedWhole = [&] {
        EXPECT_EQ(count(), 2);
        EXPECT_EQ(count("SaveLog"), 1);
        EXPECT_EQ(scalar(QStringLiteral("Select RecID From SaveLog")).toInt(), 6);
        EXPECT_EQ(landed->count(), 1);
    };
    // Runs the same save again and again with a different statement failing, so the all-or-nothing
    // rule is checked at the statements in between and not just at the last one.
    vrtest::FailEachStatementInTurn(
        conn(), {.prepare =
                     [&] {
                         // A fresh window per round keeps mRet, the signal count and the typed
                         // values of an earlier round out of this one.
                         d = &open(2, -1);
                         landed = std::make_unique<QSignalSpy>(d, &dlgInputEx::RecordSaved);
                         Field(*d, "Code")->SetText(QStringLiteral("N1"));
                         Field(*d, "Name")->SetText(QStringLiteral("乙"));
                         d->show();
                         boxes().Clear();
                     },
                 .op = [&] { return saved = d->ProcSave(true); },
                 .afterFailure =
                     [&](int) {
                         // After a failure just the starting record remains, with no log row and
                         // no signal. A caller must not hear of a record that was rolled back.
                         EXPECT_EQ(count(), 1);
                         EXPECT_EQ(count("SaveLog"), 0);
                         EXPECT_EQ(landed->count(), 0);
                         EXPECT_EQ(d->mRet, 2);
                         // A failed write still closes the window when OK asked for it.
                         EXPECT_FALSE(d->isVisible());
                     },
                 // A read the save can do without: it lands whole all the same, and is taken back.
                 .afterPassedOver =
                     [&](int) {
                         savedWhole();
                         // Brings the tables back to record 5 alone, because the next round again
                         // expects a count of 1 after a failure and ID 6 for a new record.
                         exec(QStringLiteral("Delete From SaveLog"));
                         exec(QStringLiteral("Delete From SaveRec Where ID<>5"));
                     },
                 .maxRounds = 59});
    // saved holds the result of the last round. Its rows were not taken back, so they can be
    // checked here.
    ASSERT_TRUE(saved);
    savedWhole();
}

TEST_P(InputSaveTest, AFailingAfterSaveStepUndoesTheRecordAndSaysWhy) {
    // This hook is the last step inside the save, after the record itself was written. Raising
    // here shows that the written row is really rolled back, for an add as well as for an edit.
    mdlDoc::InputSave().calcProp = [](dlgInputEx&) {
        vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("设备数量无法更新"));
    };
    for (long op : {2L, 3L}) {
        dlgInputEx& d = op == 2 ? open(2, -1) : open(3, 5);
        Field(d, "Code")->SetText(QStringLiteral("C9"));
        Field(d, "Name")->SetText(QStringLiteral("丙"));
        boxes().Clear();
        EXPECT_FALSE(d.ProcSave(true)) << op;
        // Code C9 is unused and the name is filled, so no other question or refusal can add a box.
        // The single message must carry the text of the raised error after the prefix.
        ASSERT_EQ(boxes().Count(), 1) << op;
        EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("记录未能保存：设备数量无法更新")) << op;
        EXPECT_EQ(count(), 1) << op;
        EXPECT_EQ(stored("Name", 5), QStringLiteral("甲")) << op;
        EXPECT_EQ(d.mRet, 2) << op;
    }
}

TEST_P(InputSaveTest, PagesRulesFormulasAndEffectsRunInOrderInsideTheSave) {
    QStringList ran;
    // Yields an empty text inside a transaction and OUTSIDE otherwise. The expected lists do not
    // contain that word, so a step that moved out of the save's transaction fails the comparison.
    auto inside = [this] { return conn().InTransaction() ? QString() : QStringLiteral(" OUTSIDE"); };
    mdlDoc::InputSave().saveProp = [&](dlgInputEx& d) {
        ran << QStringLiteral("pages %1").arg(d.mlngID) + inside();
    };
    mdlLinks::Records().updateRelData = [&](ControlItems* items, const QString& table, qint64 objID,
                                            qint64 id, vgrid::FlexGrid* grid) {
        // The entry spells out the arguments the rule received: table, owning record, record ID,
        // whether fields were passed, and the name of the page grid. For example, rules SaveRec 0
        // 5 fields grdPage means no owner, record 5 and a page grid.
        ran << QStringLiteral("rules %1 %2 %3 %4 %5")
                       .arg(table)
                       .arg(objID)
                       .arg(id)
                       .arg(items ? QStringLiteral("fields") : QStringLiteral("-"),
                            grid ? grid->objectName() : QStringLiteral("-")) +
                   inside();
    };
    mdlLinks::Records().applyGridFunc = [&](const QString& table, qint64 id, long kind, const QString& group,
                                            qint64 objID) {
        ran << QStringLiteral("formulas %1 %2 %3 %4 %5").arg(table).arg(id).arg(kind).arg(group).arg(objID) +
                   inside();
    };
    mdlDoc::InputSave().calcProp = [&](dlgInputEx&) { ran << QStringLiteral("effects") + inside(); };

    // A kind with a page, and the kinds whose rules take no record ID.
    ASSERT_NO_FATAL_FAILURE(addKind(9913, "SaveRec", {{"Code"}, {"Name", 0, 1}}));
    // Changes the kind in the configuration database, not in the record database. It must happen
    // before the window is opened for the kind to come up with a page.
    ASSERT_TRUE(cfg->conn->Execute(QStringLiteral("Update DBTblList Set GridTypeC=95 Where ID=9913")));
    ASSERT_NO_FATAL_FAILURE(addKind(4077, "SaveRec", {{"Code"}, {"Name", 0, 1}}));
    ASSERT_NO_FATAL_FAILURE(addKind(9914, "CRM_STOCK", {{"StockIO"}}));
    dlgInputEx& paged = open(3, 5, nullptr, 9913);
    ASSERT_TRUE(paged.ProcSave(true)) << boxes().LastPrompt().toStdString();
    // Pages are saved before the rules, and the effects come last. No formulas entry appears,
    // because this record is opened without a group table or an owning record.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("pages 5"), QStringLiteral("rules SaveRec 0 5 fields grdPage"),
                                QStringLiteral("effects")}));
    ran.clear();
    dlgInputEx& kind4077 = open(3, 5, nullptr, 4077);
    ASSERT_TRUE(kind4077.ProcSave(true));
    // Record 5 was saved, yet the rule is given 0 as its ID for this kind. The pages entry is
    // missing too, since the kind has no page.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("rules SaveRec 0 0 fields -"), QStringLiteral("effects")}));

    // Stock lines of a customer: the formulas get the group table and the owning record; a failing
    // formula undoes the line and says why.
    for (bool fail : {false, true}) {
        ran.clear();
        if (fail)
            mdlLinks::Records().applyGridFunc = [](const QString&, qint64, long, const QString&, qint64) {
                vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("公式无法计算"));
            };
        // 12 is the owning record and Pub_Customer the group table. Both have to reach the rules
        // and formulas unchanged, which the expected entries check.
        dlgInputEx& stock = SaveTestBase::open(9914, "CRM_STOCK", 2, -1, nullptr, 12, nullptr,
                                               QStringLiteral("Pub_Customer"));
        Field(stock, "StockIO")->SetText(QStringLiteral("1")); // the stock factor: 1 in, -1 out
        boxes().Clear();
        EXPECT_EQ(stock.ProcSave(true), !fail);
        if (fail) {
            EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("记录未能保存：公式无法计算"));
            // The replaced formula hook records nothing, so the single entry is the one of the
            // rules, which ran earlier. A second entry would mean that the effects ran after the
            // failure.
            ASSERT_EQ(ran.size(), 1) << ran.join(u'|').toStdString(); // no effects after the failure
            EXPECT_TRUE(ran[0].startsWith(QStringLiteral("rules CRM_STOCK 12 "))) << ran[0].toStdString();
            EXPECT_EQ(count("CRM_STOCK"), 1); // only the line saved before
        } else {
            // The ID is read after the save, because an add learns its record's ID only then and
            // stores it in mlngID.
            const QString id = QString::number(stock.mlngID);
            // A kind without pages never made its page grid: the rules get none.
            EXPECT_EQ(ran, (QStringList{QStringLiteral("rules CRM_STOCK 12 %1 fields -").arg(id),
                                        QStringLiteral("formulas CRM_STOCK %1 9914 Pub_Customer 12").arg(id),
                                        QStringLiteral("effects")}));
            EXPECT_EQ(count("CRM_STOCK"), 1);
        }
    }
}

// The scrap record's removal question is asked before the save's transaction: while the user reads
// it no row of the account set is held. Cancel keeps the equipment; the record is still saved.
TEST_P(InputSaveTest, TheScrapQuestionIsAskedWithNoTransactionOpen) {
    // Puts the real question and the real effects into the hooks, as two separate steps: the
    // answer is collected before the write, and the effects are applied during it.
    mdlDoc::InputSave().askBeforeWrite = mdlDoc::CalcPropAsk;
    mdlDoc::InputSave().calcProp = mdlDoc::CalcProp;
    ASSERT_NO_FATAL_FAILURE(addKind(6074, "SaveRec", {{"Code"}, {"DelFlag"}}));
    dlgInputEx& d = open(3, 5, nullptr, 6074);
    d.show();
    QLineEdit* flag = Field(d, "DelFlag")->txtBox;
    ASSERT_TRUE(flag);
    flag->selectAll();
    QTest::keyClicks(flag, QStringLiteral("1"));
    int asked = 0;
    // Starts as true so that the check below cannot pass when the question was not asked at all.
    bool openWhileAsked = true;
    const MsgBoxHandler previous = mdlLinks::Core().msgBox;
    // Catches the scrap question by the start of its prompt and passes other prompts on to the
    // earlier handler. The transaction state has to be read at this moment, while the question is
    // open.
    mdlLinks::Core().msgBox = [&](const MsgBoxRequest& r) {
        if (!r.prompt.startsWith(QStringLiteral("以下报废设备将从主设备表中删除")))
            return previous ? previous(r) : int(vbOK);
        ++asked;
        openWhileAsked = conn().InTransaction();
        return int(vbCancel);
    };
    ClickTop(d, "OK");
    // Put back before the checks, because the replacement refers to variables of this test and
    // must not outlive it.
    mdlLinks::Core().msgBox = previous;
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(openWhileAsked);
    EXPECT_EQ(stored("DelFlag", 5), QStringLiteral("1"));
}

TEST_P(InputSaveTest, ContinuousAddingWritesANewRecordOnEveryOkButAnEditStillCloses) {
    dlgInputEx& d = open(2, -1);
    d.show();
    d.chkAddType->setChecked(true);
    // The two codes differ, so the duplicate code question stays away. The records get the IDs 6
    // and 7, which with record 5 makes three.
    for (const char* name : {"乙", "丙"}) {
        Field(d, "Code")->SetText(QString::fromUtf8(name));
        Field(d, "Name")->SetText(QString::fromUtf8(name));
        ClickTop(d, "OK");
        EXPECT_TRUE(d.isVisible()) << name;
    }
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(stored("Name", 7), QStringLiteral("丙"));
    EXPECT_EQ(d.mRet, 1);
    // Cancelling afterwards leaves the caller with nothing saved, as the window was left.
    ClickTop(d, "Cancel");
    EXPECT_EQ(d.mRet, 2);

    // The same box is ticked for an edit, where it must have no effect: OK closes the window, and
    // the count stays at 3 because record 5 is changed in place.
    dlgInputEx& e = open(3, 5);
    e.show();
    e.chkAddType->setChecked(true);
    Field(e, "Name")->SetText(QStringLiteral("丁"));
    ClickTop(e, "OK");
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(stored("Name", 5), QStringLiteral("丁"));
}

TEST_P(InputSaveTest, AfterASaveByPrintOkWritesTheSameRecordAgainOnlyWhenItChanged) {
    // Stays empty until the preview hook runs, so has_value tells whether a print was really
    // started.
    std::optional<RecordPrintJob> job;
    mdlLinks::Records().printPreview = [&](QWidget*, const RecordPrintJob& j) { job = j; };
    gSettings.DftPathRpt = folder->work + QStringLiteral("/Report");
    ASSERT_TRUE(QDir().mkpath(gSettings.DftPathRpt + QStringLiteral("/测试")));
    // The file has to exist under this folder for the template name typed in the window to be
    // found. It may be empty, because the hook just keeps the job and does not read the sheet.
    QFile sheet(gSettings.DftPathRpt + QStringLiteral("/测试/单.tab"));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    dlgInputEx& d = open(2, -1);
    QSignalSpy saved(&d, &dlgInputEx::RecordSaved);
    d.cmbFile->setEditText(QStringLiteral("单.tab"));
    d.show();
    Field(d, "Code")->SetText(QStringLiteral("P1"));
    Field(d, "Name")->SetText(QStringLiteral("乙"));
    // Print saves first and leaves the window open. After that the window belongs to record 6,
    // although it was opened for an add.
    ClickTop(d, "Print");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(count(), 2);
    // The preview gets the record as saved.
    ASSERT_TRUE(job.has_value()) << boxes().LastPrompt().toStdString();
    ASSERT_TRUE(job->main && !job->main->EOF_());
    EXPECT_EQ(job->main->Value(QStringLiteral("Name")).toString(), QStringLiteral("乙"));
    EXPECT_EQ(job->templateFile, sheet.fileName());
    // Changed after the print: OK writes the change into the record just added, not a new one.
    Field(d, "Name")->SetText(QStringLiteral("丙"));
    ClickTop(d, "OK");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(stored("Name", 6), QStringLiteral("丙"));
    // Two signals: one from the save made by Print and one from OK. The count of 2 records shows
    // that the second save was an update and not another insert.
    EXPECT_EQ(saved.count(), 2);
    // Unchanged since the last save: OK writes nothing.
    d.show();
    ClickTop(d, "OK");
    EXPECT_EQ(saved.count(), 2);
    EXPECT_EQ(d.mRet, 1);
    // A print whose save is refused prints nothing.
    job.reset();
    dlgInputEx& e = open(2, -1);
    e.cmbFile->setEditText(QStringLiteral("单.tab"));
    ClickTop(e, "Print");
    EXPECT_FALSE(job.has_value());
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("Name*不能为空"));
}

// The close box asks once, with 是 and 否; 取消 closes without asking and stores nothing.
TEST_P(InputSaveTest, ClosingAChangedWindowAsksWhetherToSave) {
    struct Case {
        const char* via;   // "close box" or "取消"
        const char* typed; // the name typed before closing ("": cleared, which the save refuses)
        int answer;        // to the close question; 0: no question
        bool closes;
        const char* stored; // the name stored afterwards
    };
    const Case cases[] = {
        {"close box", nullptr, 0, true, "甲"}, {"close box", "B2", vbNo, true, "甲"},
        {"close box", "B2", vbYes, true, "B2"}, {"close box", "", vbYes, false, "甲"},
        {"取消", "B2", 0, true, "甲"},           {"取消", nullptr, 0, true, "甲"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.via) + " " + (c.typed ? c.typed : "(unchanged)"));
        // Puts the name back before the window loads, because the case answered with Yes stores
        // B2.
        exec(QStringLiteral("Update SaveRec Set Name='甲' Where ID=5"));
        dlgInputEx& d = open(3, 5);
        d.show();
        if (c.typed) {
            QLineEdit* box = Field(d, "Name")->txtBox;
            box->selectAll();
            // Typing an empty text would send no key at all, so the cleared case presses Delete on
            // the selected text.
            if (*c.typed)
                QTest::keyClicks(box, QString::fromUtf8(c.typed));
            else
                QTest::keyClick(box, Qt::Key_Delete);
        }
        boxes().Clear();
        // Queues an answer just for the cases that expect a question; the others must get by with
        // no box.
        if (c.answer) boxes().Queue({c.answer});
        // The std::string makes this a comparison of the text and not of two pointers.
        if (c.via == std::string("close box"))
            d.close();
        else
            ClickTop(d, "Cancel");
        if (c.answer) {
            // At least one box, not exactly one: with the name cleared and Yes answered, the
            // refused save adds its own message. The close question is therefore taken from the
            // front of the list.
            ASSERT_GE(boxes().Count(), 1);
            const MsgBoxRequest& asked = boxes().Messages().front();
            EXPECT_EQ(asked.prompt, QStringLiteral("单据已经改变，是否保存当前单据?"));
            EXPECT_EQ(asked.Answers(), (std::vector<int>{vbYes, vbNo}));
        } else {
            EXPECT_EQ(boxes().Count(), 0);
        }
        EXPECT_EQ(d.isVisible(), !c.closes);
        EXPECT_EQ(stored("Name", 5), QString::fromUtf8(c.stored));
        // Applies to the refused save alone. The user must not be trapped in the window, so the
        // second close goes through and drops the change.
        if (!c.closes) {
            // Asked once: closing again closes without a question.
            boxes().Clear();
            d.close();
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(boxes().Count(), 0);
            EXPECT_EQ(stored("Name", 5), QString::fromUtf8(c.stored));
        }
    }
}

TEST_P(InputSaveTest, TheWindowKeepsItsAddingAndCodeCheckSettingsForTheNextOpening) {
    dlgInputEx& d = open(2, -1);
    EXPECT_FALSE(d.chkAddType->isChecked());
    d.chkAddType->setChecked(true);
    d.chkCheckCode->setChecked(false);
    // Unticking the box takes effect at once in the field the window uses, without waiting for a
    // save or for closing.
    EXPECT_EQ(d.mlngCheckCode, 0);
    // Destroying the window is enough to store the settings; no record has to be saved for it.
    w.reset();
    // The fallback values are the opposite of what is expected, 0 where 1 should be stored and 1
    // where 0 should be. A setting that was not written therefore fails the test.
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("AddType%1").arg(kKind), 0).toInt(), 1);
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("dlgInputExCheckCode%1").arg(kKind), 1).toInt(), 0);
    dlgInputEx& again = open(2, -1);
    EXPECT_TRUE(again.chkAddType->isChecked());
    // A window that takes the box away from the user (a tree entry adds one record) keeps the
    // user's stored choice.
    again.chkAddType->setChecked(false);
    again.chkAddType->hide();
    w.reset();
    // The hidden box was unticked, yet the stored value is still 1: a window stores this setting
    // just when the user could see and change the box.
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("AddType%1").arg(kKind), 0).toInt(), 1);
}

TEST_P(InputSaveTest, TheCallersRowShowsTheStoredRecordWithItsGroupAndAsATreeNode) {
    exec(QStringLiteral("Insert Into SaveGroup (ID, Code, Name) Values (3, 'G3', '三组')"));
    ASSERT_NO_FATAL_FAILURE(addKind(9913, "SaveRec", {{"Code"}, {"Name"}}));
    // Tells the kind which table holds its groups and which field of the record points to them.
    // The list row's GroupName can then be filled from SaveGroup, for example 三组 for group 3.
    ASSERT_TRUE(cfg->conn->Execute(
        QStringLiteral("Update DBTblList Set TableGroup='SaveGroup', TGField='GroupID' Where ID=9913")));
    // The group is set in the database and is no field of the window, and the grid's GroupName
    // cell starts empty. The name can therefore appear only when the row is read again after the
    // save.
    exec(QStringLiteral("Update SaveRec Set GroupID=3 Where ID=5"));
    auto* grid = listGrid(
        {QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("GroupName")},
        {{QStringLiteral("5"), QStringLiteral("A5"), QStringLiteral("甲"), QString()}});
    // An edit: the row of the record, re-read with its group's name.
    dlgInputEx& d = open(3, 5, grid, 9913);
    Field(d, "Name")->SetText(QStringLiteral("乙"));
    ASSERT_TRUE(d.ProcSave(false));
    EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("乙"));
    EXPECT_EQ(grid->TextMatrix(1, 4), QStringLiteral("三组"));
    EXPECT_EQ(grid->Rows(), 2);
    EXPECT_FALSE(grid->IsSubtotal(1));
    // A child added under the current row: a level-1 node after it.
    dlgInputEx& c = open(2, -1, grid, 9913);
    // Marks the new record as a child of record 5. This is what makes its row an outline node one
    // level down, while the edited row before it stays an ordinary one.
    c.SetPID(5);
    Field(c, "Code")->SetText(QStringLiteral("A5-1"));
    Field(c, "Name")->SetText(QStringLiteral("子"));
    ASSERT_TRUE(c.ProcSave(false));
    ASSERT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->TextMatrix(2, 2), QStringLiteral("A5-1"));
    EXPECT_TRUE(grid->IsSubtotal(2));
    EXPECT_EQ(grid->RowOutlineLevel(2), 1);
    EXPECT_TRUE(grid->Cell(vgrid::CellSetting::Picture, 2, 2, 2, 2).isValid());
    // Opened from a tree: no list row is touched.
    w = std::make_unique<dlgInputEx>();
    QTreeWidget tree;
    // The condition matches no record, so the window gets the table's columns without a row, as an
    // add needs.
    w->InitEx(2, 9913, 0, &tree, conn().OpenRecordset(QStringLiteral("Select * From SaveRec Where ID=-1")),
              kMsg);
    ASSERT_TRUE(w->Load());
    Field(*w, "Code")->SetText(QStringLiteral("T1"));
    Field(*w, "Name")->SetText(QStringLiteral("树"));
    ASSERT_TRUE(w->ProcSave(false));
    // The grid of the earlier windows still has its three rows, while the table has gained a third
    // record: a save for a tree leaves the list alone.
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(count(), 3);
}

TEST_P(InputSaveTest, KindRulesOfTheEditRight) {
    // Projects (4048): one of the three managers may edit without right 5, nobody else.
    ASSERT_NO_FATAL_FAILURE(
        addKind(4048, "SaveRec", {{"Code"}, {"Name"}, {"PrjManager"}, {"FZMan"}, {"JSMan"}}));
    // Another user's record and no right 5, so the general maker rule would refuse these edits.
    // What lets the first two through is the manager name alone.
    exec(QStringLiteral("Update SaveRec Set BillMan='李四' Where ID=5"));
    SetRights(false, {{kMsg, QStringLiteral("NNANN")}});
    for (const char* manager : {"FZMan", "JSMan", ""}) {
        dlgInputEx& d = open(3, 5, nullptr, 4048);
        if (*manager) Field(d, manager)->SetText(QStringLiteral("张三"));
        boxes().Clear();
        EXPECT_EQ(d.ProcSave(false), *manager != 0) << manager;
        if (!*manager) {
            EXPECT_EQ(boxes().LastPrompt(),
                      QStringLiteral("只有具有项目管理审核权限能够修改项目信息，或者自己建立的"
                                     "项目能够修改自己的项目！ "));
        }
    }
    // Page type 6 needs at least one page row.
    SetRights(true, {});
    dlgInputEx& p = open(3, 5);
    // The page type is set on the open window instead of in a kind of its own, because the check
    // reads these members at the time of the save.
    p.mlngGridTypeC = 6028;
    p.mlngPropType = 6;
    // Keeps just the heading rows. The check counts the rows beyond FixedRows(), so a single empty
    // row added below is enough to let the save through.
    p.grdPage->SetRows(p.grdPage->FixedRows()); // no page rows
    boxes().Clear();
    EXPECT_FALSE(p.ProcSave(false));
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("还未引用资产，请先引用再保存！"));
    p.grdPage->SetRows(p.grdPage->FixedRows() + 1);
    EXPECT_TRUE(p.ProcSave(false));
}

TEST_P(InputSaveTest, CopyAddTurnsTheShownRecordIntoANewOne) {
    dlgInputEx& d = open(3, 5);
    d.show();
    // With automatic codes on, the copy gets a code of its own, S0001, while the other fields are
    // kept. Without a new code the copy would share A5 with its source.
    d.AutoCode = true;
    QTest::mouseClick(d.cmdAddLike, Qt::LeftButton);
    // The window switches from editing to adding. This is what makes the next OK insert record 6
    // and leave record 5 as it was.
    EXPECT_EQ(d.mlngOperType, 2);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("保存测试_增加类似"));
    EXPECT_EQ(Field(d, "Code")->Text(), QStringLiteral("S0001"));
    EXPECT_EQ(Field(d, "Name")->Text(), QStringLiteral("甲"));
    ClickTop(d, "OK");
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(stored("Code", 6), QStringLiteral("S0001"));
    EXPECT_EQ(stored("Name", 6), QStringLiteral("甲"));
    EXPECT_EQ(stored("Code", 5), QStringLiteral("A5"));
}

// Parameterized tests run only through such an instantiation, which supplies the database they
// work on.
VR_INSTANTIATE_DB_TEST(InputSaveTest);

// The shipped equipment kind as the user meets it: the list's row, the window, typing, OK.
class EquipSaveTest : public InputTest {};

TEST_P(EquipSaveTest, EditingAnEquipmentRecordShowsTheChangeInTheListRow) {
    const auto [groupID, groupName] = firstGroup();
    addEquipment(7, QStringLiteral("SB-007"), QStringLiteral("车床"), groupID);
    exec(QStringLiteral(
             "Update EquipMent Set EquipType=?, BeginDate=?, UseDepartMent=?, UseState=? Where ID=7"),
         {QStringLiteral("固定资产"), QStringLiteral("2024-03-05"), QStringLiteral("设备科"),
          QStringLiteral("在用")});
    auto* grid = listGrid({QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Name")},
                          {{QStringLiteral("7"), QStringLiteral("SB-007"), QStringLiteral("车床")}});
    // A guarded pointer turns null by itself when the window is deleted, so the end of the test
    // can tell a hidden window from a deleted one.
    QPointer<QDialog> closed;
    QSize closedSize;
    // The step is queued before the call that opens the window, because that call returns only
    // after the window has closed. The typing and the click on OK have to happen from within it.
    script().steps.push_back([&](QDialog& dlg) {
        auto& d = dynamic_cast<dlgInputEx&>(dlg);
        QLineEdit* name = Field(d, "Name")->txtBox;
        ASSERT_TRUE(name);
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Lathe CK6140"));
        // Odd amounts are taken off, so that the remembered height cannot match the default one by
        // chance. The size is read back afterwards, since the layout may limit what was asked for.
        d.resize(d.width() - 37, d.height() - 23);
        closedSize = d.size();
        closed = &d;
        ClickTop(d, "OK");
    });
    // No argument names record 7: the call has to take it from the grid's row. It returns 1 after
    // a save and 2 after Cancel, as mRet does.
    const long ret = mdlDoc::ObjectAddEdit(3, 0, grid, 6020, QStringLiteral("EquipMent"), QString(), nullptr,
                                           QStringLiteral("Equip_Group"), 16020);
    EXPECT_EQ(ret, 1) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("Lathe CK6140"));
    EXPECT_EQ(scalar(QStringLiteral("Select Name From EquipMent Where ID=7")).toString(),
              QStringLiteral("Lathe CK6140"));
    EXPECT_EQ(grid->Rows(), 2);

    // The window is closed when OK returns and its height kept for the next opening; its controls
    // are taken down in a later turn.
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closed->isVisible());
    QSize reopened;
    script().steps.push_back([&](QDialog& dlg) {
        reopened = dlg.size();
        ClickTop(dynamic_cast<dlgInputEx&>(dlg), "Cancel");
    });
    EXPECT_EQ(mdlDoc::ObjectAddEdit(3, 0, grid, 6020, QStringLiteral("EquipMent"), QString(), nullptr,
                                    QStringLiteral("Equip_Group"), 16020),
              2);
    EXPECT_EQ(reopened.height(), closedSize.height()); // its width follows its fields
    // The wait runs the event loop, in which the later deletion takes place; without it the window
    // would still exist here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !closed; }, vrtest::kWaitMs));
}

TEST_P(EquipSaveTest, AWalkedThroughRecordAsksOnCloseAndItsRemarkEditedAfterASaveIsWritten) {
    const auto [groupID, groupName] = firstGroup();
    addEquipment(7, QStringLiteral("SB-007"), QStringLiteral("车床"), groupID);
    exec(QStringLiteral("Update EquipMent Set EquipType=?, BeginDate=?, UseDepartMent=?, UseState=?, "
                        "Remark=? Where ID=7"),
         {QStringLiteral("固定资产"), QStringLiteral("2024-03-05"), QStringLiteral("设备科"),
          QStringLiteral("在用"), QStringLiteral("old")});
    auto* grid = listGrid({QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Name")},
                          {{QStringLiteral("7"), QStringLiteral("SB-007"), QStringLiteral("车床")}});
    auto openEquipment = [&] {
        return mdlDoc::ObjectAddEdit(3, 0, grid, 6020, QStringLiteral("EquipMent"), QString(), nullptr,
                                     QStringLiteral("Equip_Group"), 16020);
    };
    // Walked through every field: each field left runs its rules, so the record counts as changed
    // and closing asks; No writes nothing.
    bool changed = false;
    script().steps.push_back([&](QDialog& dlg) {
        auto& d = dynamic_cast<dlgInputEx&>(dlg);
        // Moves the focus through the visible controls. Events are processed after each move, so
        // the rules that run on leaving a field are done before the next field gets the focus.
        for (ControlItem* item : d.mCtrlItems->Items())
            if (item->mCtrl && item->mCtrl->isVisible()) {
                item->mCtrl->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
            }
        // Copied while the window is open, since it cannot be read once the call has returned.
        changed = d.mblnChanged;
        boxes().Clear();
        boxes().Queue({vbNo});
        d.close();
    });
    EXPECT_EQ(openEquipment(), 2);
    EXPECT_TRUE(changed);
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("单据已经改变，是否保存当前单据?"));
    EXPECT_EQ(scalar(QStringLiteral("Select Remark From EquipMent Where ID=7")).toString(), QStringLiteral("old"));
    // Saved (as Print saves), then the remark typed, then OK: the remark is stored.
    script().steps.push_back([&](QDialog& dlg) {
        auto& d = dynamic_cast<dlgInputEx&>(dlg);
        // Saves with false, which leaves the window open as Print does. The remark typed next must
        // count as a new change, or OK would find nothing to write and lose it.
        ASSERT_TRUE(d.ProcSave(false)) << boxes().LastPrompt().toStdString();
        QPlainTextEdit* remark = Field(d, "Remark")->txtBoxMul;
        ASSERT_TRUE(remark);
        remark->setFocus();
        remark->selectAll();
        QTest::keyClicks(remark, QStringLiteral("belt replaced"));
        ClickTop(d, "OK");
    });
    EXPECT_EQ(openEquipment(), 1) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("Select Remark From EquipMent Where ID=7")).toString(),
              QStringLiteral("belt replaced"));
    // Both calls really opened a window, so neither of the two steps was left waiting in the
    // script.
    EXPECT_EQ(script().shown, 2);
}

TEST_P(EquipSaveTest, TheEquipmentListShowsAnEditMadeFromItsRow) {
    // Connects the list grid's events, so that the double-click below opens the input window.
    mdlDoc::InstallListGridEvents();
    const auto [groupID, groupName] = firstGroup();
    for (int i = 1; i <= 3; ++i)
        addEquipment(i, QStringLiteral("SB-%1").arg(i), QStringLiteral("设备%1").arg(i), groupID);
    exec(QStringLiteral("Update EquipMent Set EquipType=?, BeginDate=?, UseDepartMent=?, UseState=?"),
         {QStringLiteral("固定资产"), QStringLiteral("2024-03-05"), QStringLiteral("设备科"),
          QStringLiteral("在用")});
    frmDocument list;
    list.InitEx(6020, QStringLiteral("DBTblList"), nullptr);
    // ID>0 lets the three records through, and the row count at the end relies on that.
    list.SetSqlCont(QStringLiteral("ID>?"), {0});
    list.resize(1000, 700);
    list.show();
    // The window has to be on screen and laid out before the mouse is used, as the click position
    // is worked out from the visible cell.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    listtest::SettleList(list);
    vgrid::FlexGrid* g = list.grdPage;
    // The row is looked up by the record's ID, because the order of the list is not fixed here. It
    // is compared again after the save, so the edited record must still be in the same row.
    const int row = list.FindRecordRow(2);
    ASSERT_GT(row, 0);
    const int nameCol = g->ColIndex(QStringLiteral("Name"));
    ASSERT_GT(nameCol, 0);
    script().steps.push_back([&](QDialog& dlg) {
        auto& d = dynamic_cast<dlgInputEx&>(dlg);
        QLineEdit* name = Field(d, "Name")->txtBox;
        ASSERT_TRUE(name);
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Boiler 2"));
        ClickTop(d, "OK");
    });
    g->SetRow(row);
    // The click goes to the viewport, because a Qt item view receives its mouse events there and
    // visualRect gives positions relative to it. The step was queued before, as the window opens
    // during the double-click.
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {},
                       g->visualRect(g->model()->index(row, nameCol)).center());
    EXPECT_EQ(script().shown, 1);
    EXPECT_EQ(g->TextMatrix(row, nameCol), QStringLiteral("Boiler 2")) << boxes().LastPrompt().toStdString();
    EXPECT_EQ(list.FindRecordRow(2), row);
    // Heading rows are taken off, leaving the three records: the edit refreshed its row and did
    // not add one.
    EXPECT_EQ(g->Rows() - g->FixedRows(), 3);
}

VR_INSTANTIATE_DB_TEST(EquipSaveTest);

} // namespace
