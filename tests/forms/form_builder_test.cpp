// Entry forms built from layout rows: positions by the layout formula, captions and required marks,
// every control kind, buttons, a failed build, and rebuilding.
#include "forms_fixture.h"

#include "core/app_info.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace formstest;

namespace {

// Every style, with the layout numbers of the worked example (label 1200, column 2400, gap 200,
// row 300, row gap 100).
const std::vector<Cell> kAllKinds = {
    {1, 2, "Code", "编号", 0, 1},
    {1, 4, "Name", "名称", 0},
    {2, 2, "Memo", "说明", 0, 0, 0, 2},
    {2, 4, "Photo", "照片", 5, 0, 0, 3},
    {3, 2, "BuyDate", "购置日期", 2, 0, 1},
    {4, 2, "BeginDate", "启用日期", 2, 1},
    {4, 4, "UseYears", "使用年限", 0, 0, 2},
    {5, 2, "FilePath", "附件", 0, 0, 1},
    {5, 4, "IsMain", "主设备", 3, 1},
    {6, 2, "", "以下为附加信息", 8},
    {7, 2, "GroupID", "设备分组", 11},
    {7, 4, "UseState", "使用状态", 1, 0, 0, 1, 1, 1},
    {8, 2, "Parts", "配件", 10, 0, 0, 3, 2},
    {11, 2, "PWD", "密码", 0},
    {11, 4, "Remark", "备注", 7},
};

// Each test writes its own layout rows under an object number, then builds a form from them with
// build().
class FormBuilderTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
    }
    // Pass complete as false when the build is meant to stop at a bad row, so reading to the end
    // is not demanded. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void build(FormHost& host, int kind, bool complete = true) {
        auto rs = OpenLayout(conn(), kind);
        ASSERT_TRUE(rs) << conn().LastError().toStdString();
        mdlControl::InitControls(host.items, *rs);
        if (complete) {
            EXPECT_TRUE(rs->EOF_()); // a whole build reads to the end
        }
    }
};

// Gives "left,top,width,height" in twips. A label and its value control share the field name, so
// the flag picks which one is measured.
QString rectOf(ControlItems& items, const char* field, bool label = false) {
    ControlItem* item =
        label ? items.GetLableItem(QString::fromLatin1(field)) : items.GetItem(QString::fromLatin1(field));
    return TwipsRect(item ? item->mCtrl.data() : nullptr);
}

} // namespace

TEST_P(FormBuilderTest, PlacesEveryKindByTheLayoutFormula) {
    WriteLayout(conn(), 9001, Geometry{}, kAllKinds);
    FormHost host;
    build(host, 9001);
    ControlItems& items = host.items;

    // Worked from the numbers above: the second field column lies 1200 + 2400 + 200 = 3800 to the
    // right, so 1120 becomes 4920. A plain row moves down 300 + 100 = 400, from 220 to 620. The
    // grid is three rows high and two columns wide: 900 by 2600 + 3800 = 6400, and the row after
    // it starts at 3020 + 900 + 100 = 4020. Labels sit 50 lower than their boxes.
    struct Expect {
        const char* field;
        bool label;
        const char* rect;
    } table[] = {
        {"Code", true, "120,270,1200,300"},
        {"Code", false, "1120,220,2600,300"},
        {"Name", true, "3920,270,1200,300"},
        {"Name", false, "4920,220,2600,300"},
        {"Memo", false, "1120,620,2600,600"},
        {"Photo", false, "4920,620,2600,900"},
        // The picture spans three rows; the next row moves down by one row only.
        {"BuyDate", false, "1120,1020,2600,300"},
        {"BeginDate", false, "1120,1420,2600,300"},
        {"IsMain", false, "4920,1820,2600,300"},
        {"rem_ark62", true, "120,2270,3800,300"},
        {"GroupID", false, "1120,2620,2600,300"},
        {"Parts", false, "1120,3020,6400,900"},
        {"PWD", false, "1120,4020,2600,300"},
    };
    for (const Expect& e : table)
        EXPECT_EQ(rectOf(items, e.field, e.label), QString::fromLatin1(e.rect)) << e.field;
    EXPECT_EQ(items.RowHeight, 300);
    // Rows 1 to 8 and row 11 add up as 1 + 2 + 1 + 1 + 1 + 1 + 1 + 3 + 1 = 12. The three-row photo
    // does not count, since the memo comes first in its row.
    EXPECT_EQ(items.rows, 12); // each row counts the rows of its first field: 2 for the memo, 3 for the grid

    // Captions: required fields carry "*", a check box carries its own caption and no label.
    EXPECT_EQ(qobject_cast<QLabel*>(items.GetLableItem(QStringLiteral("Code"))->mCtrl.data())->text(),
              QStringLiteral("编号*"));
    EXPECT_FALSE(items.GetLableItem(QStringLiteral("IsMain")));
    EXPECT_EQ(items.GetItem(QStringLiteral("IsMain"))->chkBox->text(), QStringLiteral("主设备*"));
    // The cell with an empty code stands in row 6, column 2, and is found under the name
    // rem_ark62. It has only a label item, in blue, and no value control.
    auto* line = qobject_cast<QLabel*>(items.GetLableItem(QStringLiteral("rem_ark62"))->mCtrl.data());
    EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_FALSE(items.GetItem(QStringLiteral("rem_ark62")));

    // Kinds of value controls.
    struct Kind {
        const char* field;
        int type;
    } kinds[] = {
        {"Code", CtrlType::TextBox},      {"Photo", CtrlType::PictureBox}, {"BeginDate", CtrlType::DTPicker},
        {"BuyDate", CtrlType::TextBox},   {"IsMain", CtrlType::CheckBox},  {"GroupID", CtrlType::ImageCombo},
        {"UseState", CtrlType::ComboBox}, {"Parts", CtrlType::VSFlexGrid}, {"Remark", CtrlType::TextBox}};
    for (const Kind& k : kinds) {
        ControlItem* item = items.GetItem(QString::fromLatin1(k.field));
        // Fatal, because the next line reads through the pointer.
        ASSERT_TRUE(item) << k.field;
        EXPECT_EQ(item->ControlType, k.type) << k.field;
    }
    EXPECT_TRUE(items.GetItem(QStringLiteral("Memo"))->txtBoxMul);
    // Both dates have style 2. The required BeginDate becomes a date picker, while the optional
    // BuyDate becomes a text box that keeps the 2 here.
    EXPECT_EQ(items.GetItem(QStringLiteral("BuyDate"))->ControlTypeEx, 2);
    // PWD has the same style 0 as Code, yet its box hides what is typed.
    EXPECT_EQ(qobject_cast<QLineEdit*>(items.GetItem(QStringLiteral("PWD"))->mCtrl.data())->echoMode(),
              QLineEdit::Password);
    // Locked and enabled are separate states: this combo box is locked without being disabled.
    EXPECT_TRUE(items.GetItem(QStringLiteral("UseState"))->cmbBox->Locked());
    EXPECT_TRUE(items.GetItem(QStringLiteral("UseState"))->cmbBox->isEnabled());

    // Buttons: the optional date gets "X" in place of "...", the spinner, the file's two buttons.
    auto* clear = host.findChild<QPushButton*>(QStringLiteral("cmdBuyDate"));
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->text(), QStringLiteral("X"));
    EXPECT_EQ(TwipsRect(clear), QStringLiteral("3720,1020,250,300")); // right of the box
    // The required date has no clear button.
    EXPECT_TRUE(host.findChild<QPushButton*>(QStringLiteral("cmdBeginDate")) == nullptr);
    // The spinner starts where its box ends: 4920 + 2600 = 7520.
    EXPECT_EQ(TwipsRect(host.findChild<mdlControl::VbUpDown*>(QStringLiteral("updUseYears"))),
              QStringLiteral("7520,1420,350,300"));
    EXPECT_EQ(host.findChild<QPushButton*>(QStringLiteral("cmdFilePath"))->text(), QStringLiteral("..."));
    auto* open = host.findChild<QPushButton*>(QStringLiteral("cmdFilePathopen"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), QStringLiteral("查看"));
    EXPECT_EQ(TwipsRect(host.findChild<QPushButton*>(QStringLiteral("cmdFilePath"))),
              QStringLiteral("3720,1820,350,300"));
    // The two file buttons stand side by side: 3720 + 350 = 4070.
    EXPECT_EQ(TwipsRect(open), QStringLiteral("4070,1820,700,300"));
    // The box keeps its full 2600; the buttons are added to the right of it and take nothing from
    // its width.
    EXPECT_EQ(rectOf(items, "FilePath"), QStringLiteral("1120,1820,2600,300"));

    // The pixels follow the twips at the window's DPI.
    QWidget* code = items.GetItem(QStringLiteral("Code"))->mCtrl;
    EXPECT_EQ(code->x(), mdlControl::TwipsToPx(code, 1120));
    EXPECT_EQ(code->width(), mdlControl::TwipsToPx(code, 2600));
}

// A layout that begins at row 0 starts at 120 instead of 220, and the next row is again 400 lower.
// The count in rows ends at 1 although two rows are placed.
TEST_P(FormBuilderTest, AFirstRowZeroAndAnEmptyLayout) {
    WriteLayout(conn(), 9002, Geometry{}, {{0, 2, "Code", "编号", 0}, {1, 2, "Name", "名称", 0}});
    FormHost host;
    build(host, 9002);
    EXPECT_EQ(rectOf(host.items, "Code"), QStringLiteral("1120,120,2600,300"));
    EXPECT_EQ(rectOf(host.items, "Name"), QStringLiteral("1120,520,2600,300"));
    EXPECT_EQ(host.items.rows, 1);

    FormHost empty;
    // No layout was written for 4242, so the build gets an empty recordset and must leave the form
    // empty.
    build(empty, 4242);
    EXPECT_EQ(empty.items.Count(), 0);
    EXPECT_EQ(empty.items.rows, 0);
}

TEST_P(FormBuilderTest, ABadRowEndsTheBuildWithALogLineAndKeepsWhatWasBuilt) {
    WriteLayout(conn(), 9003, Geometry{}, {{1, 2, "Code", "编号", 0}, {2, 2, "Name", "名称", 0}});
    // The rows are written whole first, then the second one loses its style, so the build meets
    // one good row before the bad one.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update DBTblField Set Style=Null Where Code='Name'")));
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Log")));
    mdlApp::SetAppPath(dir.path());
    FormHost host;
    build(host, 9003, false);
    // Reset before the checks, so that a fatal failure below cannot leave the path on a folder
    // that is about to be deleted.
    mdlApp::SetAppPath(QString());
    EXPECT_TRUE(host.items.GetItem(QStringLiteral("Code")));
    EXPECT_FALSE(host.items.GetItem(QStringLiteral("Name")));
    QFile log(dir.filePath(QStringLiteral("Log/ErrorOper.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The log entry has to name both the module and the procedure.
    EXPECT_TRUE(text.contains("mdlControl") && text.contains("InitControls")) << text.toStdString();
}

TEST_P(FormBuilderTest, RebuildingKeepsTheMultiLineFields) {
    WriteLayout(conn(), 9004, Geometry{},
                {{1, 2, "Memo", "说明", 0, 0, 0, 2}, {3, 2, "Remark", "备注", 0, 0, 0, 2}});
    FormHost host(3);
    // The first round builds on an empty form; the three after it build again on a form that
    // Clear() has emptied.
    for (int round = 0; round < 4; ++round) {
        host.items.Clear();
        build(host, 9004);
        ControlItem* remark = host.items.GetItem(QStringLiteral("Remark"));
        // Remark is the second multi-line field of the layout, so the first one being rebuilt
        // correctly is not enough.
        ASSERT_TRUE(remark && remark->txtBoxMul) << "round " << round;
        // isHidden() looks at the control's own flag, so a child of a window that is not on screen
        // does not count as hidden.
        EXPECT_FALSE(remark->txtBoxMul->isHidden());
    }
}

namespace {

// What a built form shows: each control's name, class, place, state and text, in order of making.
QStringList formShown(QWidget& host) {
    QStringList out;
    // Direct children only, so the inner widgets of combo boxes and grids stay out of the list.
    for (QWidget* w : host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
        // A visible, enabled control gives "ve" after its place. The text goes in last, because a
        // % followed by a digit in a caption would otherwise be taken as a place to fill by a
        // later arg().
        out << QStringLiteral("%1 %2 %3 %4%5 %6")
                   .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), TwipsRect(w))
                   .arg(w->isHidden() ? 'h' : 'v')
                   .arg(w->isEnabled() ? 'e' : 'd')
                   .arg(text);
    }
    return out;
}

} // namespace

TEST_P(FormBuilderTest, AFormBuiltInPartsIsTheFormBuiltAtOnce) {
    WriteLayout(conn(), 9005, Geometry{}, kAllKinds);
    FormHost whole;
    build(whole, 9005);

    // A part whose time is up makes one row: the build goes on from the row it stopped at.
    FormHost parts;
    auto rs = OpenLayout(conn(), 9005);
    ASSERT_TRUE(rs);
    // Carries the build's progress from one call to the next, so the same state and recordset must
    // be passed each time.
    mdlControl::ControlsBuild state;
    int calls = 0;
    while (!mdlControl::InitControlsPart(parts.items, *rs, state, QDeadlineTimer(0))) ++calls;
    // The loop counts only the calls that return false. For 15 rows that is 14; the fifteenth call
    // makes the last row and already reports the end.
    EXPECT_EQ(calls + 1, int(kAllKinds.size()));
    EXPECT_TRUE(rs->EOF_());
    // Two empty lists would also be equal, so this makes sure the comparison below has something
    // to compare.
    EXPECT_GE(formShown(whole).size(), qsizetype(kAllKinds.size()));
    EXPECT_EQ(formShown(parts), formShown(whole));
    EXPECT_EQ(parts.items.Count(), whole.items.Count());
    EXPECT_EQ(parts.items.rows, whole.items.rows);
    EXPECT_EQ(parts.items.RowHeight, whole.items.RowHeight);
    EXPECT_TRUE(mdlControl::InitControlsPart(parts.items, *rs, state, QDeadlineTimer(0))); // over

    // A bad row ends a build in parts too, keeping what was made.
    WriteLayout(conn(), 9006, Geometry{}, {{1, 2, "Code", "编号", 0}, {2, 2, "Name", "名称", 0}});
    // ObjID is needed here because layout 9005 in the same table also has a field called Name.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update DBTblField Set Style=Null Where ObjID=9006 And Code='Name'")));
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Log")));
    mdlApp::SetAppPath(dir.path());
    FormHost bad;
    auto badRows = OpenLayout(conn(), 9006);
    ASSERT_TRUE(badRows);
    mdlControl::ControlsBuild badState;
    // The first call makes Code and returns false, as there is more to do. The second meets the
    // bad row and returns true, so true means the build is over, not that it succeeded.
    EXPECT_FALSE(mdlControl::InitControlsPart(bad.items, *badRows, badState, QDeadlineTimer(0)));
    EXPECT_TRUE(mdlControl::InitControlsPart(bad.items, *badRows, badState, QDeadlineTimer(0)));
    mdlApp::SetAppPath(QString());
    EXPECT_TRUE(bad.items.GetItem(QStringLiteral("Code")));
    EXPECT_FALSE(bad.items.GetItem(QStringLiteral("Name")));
}

// The TEST_P bodies above run only once their fixture is instantiated.
VR_INSTANTIATE_DB_TEST(FormBuilderTest);
