// Whether the input window holds a change to save: any kind of field changed after a save is
// written by the next save, and a record just loaded is no change.
#include "save_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace inputtest;

namespace {

constexpr int kKind = 9921;

const char* kSchema = R"(
table EditRec
    ID long key
    Code text
    Name text
    UseState text
    IsMain bool
    BuyDate date
    Remark memo
)";

// Both tests work on the one EditRec row with ID 5. The first follows an edit from the control
// through OK into the table; the second checks what merely moving the focus does to mblnChanged.
class InputChangedTest : public SaveTestBase {
protected:
    void SetUp() override {
        SaveTestBase::SetUp();
        // A return or skip inside the base SetUp leaves only that function, so it has to be
        // checked here before the database is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        // The tests rely on these settings giving UseState a cmbBox with a line edit, IsMain a
        // chkBox, BuyDate a dtp and Remark a txtBoxMul.
        ASSERT_NO_FATAL_FAILURE(addKind(
            kKind, "EditRec",
            {{"Code"}, {"Name"}, {"UseState", 1}, {"IsMain", 3}, {"BuyDate", 2, 1}, {"Remark", 0, 0, 2}}));
    }
    // The delete comes first because the row reuses key 5, and it also drops what the previous
    // case saved.
    void resetRecord() {
        exec(QStringLiteral("Delete From EditRec"));
        exec(QStringLiteral("Insert Into EditRec (ID, Code, Name, UseState, IsMain, BuyDate, Remark) Values "
                            "(5, 'E5', '车床', '在用', 0, ?, '旧备注')"),
             {QDateTime(QDate(2024, 3, 5), QTime(0, 0))});
    }
    dlgInputEx& open() { return SaveTestBase::open(kKind, "EditRec", 3, 5); }
    // Reads the table, not the window, so it shows what was really saved. The column name is
    // pasted into the SQL, so pass only fixed column names.
    QString stored(const char* column) {
        return scalar(QStringLiteral("Select %1 From EditRec Where ID=5").arg(QString::fromLatin1(column)))
            .toString();
    }
};

TEST_P(InputChangedTest, AnyFieldChangedAfterASaveIsWrittenByTheNextOk) {
    struct Case {
        const char* column;
        std::function<void(dlgInputEx&)> userEdit;
        // A predicate rather than an expected text: any non-zero number counts as ticked, and a
        // date is compared by its first 10 characters, leaving out a time part.
        std::function<bool(const QString&)> storedOk;
    };
    const Case cases[] = {
        {"Remark",
         [](dlgInputEx& d) {
             QPlainTextEdit* memo = Field(d, "Remark")->txtBoxMul;
             ASSERT_TRUE(memo);
             memo->setFocus();
             // With everything selected, typing replaces the old memo instead of adding to it.
             memo->selectAll();
             QTest::keyClicks(memo, QStringLiteral("new memo"));
         },
         [](const QString& v) { return v == QStringLiteral("new memo"); }},
        {"UseState",
         [](dlgInputEx& d) {
             QComboBox* combo = Field(d, "UseState")->cmbBox;
             ASSERT_TRUE(combo && combo->lineEdit());
             combo->lineEdit()->selectAll();
             QTest::keyClicks(combo, QStringLiteral("idle"));
         },
         [](const QString& v) { return v == QStringLiteral("idle"); }},
        {"IsMain",
         [](dlgInputEx& d) {
             QCheckBox* box = Field(d, "IsMain")->chkBox;
             ASSERT_TRUE(box);
             QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); // on its tick box
         },
         [](const QString& v) { return v.toInt() != 0; }},
        {"BuyDate",
         [](dlgInputEx& d) {
             ASSERT_TRUE(Field(d, "BuyDate")->dtp);
             Field(d, "BuyDate")->dtp->setDate(QDate(2025, 1, 2));
         },
         [](const QString& v) { return v.left(10) == QStringLiteral("2025-01-02"); }},
    };
    for (const Case& c : cases) {
        resetRecord();
        dlgInputEx& d = open();
        d.show();
        // Saves before any edit and keeps the window open, so the edit below is made after a save
        // in the same window.
        ASSERT_TRUE(d.ProcSave(false)) << boxes().LastPrompt().toStdString();
        ASSERT_TRUE(d.isVisible());
        const QString before = stored(c.column);
        // An ASSERT in the lambda leaves only the lambda; this wrapper ends the test as well.
        ASSERT_NO_FATAL_FAILURE(c.userEdit(d));
        EXPECT_TRUE(d.mblnChanged) << c.column;
        boxes().Clear();
        ClickTop(d, "OK");
        EXPECT_EQ(boxes().Count(), 0) << boxes().LastPrompt().toStdString();
        EXPECT_FALSE(d.isVisible()) << c.column;
        const QString after = stored(c.column);
        EXPECT_TRUE(c.storedOk(after))
            << c.column << ": " << before.toStdString() << " -> " << after.toStdString();
        // No case edits Name, so it must come through both saves unaltered.
        EXPECT_EQ(stored("Name"), QStringLiteral("车床")) << c.column;
    }
}

TEST_P(InputChangedTest, ALoadedRecordIsNoChangeButAWalkThroughItsFieldsAsksOnClose) {
    resetRecord();
    dlgInputEx& d = open();
    d.show();
    d.activateWindow();
    QApplication::processEvents();
    EXPECT_FALSE(d.mblnChanged);
    // The user walks through every field without changing one: each field left counts as a change.
    for (ControlItem* item : d.mCtrlItems->Items())
        if (item->mCtrl && item->mCtrl->isVisible()) {
            // Focusing one control takes it from the previous one, which is how each field gets
            // left.
            item->mCtrl->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
        }
    EXPECT_TRUE(d.mblnChanged);
    EXPECT_EQ(Field(d, "Remark")->Text(), QStringLiteral("旧备注"));
    EXPECT_EQ(Field(d, "UseState")->Text(), QStringLiteral("在用"));
    boxes().Clear();
    // The answer must be queued before close(), which raises the question while it runs.
    boxes().Queue({vbNo});
    d.close();
    EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("单据已经改变，是否保存当前单据?"));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(stored("Remark"), QStringLiteral("旧备注"));
}

} // namespace

VR_INSTANTIATE_DB_TEST(InputChangedTest);
