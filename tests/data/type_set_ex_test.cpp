// The list services and the grouped type settings window on both engines: combo texts and key
// dictionaries from grid layouts and tables; a salary set's items edited in place (number cells
// refusing text), and its salary items rebuilt in one transaction, only with the rights.
#include "app/app_links.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/app_info.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/dlg_type_set_ex.h"
#include "data/grid_disp.h"
#include "data/grid_tree.h"
#include "data/list_services.h"
#include "data/salary_items.h"
#include "data/tree_index.h"
#include "platform/db/schema_def.h"
#include "platform/grid/flex_grid.h"
#include "support/db_test_support.h"
#include "window_env.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

class Rights : public mdlSystem::PermissionSource {
public:
    QSet<int> deniedPositions;
    int GetGroupPermBase(const QString&) override { return 0; }
    QString GetGroupPermList(int, int) override { return QStringLiteral("all"); }
    bool IsOperDenied(int id, int pos) override {
        return id == dlgTypeSetEx::kMsgID && deniedPositions.contains(pos);
    }
    bool HasUserOperPerm(int, int, int) override { return true; }
};

const char* kAccountTables = R"(
table GZ_ZTB
    ID long key
    Name text
    OrderNo long
    Rate double
table GZ_ZTDetail
    ID long key
    Alignment long
    Code text
    DataType long
    Format text
    Name text
    ObjID long
    OrderNo long
    TypeF long
    Width long
    State long
    Remark memo
table T_Group
    ID long key
    ParentID long
    OrderNo long
    Code text
    Name text
table RS_Employee
    ID long key
    GroupID long
    OrderNo long
    Name text
table T_Store
    ID long
    Name text
    OrderNo long
    Photo blob
)";

class TypeSetExTest : public vrtest::DbTest {
protected:
    Rights rights;
    std::unique_ptr<datatest::WindowEnv> env;
    std::unique_ptr<dlgTypeSetEx> w;

    QByteArray errorLog() const {
        QFile f(env->programDir.filePath(QStringLiteral("Log/ErrorOper.log")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void SetUp() override {
        shippedTables = QStringLiteral("vrcfg");
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QString err;
        ASSERT_TRUE(vrtest::CreateShippedSchema(conn(), "vrcfg", &err)) << err.toStdString();
        vdb::SchemaDef schema;
        ASSERT_TRUE(vdb::ParseSchema(QString::fromUtf8(kAccountTables), &schema, &err));
        ASSERT_TRUE(vdb::CreateSchema(conn(), schema, &err)) << err.toStdString();
        env = std::make_unique<datatest::WindowEnv>(db->conn, &rights);
        gSession.UserName = QStringLiteral("张三");
        exec(QStringLiteral(
            "Insert Into TypeList (ID, Code, Name, TableName, TableGroup, GridType, GridTypeG, "
            "GridTypeCmb) Values (27, 'ZTSZ', '工资账套设置', 'GZ_ZTDetail', 'GZ_ZTB', 8003, 8002, "
            "8010), (28, 'other', '其他设置', 'GZ_ZTDetail', 'GZ_ZTB', 8003, 8002, 8010), "
            "(31, 'area', '地区设置', 'GZ_ZTDetail', 'T_Group', 8003, 0, 8010)"));
        for (int g : {8002, 8003, 8010})
            exec(QStringLiteral(
                     "Insert Into GridList (GridType, SoftID, FixRows, RowHeight, WordWrap, FrozenCols, "
                     "FuncList, TblName, ChineseName) Values (?, 106, 1, 300, 0, 0, '', '', '')"),
                 {g});
        int id = 1;
        auto col = [&](int grid, int order, const QString& key, const QString& caption, int type) {
            exec(QStringLiteral(
                     "Insert Into GridDisp (ID, GridType, OrderNo, [Key], Caption, Width, DataType, "
                     "Alignment, IsHidden, SqlNo, SQLFlag, DBNotExist) Values (?, ?, ?, ?, ?, 1000, ?, 1, "
                     "0, 0, 0, 0)"),
                 {id++, grid, order, key, caption, type});
        };
        col(8002, 1, "ID", "序号", 5);
        col(8002, 2, "Name", "帐套名称", 8);
        col(8002, 3, "Rate", "比例", 5);
        const char* detail[][2] = {{"ID", "序号"},       {"Code", "编码"},  {"Name", "项目名称"},
                                   {"CodeName", "项目"}, {"Width", "宽度"}, {"TypeF", "项目类型"},
                                   {"State", "状态"},    {"Format", "格式"}};
        for (int i = 0; i < int(std::size(detail)); ++i) {
            const QString key = QString::fromUtf8(detail[i][0]);
            const bool number = key == "ID" || key == "Width" || key == "TypeF" || key == "State";
            col(8003, i + 1, key, QString::fromUtf8(detail[i][1]), number ? 5 : 8);
        }
        // The salary sheet: its columns become the salary items.
        col(8010, 1, "ID", "序号", 5);
        col(8010, 2, "EmpCode", "工号", 8);
        col(8010, 3, "EmpMan", "姓名", 8);
        col(8010, 4, "Sum", "应发\r\n合计", 5);
        col(8010, 5, "EMPMAN", "姓名二", 8); // the same key in other letters: no second item
        col(8010, 6, "YFGZ", "", 5);         // no caption: a combo entry, no dictionary entry
        col(8010, 7, "empcode", "工号小写", 8);
        exec(QStringLiteral("Insert Into GZ_ZTB (ID, Name, OrderNo, Rate) Values (1, '一月帐套', 1, 1.5), "
                            "(2, '二月帐套', 2, 2)"));
        exec(QStringLiteral(
            "Insert Into GZ_ZTDetail (ID, Code, Name, ObjID, OrderNo, Width, TypeF, State) Values "
            "(1, 'Sum', '合计', 1, 1, 1005, 0, 0), (2, 'Bonus', '奖金', 1, 2, 800, 0, 1), "
            "(3, 'Sum', '合计', 2, 1, 1005, 0, 0)"));
    }
    void TearDown() override {
        w.reset();
        env.reset();
        gSession.UserName.clear();
        DbTest::TearDown();
    }
    // A record kind whose group grid (8004) is an outline of T_Group: names and IDs.
    void outlineKind() {
        exec(QStringLiteral(
            "Insert Into TypeList (ID, Code, Name, TableName, TableGroup, GridType, GridTypeG, GridTypeCmb) "
            "Values (32, 'grp', '分组设置', 'GZ_ZTDetail', 'T_Group', 8003, 8004, 8010)"));
        exec(QStringLiteral("Insert Into GridList (GridType, SoftID, FixRows, RowHeight, WordWrap, FrozenCols, "
                            "FuncList, TblName, ChineseName) Values (8004, 106, 1, 300, 0, 0, '', '', '')"));
        exec(QStringLiteral(
            "Insert Into GridDisp (ID, GridType, OrderNo, [Key], Caption, Width, DataType, Alignment, "
            "IsHidden, SqlNo, SQLFlag, DBNotExist) Values (901, 8004, 1, 'Name', '名称', 2000, 8, 1, 0, "
            "0, 0, 0), (902, 8004, 2, 'ID', '序号', 800, 5, 1, 0, 0, 0, 0)"));
    }
    void exec(const QString& sql, const QVariantList& params = {}) {
        ASSERT_TRUE(conn().ExecuteP(sql, params))
            << conn().LastError().toStdString() << " " << sql.toStdString();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        auto rs = conn().OpenRecordsetP(sql, params);
        return rs && !rs->EOF_() ? rs->Value(0) : QVariant();
    }
    // The items of an account set as "Code:Name:Alignment:Format:DataType" in order.
    QStringList items(int objID) {
        QStringList out;
        auto rs = conn().OpenRecordsetP(
            QStringLiteral("Select * From GZ_ZTDetail Where ObjID=? Order By OrderNo, ID"), {objID});
        for (; rs && !rs->EOF_(); rs->MoveNext())
            out << QStringList{rs->Value("Code").toString(), rs->Value("Name").toString(),
                               rs->Value("Alignment").toString(), rs->Value("Format").toString(),
                               rs->Value("DataType").toString()}
                       .join(QLatin1Char(':'));
        return out;
    }
    void open(int typeID = 27, int showType = 0) {
        w = std::make_unique<dlgTypeSetEx>();
        w->Init(typeID, nullptr, 0);
        w->SetParm(showType);
        ASSERT_TRUE(w->Form_Load());
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    int rowOfID(vgrid::FlexGrid* g, int id) {
        const int c = g->ColIndex(QStringLiteral("ID"));
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            if (g->TextMatrix(r, c).toInt() == id) return r;
        return -1;
    }
    // Types into a cell as the user does and confirms with Enter.
    void typeInto(vgrid::FlexGrid* g, int row, const QString& key, const QString& text) {
        g->SetRow(row);
        g->SetCol(g->ColIndex(key));
        g->EditCell();
        QWidget* editor = g->EditWindow();
        ASSERT_NE(editor, nullptr) << key.toStdString();
        auto* line = qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(line, nullptr) << key.toStdString();
        line->setText(text);
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
    }
};

TEST_P(TypeSetExTest, ListServicesTable) {
    CalcParmDic dic;
    EXPECT_EQ(mdlSystem::GetGridDispColList(9999, dic, QStringLiteral("Key")), QStringLiteral("|"));
    EXPECT_EQ(dic.Count(), 0);
    EXPECT_EQ(mdlSystem::GetGridDispColList(8010, dic, QStringLiteral("Key")),
              QStringLiteral("|ID|EmpCode|EmpMan|Sum|EMPMAN|YFGZ|empcode"));
    // Keys compare exactly: EMPMAN and empcode are keys of their own; YFGZ has no caption.
    QStringList keys;
    for (const auto& p : dic.Items())
        keys << p->key + QLatin1Char('=') + p->name;
    EXPECT_EQ(keys, (QStringList{"ID=序号", "EmpCode=工号", "EmpMan=姓名", "Sum=应发\r\n合计",
                                 "EMPMAN=姓名二", "empcode=工号小写"}));
    EXPECT_EQ(
        mdlSystem::GetGridDispColList(8010, dic, QStringLiteral("Caption")),
        QStringLiteral("|序号|工号|姓名|应发合计|姓名二||工号小写")); // line break out, empty entry kept
    EXPECT_EQ(dic.Count(), 6);                                        // nothing replaced or added twice
    EXPECT_EQ(mdlSystem::GetGridDispColList(8010, dic, QStringLiteral("NoSuchColumn")),
              QStringLiteral("|||||||"));
    CalcParmDic fresh;
    EXPECT_EQ(mdlSystem::GetGridDispKeyCaptionList(8010, fresh),
              QStringLiteral(
                  "|ID_序号|EmpCode_工号|EmpMan_姓名|Sum_应发合计|EMPMAN_姓名二|YFGZ_|empcode_工号小写"));
    EXPECT_EQ(fresh.Count(), 6);
    EXPECT_EQ(mdlSystem::GetGridDispKeyCaptionList(9999, fresh), QStringLiteral("|"));

    // Name to key: the first added wins; empty and unknown names give "".
    auto same = std::make_shared<clsCalcParm>();
    same->key = QStringLiteral("X2");
    same->name = QStringLiteral("姓名");
    fresh.Add(same->key, same);
    EXPECT_EQ(mdlSystem::GetCalcParmKey(fresh, QStringLiteral("姓名")), QStringLiteral("EmpMan"));
    EXPECT_EQ(mdlSystem::GetCalcParmKey(fresh, QString()), QString());
    EXPECT_EQ(mdlSystem::GetCalcParmKey(fresh, QStringLiteral("姓")), QString());

    // A table's rows by OrderNo, keyed ID + "K"; a row without an ID adds nothing.
    exec(QStringLiteral("Insert Into T_Store (ID, Name, OrderNo) Values (5, '仓库', 2), (Null, '无号', 1), "
                        "(3, Null, 3), (5, '重复', 4)"));
    CalcParmDic stores;
    EXPECT_EQ(mdlSystem::LoadDicByTable(QStringLiteral("T_Store"), stores), QString());
    QStringList storeKeys;
    for (const auto& p : stores.Items())
        storeKeys << p->key + QLatin1Char('=') + p->name;
    EXPECT_EQ(storeKeys, (QStringList{"5K=仓库", "3K="}));
    EXPECT_ANY_THROW(mdlSystem::LoadDicByTable(QStringLiteral("NoSuchTable"), stores));

    EXPECT_EQ(mdlSystem::GetTableFieldList(QStringLiteral("T_Store")), QStringLiteral("ID,Name,OrderNo"));
    EXPECT_EQ(mdlSystem::GetTableFieldList(QString()), QString());
    EXPECT_ANY_THROW(mdlSystem::GetTableFieldList(QStringLiteral("NoSuchTable")));
}

TEST_P(TypeSetExTest, ATypeSetIsEditedInPlace) {
    open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("工资账套设置"));
    EXPECT_TRUE(w->lblMsg->text().startsWith(QStringLiteral("注意:ID,EmpID")));
    ASSERT_EQ(w->grdLeft->Rows() - w->grdLeft->FixedRows(), 2);
    EXPECT_EQ(w->mlngCurTypeID, 1);
    vgrid::FlexGrid* g = w->grdPage[0];
    EXPECT_EQ(g->Rows() - g->FixedRows(), 2);
    EXPECT_EQ(g->TextMatrix(g->FixedRows(), g->ColIndex("CodeName")), QStringLiteral("Sum_合计"));
    EXPECT_EQ(g->ColComboList(g->ColIndex("CodeName")), w->KeyCaptionList());
    EXPECT_TRUE(g->ColComboList(g->ColIndex("TypeF")).startsWith(QStringLiteral("|#2;文本项目")));

    // The second item's details follow the current row.
    w->grdLeft->SetRow(rowOfID(w->grdLeft, 2));
    QApplication::processEvents();
    EXPECT_EQ(w->mlngCurTypeID, 2);
    EXPECT_EQ(g->Rows() - g->FixedRows(), 1);
    w->grdLeft->SetRow(rowOfID(w->grdLeft, 1));
    QApplication::processEvents();

    MsgBoxCapture box;
    struct Edit {
        int id;
        const char* key;
        const char* text;
        const char* stored; // what the table holds afterwards
        bool refused;
    } edits[] = {
        {1, "Name", "合计 x' Or '1'='1", "合计 x' Or '1'='1", false},
        {1, "Width", "1200", "1200", false},
        {1, "Width", "12a", "1200", true},
        {1, "Width", "1;Delete From GZ_ZTDetail", "1200", true},
        {1, "Width", " 900 ", "900", false},
        {2, "Code", "EmpMan", "EmpMan", false}, // a known key brings its caption as the name
        {2, "Format", "0.00", "0.00", false},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(std::string(e.key) + " " + e.text);
        box.Clear();
        typeInto(g, rowOfID(g, e.id), QString::fromLatin1(e.key), QString::fromUtf8(e.text));
        EXPECT_EQ(
            scalar(QStringLiteral("Select ") + e.key + QStringLiteral(" From GZ_ZTDetail Where ID=?"), {e.id})
                .toString(),
            QString::fromUtf8(e.stored));
        // Text that is no number is not stored, without a word: the cell keeps what was typed.
        EXPECT_EQ(box.Count(), 0);
        EXPECT_EQ(g->TextMatrix(rowOfID(g, e.id), g->ColIndex(e.key)), QString::fromUtf8(e.text));
        if (e.refused) {
            EXPECT_TRUE(errorLog().contains("grdPage_ValidateEdit"));
        }
    }
    EXPECT_EQ(scalar(QStringLiteral("Select Name From GZ_ZTDetail Where ID=2")).toString(),
              QStringLiteral("姓名"));
    EXPECT_EQ(g->TextMatrix(rowOfID(g, 2), g->ColIndex("Name")), QStringLiteral("姓名"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From GZ_ZTDetail")).toInt(), 3);

    // The ID column does not open for editing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last editor goes
    ASSERT_EQ(g->EditWindow(), nullptr);
    g->SetRow(rowOfID(g, 1));
    g->SetCol(g->ColIndex("ID"));
    g->EditCell();
    EXPECT_EQ(g->EditWindow(), nullptr);

    // A number cell of the item grid stores the number the text begins with (none: 0).
    typeInto(w->grdLeft, rowOfID(w->grdLeft, 1), QStringLiteral("Rate"), QStringLiteral("2.25x"));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("Select Rate From GZ_ZTB Where ID=1")).toDouble(), 2.25);
    typeInto(w->grdLeft, rowOfID(w->grdLeft, 1), QStringLiteral("Rate"), QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("Select Rate From GZ_ZTB Where ID=1")).toDouble(), 0.0);
    EXPECT_EQ(box.Count(), 0);

    w->close();
    EXPECT_EQ(mdlReg::GetRegSetting(QStringLiteral("ObjID")).toInt(), 1);
}

// A detail column of kinds stores the number of the entry the user picks from its list.
TEST_P(TypeSetExTest, APickedKindStoresItsEntrysNumber) {
    // The detail layout with an alignment column too.
    exec(QStringLiteral(
        "Insert Into GridDisp (ID, GridType, OrderNo, [Key], Caption, Width, DataType, Alignment, IsHidden, "
        "SqlNo, SQLFlag, DBNotExist) Values (950, 8003, 9, 'Alignment', '对齐', 1000, 5, 1, 0, 0, 0, 0)"));
    open();
    vgrid::FlexGrid* g = w->grdPage[0];
    MsgBoxCapture box;
    const struct {
        const char* key;
        const char* entry;
        int stored;
    } picks[] = {{"TypeF", "所得税项目", -1},
                 {"TypeF", "计算项目", 1},
                 {"State", "维修", 4},
                 {"Alignment", "居中", 4}};
    for (const auto& p : picks) {
        SCOPED_TRACE(std::string(p.key) + " " + p.entry);
        const QString key = QString::fromLatin1(p.key);
        g->SetRow(rowOfID(g, 2));
        g->SetCol(g->ColIndex(key));
        g->EditCell();
        auto* combo = qobject_cast<QComboBox*>(g->EditWindow());
        ASSERT_NE(combo, nullptr);
        const int index = combo->findText(QString::fromUtf8(p.entry));
        ASSERT_GE(index, 0);
        // Opened and chosen with the keys, as the user does.
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(
            scalar(QStringLiteral("Select ") + key + QStringLiteral(" From GZ_ZTDetail Where ID=2")).toInt(),
            p.stored);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the editor goes
    }
    // Text typed into the list that is no entry picks nothing: logged, nothing stored, the cell keeps
    // the text, no message.
    const QByteArray logBefore = errorLog();
    g->SetRow(rowOfID(g, 2));
    g->SetCol(g->ColIndex(QStringLiteral("TypeF")));
    g->EditCell();
    auto* combo = qobject_cast<QComboBox*>(g->EditWindow());
    ASSERT_TRUE(combo && combo->lineEdit());
    combo->lineEdit()->setText(QStringLiteral("abc"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(scalar(QStringLiteral("Select TypeF From GZ_ZTDetail Where ID=2")).toString(),
              QStringLiteral("1"));
    EXPECT_EQ(g->TextMatrix(rowOfID(g, 2), g->ColIndex("TypeF")), QStringLiteral("abc"));
    EXPECT_TRUE(errorLog().mid(logBefore.size()).contains("grdPage_ValidateEdit"));
    EXPECT_EQ(box.Count(), 0);
}

TEST_P(TypeSetExTest, DeletingDetailRowsRespectsOccupiedAndSalaryColumns) {
    open();
    vgrid::FlexGrid* g = w->grdPage[0];
    // A third row between the two: of the last two selected, the second is occupied: neither goes.
    exec(QStringLiteral("Update GZ_ZTDetail Set OrderNo=5 Where ID=2"));
    exec(QStringLiteral("Insert Into GZ_ZTDetail (ID, Code, Name, ObjID, OrderNo, State) Values "
                        "(4, 'Extra', '加班', 1, 3, 0)"));
    w->LoadDetails(1);
    ASSERT_EQ(g->Rows() - g->FixedRows(), 3);
    MsgBoxCapture box;
    g->Select(rowOfID(g, 4), 1, rowOfID(g, 2), 1);
    w->tbrTop_ButtonClick(QStringLiteral("Delete"));
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("该项目已处于占用状态，无法删除！"));
    EXPECT_EQ(items(1).size(), 3);
    // A protected salary column of the salary set.
    exec(QStringLiteral("Update GZ_ZTDetail Set State=0"));
    w->LoadDetails(1);
    g->Select(rowOfID(g, 1), 1);
    w->tbrTop_ButtonClick(QStringLiteral("Delete"));
    EXPECT_EQ(box.LastPrompt(), QStringLiteral("字段[Sum]合计不能删除！\r如果不想显示，可以取消显示钩钩!"));
    EXPECT_EQ(items(1).size(), 3);
    // Without the delete right nothing is asked.
    rights.deniedPositions = {4};
    box.Clear();
    g->Select(rowOfID(g, 2), 1);
    w->tbrTop_ButtonClick(QStringLiteral("Delete"));
    ASSERT_EQ(box.Count(), 1);
    EXPECT_TRUE(box.LastPrompt().contains(QStringLiteral("没有对该操作的权限")));
    EXPECT_EQ(items(1).size(), 3);
    // The menu's add and delete and the item side ask the same rights.
    rights.deniedPositions = {2, 4};
    for (int id : {1, 3, 11, 12}) {
        box.Clear();
        w->MenuCommand(id);
        EXPECT_EQ(box.Count(), 1) << id;
    }
    for (const char* key : {"Add", "Delete"}) {
        box.Clear();
        w->tbrGroup_ButtonClick(QString::fromLatin1(key));
        EXPECT_EQ(box.Count(), 1) << key;
    }
    EXPECT_EQ(items(1).size(), 3);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From GZ_ZTB")).toInt(), 2);
    // With the right, a row that is neither occupied nor protected goes after the question.
    rights.deniedPositions.clear();
    box.Clear();
    box.Queue({vbYes});
    g->Select(rowOfID(g, 4), 1);
    w->tbrTop_ButtonClick(QStringLiteral("Delete"));
    EXPECT_EQ(box.Count(), 1);
    EXPECT_EQ(items(1).size(), 2);
    EXPECT_EQ(g->Rows() - g->FixedRows(), 2);
}

// Rebuilding the salary items: asked first, both rights needed, one transaction, no item twice,
// the other account sets untouched.
TEST_P(TypeSetExTest, SalaryItemsAreRebuiltWholeOrNotAtAll) {
    open();
    const QStringList before = items(1);
    const QStringList other = items(2);
    QMenu* menu = w->PopupMenu(true);
    QAction* fill = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toInt() == 4) fill = a;
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->text(), QStringLiteral("自动填充数据"));

    {
        MsgBoxCapture box;
        box.Queue({vbCancel});
        fill->trigger();
        ASSERT_EQ(box.Count(), 1);
        EXPECT_EQ(box.Messages().back().Icon(), vbQuestion);
        EXPECT_EQ(items(1), before);
    }
    for (int position : {2, 4}) {
        rights.deniedPositions = {position};
        MsgBoxCapture box;
        box.Queue({vbOK});
        w->MenuCommand(4);
        ASSERT_EQ(box.Count(), 1) << position; // the refusal, no question
        EXPECT_TRUE(box.LastPrompt().contains(QStringLiteral("没有对该操作的权限"))) << position;
        EXPECT_EQ(items(1), before);
    }
    rights.deniedPositions.clear();

    // A failure half way (the third row's insert) keeps the old items; only the log is told.
    for (int failAt : {1, 3, 6}) {
        SCOPED_TRACE(failAt);
        MsgBoxCapture box;
        box.Queue({vbOK});
        conn().SetFailAfter(failAt);
        w->AutoFillGrid();
        conn().SetFailAfter(0);
        ASSERT_EQ(box.Count(), 1);
        EXPECT_TRUE(errorLog().contains("AutoFillGrid"));
        EXPECT_EQ(items(1), before);
        EXPECT_EQ(items(2), other);
    }

    MsgBoxCapture box;
    box.Queue({vbOK});
    w->AutoFillGrid();
    EXPECT_EQ(box.Count(), 1);
    const QStringList built{"ID:序号:1::", "EmpCode:工号:1::", "EmpMan:姓名:1::", "Sum:应发\r\n合计:7:0.00:5",
                            "YFGZ::7:0.00:5"};
    EXPECT_EQ(items(1), built);
    EXPECT_EQ(items(2), other);
    vgrid::FlexGrid* g = w->grdPage[0];
    EXPECT_EQ(g->Rows() - g->FixedRows(), built.size());
    // Again: the same items, never twice.
    box.Queue({vbOK});
    w->AutoFillGrid();
    EXPECT_EQ(items(1), built);
}

// Other sessions write salary items while this one generates a set's items: one that takes a key
// around the key lock and holds it uncommitted costs a retry, never the generation; one generating
// the same set makes this one wait and then replace its items, never add to them.
TEST_P(TypeSetExTest, SalaryItemsGeneratedBySeveralSessionsAtOnce) {
    const QStringList built{"ID:序号:1::", "EmpCode:工号:1::", "EmpMan:姓名:1::", "Sum:应发\r\n合计:7:0.00:5",
                            "YFGZ::7:0.00:5"};
    {
        vrtest::OtherSession other(*db, [](Vollex11Conn& c) {
            c.ExecuteOrRaise(QStringLiteral(
                "Insert Into GZ_ZTDetail (ID, Code, Name, ObjID, OrderNo) Values (4, 'X', '他人', 2, 9)"));
        });
        other.WaitStarted();
        const mdlTypeSet::SalaryItemsResult r = mdlTypeSet::RegenerateSalaryItems(conn(), 1, 8010);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(other.Finish(), QString());
        EXPECT_EQ(items(1), built);
        EXPECT_EQ(items(2).size(), 2);
    }
    {
        const int next = scalar(QStringLiteral("Select Max(ID) From GZ_ZTDetail")).toInt() + 1;
        vrtest::OtherSession other(*db, [next](Vollex11Conn& c) {
            if (!c.LockForNewID(QStringLiteral("GZ_ZTDetail"))) vdb::RaiseDbError(c);
            c.ExecuteOrRaise(QStringLiteral("Delete From GZ_ZTDetail Where ObjID=1"));
            c.ExecuteOrRaise(QStringLiteral("Insert Into GZ_ZTDetail (ID, Code, Name, ObjID, OrderNo) Values "
                                            "(?, 'A', '甲', 1, 1), (?, 'B', '乙', 1, 2)"),
                             {next, next + 1});
        });
        other.WaitStarted();
        const mdlTypeSet::SalaryItemsResult r = mdlTypeSet::RegenerateSalaryItems(conn(), 1, 8010);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(other.Finish(), QString());
        EXPECT_EQ(items(1), built);
    }
}

// Tree mode: the items are the nodes of a group tree beside the details, loaded on a click.
TEST_P(TypeSetExTest, TreeModeLoadsTheDetailsOfTheClickedNode) {
    exec(QStringLiteral(
        "Insert Into T_Group (ID, ParentID, OrderNo, Code, Name) Values (1, 0, 1, '01', '华北'), "
        "(2, 1, 1, '0101', '北京'), (3, 0, 2, '02', '华南')"));
    open(31, 2); // any show type but 0 is tree mode
    EXPECT_EQ(w->PageIndex(), 1);
    EXPECT_FALSE(w->grdLeft->isVisible());
    EXPECT_TRUE(w->treeGroup->isVisible());
    EXPECT_TRUE(w->grdPage[1]->isVisible());
    EXPECT_FALSE(w->grdPage[0]->isVisible());
    EXPECT_TRUE(w->GroupButton(QStringLiteral("GroupAddChild"))->isVisible());
    for (const char* key : {"Top", "Up", "Down", "Bottom", "Export"})
        EXPECT_FALSE(w->GroupButton(QString::fromLatin1(key))->isVisible()) << key;
    EXPECT_EQ(w->DetailButton(1, QStringLiteral("AddSame")), nullptr);
    EXPECT_NE(w->DetailButton(0, QStringLiteral("AddSame")), nullptr);
    EXPECT_EQ(w->lblMsg->text(), QStringLiteral("注意:ID,Code,Name等系统字段不要删除！"));
    vgrid::FlexGrid* g = w->grdPage[1];
    EXPECT_EQ(g->Rows(), g->FixedRows()); // nothing until a node is clicked
    EXPECT_EQ(w->mlngCurTypeID, 0);

    auto click = [&](const char* key) {
        QTreeWidgetItem* node = mdlIndex::NodeByKey(w->treeGroup, QString::fromLatin1(key));
        ASSERT_NE(node, nullptr) << key;
        w->treeGroup->scrollToItem(node);
        QTest::mouseClick(w->treeGroup->viewport(), Qt::LeftButton, {},
                          w->treeGroup->visualItemRect(node).center());
    };
    click("1K");
    EXPECT_EQ(w->mlngCurTypeID, 1);
    EXPECT_EQ(g->Rows() - g->FixedRows(), 2);
    // The current node again: no reload.
    exec(QStringLiteral("Delete From GZ_ZTDetail Where ID=2"));
    click("1K");
    EXPECT_EQ(g->Rows() - g->FixedRows(), 2);
    click("2K"); // a child, shown expanded
    EXPECT_EQ(w->mlngCurTypeID, 2);
    EXPECT_EQ(g->Rows() - g->FixedRows(), 1);

    // A detail row added here belongs to the current node.
    MsgBoxCapture box;
    w->DetailButton(1, QStringLiteral("Add"))->trigger();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From GZ_ZTDetail Where ObjID=2")).toInt(), 2);
    EXPECT_EQ(g->Rows() - g->FixedRows(), 2);
    // Detail grid 0 belongs to list mode: its toolbar does nothing here.
    w->DetailButton(0, QStringLiteral("Add"))->trigger();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From GZ_ZTDetail Where ObjID=2")).toInt(), 2);
    EXPECT_EQ(box.Count(), 0);
}

// An item grid laid out as an outline: a group that holds only members shows its employees when
// opened, a group with sub-groups its sub-groups; closing loads nothing, opening again adds nothing.
// 设置 has nothing behind it in a type set: both toolbars show it live, and a click does nothing.
TEST_P(TypeSetExTest, SetIsLiveOnBothToolbarsAndDoesNothing) {
    MsgBoxCapture box;
    open();
    const int details = w->grdPage[0]->Rows();
    for (auto [bar, set] : {std::pair{w->tbrGroup, w->GroupButton(QStringLiteral("Set"))},
                            std::pair{w->tbrTop[size_t(w->PageIndex())],
                                      w->DetailButton(w->PageIndex(), QStringLiteral("Set"))}}) {
        ASSERT_TRUE(set);
        EXPECT_TRUE(set->isVisible());
        EXPECT_TRUE(set->isEnabled());
        QTest::mouseClick(bar->widgetForAction(set), Qt::LeftButton);
    }
    EXPECT_EQ(box.Count(), 0);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->grdPage[0]->Rows(), details);
}

TEST_P(TypeSetExTest, AnOutlineItemGridLoadsEachOpenedGroupOnce) {
    outlineKind();
    exec(QStringLiteral(
        "Insert Into T_Group (ID, ParentID, OrderNo, Code, Name) Values (1, 0, 1, '01', '华北'), "
        "(2, 1, 1, '0101', '北京'), (3, 0, 2, '02', '华南')"));
    exec(QStringLiteral("Insert Into RS_Employee (ID, GroupID, OrderNo, Name) Values (1, 3, 2, '张三'), "
                        "(2, 3, 1, '李四'), (3, 2, 1, '王五'), (4, 1, 1, '赵六')"));
    open(32, 0);
    vgrid::FlexGrid* g = w->grdLeft;
    g->SetRows(g->FixedRows());
    mdlGridEx::LoadGridIndex(g, conn(), QStringLiteral("T_Group"));
    const int nameCol = g->ColIndex(QStringLiteral("Name"));
    ASSERT_EQ(nameCol, 1);
    auto outline = [&] {
        QStringList out;
        for (int r = g->FixedRows(); r < g->Rows(); ++r)
            out << QStringLiteral("%1@%2").arg(g->TextMatrix(r, nameCol)).arg(g->RowOutlineLevel(r));
        return out.join(u' ');
    };
    auto rowOf = [&](const QString& name) { return g->FindRow(name, g->FixedRows(), nameCol); };
    auto clickBox = [&](const QString& name) {
        const int r = rowOf(name);
        ASSERT_GE(r, g->FixedRows()) << name.toStdString();
        QTableView* view = g->ViewFor(r, nameCol);
        view->scrollTo(g->Model()->index(r, nameCol));
        const QRect rect = view->visualRect(g->Model()->index(r, nameCol));
        const int x = rect.left() + (g->RowOutlineLevel(r) + 1) * 14 - 7;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(x, rect.center().y()));
    };
    EXPECT_EQ(outline(), QStringLiteral("华南@0 @1 华北@0 @1")); // the top level reversed

    clickBox(QStringLiteral("华南")); // members only: its employees in their order
    EXPECT_EQ(outline(), QStringLiteral("华南@0 李四@1 张三@1 华北@0 @1"));
    clickBox(QStringLiteral("华北")); // sub-groups: the sub-groups, each closed over its placeholder
    EXPECT_EQ(outline(), QStringLiteral("华南@0 李四@1 张三@1 华北@0 北京@1 @2"));
    EXPECT_EQ(g->IsCollapsed(rowOf(QStringLiteral("华北"))), vgrid::Collapse::Expanded);
    clickBox(QStringLiteral("华北")); // closing loads nothing
    clickBox(QStringLiteral("华北")); // nor does opening again
    clickBox(QStringLiteral("华南"));
    clickBox(QStringLiteral("华南"));
    EXPECT_EQ(outline(), QStringLiteral("华南@0 李四@1 张三@1 华北@0 北京@1 @2"));
    clickBox(QStringLiteral("北京"));
    EXPECT_EQ(outline(), QStringLiteral("华南@0 李四@1 张三@1 华北@0 北京@1 王五@2"));
    EXPECT_FALSE(QFile::exists(env->programDir.filePath(QStringLiteral("Log/ErrorOper.log"))));
}

// Opening a group of the outline grid reads its level in one statement, whatever the level's size:
// groups of 50 and of 500 sub-groups each cost the same one statement when their box is clicked,
// and show their sub-groups in stored order, each with the sign of what is under it.
TEST_P(TypeSetExTest, AnOpenedOutlineLevelIsOneStatementWhateverItsSize) {
    outlineKind();
    // Group 1 holds 50 sub-groups, group 2 holds 500, stored in reverse of their IDs; every third
    // sub-group has a sub-group of its own.
    const QMap<int, int> sizes{{1, 50}, {2, 500}};
    QStringList values{QStringLiteral("(1, 0, 1, '01', 'A')"), QStringLiteral("(2, 0, 2, '02', 'B')")};
    int id = 1000;
    QMap<int, QStringList> expected; // per group: "name/sign" of its sub-groups in order
    for (auto [group, n] : sizes.asKeyValueRange()) {
        for (int i = n; i >= 1; --i) {
            const int sub = id + i;
            const QString name = QStringLiteral("S%1").arg(sub);
            values << QStringLiteral("(%1, %2, %3, 'c%1', '%4')").arg(sub).arg(group).arg(n - i).arg(name);
            if (i % 3 == 0) values << QStringLiteral("(%1, %2, 0, 'd%1', 'T%1')").arg(sub + 100000).arg(sub);
            expected[group] << QStringLiteral("%1/%2").arg(name).arg(i % 3 == 0 ? mdlGridEx::kPlaceholderGroups
                                                                                 : mdlGridEx::kPlaceholderMembers);
        }
        id += 1000;
    }
    exec(QStringLiteral("Insert Into T_Group (ID, ParentID, OrderNo, Code, Name) Values ") + values.join(u','));
    open(32, 0);
    vgrid::FlexGrid* g = w->grdLeft;
    g->SetRows(g->FixedRows());
    const auto loadTop = [&] { mdlGridEx::LoadGridIndex(g, conn(), QStringLiteral("T_Group")); };
    EXPECT_EQ(vrtest::StatementsSent(conn(), loadTop), 1);
    const int nameCol = g->ColIndex(QStringLiteral("Name"));
    auto rowOf = [&](const QString& name) { return g->FindRow(name, g->FixedRows(), nameCol); };
    for (auto [group, n] : sizes.asKeyValueRange()) {
        const QString name = group == 1 ? QStringLiteral("A") : QStringLiteral("B");
        const int r = rowOf(name);
        ASSERT_GE(r, g->FixedRows());
        const int sent = vrtest::StatementsSent(conn(), [&] {
            QTableView* view = g->ViewFor(r, nameCol);
            view->scrollTo(g->Model()->index(r, nameCol));
            const QRect rect = view->visualRect(g->Model()->index(r, nameCol));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 7, rect.center().y()));
        });
        EXPECT_EQ(sent, 1) << n << " sub-groups";
        EXPECT_EQ(g->IsCollapsed(r), vgrid::Collapse::Expanded);
        QStringList shown;
        for (int c = r + 1; c < g->Rows() && g->RowOutlineLevel(c) > 0; ++c)
            if (g->RowOutlineLevel(c) == 1) {
                const int first = g->GetNodeRow(c, vgrid::NodeRel::FirstChild);
                shown << QStringLiteral("%1/%2")
                             .arg(g->TextMatrix(c, nameCol))
                             .arg(first < 0 ? 0 : g->RowData(first).toInt());
            }
        EXPECT_EQ(shown, expected[group]) << n << " sub-groups";
    }
    EXPECT_FALSE(QFile::exists(env->programDir.filePath(QStringLiteral("Log/ErrorOper.log"))));
}

TEST(SalaryItems, IdentityKeysCompareWithLetterCase) {
    for (const char* key : {"ID", "GZDate", "EmpCode", "EmpMan", "IDCard", "HeadShip", "TechPost",
                            "Department", "Func", "GZBankNumber", "Signer"})
        EXPECT_TRUE(mdlTypeSet::IsSalaryIdentityKey(QString::fromLatin1(key))) << key;
    for (const char* key : {"empman", "EMPCODE", "Sum", "", "id"})
        EXPECT_FALSE(mdlTypeSet::IsSalaryIdentityKey(QString::fromLatin1(key))) << key;
}

// The main window's progress turns the event loop as it shows, as the program's does; meanwhile
// runs once, from that loop, as events that arrive while a command works.
class BusyMainWindow : public mdlMainWnd::MainWindowLink {
public:
    std::function<void()> meanwhile;
    QWidget* Window() override { return nullptr; }
    void SetProgressOn(const QString&) override {
        if (meanwhile) QTimer::singleShot(0, std::exchange(meanwhile, nullptr));
        QCoreApplication::processEvents();
    }
    void SetProgressValue(int) override {}
    void SetProgressOff(const QString&) override {}
    bool OpenFile(int) override { return false; }
};

// A right-click while the item grid menu's Delete still renumbers the rows (its progress turning the
// event loop) opens the next menu; the menu whose command runs stays until the command is over.
TEST_P(TypeSetExTest, AMenuOutlivesItsCommandWhenTheNextOneOpensMeanwhile) {
    open();
    MsgBoxCapture box(vbYes); // the delete's confirmation
    BusyMainWindow mainWindow;
    mdlLinks::KeepLinks<AppLinks> keep{mdlLinks::App()};
    mdlLinks::App().mainWindow = &mainWindow;
    QWidget* cells = w->grdLeft->viewport();
    const int before = w->grdLeft->Rows();
    auto shownPopup = [] {
        QMenu* m = nullptr;
        (void)QTest::qWaitFor([&] { return (m = qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
                              60000);
        return m;
    };

    // The row is chosen first: the right button leaves the current row where it is.
    QTest::mouseClick(cells, Qt::LeftButton, {}, QPoint(10, 30));
    QTest::mouseClick(cells, Qt::RightButton, {}, QPoint(10, 30));
    QPointer<QMenu> first = shownPopup();
    ASSERT_TRUE(first);
    QAction* del = nullptr;
    for (QAction* a : first->actions())
        if (a->text() == QStringLiteral("删除")) del = a;
    ASSERT_TRUE(del);
    const int stored = scalar(QStringLiteral("Select Count(*) From GZ_ZTB")).toInt();
    QPointer<QMenu> second;
    bool firstStayed = false;
    mainWindow.meanwhile = [&] {
        QTest::mouseClick(cells, Qt::RightButton, {}, QPoint(10, 30));
        second = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        firstStayed = !first.isNull();
    };
    QTest::mouseClick(first, Qt::LeftButton, {}, first->actionGeometry(del).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->grdLeft->Rows() == before - 1; }, 60000));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From GZ_ZTB")).toInt(), stored - 1);
    ASSERT_TRUE(second) << "the right-click meanwhile opens the next menu";
    EXPECT_NE(second, first);
    EXPECT_TRUE(firstStayed) << "the menu went while its command still ran";
    // Once its command is over the first menu goes; the second closes with Esc and goes too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 60000));
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 60000));
}

VR_INSTANTIATE_DB_TEST(TypeSetExTest);

} // namespace
