// The grouped type settings window: set-up from the TypeList row, the two modes, the item side
// (item grid, group tree, group toolbar, item menu) and closing. The detail side is in
// dlg_type_set_ex_detail.cpp.
#include "data/dlg_type_set_ex.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/settings_store.h"
#include "data/data_links.h"
#include "data/data_scope.h"
#include "data/dlg_grid_set.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_tree.h"
#include "data/grid_value_lists.h"
#include "data/grid_write.h"
#include "data/tree_index.h"
#include "platform/cmdbars/transient_menu.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// The buttons of the group toolbar and of the detail toolbars in their order; shown at start: 1,
// hidden: 0, not on that toolbar: -1.
struct ToolButton {
    const char* caption;
    // This key becomes the action's object name, so it is what GroupButton and DetailButton search
    // for and what the two click handlers receive. A changed key has to be changed in those places
    // and in iconOf too.
    const char* key;
    const char* tip;
    int group;
    int detail;
};

// The row order is the button order on both toolbars. A 0 still creates the action, only hidden,
// so that it can be shown later: GroupAddChild starts at 0 and Form_Load reveals it in tree mode.
// A -1 creates none.
const ToolButton kButtons[] = {
    {"增加", "Add", "增加", 0, 1},    {"下级", "GroupAddChild", "增加子结点", 0, -1},
    {"类似", "AddSame", "", -1, 0},   {"修改", "Edit", "修改", 1, 1},
    {"删除", "Delete", "删除", 1, 1}, {"导出", "Export", "导出到Excel", 1, 1},
    {"顶部", "Top", "", 1, 1},        {"向上", "Up", "", 1, 1},
    {"向下", "Down", "", 1, 1},       {"底部", "Bottom", "", 0, 0},
    {"保存", "Save", "", 0, 0},       {"打印", "PrintPreview", "", 0, 0},
    {"取消", "Cancel", "", 0, 0},     {"设置", "Set", "", 1, 1},
    {"退出", "Exit", "", 1, 1},
};

// The prefix test catches both Add and AddSame; GroupAddChild does not start with Add and is named
// on its own. Keys without a case, such as Set and PrintPreview, end at the plain file icon.
QStyle::StandardPixmap iconOf(const QString& key) {
    if (key.startsWith(QLatin1String("Add")) || key == QLatin1String("GroupAddChild"))
        return QStyle::SP_FileDialogNewFolder;
    if (key == QLatin1String("Delete")) return QStyle::SP_TrashIcon;
    if (key == QLatin1String("Edit")) return QStyle::SP_FileDialogDetailedView;
    if (key == QLatin1String("Export") || key == QLatin1String("Save")) return QStyle::SP_DialogSaveButton;
    if (key == QLatin1String("Top") || key == QLatin1String("Up")) return QStyle::SP_ArrowUp;
    if (key == QLatin1String("Down") || key == QLatin1String("Bottom")) return QStyle::SP_ArrowDown;
    if (key == QLatin1String("Exit") || key == QLatin1String("Cancel")) return QStyle::SP_DialogCloseButton;
    return QStyle::SP_FileIcon;
}

// Expects the key in lower case, which tbrGroup_ButtonClick provides. The 0 at the end means "no
// move", and the caller tests the result as a condition, so a key that is not a move passes on to
// the export test.
int moveTypeOf(const QString& k) {
    if (k == QLatin1String("first") || k == QLatin1String("top")) return mdlGridEx::MoveType::Top;
    if (k == QLatin1String("up")) return mdlGridEx::MoveType::Up;
    if (k == QLatin1String("down")) return mdlGridEx::MoveType::Down;
    if (k == QLatin1String("last") || k == QLatin1String("bottom")) return mdlGridEx::MoveType::Bottom;
    return 0;
}

} // namespace

// Only the widgets exist after construction. Init has to read the set next and Form_Load has to
// lay the window out after that; ShowTypeSetEx keeps this order.
dlgTypeSetEx::dlgTypeSetEx(QWidget* owner) : QDialog(owner) {
    setupUi();
}

dlgTypeSetEx::~dlgTypeSetEx() = default;

// Serves the group toolbar and both detail toolbars from kButtons. The index matters for detail
// toolbars only: it is captured by the click handlers and decides whether AddSame is left out.
QToolBar* dlgTypeSetEx::makeToolbar(const QString& name, bool detail, int index) {
    auto* bar = new QToolBar(this);
    bar->setObjectName(name);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const ToolButton& b : kButtons) {
        const int shown = detail ? b.detail : b.group;
        // Tree mode's detail toolbar has no 类似.
        if (shown < 0 || (detail && index == 1 && qstrcmp(b.key, "AddSame") == 0)) continue;
        const QString key = QString::fromLatin1(b.key);
        QAction* a = bar->addAction(style()->standardIcon(iconOf(key)), QString::fromUtf8(b.caption));
        a->setObjectName(key);
        a->setData(key);
        a->setToolTip(QString::fromUtf8(b.tip));
        a->setVisible(shown == 1);
        if (detail)
            connect(a, &QAction::triggered, this, [this, key, index] {
                // Both detail toolbars exist at the same time, but tbrTop_ButtonClick works on the
                // grid of the current mode. The page index is read at the click, not when the
                // toolbar is built, because Form_Load sets it later.
                if (index == m_pageIndex) tbrTop_ButtonClick(key);
            });
        else
            connect(a, &QAction::triggered, this, [this, key] { tbrGroup_ButtonClick(key); });
    }
    return bar;
}

// Builds the widgets of both modes before the mode is known; Form_Load hides the half that is not
// used. The signals are connected here too, ahead of any data, which is why grdLeft_RowChange has
// to wait for m_loaded.
void dlgTypeSetEx::setupUi() {
    setObjectName(QStringLiteral("dlgTypeSetEx"));
    setWindowTitle(QStringLiteral("类型设置"));
    resize(900, 600);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    tbrGroup = makeToolbar(QStringLiteral("tbrGroup"), false, 0);
    outer->addWidget(tbrGroup);

    elcMain = new QSplitter(this);
    elcMain->setObjectName(QStringLiteral("elcMain"));
    outer->addWidget(elcMain, 1);

    // The item side: the item grid (list mode) or the group tree (tree mode).
    auto* itemSide = new QWidget(elcMain);
    auto* itemLayout = new QVBoxLayout(itemSide);
    itemLayout->setContentsMargins(0, 0, 0, 0);
    grdLeft = new vgrid::FlexGrid(itemSide);
    grdLeft->setObjectName(QStringLiteral("grdLeft"));
    treeGroup = new QTreeWidget(itemSide);
    treeGroup->setObjectName(QStringLiteral("treeGroup"));
    treeGroup->setHeaderHidden(true);
    itemLayout->addWidget(grdLeft);
    itemLayout->addWidget(treeGroup);

    // The detail side: the lower pane of list mode (detail grid 0) or the pane beside the tree
    // (detail grid 1).
    auto* pageSide = new QWidget(elcMain);
    // A widget created with the splitter as parent becomes its next pane. The item side was
    // created first, so it is pane 0, and savePanes and restorePanes rely on that place.
    auto* pageLayout = new QVBoxLayout(pageSide);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    elcBottom = new QWidget(pageSide);
    elcBottom->setObjectName(QStringLiteral("elcBottom"));
    // No member keeps this page. Form_Load reaches it as the parent widget of grdPage[1], so that
    // grid must stay a direct child of the page.
    auto* treePage = new QWidget(pageSide);
    treePage->setObjectName(QStringLiteral("elcPage1"));
    pageLayout->addWidget(elcBottom);
    pageLayout->addWidget(treePage);
    for (int i = 0; i < 2; ++i) {
        QWidget* holder = i == 0 ? elcBottom : treePage;
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        // The toolbar is created as a child of the window, but adding it to the layout below moves
        // it under the holder. Hiding the holder therefore hides toolbar and grid together.
        tbrTop[size_t(i)] = makeToolbar(QStringLiteral("tbrTop%1").arg(i), true, i);
        grdPage[size_t(i)] = new vgrid::FlexGrid(holder);
        grdPage[size_t(i)]->setObjectName(QStringLiteral("grdPage%1").arg(i));
        l->addWidget(tbrTop[size_t(i)]);
        l->addWidget(grdPage[size_t(i)], 1);
    }
    lblMsg = new QLabel(QStringLiteral("说明："), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(true);
    outer->addWidget(lblMsg);

    // Moving between columns of the same row is ignored, as the details depend on the row alone
    // and would otherwise be queried again at each step.
    connect(grdLeft, &vgrid::FlexGrid::AfterRowColChange, this, [this](int oldRow, int, int newRow, int) {
        if (newRow != oldRow) grdLeft_RowChange(newRow);
    });
    connect(grdLeft, &vgrid::FlexGrid::ValidateEdit, this,
            [this](int r, int c, bool& cancel) { grdLeft_ValidateEdit(r, c, cancel); });
    connect(grdLeft, &vgrid::FlexGrid::AfterCollapse, this,
            [this](int r, int state) { grdLeft_AfterCollapse(r, state); });
    connect(treeGroup, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { treeGroup_Click(node); });
    connect(treeGroup, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* node) { treeGroup_Expand(node); });
    for (int i = 0; i < 2; ++i) {
        vgrid::FlexGrid* g = grdPage[size_t(i)];
        // The handlers ask DetailGrid() for their grid instead of being told which one sent the
        // signal. Events of the grid not in use must be dropped here, or they would be applied to
        // the other one.
        connect(g, &vgrid::FlexGrid::BeforeEdit, this, [this, i](int r, int c, bool& cancel) {
            if (i == m_pageIndex) grdPage_BeforeEdit(r, c, cancel);
        });
        connect(g, &vgrid::FlexGrid::ValidateEdit, this, [this, i](int r, int c, bool& cancel) {
            if (i == m_pageIndex) grdPage_ValidateEdit(r, c, cancel);
        });
        connect(g, &vgrid::FlexGrid::MouseDown, this, [this, i](int button, int, int, int) {
            if (button == 2 && i == m_pageIndex) PopupMenu(true)->popup(QCursor::pos());
        });
    }
    connect(grdLeft, &vgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 2) PopupMenu(false)->popup(QCursor::pos());
    });
}

// Gives null for a key that this toolbar was built without. Form_Load uses the result unchecked,
// so it may ask only for keys whose group value in kButtons is 0 or 1.
QAction* dlgTypeSetEx::GroupButton(const QString& key) const {
    return tbrGroup->findChild<QAction*>(key);
}

QAction* dlgTypeSetEx::DetailButton(int index, const QString& key) const {
    return tbrTop[size_t(index)]->findChild<QAction*>(key);
}

// Loading, editing, adding and deleting detail rows go through this choice, so the same code
// serves list mode (index 0) and tree mode (index 1). Before Form_Load the index is 0.
vgrid::FlexGrid* dlgTypeSetEx::DetailGrid() const {
    return grdPage[size_t(m_pageIndex)];
}

// True means refused. The position picks the right within the window's id: 1 to open it, 2 to add,
// 4 to delete, and 7 is asked before the detail grid is exported.
bool dlgTypeSetEx::denied(int position) const {
    return mdlSystem::RightDeniedMsg(mlngMsgID, position);
}

// The TypeList row is read from gDbSys, whichever connection is passed in; db only decides where
// the item and detail tables are used. If the row is missing, Init leaves early and a new window
// keeps a null mDbAdo, so nothing is loaded or written.
void dlgTypeSetEx::Init(int typeID, std::shared_ptr<vdb::Vollex11Conn> db, int showType) {
    m_typeID = typeID;
    ErrorBlock(this, "Init", typeID, [&] {
        if (!gDbSys) vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("系统配置库未打开"));
        RecordsetPtr rs =
            gDbSys->OpenRecordsetP(QStringLiteral("Select * From TypeList Where ID=?"), {typeID});
        // A null recordset is a failed query and is raised as an error, unlike an empty one, which
        // the next line leaves quietly.
        if (!rs) vdb::RaiseDbError(*gDbSys);
        if (rs->EOF_()) return;
        auto text = [&](const char* f) { return rs->Value(QString::fromLatin1(f)).toString(); };
        // Going through text lets an empty field count as 0 and a value such as "12.0" as 12.
        auto number = [&](const char* f) { return int(text(f).trimmed().toDouble()); };
        m_code = text("Code");
        m_caption = text("Name");
        m_detailTable = text("TableName");
        m_itemTable = text("TableGroup");
        m_gridType = number("GridType");
        m_gridTypeG = number("GridTypeG");
        m_gridTypeCmb = number("GridTypeCmb");
        // Cleared first so that a repeated Init does not mix the columns of two sets. writeCell
        // later looks typed codes up in this dictionary to find their names.
        m_colDic.Clear();
        mdlSystem::GetGridDispColList(m_gridTypeCmb, m_colDic, QStringLiteral("Key"));
        m_keyCaptionList = mdlSystem::GetGridDispKeyCaptionList(m_gridTypeCmb, m_colDic);
        m_showType = showType;
        // The window holds its own share of the connection, so the connection lives at least as
        // long as the window needs it. Without one given, the session's connection is used.
        mDbAdo = db ? std::move(db) : gSession.DbConn;
    });
}

// In the literal lists the number between # and ; is the stored value and the text after it is
// what the user sees. Choosing 预订 for State thus hands 2 to writeCell through ComboData().
void dlgTypeSetEx::applyCombos(vgrid::FlexGrid* grid) {
    const std::pair<const char*, QString> lists[] = {
        {"CodeName", m_keyCaptionList},
        {"TypeF", QStringLiteral("|#2;文本项目|#0;工资项目|#1;计算项目|#-1;所得税项目")},
        {"State", QStringLiteral("|#0;可供|#1;开单|#2;预订|#3;整理清洁|#4;维修|#5;保留|#6;停用")},
        {"DataType", QStringLiteral("#0;自动型|#8;字符串|#5;数字型|#11;布尔型|#7;日期型")},
        {"Alignment", QStringLiteral("#1;左对齐|#4;居中|#7;右对齐")},
    };
    for (const auto& [key, list] : lists) {
        const int c = grid->ColIndex(QString::fromLatin1(key));
        // A grid without one of these columns is passed over, so the same lists can be offered to
        // both detail grids. Column 0 is left out as well.
        if (c > 0) grid->SetColComboList(c, list);
    }
}

void dlgTypeSetEx::setHeaderBehaviour(vgrid::FlexGrid* grid) {
    grid->SetExplorerBar(7); // sort on a header click, show the sort sign, drag columns
}

// The grid type is part of the name, so sets with different grid types keep separate pane sizes.
// Grid type 8003 in tree mode gives "dlgTypeSetExelcMain8003W0".
QString dlgTypeSetEx::paneName(const char* suffix) const {
    return objectName() + QStringLiteral("elcMain") + QString::number(m_gridType) +
           QString::fromLatin1(suffix);
}

void dlgTypeSetEx::restorePanes() {
    const bool tree = m_showType != 0;
    // W0 holds the width of the tree, H1 the height of the item grid. With nothing stored the
    // default 0 comes back and the splitter keeps its own division.
    const int size = mdlReg::GetRegSetting(paneName(tree ? "W0" : "H1"), 0).toInt();
    if (size > 0) {
        QList<int> sizes = elcMain->sizes();
        if (sizes.size() == 2) {
            const int total = sizes[0] + sizes[1];
            // Before the first layout the panes have no size yet: the rest goes to the details.
            elcMain->setSizes({size, std::max(total - size, size)});
        }
    }
}

// Only the first pane's size is stored, as restorePanes works the second out from the total. The
// name must be built exactly as it is there, or the size is not found again.
void dlgTypeSetEx::savePanes() {
    const QList<int> sizes = elcMain->sizes();
    if (sizes.isEmpty()) return;
    mdlReg::SaveRegSetting(paneName(m_showType != 0 ? "W0" : "H1"), sizes[0]);
}

// Needs the tables and grid types that Init read, and the final m_showType: the widgets are
// switched to the mode here and SetParm alone does not switch them afterwards.
bool dlgTypeSetEx::Form_Load() {
    // Has to come before the check, because denied() asks for the rights under this id.
    mlngMsgID = kMsgID;
    if (denied(1)) {
        m_loaded = false;
        // ShowTypeSetEx sets the window to be deleted on closing, so this call also schedules its
        // deletion. A caller that gets false must not use the window any more.
        close();
        return false;
    }
    auto step = [this](const char* name, const std::function<void()>& body) {
        ErrorBlock(this, name, {}, body);
    };
    step("Form_Load", [&] {
        for (vgrid::FlexGrid* g : grdPage) {
            mdlGridEx::GridApplyDisp(g, m_gridType, true);
            g->SetEditable(2);
        }
    });
    const bool tree = m_showType != 0;
    if (tree) {
        grdLeft->hide();
        treeGroup->show();
        elcBottom->hide();
        grdPage[1]->parentWidget()->show();
        elcMain->setOrientation(Qt::Horizontal);
        // LoadIndex is not given a table name, so the tree has to be told its table before the
        // first load.
        mdlIndex::SetTreeTable(treeGroup, m_itemTable);
        GroupButton(QStringLiteral("GroupAddChild"))->setVisible(true);
        GroupButton(QStringLiteral("Edit"))->setVisible(true);
        // The tree branch of tbrGroup_ButtonClick has no case for moving or exporting, so these
        // buttons would do nothing here.
        for (const char* k : {"Top", "Up", "Down", "Bottom", "Export"})
            GroupButton(QString::fromLatin1(k))->setVisible(false);
        step("Form_Load", [&] {
            if (!mDbAdo) return;
            bool showCode = false;
            QString condition;
            // The null node stands for the top of the tree. treeGroup_Expand makes the same call
            // with the node that was opened.
            mdlIndex::LoadIndex(treeGroup, *mDbAdo, nullptr, 0, showCode, QString(), condition);
            mdlIndex::ExpandNode(treeGroup);
        });
        m_pageIndex = 1;
    } else {
        treeGroup->hide();
        grdLeft->show();
        elcBottom->show();
        grdPage[1]->parentWidget()->hide();
        elcMain->setOrientation(Qt::Vertical);
        step("Form_Load", [&] {
            mdlGridEx::GridApplyDisp(grdLeft, m_gridTypeG, true);
            grdLeft->SetEditable(2);
            if (mDbAdo && !m_itemTable.isEmpty())
                mdlGridEx::LoadGridBySQL(grdLeft, *mDbAdo,
                                         QStringLiteral("Select * From  ") + m_itemTable +
                                             QStringLiteral(" Order By OrderNo"),
                                         true, 0, true);
        });
        m_pageIndex = 0;
    }
    // Comes after GridApplyDisp has laid out the columns, because applyCombos finds them by key
    // and passes over those it does not find.
    for (vgrid::FlexGrid* g : grdPage) {
        applyCombos(g);
        setHeaderBehaviour(g);
    }
    step("Form_Load", [&] { mdlGridEx::InitGridComboList(grdLeft, m_gridTypeG, false); });
    setHeaderBehaviour(grdLeft);
    lblMsg->show();
    lblMsg->setText(
        m_code.compare(QLatin1String("ZTSZ"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("注意:ID,EmpID,CurMonQJDays,CQDays,EmpCode,EmpName,Sum,SJ,YFGZ等字段不能删除"
                             "\r首次做工资帐套可以在下方点击右键利用自动填充数据功能！")
            : QStringLiteral("注意:ID,Code,Name等系统字段不要删除！"));
    setWindowTitle(m_caption);
    // The window's place comes back before the panes, as restorePanes shares out the splitter's
    // present total. The same grid type number is used for saving in done().
    mdlReg::LoadFormPosEx(*this, QString::number(m_gridType));
    restorePanes();
    // Row changes signalled while the item grid was being filled were ignored until now, which
    // avoids detail queries during loading. That is why the first item has to be loaded by an
    // explicit call below.
    m_loaded = true;
    // The first item's details show at once, as a change of the current row would load them.
    if (!tree && grdLeft->Rows() > grdLeft->FixedRows()) grdLeft_RowChange(grdLeft->Row());
    return true;
}

// Header rows and the out-of-range row of an empty grid are ignored, leaving the current item as
// it was. Otherwise the row's ID becomes mlngCurTypeID, which is also the ObjID given to detail
// rows added later.
void dlgTypeSetEx::grdLeft_RowChange(int newRow) {
    if (!m_loaded || newRow < grdLeft->FixedRows() || newRow >= grdLeft->Rows()) return;
    const int c = grdLeft->ColIndex(QStringLiteral("ID"));
    if (c < 0) return;
    mlngCurTypeID = int(grdLeft->TextMatrix(newRow, c).trimmed().toDouble());
    LoadDetails(mlngCurTypeID);
}

void dlgTypeSetEx::treeGroup_Click(QTreeWidgetItem* node) {
    if (!node) return;
    const int id = mdlIndex::NodeID(node);
    // A second click on the current group keeps the detail rows as they are, without another
    // query.
    if (id == mlngCurTypeID) return;
    mlngCurTypeID = id;
    LoadGridInfo(id);
}

void dlgTypeSetEx::treeGroup_Expand(QTreeWidgetItem* node) {
    if (!mDbAdo) return;
    ErrorBlock(this, "treeGroup_Expand", {}, [&] {
        bool showCode = false;
        QString condition;
        mdlIndex::LoadIndex(treeGroup, *mDbAdo, node, 0, showCode, QString(), condition);
    });
}

// Acts on expanding only. The node and its first child are read before anything is loaded, since
// loading changes the rows beneath the group. A first child marked kPlaceholderMembers shows that
// the employees are still to be fetched; the sub-groups are asked for in either case.
void dlgTypeSetEx::grdLeft_AfterCollapse(int row, int state) {
    if (state != vgrid::Collapse::Expanded || row < grdLeft->FixedRows() || row >= grdLeft->Rows() || !mDbAdo)
        return;
    ErrorBlock(this, "grdLeft_AfterCollapse", row, [&] {
        const vgrid::FlexNode node = grdLeft->GetNode(row);
        const int first = grdLeft->GetNodeRow(row, vgrid::NodeRel::FirstChild);
        if (first >= 0 && grdLeft->RowData(first).toInt() == mdlGridEx::kPlaceholderMembers)
            mdlGridEx::LoadGridChild(grdLeft, *mDbAdo, QStringLiteral("RS_Employee"), node, QStringLiteral("GroupID"));
        mdlGridEx::LoadGridIndex(grdLeft, *mDbAdo, m_itemTable, node);
    });
}

void dlgTypeSetEx::grdLeft_ValidateEdit(int row, int col, bool& cancel) {
    if (m_detailTable.isEmpty() || !mDbAdo) return;
    // During validation EditText() is the new text while TextMatrix() still holds the old one. If
    // they are equal, no statement is run.
    const QString text = grdLeft->EditText();
    if (text == grdLeft->TextMatrix(row, col)) return;
    // Only a rewrite of the row's own ID is refused: its detail rows hang on it.
    if (!writeCell(grdLeft, m_itemTable, row, col, text, false)) cancel = true;
}

void dlgTypeSetEx::tbrGroup_ButtonClick(const QString& key) {
    const QString k = key.toLower();
    const bool tree = m_showType != 0;
    ErrorBlock(this, "tbrGroup_ButtonClick", key, [&] {
        // Tested before the connection, so that the window can also be closed when it has none.
        if (k == QLatin1String("exit")) {
            close();
            return;
        }
        if (!mDbAdo) return;
        if (tree) {
            if (k == QLatin1String("groupadd") || k == QLatin1String("add"))
                mdlIndex::IndexAdd(treeGroup, *mDbAdo, 0);
            else if (k == QLatin1String("groupaddchild") || k == QLatin1String("addchild"))
                mdlIndex::IndexAdd(treeGroup, *mDbAdo, 1);
            else if (k == QLatin1String("groupedit") || k == QLatin1String("edit"))
                mdlIndex::IndexReName(treeGroup, *mDbAdo, QString());
            // The toolbar's 删除 (key "Delete") deletes the group as "groupdel" and "del" do.
            else if (k == QLatin1String("groupdel") || k == QLatin1String("del") ||
                     k == QLatin1String("delete"))
                mdlIndex::IndexDel(treeGroup, *mDbAdo, m_detailTable, true, false);
            // Keeps tree commands away from the code below, which works on the item grid that tree
            // mode hides.
            return;
        }
        // Items are added and deleted only with the window's add and delete rights.
        if (k == QLatin1String("add")) {
            if (!denied(2))
                mdlGridEx::GridAddRowToDB(grdLeft, 6, *mDbAdo, m_itemTable, QString(), QVariant());
        } else if (k == QLatin1String("del") || k == QLatin1String("delete")) {
            if (!denied(4)) mdlGridEx::GridDelFromDBEx(grdLeft, *mDbAdo, m_itemTable, m_detailTable, false);
        } else if (const int move = moveTypeOf(k)) {
            mdlGridEx::ProcGridMove(grdLeft, move, true, *mDbAdo, m_itemTable);
        } else if (k == QLatin1String("export") || k == QLatin1String("excel")) {
            exportGrid(grdLeft);
        }
    });
}

void dlgTypeSetEx::exportGrid(vgrid::FlexGrid* grid) {
    // The export is a link that another part of the program fills in. While it is empty the user
    // is told that the function is not available.
    if (mdlLinks::Data().procExport)
        mdlLinks::Data().procExport(this, grid, windowTitle());
    else
        NotAvailableMsg(QStringLiteral("导出"));
}

void dlgTypeSetEx::columnSettings(vgrid::FlexGrid* grid, int gridType) {
    (void)gridType; // the layout keeps its grid type in the grid's tag
    mdlGridEx::ShowGridSet(grid, mlngMsgID);
}

// Builds a new menu at each call and leaves showing it to the caller. The choice of entries
// depends on the grid clicked and, for the detail grid, on the set's grid type; each entry carries
// only its id and runs through MenuCommand.
QMenu* dlgTypeSetEx::PopupMenu(bool detail) {
    auto* menu = new TransientMenu(this);
    menu->setObjectName(QStringLiteral("Popup"));
    ErrorBlock("mdlPublic", "ShowPopupMenu", {}, [&] {
        auto add = [&](const char* caption, int id, bool group) {
            if (group) menu->addSeparator();
            QAction* a = menu->addAction(QString::fromUtf8(caption));
            a->setData(id);
            connect(a, &QAction::triggered, this, [this, id] { MenuCommand(id); });
        };
        if (detail) {
            add("增加", 1, false);
            add("删除", 3, false);
            add("显示隐藏列", 5, true);
            if (m_gridType == 8003) add("自动填充数据", 4, true);
        } else {
            add("增加", 11, false);
            add("删除", 12, false);
            add("显示隐藏列", 14, true);
        }
    });
    return menu;
}

void dlgTypeSetEx::MenuCommand(int id) {
    ErrorBlock(this, "MenuCommand", id, [&] {
        switch (id) {
        case 11:
            if (mDbAdo && !denied(2))
                mdlGridEx::GridAddRowToDB(grdLeft, 6, *mDbAdo, m_itemTable, QString(), QVariant());
            break;
        case 12:
            if (mDbAdo && !denied(4))
                mdlGridEx::GridDelFromDBEx(grdLeft, *mDbAdo, m_itemTable, m_detailTable, false);
            break;
        case 14:
            columnSettings(grdLeft, m_gridTypeG);
            break;
        case 1:
            // The second argument leaves the new row's State cell as it was filled on adding; the
            // toolbar's Add passes true and shows 0 there.
            addDetailRow(true, false);
            break;
        case 3:
            if (!denied(4)) deleteDetailRows(false);
            break;
        case 5:
            columnSettings(DetailGrid(), m_gridType);
            break;
        case 4:
            AutoFillGrid();
            break;
        default:
            break;
        }
    });
}

// Closing a visible dialog also arrives here, through reject(). The sizes are saved before the
// base class hides the window.
void dlgTypeSetEx::done(int r) {
    mdlReg::SaveFormPosEx(*this, QString::number(m_gridType));
    // One name serves all sets, so it keeps the last current item of whichever window was closed
    // last.
    mdlReg::SaveRegSetting(QStringLiteral("ObjID"), mlngCurTypeID);
    savePanes();
    QDialog::done(r);
}

namespace mdlTypeSet {

namespace {

// The area set lives in the configuration database, where the address pickers read it; it is
// edited there whichever command opens it.
const TypeSetCommand kCommands[] = {
    {1218, 79, false, 0, false}, {1303, 21, false, 0, false}, {1355, 27, false, 0, false},
    {1357, 30, true, 1, false},  {1199, 261, false, 0, true},
};

// Turns null by itself when the window is deleted, so a closed window leaves no dangling pointer.
// Only modeless windows are stored here.
QPointer<dlgTypeSetEx> gShown;

} // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// deleted.
const TypeSetCommand* TypeSetCommandOf(int commandID) {
    for (const TypeSetCommand& c : kCommands)
        if (c.commandID == commandID) return &c;
    return nullptr;
}

dlgTypeSetEx* ShowTypeSetEx(int commandID, QWidget* owner) {
    const TypeSetCommand* c = TypeSetCommandOf(commandID);
    if (!c) return nullptr;
    // Visibility is tested because a closed window may still exist until its delayed deletion;
    // such a window must not be raised.
    if (gShown && gShown->isVisible() && gShown->TypeID() == c->typeID && !c->modal) {
        gShown->raise();
        gShown->activateWindow();
        return gShown;
    }
    // A window laid out for another set cannot show this one: it makes way for a new one.
    if (gShown) gShown->close();
    auto* w = new dlgTypeSetEx(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->Init(c->typeID, c->configDb ? gDbSys : nullptr, 0);
    // Must follow Init, which has just set the mode to 0. For command 1357 this changes it to 1,
    // so Form_Load lays out the tree.
    if (c->showType) w->SetParm(c->showType);
    if (!w->Form_Load()) return nullptr; // refused: the window has closed itself
    if (c->modal) {
        // Returns once the window is closed. Being set to delete on closing, the window is gone by
        // then, so the caller gets null.
        w->exec();
        return nullptr;
    }
    // Stored only after Form_Load has succeeded, so a refused window is not found by the next
    // call.
    gShown = w;
    w->setModal(false);
    w->show();
    return w;
}

} // namespace mdlTypeSet
