// Saving a record from the input window: the checks in the order the user meets them, the record
// written with its after-save steps in one transaction, the caller's list row, continuous adding,
// saving again after a print, and the close question.
#include "input_fixture.h"

#include "forms/field_widgets.h"
#include "records/input/save_steps.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

using namespace inputtest;

namespace {

constexpr int kKind = 9911;
constexpr long kMsg = 19911;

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
    CheckFlag long
    AuthDate date
    AuthMan text
    FlagE long
    FKDate date
    ExecMan text
table SaveLog
    ID long key
    RecID long
    Note text
)";

struct FieldDef {
    const char* code;
    int style;
    int notNull;
};

class InputSaveTest : public InputTest {
protected:
    std::unique_ptr<dlgInputEx> w;
    mdlLinks::KeepLinks<mdlDoc::InputSaveSteps> keepSteps{mdlDoc::InputSave()};

    void SetUp() override {
        InputTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        mdlDoc::InputSave() = {};
        ASSERT_NO_FATAL_FAILURE(addKind(kKind, "SaveRec", {{"Code", 0, 0}, {"Name", 0, 1}}));
    }
    void TearDown() override {
        w.reset();
        InputTest::TearDown();
    }

    void addKind(int kind, const char* table, std::initializer_list<FieldDef> fields, bool autoCode = false) {
        auto& c = *cfg->conn;
        ASSERT_TRUE(
            c.ExecuteP(QStringLiteral("Insert Into DBTblList (ID, GridType, tblName, Caption, ParentPath, "
                                      "PreCode, Format, AutoCode, lblWidth, ColWidth, SpaceColWidth, "
                                      "RowHeight, SpaceRowHeight) Values (?, ?, ?, '保存测试', '测试', "
                                      "'S', '0000', ?, 1100, 2000, 150, 300, 80)"),
                       {kind, kind, QString::fromLatin1(table), autoCode ? 1 : 0}))
            << c.LastError().toStdString();
        int col = 0;
        for (const FieldDef& f : fields) {
            ASSERT_TRUE(
                c.ExecuteP(QStringLiteral("Insert Into DBTblField (ID, ObjID, GridType, Row, Col, Code, "
                                          "Title, Style, NotNull, RowCount, ColCount) Values "
                                          "(?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)"),
                           {kind * 100 + col, kind, kind, 1 + col / 3, 2 + 2 * (col % 3),
                            QString::fromLatin1(f.code), QString::fromLatin1(f.code), f.style, f.notNull}))
                << c.LastError().toStdString();
            ++col;
        }
    }

    // A window of the kind loaded for the operation on the record of that ID (-1: none), with an
    // optional caller grid.
    dlgInputEx& open(long operation, int id, vgrid::FlexGrid* grid = nullptr, int kind = kKind,
                     const char* table = "SaveRec") {
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordset(
            QStringLiteral("Select * From %1 Where ID=%2").arg(QString::fromLatin1(table)).arg(id));
        EXPECT_TRUE(rs);
        w->Init(operation, kind, 0, grid, rs, QString(), nullptr, QString(), kMsg);
        EXPECT_TRUE(w->Load());
        return *w;
    }
    int count(const char* table = "SaveRec") {
        return scalar(QStringLiteral("Select Count(*) From %1").arg(QString::fromLatin1(table))).toInt();
    }
    QString stored(const char* field, int id) {
        return scalar(QStringLiteral("Select %1 From SaveRec Where ID=?").arg(QString::fromLatin1(field)),
                      {id})
            .toString();
    }
};

TEST_P(InputSaveTest, OkSavesAnEditIntoTheCallersRowAndClosesTheWindow) {
    exec(QStringLiteral("Insert Into SaveRec (ID, Code, Name) Values (5, 'A5', '旧名')"));
    exec(QStringLiteral("Insert Into SaveRec (ID, Code, Name) Values (6, 'A6', '别的')"));
    auto* grid = listGrid({QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Name")},
                          {{QStringLiteral("6"), QStringLiteral("A6"), QStringLiteral("别的")},
                           {QStringLiteral("5"), QStringLiteral("A5"), QStringLiteral("旧名")}});
    grid->SetRow(2);
    dlgInputEx& d = open(3, 5, grid);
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
    EXPECT_EQ(d.mRet, 1);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(count(), 2);
}

TEST_P(InputSaveTest, AnAddPutsTheNewRecordInARowAfterTheCurrentOne) {
    exec(QStringLiteral("Insert Into SaveRec (ID, Code, Name) Values (5, 'A5', '甲')"));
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
    EXPECT_EQ(grid->Row(), 2);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(0).at(0).toLongLong(), 6);
}

TEST_P(InputSaveTest, TheChecksRefuseInTheirOrderAndWriteNothing) {
    // Kind with a password pair and a group list beside the required name.
    ASSERT_NO_FATAL_FAILURE(
        addKind(9912, "SaveRec",
                {{"Code", 0, 0}, {"Name", 0, 1}, {"Pwd", 0, 0}, {"PwdEx", 0, 0}, {"GroupID", 1, 0}}));
    exec(QStringLiteral("Insert Into SaveRec (ID, Code, Name) Values (5, 'A5', '甲')"));
    SetRights(false, {{kMsg, QStringLiteral("AAAAA")}});
    dlgInputEx& d = open(18, 5, nullptr, 9912);
    ASSERT_TRUE(Field(d, "GroupID")->cmbBox);
    // Everything wrong at once; each step mends the fault the last refusal named.
    d.lblFlag->show();
    d.mlngCheckFlag = 1;
    SetRights(false, {{kMsg, QStringLiteral("ANAAA")}}); // edit allowed, add not: add-like is an add
    Field(d, "Name")->SetText(QString());
    Field(d, "Pwd")->SetText(QStringLiteral("一"));
    Field(d, "PwdEx")->SetText(QStringLiteral("二"));
    Field(d, "GroupID")->cmbBox->setCurrentIndex(-1);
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
             Field(d, "GroupID")->cmbBox->addItem(QStringLiteral("3"));
             Field(d, "GroupID")->cmbBox->setCurrentIndex(0);
         }},
        {"编码[A5]已存在，是否继续增加？", [] {}},
    };
    for (const Step& s : steps) {
        boxes().Clear();
        boxes().Queue({vbNo});
        EXPECT_FALSE(d.ProcSave(true)) << s.expected;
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
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(stored("Name", 6), QStringLiteral("乙"));
}

TEST_P(InputSaveTest, TheRecordAndItsAfterSaveStepsLandWholeOrNotAtAll) {
    exec(QStringLiteral("Insert Into SaveRec (ID, Code, Name) Values (5, 'A5', '甲')"));
    // An after-save rule that writes a row of its own.
    mdlDoc::InputSave().updateRelData = [this](ControlItems*, const QString& table, long, long id,
                                               vgrid::FlexGrid*) {
        conn().ExecuteOrRaise(QStringLiteral("Insert Into SaveLog (ID, RecID, Note) Values (?, ?, ?)"),
                              {int(id), int(id), table});
    };
    bool saved = false;
    for (int n = 1; n < 60 && !saved; ++n) {
        dlgInputEx& d = open(2, -1);
        QSignalSpy landed(&d, &dlgInputEx::RecordSaved);
        Field(d, "Code")->SetText(QStringLiteral("N1"));
        Field(d, "Name")->SetText(QStringLiteral("乙"));
        d.show();
        boxes().Clear();
        conn().SetFailAfter(n);
        saved = d.ProcSave(true);
        conn().SetFailAfter(0);
        if (saved) {
            EXPECT_EQ(count(), 2) << n;
            EXPECT_EQ(count("SaveLog"), 1) << n;
            EXPECT_EQ(scalar(QStringLiteral("Select RecID From SaveLog")).toInt(), 6) << n;
            EXPECT_EQ(landed.count(), 1) << n;
        } else {
            EXPECT_EQ(count(), 1) << n;
            EXPECT_EQ(count("SaveLog"), 0) << n;
            EXPECT_EQ(landed.count(), 0) << n;
            EXPECT_EQ(d.mRet, 2) << n;
            // A failed write keeps the window open with what was typed.
            EXPECT_TRUE(d.isVisible()) << n;
            EXPECT_EQ(Field(d, "Name")->Text(), QStringLiteral("乙")) << n;
        }
    }
    EXPECT_TRUE(saved);
}

TEST_P(InputSaveTest, AFailingAfterSaveStepUndoesTheRecordAndSaysWhy) {
    exec(QStringLiteral("Insert Into SaveRec (ID, Code, Name) Values (5, 'A5', '甲')"));
    mdlDoc::InputSave().calcProp = [](dlgInputEx&) {
        vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("设备数量无法更新"));
    };
    for (long op : {2L, 3L}) {
        dlgInputEx& d = op == 2 ? open(2, -1) : open(3, 5);
        Field(d, "Code")->SetText(QStringLiteral("C9"));
        Field(d, "Name")->SetText(QStringLiteral("丙"));
        boxes().Clear();
        EXPECT_FALSE(d.ProcSave(true)) << op;
        ASSERT_EQ(boxes().Count(), 1) << op;
        EXPECT_EQ(boxes().LastPrompt(), QStringLiteral("记录未能保存：设备数量无法更新")) << op;
        EXPECT_EQ(count(), 1) << op;
        EXPECT_EQ(stored("Name", 5), QStringLiteral("甲")) << op;
        EXPECT_EQ(d.mRet, 2) << op;
    }
}

VR_INSTANTIATE_DB_TEST(InputSaveTest);

} // namespace
