// The record input window's set-up read back: the kind row by configuration version, captions by
// operation and mode, the audit and execute labels, the scroll bar of long layouts, confidential and
// strict fields by the user's rights; and the numbering and record-text helpers it uses.
#include "input_fixture.h"

#include "forms/field_widgets.h"
#include "records/input/input_rules.h"
#include "records/input/order_code.h"
#include "records/input/record_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace inputtest;

namespace {

// MakeSchema turns this text into the table that the kind rows name as tblName. CheckFlag and
// FlagE carry the audit and execute states of a record, and BuyDate is there for the record text.
const char* kSchema = R"(
table TestRec2
    ID long key
    Code text
    Name text
    CheckFlag long
    FlagE long
    BuyDate date
)";

// Each test writes its own kind rows with kind(), opens windows on them with load() or by hand,
// and reads the window's public members back without ever showing it.
class InputStatesTest : public InputTest {
protected:
    // The references that load() hands out point into this window, so they die as soon as another
    // window is put here.
    std::unique_ptr<dlgInputEx> w;

    void SetUp() override {
        InputTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before the schema is made.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
    }
    void TearDown() override {
        // The window holds a recordset of the test connection, so it goes before the base class
        // takes its set-up down. Left to the destructor, it would outlive TearDown.
        w.reset();
        InputTest::TearDown();
    }
    // A kind row of TestRec2 with the given extra columns and one layout cell per row up to rows.
    void kind(int id, const QString& columns, const QVariantList& values, int rows = 1) {
        auto& c = *cfg->conn;
        QString marks;
        // One placeholder is added per value, so columns must name exactly as many columns as
        // values holds. With "TableMain" and one value the statement gains ",TableMain" and ", ?";
        // with neither it gains nothing and stays valid.
        for (int i = 0; i < values.size(); ++i)
            marks += QStringLiteral(", ?");
        // ID and GridType both get the id, since %2 stands twice. A failed ASSERT leaves only this
        // helper, which is why the callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(c.ExecuteP(
            QStringLiteral("Insert Into DBTblList (ID, GridType, tblName, Caption, lblWidth, ColWidth, "
                           "SpaceColWidth, RowHeight, SpaceRowHeight%1) Values (%2, %2, 'TestRec2', "
                           "'种类', 1100, 2000, 150, 300, 80%3)")
                .arg(columns.isEmpty() ? QString() : u',' + columns)
                .arg(id)
                .arg(marks),
            values))
            << c.LastError().toStdString();
        // Row 1 shows the real column Code. The further rows are named F2, F3 and so on, which
        // TestRec2 does not have; they serve only to make the layout longer.
        for (int r = 1; r <= rows; ++r)
            ASSERT_TRUE(c.ExecuteP(
                QStringLiteral("Insert Into DBTblField (ObjID, GridType, Row, Col, Code, Title, Style, "
                               "RowCount, ColCount) Values (?, ?, ?, 2, ?, ?, 0, 1, 1)"),
                {id, id, r, r == 1 ? QStringLiteral("Code") : QStringLiteral("F%1").arg(r),
                 QStringLiteral("字段%1").arg(r)}))
                << c.LastError().toStdString();
    }
    // The default recordID of -1 matches no row, so the window gets an empty recordset, as for
    // adding. Session version, rights and the check list must be set before the call, because the
    // window is set up within it.
    dlgInputEx& load(long operation, long kindID, long owner = 0, int recordID = -1,
                     const QString& callerGroup = QString(), long msgID = 0) {
        w = std::make_unique<dlgInputEx>();
        auto rs = conn().OpenRecordset(QStringLiteral("Select * From TestRec2 Where ID=%1").arg(recordID));
        w->Init(operation, kindID, owner, nullptr, rs, QString(), nullptr, callerGroup, msgID);
        w->Load();
        return *w;
    }
};

// One kind row is loaded under rising configuration versions to show from where on each optional
// column counts. A second row then shows its own values winning over the caller's.
TEST_P(InputStatesTest, TheKindRowIsReadByConfigurationVersion) {
    // This row fills every optional column but leaves the group table empty, RelField blank and
    // MsgID 0, the three cases in which a fallback has to step in.
    ASSERT_NO_FATAL_FAILURE(
        kind(9902, QStringLiteral("TableGroup, TableView, RelField, MsgID, GridTypeG, TableMain, FuncList"),
             {QString(), QStringLiteral("v_T"), QStringLiteral("  "), 0, 5, QStringLiteral("HT_ZJB"),
              QStringLiteral("f1")}));
    // The spaces around ObjID are deliberate: the name must come back trimmed.
    ASSERT_NO_FATAL_FAILURE(kind(9903, QStringLiteral("TableGroup, MsgID, RelField"),
                                 {QStringLiteral("Equip_Group"), 55, QStringLiteral(" ObjID ")}));
    struct Case {
        int ver;
        const char* tableView;
        long gridTypeG;
        const char* tableMain;
        const char* funcList;
    };
    // TableView counts at version 1, GridTypeG at 4, TableMain at 6 and FuncList at 7. Below that
    // the column is filled in the row but ignored: texts stay empty, GridTypeG stays 0, and
    // TableMain falls back to the caller's group table.
    const Case cases[] = {{0, "", 0, "CallerGroup", ""},
                          {1, "v_T", 0, "CallerGroup", ""},
                          {4, "v_T", 5, "CallerGroup", ""},
                          {6, "v_T", 5, "HT_ZJB", ""},
                          {7, "v_T", 5, "HT_ZJB", "f1"}};
    for (const Case& c : cases) {
        // The version is global state that the window consults while it is set up, so it is
        // changed before each load and a fresh window is made for each case.
        gSession.SysVer = c.ver;
        dlgInputEx& d = load(2, 9902, 0, -1, QStringLiteral("CallerGroup"), 777);
        EXPECT_EQ(d.TableView, QString::fromLatin1(c.tableView)) << c.ver;
        EXPECT_EQ(d.mlngGridTypeG, c.gridTypeG) << c.ver;
        EXPECT_EQ(d.TableMain, QString::fromLatin1(c.tableMain)) << c.ver;
        EXPECT_EQ(d.mstrFuncList, QString::fromLatin1(c.funcList)) << c.ver;
        // An empty group table keeps the caller's; a blank RelField is "PID"; MsgID 0 keeps the caller's.
        EXPECT_EQ(d.TableGroup, QStringLiteral("CallerGroup")) << c.ver;
        EXPECT_EQ(d.RelField, QStringLiteral("PID")) << c.ver;
        EXPECT_EQ(d.MsgID, 777) << c.ver;
    }
    gSession.SysVer = 7;
    // With a group table, a MsgID and a RelField of its own, the row overrides both CallerGroup
    // and 777.
    dlgInputEx& d = load(2, 9903, 0, -1, QStringLiteral("CallerGroup"), 777);
    EXPECT_EQ(d.TableGroup, QStringLiteral("Equip_Group"));
    EXPECT_EQ(d.MsgID, 55);
    EXPECT_EQ(d.RelField, QStringLiteral("ObjID"));
}

// The title is built from the kind's caption 种类 and a suffix for the operation, apart from two
// exceptions: the fixed title of operation 1, and the look-only title, which has no underscore.
TEST_P(InputStatesTest, TheCaptionFollowsTheOperationTheModeAndTheFlag) {
    ASSERT_NO_FATAL_FAILURE(kind(9902, QStringLiteral("TableMain"), {QStringLiteral("HT_ZJB")}));
    exec(QStringLiteral("Insert Into TestRec2 (ID, Code) Values (1, 'A1')"));
    struct Case {
        long operation, owner;
        const char* flag;
        const char* caption;
    };
    // Operations 2 and 18 both read as adding. The owner -3 changes the title only together with
    // operation 1; with operation 3 the title stays 种类_修改, though the window is still look-only.
    // In the last case the flag X supplies the suffix for operation 7.
    const Case cases[] = {{2, 0, "", "种类_增加"}, {18, 0, "", "种类_增加"},   {3, 0, "", "种类_修改"},
                          {5, 0, "", "种类_审批"}, {1, 0, "", "增加对象窗口"}, {3, -3, "", "种类_修改"},
                          {1, -3, "", "种类查看"}, {7, 0, "X", "种类_X"}};
    for (const Case& c : cases) {
        w = std::make_unique<dlgInputEx>();
        w->Init(c.operation, 9902, c.owner, nullptr,
                conn().OpenRecordset(QStringLiteral("Select * From TestRec2")), QString(), nullptr, QString(),
                0);
        // The flag is handed over between Init and Load, so that it is known by the time the title
        // is read after Load.
        if (*c.flag) w->SetCaptionFlag(QString::fromLatin1(c.flag));
        w->Load();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption)) << c.operation << " " << c.owner;
        // The look-only mode picks its owner and cannot be saved.
        EXPECT_EQ(w->TopButton(QStringLiteral("OK"))->isVisible(), c.owner != -3) << c.operation;
        // The window is never shown, so isVisible would be false for any child widget. isVisibleTo
        // asks whether the button would appear if the window did.
        EXPECT_EQ(w->cmdSelObj->isVisibleTo(w.get()), c.owner == -3) << c.operation;
        if (c.owner == -3) {
            EXPECT_EQ(w->cmdSelObj->text(), QStringLiteral("选择合同"));
        }
    }
}

// The first half checks the list search alone, the second half its effect on the window: labels
// and button texts for three stored states, and the button hidden by right.
TEST_P(InputStatesTest, AuditedKindsAreFoundByKindAndCommaAndShowTheirStates) {
    struct ListCase {
        const char* list;
        long kind;
        bool has;
    };
    // The search looks for the kind's number followed by a comma, anywhere in the text. So "116,"
    // also matches kind 16, "16" without its comma matches nothing, and "1160," does not match 116
    // because a 0 follows instead of the comma.
    for (const ListCase& c :
         {ListCase{"16,5101,", 16, true}, ListCase{"116,", 16, true}, ListCase{"5101,16,", 16, true},
          ListCase{"16", 16, false}, ListCase{"", 16, false}, ListCase{"1160,", 116, false}})
        EXPECT_EQ(mdlDoc::CheckListHasKind(QString::fromLatin1(c.list), c.kind), c.has)
            << c.list << " " << c.kind;

    // ShowExec is switched on in the kind row because the cases below also read the execute label
    // and button.
    ASSERT_NO_FATAL_FAILURE(kind(9902, QStringLiteral("ShowExec"), {1}));
    exec(QStringLiteral(
        "Insert Into TestRec2 (ID, Code, CheckFlag, FlagE) Values (1, 'A', 0, 0), (2, 'B', 1, 1), "
        "(3, 'C', 2, 0)"));
    // 9902 is audited because "9902," stands inside "19902,".
    gSoftParm.CheckList = QStringLiteral("19902,");
    struct Case {
        int id;
        const char* label;
        const char* button;
        const char* execLabel;
        const char* execButton;
    };
    // The audit label and the audit button are checked separately because they differ for record
    // 3: with CheckFlag 2 the label still says 未审核 while the button already offers 反审. Label and
    // button for execution both follow FlagE, 0 or 1.
    const Case cases[] = {{1, "未审核", "审核", "未执行", "执行"},
                          {2, "已审核", "反审", "已执行", "反执行"},
                          {3, "未审核", "反审", "未执行", "执行"}};
    for (const Case& c : cases) {
        dlgInputEx& d = load(3, 9902, 0, c.id);
        EXPECT_TRUE(d.lblFlag->isVisibleTo(&d)) << c.id;
        EXPECT_EQ(d.lblFlag->text(), QString::fromUtf8(c.label)) << c.id;
        EXPECT_TRUE(d.TopButton(QStringLiteral("Audit"))->isVisible()) << c.id;
        EXPECT_EQ(d.TopButton(QStringLiteral("Audit"))->text(), QString::fromUtf8(c.button)) << c.id;
        EXPECT_EQ(d.lblExec->text(), QString::fromUtf8(c.execLabel)) << c.id;
        EXPECT_EQ(d.TopButton(QStringLiteral("Exec"))->text(), QString::fromUtf8(c.execButton)) << c.id;
        // Editing hides the continuous-adding box.
        EXPECT_FALSE(d.chkAddType->isVisibleTo(&d));
    }
    // A user without the audit right never sees the button.
    SetRights(false, {{0, QStringLiteral("AAAAN")}});
    w = std::make_unique<dlgInputEx>();
    w->Init(3, 9902, 0, nullptr, conn().OpenRecordset(QStringLiteral("Select * From TestRec2 Where ID=1")),
            QString(), nullptr, QString(), 41);
    // The right is looked up under the message number given to Init, here 41, and the N in fifth
    // place withholds auditing. It is set before Load, where the buttons are arranged.
    SetRights(false, {{41, QStringLiteral("AAAAN")}});
    w->Load();
    EXPECT_FALSE(w->TopButton(QStringLiteral("Audit"))->isVisible());
}

// The limit is tested from both sides: 20 rows still fit without the bar, 21 rows bring it up, and
// its maximum is then the number of rows.
TEST_P(InputStatesTest, ALongLayoutGetsTheScrollBar) {
    ASSERT_NO_FATAL_FAILURE(kind(9902, QString(), {}, 20));
    ASSERT_NO_FATAL_FAILURE(kind(9903, QString(), {}, 21));
    // The expression before the parentheses is evaluated before the arguments, so w.get() already
    // yields the window that load() has just made.
    EXPECT_FALSE(load(2, 9902).VScrollFrame->isVisibleTo(w.get()));
    dlgInputEx& d = load(2, 9903);
    EXPECT_TRUE(d.VScrollFrame->isVisibleTo(&d));
    EXPECT_EQ(d.VScrollFrame->maximum(), 21);
}

// The equipment kind 6020 is opened with the same parameters but different rights and operations,
// to tell apart what the right decides and what the operation decides.
TEST_P(InputStatesTest, ConfidentialFieldsAreMaskedAndStrictFieldsLockedByRight) {
    const auto [groupID, groupName] = firstGroup();
    addEquipment(7, QStringLiteral("SB-007"), QStringLiteral("车床"), groupID);
    // The parameter codes end in the kind's number and their values list field names separated by
    // "|". A name counts only when a "|" follows it: in 'Code|Name' Code is strict and Name is
    // not, whereas both confidential names are closed by one.
    exec(QStringLiteral(
        "Insert Into Pub_ParmSet (Code, Value) Values ('fieldcrypt6020', 'OriginValue|Factory|'), "
        "('fieldstrict6020', 'Code|Name')"));
    struct Case {
        long operation;
        const char* perm; // positions 1..11 of the equipment list's right
        bool codeEnabled, nameEnabled, masked;
    };
    // Code is locked in the first case only, because it needs both a missing right and an edit.
    // Name stays open throughout, and masking depends on the right alone. The cases change
    // positions 10 and 11 together, so they do not show which of the two governs what.
    const Case cases[] = {
        {3, "AAAAAAAAANN", false, true,
         true}, // no right 10 or 11: strict locked (only up to the last "|"), crypt masked
        {2, "AAAAAAAAANN", true, true, true},  // adding: strict fields stay open, crypt still masked
        {3, "AAAAAAAAAAA", true, true, false}, // both rights: nothing changes
    };
    for (const Case& c : cases) {
        SetRights(false, {{16020, QString::fromLatin1(c.perm)}});
        // The parameter cache is emptied in each round, so that the window cannot work with field
        // lists remembered from before.
        gParmCache.clear();
        w = std::make_unique<dlgInputEx>();
        // Adding gets an empty recordset and editing the record 7 made above. The last argument,
        // 16020, is the number under which the rights were just set.
        w->Init(c.operation, 6020, 0, nullptr,
                conn().OpenRecordset(c.operation == 2 ? QStringLiteral("Select * From EquipMent Where ID=-1")
                                                      : QStringLiteral("Select * From EquipMent Where ID=7")),
                QString(), nullptr, QStringLiteral("Equip_Group"), 16020);
        ASSERT_TRUE(w->Load());
        ControlItem* origin = Field(*w, "OriginValue");
        // The text box is used directly below, so a missing one must end the test here.
        ASSERT_TRUE(origin && origin->txtBox);
        EXPECT_EQ(Field(*w, "Code")->Enabled(), c.codeEnabled) << c.perm;
        EXPECT_EQ(Field(*w, "Name")->Enabled(), c.nameEnabled) << c.perm;
        EXPECT_EQ(origin->txtBox->echoMode() == QLineEdit::Password, c.masked) << c.perm;
        EXPECT_EQ(origin->Enabled(), !c.masked) << c.perm;
        // A confidential field without a text box disappears.
        EXPECT_EQ(Field(*w, "Factory")->mCtrl->isVisibleTo(w->frameParent), !c.masked) << c.perm;
    }
}

// Each case fills the table with the existing codes, asks for the next one and compares the whole
// text. The shorter checks after the loop cover barcodes, the group's code and a missing table.
TEST_P(InputStatesTest, CodesContinueFromTheGreatestOfTheirSearchTextAndStepOverTakenOnes) {
    struct Case {
        std::vector<const char*> existing;
        const char* prefix;
        const char* format;
        const char* date;
        const char* expected;
    };
    // The format decides the date part, the dashes and the width of the serial. An underscore
    // becomes a dash, 00000 gives five digits, and the date formats give three. Formats such as
    // main0000 yield just prefix and serial. For "CG 0007.6x" the text after CG reads as 7.6,
    // rounds to 8, and the next code is CG00009.
    const Case cases[] = {
        {{}, "CG", "yyyymmdd", "2024-05-07", "CG20240507001"},
        {{}, "CG", "", "2024-05-07", "CG20240507001"},
        {{"CG20240506012"}, "CG", "yyyymmdd", "2024-05-07", "CG20240507013"}, // runs on through the year
        {{"CG20230101044"}, "CG", "yyyymmdd", "2024-05-07", "CG20240507001"}, // a new year starts again
        {{}, "CG", "yyyymmdd_", "2024-05-07", "CG20240507-001"},
        {{}, "CG", "yyyymmdd-0000", "2024-05-07", "CG20240507-001"},
        {{}, "CG", "yyyymm-0000", "2024-05-07", "CG202405001"},
        {{}, "CG", "yyyy0000", "2024-05-07", "CG2024001"},
        {{}, "CG", "00000", "2024-05-07", "CG00001"},
        {{"CG00001", "CG00002"}, "CG", "00000", "2024-05-07", "CG00003"},
        {{"CG 0007.6x"}, "CG", "00000", "2024-05-07", "CG00009"}, // the serial is its leading number, rounded
        {{"CG99999999999"}, "CG", "00000", "2024-05-07", ""},       // a serial beyond a whole number fails
        {{}, "CG", "main0000", "2024-05-07", "CG001"},
        {{}, "CG", "yyyymmdd0000", "2024-05-07", "CG001"},
        {{}, "CG", "_yyyymmdd_", "2024-05-07", "CG-20240507-001"},
        {{"CG-20240507-001"},
         "CG",
         "_yyyymmdd_",
         "2024-05-07",
         "CG-20240507-002"}, // probed past the taken one
        {{}, "CG", "yyyymmdd", "  2024-05-07", "CG20240507001"},
        {{"D'120240507001"},
         "D'1",
         "yyyymmdd",
         "2024-05-07",
         "D'120240507002"}, // an apostrophe is a character
    };
    for (const Case& c : cases) {
        // The table is emptied for each case, since codes left from the case before would raise
        // the serial.
        exec(QStringLiteral("Delete From TestRec2"));
        int id = 0;
        for (const char* code : c.existing)
            exec(QStringLiteral("Insert Into TestRec2 (ID, Code) Values (?, ?)"),
                 {++id, QString::fromLatin1(code)});
        QString format = QString::fromLatin1(c.format), date = QString::fromLatin1(c.date);
        EXPECT_EQ(mdlSystem::GetOrderCode(QStringLiteral("Code"), QStringLiteral("TestRec2"), QString(), 0,
                                          QString::fromLatin1(c.prefix), format, date),
                  QString::fromLatin1(c.expected))
            << c.format << " " << c.date << " " << c.existing.size();
    }
    // A barcode drops a prefix that is not a number; the group's code replaces a placeholder prefix.
    exec(QStringLiteral("Delete From TestRec2"));
    ASSERT_NO_FATAL_FAILURE(MakeSchema("table Bar\n    ID long key\n    BarCode text\n"));
    // AB is not a number, so it falls away and only the five-digit serial 00001 remains.
    EXPECT_EQ(mdlSystem::GetOrderCodeV(QStringLiteral("BarCode"), QStringLiteral("Bar"), QString(), 0,
                                       QStringLiteral("AB"), QStringLiteral("00000"), QString()),
              QStringLiteral("00001"));
    // 69 is a number and stays in front of the serial.
    EXPECT_EQ(mdlSystem::GetOrderCodeV(QStringLiteral("BarCode"), QStringLiteral("Bar"), QString(), 0,
                                       QStringLiteral("69"), QStringLiteral("00000"), QString()),
              QStringLiteral("6900001"));
    exec(QStringLiteral("Insert Into Equip_Group (ID, ParentID, Code, Name) Values (901, 0, 'D01', '部门')"));
    // The group 901 has the code D01. It takes the place of the whole prefix, dash included, and
    // the serial 00001 follows.
    EXPECT_EQ(mdlSystem::GetOrderCodeV(QStringLiteral("Code"), QStringLiteral("TestRec2"),
                                       QStringLiteral("Equip_Group"), 901, QStringLiteral("[deptcode]-"),
                                       QStringLiteral("00000"), QString()),
              QStringLiteral("D0100001"));
    // A table that does not exist gives nothing.
    EXPECT_EQ(mdlSystem::GetOrderCodeV(QStringLiteral("Code"), QStringLiteral("NoSuchTable"), QString(), 0,
                                       QStringLiteral("CG"), QString(), QString()),
              QString());
}

// The text has one "caption: value" line for each column of the grid layout, in layout order, each
// ended by a carriage return and line feed.
TEST_P(InputStatesTest, ARecordIsToldLineByLineByItsLayout) {
    auto& c = *cfg->conn;
    ASSERT_TRUE(c.Execute(QStringLiteral("Insert Into GridList (GridType, FixRows) Values (9910, 1)")));
    int n = 0;
    // Each column stands for one rule: GroupName is left out by its key, Name is hidden and has a
    // carriage return in its caption that must vanish, BuyDate has data type 7 and loses its time
    // of day, and FlagE is left out as the last column.
    for (auto [key, caption, type, hidden] :
         std::initializer_list<std::tuple<const char*, const char*, int, int>>{{"Code", "编号", 0, 0},
                                                                               {"GroupName", "分组", 0, 0},
                                                                               {"Name", "名\r称", 0, 1},
                                                                               {"BuyDate", "日期", 7, 0},
                                                                               {"FlagE", "状态", 0, 0}})
        ASSERT_TRUE(c.ExecuteP(
            QStringLiteral("Insert Into GridDisp (GridType, OrderNo, Key, Caption, DataType, IsHidden) "
                           "Values (9910, ?, ?, ?, ?, ?)"),
            {++n, QString::fromLatin1(key), QString::fromUtf8(caption), type, hidden}));
    exec(QStringLiteral(
        "Insert Into TestRec2 (ID, Code, Name, BuyDate, FlagE) Values (1, 'A1', '车床', '2024-03-05 10:20:00', 1)"));
    // The calls below share this recordset, which the test keeps owning. They read the record it
    // stands on.
    auto rs = conn().OpenRecordset(QStringLiteral("Select * From TestRec2"));
    // Hidden columns only when asked; GroupName and the layout's last column never.
    EXPECT_EQ(mdlJxc::GetTextFromRs(9910, rs.get(), 0), QStringLiteral("编号: A1\r\n日期: 2024-03-05\r\n"));
    EXPECT_EQ(mdlJxc::GetTextFromRs(9910, rs.get(), 1),
              QStringLiteral("编号: A1\r\n名称: 车床\r\n日期: 2024-03-05\r\n"));
    // No layout is stored for grid type 0, so the text is empty.
    EXPECT_EQ(mdlJxc::GetTextFromRs(0, rs.get(), 0), QString());
}

// A TEST_P suite runs only once it is instantiated; without this line none of the tests above
// would be carried out.
VR_INSTANTIATE_DB_TEST(InputStatesTest);

} // namespace
