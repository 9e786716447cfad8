// The record between the input window's field controls and its table: edit, add, add like, the
// special fields by key, passwords, a record deleted meanwhile and a write that fails part-way.
#include "input_fixture.h"

#include "forms/field_widgets.h"
#include "security/password_hash.h"
#include "support/fail_each_statement.h"
#include "support/program_dir.h"

#include <QDate>
#include <QLineEdit>

using namespace inputtest;

namespace {

// The same number serves as ID and GridType of the kind row and as ObjID and GridType of its
// fields, which ties them together.
constexpr int kKind = 9901;

// Extra, PwdEx and HeadShip are absent here on purpose. The tests rely on the window coping with
// fields that have a control or a preset but no column.
const char* kSchema = R"(
table TestRec
    ID long key
    Code text
    Name text
    SName text
    Pwd text
    AuthStatus text
    AuthStepNo long
    AuthMan text
    BillMan text
    BillCode text
    BillDate date
    OtherDate date
    BookInDate date
    ParentID long
    RelID long
    RelPath text
    FilePath text
    BarCode text
)";

// SetUp stores one kind with ten fields. The tests open a window on it, type into its controls,
// save with SerialControls and read the table itself to see what arrived.
class InputTransferTest : public InputTest {
protected:
    // open() returns a reference into this window, which ends with the next open() or with
    // TearDown.
    std::unique_ptr<dlgInputEx> w;

    void SetUp() override {
        InputTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        auto& c = *cfg->conn;
        // PreCode and Format matter to the test of new records: they make the automatic bill code
        // a T with a five-digit serial.
        ASSERT_TRUE(
            c.ExecuteP(QStringLiteral("Insert Into DBTblList (ID, GridType, tblName, Caption, ParentPath, "
                                      "PreCode, Format, lblWidth, ColWidth, SpaceColWidth, RowHeight, "
                                      "SpaceRowHeight) Values (?, ?, 'TestRec', '测试记录', '测试', 'T', "
                                      "'00000', 1100, 2000, 150, 300, 80)"),
                       {kKind, kKind}))
            << c.LastError().toStdString();
        int id = 990100, col = 0;
        // AuthStatus, BillMan, BillCode and BillDate get no control, so whatever a save puts there
        // comes from the window itself. PwdEx and Extra are the reverse, a control without a
        // column.
        for (const char* code : {"Code", "Name", "Pwd", "PwdEx", "AuthStepNo", "AuthMan", "FilePath",
                                 "BarCode", "BookInDate", "Extra"}) {
            // Three fields go in a row, in columns 2, 4 and 6. PwdEx, with col 3, lands in row 2,
            // column 2, and Extra, with col 9, in row 4, column 2.
            const int row = 1 + col / 3;
            ASSERT_TRUE(c.ExecuteP(
                QStringLiteral("Insert Into DBTblField (ID, ObjID, GridType, Row, Col, Code, Title, "
                               "Style, RowCount, ColCount) Values (?, ?, ?, ?, ?, ?, ?, 0, 1, 1)"),
                {++id, kKind, kKind, row, 2 + 2 * (col % 3), QString::fromLatin1(code),
                 QString::fromLatin1(code)}))
                << c.LastError().toStdString();
            ++col;
        }
    }
    void TearDown() override {
        // The window lets go of its recordset before the base class cleans up.
        w.reset();
        InputTest::TearDown();
    }

    // A window loaded for the operation on the record of that ID (-1: none).
    dlgInputEx& open(long operation, int id) {
        // The checks in here are EXPECT rather than ASSERT because a fatal assertion can only be
        // used in a function returning void.
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordset(QStringLiteral("Select * From TestRec Where ID=%1").arg(id));
        EXPECT_TRUE(rs);
        w->Init(operation, kKind, 0, nullptr, rs, QString(), nullptr, QString(), 0);
        EXPECT_TRUE(w->Load());
        return *w;
    }
    // A column name cannot be bound as a parameter, so it is put into the text; the ID is bound.
    QVariant stored(const char* field, int id) {
        return scalar(QStringLiteral("Select %1 From TestRec Where ID=?").arg(QString::fromLatin1(field)),
                      {id});
    }
};

// A failing preset must not stop the window from opening. How far it reaches depends on the cause:
// without a person the remaining presets are dropped, while a field missing from the person's
// record costs only that one preset.
TEST_P(InputTransferTest, APresetThatCannotBeReadEndsThePresetsOfANewRecord) {
    // Kind 7002 takes its "Old" values from the person it is added for.
    auto& c = *cfg->conn;
    // Rows of kind 7002 that may already exist are removed first, so that the kind consists of
    // just the three fields below.
    ASSERT_TRUE(c.ExecuteP(QStringLiteral("Delete From DBTblField Where ObjID=7002"), {}));
    ASSERT_TRUE(c.ExecuteP(QStringLiteral("Delete From DBTblList Where ID=7002"), {}));
    ASSERT_TRUE(c.ExecuteP(
        QStringLiteral("Insert Into DBTblList (ID, GridType, tblName, Caption, lblWidth, ColWidth, "
                       "SpaceColWidth, RowHeight, SpaceRowHeight) Values (7002, 7002, 'TestRec', "
                       "'调动', 1100, 2000, 150, 300, 80)"),
        {}))
        << c.LastError().toStdString();
    int id = 990200;
    // OldHeadShip stands between the other two on purpose: AuthMan, coming after it, shows whether
    // the presets went on. The braces are evaluated from left to right, so id is already raised
    // when the row number is taken, giving rows 1 to 3.
    for (const char* code : {"Name", "OldHeadShip", "AuthMan"})
        ASSERT_TRUE(c.ExecuteP(
            QStringLiteral("Insert Into DBTblField (ID, ObjID, GridType, Row, Col, Code, Title, "
                           "Style, RowCount, ColCount) Values (?, 7002, 7002, ?, 2, ?, ?, 0, 1, 1)"),
            {++id, id - 990200, QString::fromLatin1(code), QString::fromLatin1(code)}))
            << c.LastError().toStdString();
    exec(QStringLiteral("Insert Into TestRec (ID, Code, Name) Values (5, 'P5', '王五')"));
    struct Case {
        const char* what;
        bool parent;    // a person handed over (TestRec has no HeadShip: that one preset is skipped)
        bool laterOnes; // the presets after the failing one were made
    };
    for (const Case& k : {Case{"no person", false, false}, Case{"a person without the field", true, true}}) {
        SCOPED_TRACE(k.what);
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordset(QStringLiteral("Select * From TestRec Where ID=-1"));
        auto parent =
            k.parent ? conn().OpenRecordset(QStringLiteral("Select * From TestRec Where ID=5")) : nullptr;
        // The person is the seventh argument and is null in the first case.
        w->Init(2, 7002, 0, nullptr, rs, QString(), parent, QString(), 0);
        ASSERT_TRUE(w->Load()); // the new record still opens
        // The session's user appears here only if the presets went on past OldHeadShip.
        EXPECT_EQ(Field(*w, "AuthMan")->Text(), k.laterOnes ? gSession.UserName : QString());
        EXPECT_EQ(Field(*w, "OldHeadShip")->Text(), QString());
    }
}

// The edit changes one real field, one without a column and the parent, and only the first of
// these may reach the table.
TEST_P(InputTransferTest, AnEditIsSavedIntoItsRowAndAFieldTheTableLacksIsLeftAlone) {
    exec(QStringLiteral(
        "Insert Into TestRec (ID, Code, Name, ParentID, BillMan) Values (5, 'A5', '旧名', 3, '李四')"));
    dlgInputEx& d = open(3, 5);
    EXPECT_EQ(Field(d, "Code")->Text(), QStringLiteral("A5"));
    EXPECT_EQ(Field(d, "Extra")->Text(), QString());
    EXPECT_EQ(d.mlngID, 5);
    EXPECT_EQ(d.mstrBillMan, QStringLiteral("李四"));
    Field(d, "Name")->SetText(QStringLiteral("新名"));
    Field(d, "Extra")->SetText(QStringLiteral("不存"));
    d.SetPID(9); // an edit never moves the record
    // SerialControls with false writes the controls to the table, and its second argument repeats
    // the operation the window was opened with.
    ASSERT_TRUE(d.SerialControls(false, 3));
    EXPECT_EQ(stored("Name", 5).toString(), QStringLiteral("新名"));
    // The parent is still the stored 3 and not the 9 set above.
    EXPECT_EQ(stored("ParentID", 5).toInt(), 3);
    EXPECT_EQ(stored("BillMan", 5).toString(), QStringLiteral("李四"));
    // A single row shows that the edit updated the record and did not add another.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TestRec")).toInt(), 1);
}

// The password passes through three stages: opened without being shown, saved with an empty
// control, and saved after typing. Both saves use the same window.
TEST_P(InputTransferTest, AStoredPasswordIsNeverShownAndIsStoredAsAHash) {
    const QString hash = mdlPassword::HashPassword(QStringLiteral("old-pw"));
    exec(QStringLiteral("Insert Into TestRec (ID, Code, Name, Pwd) Values (5, 'A5', '甲', ?)"), {hash});
    dlgInputEx& d = open(3, 5);
    EXPECT_EQ(Field(d, "Pwd")->Text(), QString());
    EXPECT_EQ(Field(d, "PwdEx")->Text(), QString());
    // Left empty: the stored password stays.
    ASSERT_TRUE(d.SerialControls(false, 3));
    EXPECT_EQ(stored("Pwd", 5).toString(), hash);
    // Typed: stored as a salted hash of what was typed, never as the text.
    Field(d, "Pwd")->SetText(QStringLiteral("新密码1"));
    ASSERT_TRUE(d.SerialControls(false, 3));
    const QString now = stored("Pwd", 5).toString();
    EXPECT_NE(now, QStringLiteral("新密码1"));
    EXPECT_EQ(mdlPassword::FormOf(now), mdlPassword::StoredForm::Hash);
    // The hash is salted, so it cannot be compared with a text computed here; it has to be checked
    // through VerifyPassword.
    EXPECT_TRUE(mdlPassword::VerifyPassword(now, QStringLiteral("新密码1")));
    EXPECT_FALSE(mdlPassword::VerifyPassword(now, QStringLiteral("old-pw")));
}

TEST_P(InputTransferTest, ANewRecordGetsItsIdAndTheSpecialFieldsByKey) {
    // The existing record sets both counters: the new ID follows 41 as 42, and the bill code
    // follows T00007 as T00008.
    exec(QStringLiteral("Insert Into TestRec (ID, Code, Name, BillCode) Values (41, 'A41', '甲', 'T00007')"));
    dlgInputEx& d = open(2, -1);
    d.SetPID(4);
    d.SetRelID(31);
    Field(d, "Code")->SetText(QStringLiteral("N1"));
    Field(d, "Name")->SetText(QStringLiteral("车床"));
    ASSERT_TRUE(d.SerialControls(false, 2));
    EXPECT_EQ(d.mlngID, 42);
    struct Expect {
        const char* field;
        QVariant value; // invalid: Null
    };
    // Only Code and Name were typed, and ParentID and RelID come from the setters. OtherDate is
    // the counterpart of the bill date: it has no control either, but nothing fills it.
    const Expect expects[] = {
        {"Code", QStringLiteral("N1")},
        {"SName", QStringLiteral("CC")},                 // pinyin initials of the name
        {"AuthStatus", QStringLiteral("未提交/未通过")}, // no control: the flow's start state
        {"BillMan", QStringLiteral("张三")},             // no control: the session's user
        {"BillCode", QStringLiteral("T00008")},          // no control: the next code
        {"ParentID", 4},
        {"RelID", 31},
        {"RelPath", QStringLiteral("测试")}, // the kind has a FilePath field
        {"OtherDate", QVariant()},
    };
    // Values are compared as text, so the column type a database reports does not matter, and an
    // expected Null may also come back as an empty text.
    for (const Expect& e : expects) {
        const QVariant v = stored(e.field, 42);
        if (!e.value.isValid())
            EXPECT_TRUE(v.isNull() || v.toString().isEmpty()) << e.field;
        else
            EXPECT_EQ(v.toString(), e.value.toString()) << e.field;
    }
    // An empty bill date without a control is stamped with the moment of the save.
    EXPECT_TRUE(stored("BillDate", 42)
                    .toString()
                    .startsWith(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
}

// Operation 18 opens on the source record 5. The name is carried over, while the approval step
// returns to 0, the approver is emptied and the booking date becomes today.
TEST_P(InputTransferTest, AddLikeShowsTheCopyWithoutItsApprovalState) {
    exec(QStringLiteral("Insert Into TestRec (ID, Code, Name, AuthStepNo, AuthMan, BookInDate) "
                        "Values (5, 'A5', '甲', 3, '王五', '2020-01-02')"));
    dlgInputEx& d = open(18, 5);
    EXPECT_EQ(Field(d, "Name")->Text(), QStringLiteral("甲"));
    EXPECT_EQ(Field(d, "AuthStepNo")->Text(), QStringLiteral("0"));
    EXPECT_EQ(Field(d, "AuthMan")->Text(), QString());
    EXPECT_TRUE(Field(d, "BookInDate")
                    ->Text()
                    .startsWith(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    ASSERT_TRUE(d.SerialControls(false, 18));
    // Saving adds a record after the highest ID, 5, and leaves the source as it was.
    EXPECT_EQ(d.mlngID, 6);
    EXPECT_EQ(stored("Name", 6).toString(), QStringLiteral("甲"));
    EXPECT_EQ(stored("Name", 5).toString(), QStringLiteral("甲"));
}

TEST_P(InputTransferTest, SavingARecordDeletedMeanwhileSaysSoAndWritesNothing) {
    exec(QStringLiteral("Insert Into TestRec (ID, Code, Name) Values (5, 'A5', '甲')"));
    dlgInputEx& d = open(3, 5);
    // The row disappears between loading and saving, so the window still holds the values of a
    // record that no longer exists.
    exec(QStringLiteral("Delete From TestRec Where ID=5"));
    Field(d, "Name")->SetText(QStringLiteral("乙"));
    EXPECT_FALSE(d.SerialControls(false, 3));
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("该记录已被其他用户删除，修改未能保存。"));
    // The count of 0 shows that the failed edit did not bring the record back as a new one.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TestRec")).toInt(), 0);
}

// The save is repeated with a different statement failing each time, until it goes through. After
// every failure the table must look as it did before.
TEST_P(InputTransferTest, ANewRecordLandsWholeOrNotAtAllWhenAStatementFails) {
    // The error log is read back through this object, so it has to live as long as the rounds do.
    const vrtest::TestProgramDir logDir;
    exec(QStringLiteral("Insert Into TestRec (ID, Code, Name) Values (5, 'A5', '甲')"));
    bool saved = false;
    // This points into the fixture's window and is set anew in each round, because open() replaces
    // the window.
    dlgInputEx* d = nullptr;
    vrtest::FailEachStatementInTurn(
        conn(), {.prepare =
                     [&] {
                         // Every round starts from a fresh window with the same input, so nothing
                         // from a failed save carries over. The message boxes are cleared last, so
                         // that only those of the save itself are counted.
                         d = &open(2, -1);
                         Field(*d, "Code")->SetText(QStringLiteral("N1"));
                         Field(*d, "Name")->SetText(QStringLiteral("乙"));
                         boxes().Clear();
                     },
                 .op = [&] { return saved = d->SerialControls(false, 2); },
                 .afterFailure =
                     [&](int) {
                         // Only the record inserted at the start may remain, whichever statement
                         // failed.
                         EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TestRec")).toInt(), 1);
                         // Logged, not shown.
                         EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
                         EXPECT_TRUE(logDir.ErrorLog().contains("SerialControls"));
                     },
                 .maxRounds = 39});
    // This makes sure that the last round really succeeded and that the test did not merely run
    // out of its 39 rounds.
    ASSERT_TRUE(saved);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From TestRec")).toInt(), 2);
    // The new record has ID 6, directly after 5, so the failed rounds have used up no number.
    EXPECT_EQ(stored("Name", 6).toString(), QStringLiteral("乙"));
}

// This instantiates the parameterised suite, without which its tests would not run.
VR_INSTANTIATE_DB_TEST(InputTransferTest);

} // namespace
