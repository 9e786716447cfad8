// The multi-purpose input box as its callers meet it: each mode's caption, prompt, controls and
// lists (filled from the account set and the configuration database), ticking by whole key, the
// field list's remembered position, and mRet after OK, Cancel, Enter and the close box.
#include "core/settings_store.h"
#include "data/dlg_input.h"
#include "modal_script.h"
#include "support/db_test_support.h"
#include "window_env.h"

#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

using vrtest::ModalScript;

// Runs dlgInput against a small database and checks what a user or caller can read from it. The
// fixture creates these tables, fills them with rows whose IDs and sort numbers disagree, and sets
// up the window environment on the same connection. Each test then calls Init with a mode and a
// message, and either reads the controls at once or shows the box modally. A ModalScript has to
// exist before exec, because exec blocks until the script closes the box. The expected lists are
// written out by hand from the fixture rows, so changing a row means changing the cases that read
// it.
const char* kSchema = R"(
table Sys_Users
    ID long key
    ParentID long
    OrderNo long
    Name text
    IsTemp int default 0

table Pub_Vender
    ID long key
    Code text
    Name text
    OrderNo long

table JXC_CK
    ID long key
    Name text
    OrderNo long

table OrderList
    ID long key
    SoftID long
    Name text
    IsHide long

table GridDisp
    ID long key
    GridType long
    OrderNo long
    Key text
    Caption text

table Pub_TypeList
    ID long key
    Code text
    tblName text
    DataField text

table Pub_TypeDetail
    ID long key
    ObjID long
    Name text
    OrderNo long

table Dept
    ID long key
    Name text
    OrderNo long
)";

// Which of the input controls a mode shows, in the order cmbField, txtEdit, cmbEdit, txtEditMul, lstBox.
QString shown(dlgInput& box) {
    // Builds one digit per control, so "10100" means cmbField and cmbEdit. isVisibleTo asks
    // whether a control would show if the box were open, which is why this works right after Init
    // without exec; isVisible would be false for all of them.
    QString s;
    for (QWidget* w :
         std::initializer_list<QWidget*>{box.cmbField, box.txtEdit, box.cmbEdit, box.txtEditMul, box.lstBox})
        s += w->isVisibleTo(&box) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

QStringList texts(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

QList<int> ids(const QComboBox* c) {
    // An entry without item data comes out as 0, which no fixture row uses as its ID.
    QList<int> out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemData(i).toInt();
    return out;
}

class DlgInputTest : public vrtest::DbTest {
protected:
    // Held by pointer so it can be built after the tables exist and released before the base class
    // takes the database down.
    std::unique_ptr<datatest::WindowEnv> env;

    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before db is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kSchema));
        env = std::make_unique<datatest::WindowEnv>(db->conn, nullptr);
        // Row 1 is the group at the top and is not expected in any list. The OrderNo values 3, 1,
        // 2 put users 2, 3, 4 in the order 3, 4, 2 for modes 10 and 11. Rows 2 and 4 carry IsTemp
        // 1 and are the ones mode 22 lists, there in ID order.
        exec("Insert Into Sys_Users (ID, ParentID, OrderNo, Name, IsTemp) Values (1, 0, 0, '管理组', 0), "
             "(2, 1, 3, '张三', 1), (3, 1, 1, '李四', 0), (4, 1, 2, '王五', 1)");
        // OrderNo runs against ID here and in JXC_CK, so a list sorted by ID would fail.
        exec("Insert Into Pub_Vender (ID, Code, Name, OrderNo) Values (7, 'V1', '甲供应', 2), (8, 'V2', "
             "'乙供应', 1)");
        exec("Insert Into JXC_CK (ID, Name, OrderNo) Values (5, '北库', 2), (6, '南库', 1)");
        // IsHide holds 1, 0 and -1 because mode 14 has to tick every nonzero value, not just 1.
        // The expected order 32, 30, 31 goes by SoftID first and then by ID.
        exec("Insert Into OrderList (ID, SoftID, Name, IsHide) Values (31, 2, '采购单', 0), (30, 2, "
             "'销售单', 1), "
             "(32, 1, '入库单', -1)");
        // CodeEx starts with Code, which lets the tick tests tell a whole key from a part of one.
        // Row 44 belongs to grid type 13 and must stay out of the lists for type 12.
        exec("Insert Into GridDisp (ID, GridType, OrderNo, Key, Caption) Values (41, 12, 3, 'Code', '编码'), "
             "(42, 12, 1, 'Name', '名称'), (43, 12, 2, 'CodeEx', '辅码'), (44, 13, 1, 'Other', '别的')");
        // The ID of each row here is the ObjID of its entries in Pub_TypeDetail. AuthCont feeds
        // mode 16, ratetype mode 4 and empman mode 18, while Color is looked up by the field of
        // that name in mode 3.
        exec("Insert Into Pub_TypeList (ID, Code, tblName, DataField) Values (1, 'AuthCont', '', ''), "
             "(2, 'ratetype', '', ''), (3, 'empman', '', ''), (4, 'Color', '', '')");
        // The same opinion appears twice, as 11 and 13, so that choosing the first match and
        // choosing the last give different results.
        exec("Insert Into Pub_TypeDetail (ID, ObjID, Name, OrderNo) Values (11, 1, '同意', 1), (12, 1, "
             "'不同意', 2), "
             "(13, 1, '同意', 3), (21, 2, '按小时', 1), (22, 2, '按天', 2), (31, 3, '赵六', 1), (41, 4, "
             "'红', 1)");
        exec("Insert Into Dept (ID, Name, OrderNo) Values (1, '一部', 1), (2, '二部', 2)");
    }
    void TearDown() override {
        // The environment was given db->conn, so it goes before the base class closes down the
        // database.
        env.reset();
        DbTest::TearDown();
    }
    // What the box wrote to the error log.
    std::string log() const {
        // Gives an empty string when the log cannot be opened, so it can be streamed into a
        // failure message at any time.
        QFile f(env->programDir.filePath(QStringLiteral("Log/ErrorOper.log")));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    void exec(const char* sql) {
        // ASSERT_TRUE leaves only this helper. The test is marked as failed, but the calling test
        // goes on with its next statement.
        ASSERT_TRUE(conn().Execute(QString::fromUtf8(sql))) << conn().LastError().toStdString();
    }
};

// Every mode of the box: caption, prompt, the input controls it shows, and the presets taken from
// the message.
TEST_P(DlgInputTest, EachModeShowsItsCaptionPromptAndControls) {
    struct Case {
        int mode;
        QString msg, caption, prompt, controls, text;
    };
    // The prompt expected for modes 1, 8 and 25.
    const QString designed = QStringLiteral("请选择相应字段");
    // The controls column uses the digits of shown(). In mode 6 the prompt is derived from the
    // message: a start of 02:00:00 gives an end one second earlier, 01:59:59.
    const Case cases[] = {
        {0, "", "输入框", "请输入相应的信息", "01100", ""},
        {1, "", "输入框", designed, "11100", ""},
        {2, "请输入会员卡密码", "请输入密码", "请输入会员卡密码", "01000", ""},
        {3, "12", "输入框", "请选择对应的字段信息进行批量修改", "10100", ""},
        {4, "", "请选择计费方法", "请选择计费方法", "00100", ""},
        {5, "3", "请输入数量", "请选择消费数量", "01000", "3"},
        {6, "02:00:00", "设置当班时间段",
         "请输入班次时间段 类似 02:00:00 这样！当班时间会自动 从当天的 02:00:00 到 第二天的  01:59:59",
         "01000", "02:00:00"},
        {7, "请为商品[A1 螺栓] 选定颜色", "请为商品[A1 螺栓] 选定颜色", "请为商品[A1 螺栓] 选定颜色", "00001",
         ""},
        {8, "", "输入框", designed, "11100", ""},
        {9, "12", "输入框", "请选择要导出的字段,在下面输入每行的列数", "11000", ""},
        {10, "", "删除单据", "请选择用户，并在下面输入密码！需要有管理员权限才能删除单据！", "11000", ""},
        {11, "李四", "赠单消费", "请选择用户，并在下面输入密码！需要有管理员权限才能赠单！", "11000", ""},
        {12, "", "输入框", "请选择字体", "10100", ""},
        {13, "备注", "输入框", "请输入数据", "01000", "备注"},
        {14, "", "隐藏下拉订单列表", "选择不想显示的订单形式", "00001", ""},
        {15, "", "设置校验字段", "请设置需要校验的字段", "00001", ""},
        {16, "", "请输入评审意见", "请输入评审意见", "00100", ""},
        {17, "", "请选择供应商", "请选择供应商", "00100", ""},
        {18, "", "请选择领料人", "请选择领料人", "00100", ""},
        {19, "", "设置保密字段",
         "管理员将不受此保密字段限制，一般操作员只能查看自己录入资料的详细信息，而不能查看他人录入资料的保密"
         "字段信息",
         "00001", ""},
        {20, "", "设置严管字段",
         "管理员将不受此严管字段限制，一般操作员只能在新增的时候录入严管字段的信息，无法修改严管字段信息",
         "00001", ""},
        {22, "", "请选择权限模板", "请选择权限模板", "00100", ""},
        {23, "", "请选择仓库", "请选择仓库", "00100", ""},
        {24, "第一行\n第二行", "设置用户自定义字符串值", "请输入用户自定义字符串值", "00010", ""},
        {25, "", "输入框", designed, "11100", ""},
    };
    // One box goes through all modes, so each Init must also undo the mode before it. Mode 3 right
    // after mode 2, for example, has to switch the password echo off again, and mode 7 after mode
    // 6 has to empty txtEdit.
    dlgInput box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Set on every pass because mode 7 leaves the grid type at 0.
        box.SetGridType(12);
        // Starting from 1 proves that Init itself puts mRet back to 2, the value for cancelled.
        box.mRet = 1;
        ASSERT_TRUE(box.Init(c.mode, c.msg, QString()));
        EXPECT_EQ(box.mRet, 2);
        EXPECT_EQ(box.windowTitle(), c.caption);
        EXPECT_EQ(box.lblInput->text(), c.prompt);
        EXPECT_EQ(shown(box), c.controls);
        EXPECT_EQ(box.txtEdit->text(), c.text);
        const bool masked = c.mode == 2 || c.mode == 10 || c.mode == 11;
        EXPECT_EQ(box.txtEdit->echoMode(), masked ? QLineEdit::Password : QLineEdit::Normal);
        if (c.mode == 24) {
            EXPECT_EQ(box.txtEditMul->toPlainText(), c.msg);
        }
        if (c.mode == 3 || c.mode == 9) {
            EXPECT_EQ(box.GridType(), 12);
        }
        if (c.mode == 7) { // a prompt is no grid type
            // The message of mode 7 is not a number, so the 12 set above must have been replaced
            // by 0.
            EXPECT_EQ(box.GridType(), 0);
        }
    }
}

// The lists a mode fills from a table, with the row IDs as item data, and what is chosen at first.
TEST_P(DlgInputTest, TableListsComeFromTheirTables) {
    struct Case {
        int mode;
        QString msg;
        bool field; // cmbField, else cmbEdit
        QStringList texts;
        QList<int> ids;
        int current;
        QString text;
    };
    // Only the mode 17 row expects this stored position, index 1. The other cmbEdit rows expect
    // -1, so the setting must not leak into them.
    mdlReg::SaveRegSetting(QStringLiteral("dlgInputcmbEdit"), 1);
    // A name that is not in the list, as in the third row, leaves the index at -1 but still stands
    // in the box as text.
    const Case cases[] = {
        {10, "", true, {"李四", "王五", "张三"}, {3, 4, 2}, -1, ""},
        {11, "李四", true, {"李四", "王五", "张三"}, {3, 4, 2}, 0, "李四"},
        {10, "外人", true, {"李四", "王五", "张三"}, {3, 4, 2}, -1, "外人"},
        {17, "", false, {"乙供应", "甲供应"}, {8, 7}, 1, "甲供应"}, // the position chosen last
        {22, "", false, {"张三", "王五"}, {2, 4}, -1, ""},
        {23, "", false, {"南库", "北库"}, {6, 5}, -1, ""},
        {4, "", false, {"按小时", "按天"}, {21, 22}, -1, ""},
        {18, "", false, {"赵六"}, {31}, -1, ""},
    };
    dlgInput box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(box.Init(c.mode, c.msg, QString()));
        QComboBox* list = c.field ? box.cmbField : box.cmbEdit;
        EXPECT_EQ(texts(list), c.texts);
        EXPECT_EQ(ids(list), c.ids);
        EXPECT_EQ(list->currentIndex(), c.current);
        EXPECT_EQ(list->currentText(), c.text);
    }

    // A list that cannot be read is no box to show.
    exec("Drop Table JXC_CK");
    // Comes after the loop because the mode 23 case above still needs the table.
    EXPECT_FALSE(box.Init(23, QVariant(), QString()));
}

TEST_P(DlgInputTest, FontModeShowsStyleAndSize) {
    // The font travels whole inside the message. Bold selects entry 1 of the style list and the
    // point size becomes the text of cmbEdit.
    dlgInput box;
    QFont font;
    font.setBold(true);
    font.setPointSize(14);
    ASSERT_TRUE(box.Init(12, QVariant::fromValue(font), QString()));
    EXPECT_EQ(texts(box.cmbField), (QStringList{"常规", "粗体"}));
    EXPECT_EQ(box.cmbField->currentIndex(), 1);
    EXPECT_EQ(box.cmbEdit->currentText(), "14");
    EXPECT_GT(box.cmbEdit->count(), 20);
    font.setBold(false);
    // The same box again, so the style has to move back from 1 to 0 and not merely start there.
    ASSERT_TRUE(box.Init(12, QVariant::fromValue(font), QString()));
    EXPECT_EQ(box.cmbField->currentIndex(), 0);
}

// Modes 15, 19 and 20 tick a field only when its whole key is in the message; mode 14 ticks the
// hidden order kinds. The list takes the tall layout.
TEST_P(DlgInputTest, CheckListsTickByWholeKey) {
    struct Case {
        int mode;
        QString msg;
        QStringList entries;
        QList<int> ids;
        QString ticked;
    };
    // The ticked column has one digit per entry. "code|CodeEx" gives "001": the lower-case key
    // does not match Code, CodeEx does not tick Code either, and the last key counts without a
    // closing bar. Mode 15 lists by ID, modes 19 and 20 by OrderNo. Mode 14 gets an empty message
    // because its ticks come from IsHide.
    const Case cases[] = {
        {15, "Code|Name|", {"Code|编码", "Name|名称", "CodeEx|辅码"}, {41, 42, 43}, "110"},
        {15, "", {"Code|编码", "Name|名称", "CodeEx|辅码"}, {41, 42, 43}, "000"},
        {15, "code|CodeEx", {"Code|编码", "Name|名称", "CodeEx|辅码"}, {41, 42, 43}, "001"},
        {19, "CodeEx|", {"Name|名称", "CodeEx|辅码", "Code|编码"}, {42, 43, 41}, "010"},
        {20, "Name|Code|", {"Name|名称", "CodeEx|辅码", "Code|编码"}, {42, 43, 41}, "101"},
        {14, "", {"入库单", "销售单", "采购单"}, {32, 30, 31}, "110"},
    };
    dlgInput box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        box.SetGridType(12);
        ASSERT_TRUE(box.Init(c.mode, c.msg, QString())) << log();
        QStringList entries;
        QList<int> ids;
        QString ticked;
        for (int i = 0; i < box.lstBox->count(); ++i) {
            entries << box.lstBox->item(i)->text();
            ids << box.lstBox->item(i)->data(Qt::UserRole).toInt();
            ticked += box.lstBox->item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
        }
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(ticked, c.ticked);
        EXPECT_TRUE(box.lblInput->isVisibleTo(&box));
        EXPECT_GT(box.lstBox->height(), box.height() / 2);
        // y plus height minus 1 is the last pixel row of the list. A list at 40 with height 200
        // ends on row 239, so the button must start at 240 or lower.
        EXPECT_GT(box.cmdOK->y(), box.lstBox->y() + box.lstBox->height() - 1);
    }
}

// The user ticks and unticks fields and confirms with a double-click; the caller reads the keys.
TEST_P(DlgInputTest, TickedKeysAfterTheUserConfirms) {
    dlgInput box;
    box.SetGridType(12);
    ASSERT_TRUE(box.Init(15, QStringLiteral("Name|"), QString()));
    ModalScript script("dlgInput", [](QWidget* w) {
        auto* list = w->findChild<QListWidget*>(QStringLiteral("lstBox"));
        // Name, entry 1, starts ticked through the message. Entry 2 is ticked before entry 0, yet
        // the result reads "Code|CodeEx|", so TickedKeys follows the order of the list and not the
        // order of ticking.
        list->item(1)->setCheckState(Qt::Unchecked);
        list->item(2)->setCheckState(Qt::Checked);
        list->item(0)->setCheckState(Qt::Checked);
        const QRect r = list->visualItemRect(list->item(0));
        // The point lies about three quarters across the row, clear of the check box at its left
        // end, so the clicks do not change the tick. Item rectangles are in viewport coordinates,
        // which is why the viewport gets the events.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center() + QPoint(r.width() / 4, 0));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center() + QPoint(r.width() / 4, 0));
    });
    box.exec();
    EXPECT_EQ(script.shown, 1);
    EXPECT_EQ(box.mRet, 1);
    EXPECT_EQ(box.TickedKeys(), "Code|CodeEx|");
}

// The opinion list selects its first entry, or the last entry equal to the message.
TEST_P(DlgInputTest, OpinionListChoosesTheLastEqualEntry) {
    dlgInput box;
    ASSERT_TRUE(box.Init(16, QString(), QString()));
    EXPECT_EQ(texts(box.cmbEdit), (QStringList{"同意", "不同意", "同意"}));
    // An empty message matches no entry, so the first one is chosen.
    EXPECT_EQ(box.cmbEdit->currentIndex(), 0);
    ASSERT_TRUE(box.Init(16, QStringLiteral("同意"), QString()));
    EXPECT_EQ(box.cmbEdit->currentIndex(), 2);
    EXPECT_EQ(box.cmbEdit->itemData(2).toInt(), 13);
    ASSERT_TRUE(box.Init(16, QStringLiteral("不同意"), QString()));
    EXPECT_EQ(box.cmbEdit->currentIndex(), 1);
    exec("Delete From Pub_TypeDetail Where ObjID=1");
    // An empty list is still a box to show: Init succeeds with nothing selected, unlike mode 23
    // when its table is gone.
    ASSERT_TRUE(box.Init(16, QStringLiteral("同意"), QString()));
    EXPECT_EQ(box.cmbEdit->count(), 0);
    EXPECT_EQ(box.cmbEdit->currentIndex(), -1);
}

// The field list goes back to the position stored for the grid type when it fits; OK stores it.
TEST_P(DlgInputTest, FieldListPositionPerGridType) {
    struct Case {
        QVariant stored;
        int want;
    };
    // Three entries allow positions 0 to 2. The values 7, 3 and -1 fall outside and leave the
    // index at 1, where the test put it. The text "x" converts to 0, which is a valid position.
    const Case cases[] = {{2, 2}, {0, 0}, {7, 1}, {3, 1}, {-1, 1}, {QStringLiteral("x"), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        dlgInput box;
        // Init leaves the field list empty in this mode; the entries are added afterwards, and
        // only then can RegLoadCmbField fit a stored position to them.
        ASSERT_TRUE(box.Init(3, 12, QStringLiteral("Dept")));
        for (const char* entry : {"Name|名称", "Color|颜色", "GroupID|分组"})
            box.cmbField->addItem(QString::fromUtf8(entry));
        // Starting in the middle separates a position that was kept from one reset to 0 or loaded
        // as 2.
        box.cmbField->setCurrentIndex(1);
        mdlReg::SaveRegSetting(QStringLiteral("dlgInputcmbField12"), c.stored);
        box.RegLoadCmbField();
        EXPECT_EQ(box.cmbField->currentIndex(), c.want);
    }

    // Choosing a field fills the value list: the lookup list of its code, or the names of the group
    // table for GroupID.
    dlgInput box;
    // The grid type is given as text here and as a number above; both lead to the same setting
    // name, ending in 12.
    ASSERT_TRUE(box.Init(3, QStringLiteral("12"), QStringLiteral("Dept")));
    for (const char* entry : {"Name|名称", "Color|颜色", "GroupID|分组"})
        box.cmbField->addItem(QString::fromUtf8(entry));
    ModalScript script("dlgInput", [](QWidget* w) {
        auto* field = w->findChild<QComboBox*>(QStringLiteral("cmbField"));
        // Color is the code of a Pub_TypeList row, so the value list is filled from that row's
        // details. The check follows at once because the list changes together with the selection.
        field->setCurrentIndex(1);
        EXPECT_EQ(texts(w->findChild<QComboBox*>(QStringLiteral("cmbEdit"))), QStringList{"红"});
        field->setCurrentIndex(2);
        auto* edit = w->findChild<QComboBox*>(QStringLiteral("cmbEdit"));
        EXPECT_EQ(texts(edit), (QStringList{"一部", "二部"}));
        EXPECT_EQ(ids(edit), (QList<int>{1, 2}));
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    box.exec();
    EXPECT_EQ(box.mRet, 1);
    // The fallback -9 can never be a list position, so a setting that was not written cannot pass
    // for one that was.
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("dlgInputcmbField12"), -9).toInt(), 2);
}

// GroupID offers the group table's names only when a plain table name was given.
TEST_P(DlgInputTest, GroupFieldNeedsAPlainTableName) {
    // The middle name has a second statement behind a real table name, so it must be turned down
    // as a whole and not cut back to Dept.
    for (const QString& table :
         {QString(), QStringLiteral("Dept; Delete From Dept"), QStringLiteral("Dept")}) {
        SCOPED_TRACE(table.toStdString());
        dlgInput box;
        ASSERT_TRUE(box.Init(3, 0, table));
        box.cmbField->addItem(QStringLiteral("Name|名称"));
        box.cmbField->addItem(QStringLiteral("GroupID|分组"));
        box.cmbField->setCurrentIndex(1);
        EXPECT_EQ(box.cmbEdit->count(), table == QLatin1String("Dept") ? 2 : 0);
    }
    auto rs = conn().OpenRecordset(QStringLiteral("Select Count(*) From Dept"));
    ASSERT_TRUE(rs);
    // Both rows are still there, so the Delete in the middle name was not run.
    EXPECT_EQ(rs->Value(0).toInt(), 2);
}

// OK (button or Enter) gives 1 and hides; Cancel and the close box give 2, also after an earlier
// OK; Esc leaves the box open.
TEST_P(DlgInputTest, ReturnValueAfterEachWayOut) {
    enum Way { Ok, Enter, Cancel, CloseBox, EscThenCancel, EnterOnCancel };
    dlgInput box;
    // CloseBox and EscThenCancel each follow an Ok, so a 1 left over from the pass before would
    // show up as a wrong result.
    for (Way way : {Ok, CloseBox, Enter, Cancel, Ok, EscThenCancel, EnterOnCancel}) {
        SCOPED_TRACE(int(way));
        ASSERT_TRUE(box.Init(13, QStringLiteral("old"), QString()));
        EXPECT_EQ(box.txtEdit->selectedText(), QStringLiteral("old")); // ready to be typed over
        bool openAfterEsc = false;
        ModalScript script("dlgInput", [&](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("txtEdit"));
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("new"));
            switch (way) {
            case Ok:
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
                break;
            case Enter:
                QTest::keyClick(edit, Qt::Key_Return);
                break;
            case Cancel:
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
                break;
            case CloseBox:
                w->close();
                break;
            case EnterOnCancel: {
                // Enter presses the button that has the focus.
                auto* cancel = w->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
                cancel->setFocus();
                QTest::keyClick(cancel, Qt::Key_Return);
                break;
            }
            case EscThenCancel:
                QTest::keyClick(edit, Qt::Key_Escape);
                // Recorded before Cancel is clicked, since the box is closed by the time the
                // checks after exec run. The Cancel click is also what ends exec in this pass.
                openAfterEsc = w->isVisible();
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
                break;
            }
        });
        box.exec();
        EXPECT_EQ(script.shown, 1);
        EXPECT_EQ(box.mRet, way == Ok || way == Enter ? 1 : 2);
        EXPECT_FALSE(box.isVisible());
        if (way == EscThenCancel) {
            EXPECT_TRUE(openAfterEsc);
        }
        EXPECT_EQ(box.txtEdit->text(), QStringLiteral("new")); // still readable after the box closed
    }
}

// The free-text mode as a user fills it.
TEST_P(DlgInputTest, MultiLineTextTypedAndConfirmed) {
    dlgInput box;
    ASSERT_TRUE(box.Init(24, QStringLiteral("a"), QString()));
    ModalScript script("dlgInput", [](QWidget* w) {
        auto* text = w->findChild<QPlainTextEdit*>(QStringLiteral("txtEditMul"));
        text->setFocus();
        // Without this the typed b could land in front of the a that Init put there.
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral("b"));
        QTest::keyClick(text, Qt::Key_Return); // a new line, not OK
        QTest::keyClicks(text, QStringLiteral("c"));
        // Shows that Return went to the text and did not trigger OK.
        EXPECT_TRUE(w->isVisible());
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    box.exec();
    EXPECT_EQ(box.mRet, 1);
    EXPECT_EQ(box.txtEditMul->toPlainText(), QStringLiteral("ab\nc"));
}

// Each mode opens where the user left it; another mode keeps the designed size.
TEST_P(DlgInputTest, EachModeKeepsItsOwnPlacement) {
    QSize designed, resized;
    {
        // The inner block destroys the first box before the second is made, so the size can only
        // come back from what was stored.
        dlgInput box;
        ASSERT_TRUE(box.Init(16, QString(), QString()));
        designed = box.size();
        ModalScript script("dlgInput", [&](QWidget* w) {
            w->resize(w->width() + 60, w->height() + 30);
            // Read back instead of computed, since the layout's size limits may change what resize
            // was asked for.
            resized = w->size();
            // Closing with Cancel has to store the placement too.
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        });
        box.exec();
    }
    dlgInput again;
    ASSERT_TRUE(again.Init(16, QString(), QString()));
    EXPECT_EQ(again.size(), resized);
    // The same box switches from the resized mode 16 to mode 4, which has nothing stored, and must
    // return to the designed size instead of keeping the one it has.
    ASSERT_TRUE(again.Init(4, QString(), QString()));
    EXPECT_EQ(again.size(), designed);
    // If the resize had had no effect, the two size checks above would pass without proving
    // anything.
    EXPECT_NE(designed, resized);
}

// TEST_P bodies run only when their suite is instantiated, so without this line none of the tests
// above would run.
VR_INSTANTIATE_DB_TEST(DlgInputTest);

} // namespace
