// The column settings dialog: building the window, loading a grid type, the editing rules, the
// toolbar and closing. Saving and adding rows are in dlg_grid_set_save.cpp.
#include "data/dlg_grid_set.h"

#include "app/tool_buttons.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "core/text_convert.h"
#include "data/data_links.h"
#include "data/grid_func_check.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_select.h"
#include "data/grid_write.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <iterator>

namespace {

// One column of the settings list. The key is what col, cell and setCell look up, so the columns
// can be reordered here without touching the code that uses them; a width of 0 leaves the grid's
// own width.
struct ColDef {
    const char* key;
    const char* caption;
    int width;
};
// Column 0 holds the order number.
const ColDef kCols[] = {
    {"", "", 600},
    {"ID", "", 0},
    {"IsShow", "显示", 500},
    {"Key", "编码", 1400},
    {"Name", "名称", 1400},
    {"Caption", "显示标题", 1800},
    {"SqlNo", "排序次序", 900},
    {"SortMode", "升降序", 800},
    {"Width", "宽度", 700},
    {"DataType", "数据类型", 1000},
    {"Format", "格式", 1000},
    {"EditType", "编辑方式", 1200},
    {"Alignment", "对齐方式", 1000},
    {"SQLFlag", "查询标志", 900},
    {"TotalFunc", "汇总类型", 900},
};

// The entries of these lists must match what loadRows puts into the cells: the number before the
// semicolon for DataType and Alignment, the word itself for SortMode, EditType and TotalFunc.
const QString kSortList = QStringLiteral("Asc|Desc");
const QString kDataTypeList = QStringLiteral("#0;自动型|#8;字符串|#5;数字型|#11;布尔型|#7;日期型");
const QString kAlignList = QStringLiteral("#1;左对齐|#4;居中|#7;右对齐");
const QString kEditTypeList = QStringLiteral("tpEdit|tpButtonEdit|tpDropDown|tpRead|tpDate|tpCheck");
const QString kTotalList = QStringLiteral("Sum|Avg");

// One toolbar button. The key becomes the action's object name and its data, and is what
// tbrTop_ButtonClick receives on a click.
struct ToolButton {
    const char* caption;
    const char* key;
    QStyle::StandardPixmap icon;
};
// The buttons appear in this order. A key added here also needs a branch in tbrTop_ButtonClick,
// without which its button does nothing.
const ToolButton kButtons[] = {
    {"顶部", "Top", QStyle::SP_ArrowUp},
    {"向上", "Up", QStyle::SP_ArrowUp},
    {"向下", "Down", QStyle::SP_ArrowDown},
    {"底部", "Bottom", QStyle::SP_ArrowDown},
    {"增加", "Add", QStyle::SP_FileDialogNewFolder},
    {"删除", "Delete", QStyle::SP_TrashIcon},
    {"确定", "OK", QStyle::SP_DialogOkButton},
    {"应用", "Apply", QStyle::SP_DialogApplyButton},
    {"导出", "Export", QStyle::SP_DialogSaveButton},
    {"取消", "Cancel", QStyle::SP_DialogCancelButton},
};

// Keys whose rows the system needs; they may be hidden, never deleted.
const QStringList kSystemKeys{QStringLiteral("id"),   QStringLiteral("groupid"), QStringLiteral("orderno"),
                              QStringLiteral("code"), QStringLiteral("name"),    QStringLiteral("seqno")};

// Runs one part of opening or closing by itself: a standard exception ends that part silently and
// the next one still runs, so an unreadable stored setting does not keep the window from opening.
template <class F> void step(F&& body) {
    try {
        body();
    } catch (const std::exception&) {
    }
}

QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// A null or a text that does not begin with a number gives "0", so number cells are not left
// blank.
QString numberText(const QVariant& v) {
    return QString::number(mdlConvert::LeadingOf(textOf(v)).value_or(0));
}

} // namespace

// Builds the empty window. Init and then Form_Load have to follow before it is shown, as in
// ShowGridSet.
dlgGridSet::dlgGridSet(QWidget* owner) : QDialog(owner) {
    setupUi();
}

dlgGridSet::~dlgGridSet() = default;

// Creates the controls from top to bottom and connects those below the toolbar last, so that
// setting their first values runs no handler.
void dlgGridSet::setupUi() {
    setObjectName(QStringLiteral("dlgGridSet"));
    setWindowTitle(QStringLiteral("列设置"));
    resize(900, 560);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    tbrTop = new QToolBar(this);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    tbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const ToolButton& b : kButtons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* a = tbrTop->addAction(style()->standardIcon(b.icon), QString::fromUtf8(b.caption));
        a->setObjectName(key);
        a->setData(key);
        // The key is captured by value because the loop variable is gone by the time the button is
        // clicked.
        connect(a, &QAction::triggered, this, [this, key] { tbrTop_ButtonClick(key); });
    }
    outer->addWidget(tbrTop);

    auto* top = new QGridLayout;
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    auto edit = [this](const char* name, const char* text) {
        auto* e = new QLineEdit(QString::fromUtf8(text), this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaximumWidth(80);
        return e;
    };
    cmbGrid = new QComboBox(this);
    cmbGrid->setObjectName(QStringLiteral("cmbGrid"));
    // These first texts stay until loadRows finds the grid type's row in GridList.
    txtRowHeigh = edit("txtRowHeigh", "300");
    txtFixRows = edit("txtFixRows", "1");
    txtFrozenCols = edit("txtFrozenCols", "0");
    chkWordWrap = new QCheckBox(QStringLiteral("表格宽度不够时文字自动换行"), this);
    chkWordWrap->setObjectName(QStringLiteral("chkWordWrap"));
    chkShow = new QCheckBox(QStringLiteral("隐藏不显示的列"), this);
    chkShow->setObjectName(QStringLiteral("chkShow"));
    chkSqlNo = new QCheckBox(QStringLiteral("显示排序设置（次序>0才参与排序）"), this);
    chkSqlNo->setObjectName(QStringLiteral("chkSqlNo"));
    top->addWidget(label("当前表格："), 0, 0);
    top->addWidget(cmbGrid, 0, 1, 1, 5);
    top->addWidget(label("行高"), 1, 0);
    top->addWidget(txtRowHeigh, 1, 1);
    top->addWidget(label("列表头行数"), 1, 2);
    top->addWidget(txtFixRows, 1, 3);
    top->addWidget(label("固定列"), 1, 4);
    top->addWidget(txtFrozenCols, 1, 5);
    top->addWidget(chkWordWrap, 2, 0, 1, 2);
    top->addWidget(chkShow, 2, 2, 1, 2);
    top->addWidget(chkSqlNo, 2, 4, 1, 2);
    outer->addLayout(top);

    grdCols = new vgrid::FlexGrid(this);
    grdCols->setObjectName(QStringLiteral("grdCols"));
    setupGrid();
    outer->addWidget(grdCols, 1);

    auto* funcRow = new QHBoxLayout;
    txtFuncList = new QPlainTextEdit(this);
    txtFuncList->setObjectName(QStringLiteral("txtFuncList"));
    txtFuncList->setMaximumHeight(70);
    cmdCheck = new QPushButton(QStringLiteral("检查公式"), this);
    cmdCheck->setObjectName(QStringLiteral("cmdCheck"));
    auto* funcSide = new QVBoxLayout;
    funcSide->addWidget(label("执行参数等式注意用;分开"));
    funcSide->addWidget(cmdCheck);
    funcRow->addWidget(txtFuncList, 1);
    funcRow->addLayout(funcSide);
    outer->addLayout(funcRow);

    // This signal also comes when code changes the selection, so InitSetting blocks it while
    // filling the box. The check boxes below use clicked, which setChecked does not emit, so they
    // can be preset without running their handlers.
    connect(cmbGrid, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { cmbGrid_Click(); });
    connect(chkShow, &QCheckBox::clicked, this, [this] { chkShow_Click(); });
    connect(chkSqlNo, &QCheckBox::clicked, this, [this] { chkSqlNo_Click(); });
    connect(cmdCheck, &QPushButton::clicked, this, [this] { cmdCheck_Click(); });
    // The two edit handlers give their answer through the cancel reference: true refuses the edit.
    connect(grdCols, &vgrid::FlexGrid::BeforeEdit, this,
            [this](int r, int c, bool& cancel) { grdCols_BeforeEdit(r, c, cancel); });
    connect(grdCols, &vgrid::FlexGrid::ValidateEdit, this,
            [this](int r, int c, bool& cancel) { grdCols_ValidateEdit(r, c, cancel); });
}

// Sets up what does not depend on the grid type: columns, headings, cell types and hidden columns.
// The combo lists and the rows come with loadRows.
void dlgGridSet::setupGrid() {
    grdCols->SetCols(int(std::size(kCols)));
    grdCols->SetRows(1);
    grdCols->SetFixedRows(1);
    grdCols->SetFixedCols(1);
    grdCols->SetEditable(2);
    grdCols->SetSelectionMode(vgrid::SelMode::ListBox);
    for (int c = 0; c < int(std::size(kCols)); ++c) {
        // The keys have to be set before the lines after the loop, since col finds a column by its
        // key.
        grdCols->SetColKey(c, QString::fromLatin1(kCols[c].key));
        grdCols->SetTextMatrix(0, c, QString::fromUtf8(kCols[c].caption));
        if (kCols[c].width > 0) grdCols->SetColWidth(c, kCols[c].width);
    }
    grdCols->SetColDataType(0, vgrid::DataType::Long);
    grdCols->SetColDataType(col("IsShow"), vgrid::DataType::Boolean);
    grdCols->SetColDataType(col("SQLFlag"), vgrid::DataType::Boolean);
    grdCols->SetColHidden(col("ID"), true);
    grdCols->SetColHidden(col("Name"), true);
    grdCols->SetColHidden(col("EditType"), true);
    // Rows are top-level nodes, so the moves take them as units.
    grdCols->SetOutlineCol(1);
    grdCols->SetOutlineBar(5);
}

QAction* dlgGridSet::Button(const QString& key) const {
    return mdlControl::ToolButton(tbrTop, key);
}

int dlgGridSet::col(const char* key) const {
    return grdCols->ColIndex(QString::fromLatin1(key));
}

// A key without a column reads as an empty text, and setCell ignores it, so callers need not test
// for the column.
QString dlgGridSet::cell(int row, const char* key) const {
    const int c = col(key);
    return c < 0 ? QString() : grdCols->TextMatrix(row, c);
}

void dlgGridSet::setCell(int row, const char* key, const QString& text) {
    const int c = col(key);
    if (c >= 0) grdCols->SetTextMatrix(row, c, text);
}

// Stores the arguments without loading anything; Form_Load reads them, so this must run first.
// mlngGridType later follows the choice in the box, while mlngInitGridType is set here to the type
// the dialog was opened with.
void dlgGridSet::Init(vgrid::FlexGrid* Grid, int lGridType, int lShowSqlNo, vgrid::FlexGrid* GridSum) {
    mGrid = Grid;
    mlngGridType = mlngInitGridType = lGridType;
    mlngShowSqlNo = lShowSqlNo;
    mGridSum = GridSum;
}

// One of the two rights being denied is enough. Without a permissions link nobody is denied.
bool dlgGridSet::adminDenied() const {
    auto* perms = mdlLinks::Data().permissions;
    return perms && (perms->IsOperDenied(1073, 1) || perms->IsOperDenied(1249, 1));
}

// Checks the rights, restores the stored view settings and loads the grid type. On false the
// caller must not run the dialog.
bool dlgGridSet::Form_Load() {
    if (adminDenied()) {
        MsgBox(QStringLiteral(
                   "您没有权限执行此项操作，只有管理员才有此权限！在【文件】-【操作员管理】或【用户管理】可"
                   "以设置权限管理！"),
               vbExclamation);
        close();
        return false;
    }
    // A caller that names a grid type is held to it; with 0 the user may choose in the box.
    if (mlngGridType >= 1) cmbGrid->setEnabled(false);
    step([&] {
        // Kept separately for each grid type: type 12 uses the setting "chkShow12", which
        // Form_Unload writes.
        chkShow->setChecked(
            mdlReg::GetRegSetting(QStringLiteral("chkShow") + QString::number(mlngGridType), 0).toInt() != 0);
    });
    step([&] { chkSqlNo->setChecked(mlngShowSqlNo != 0); });
    step([&] { mdlReg::LoadFormPosEx(*this, QString::number(mlngGridType)); });
    // From here on done() stores the position and the check box; a dialog refused above has
    // nothing to store.
    m_loaded = true;
    InitSetting();
    return true;
}

// Fills the box with the GridList rows of the grid type, selects the entry and loads its columns.
// When the type is not found, the column list stays empty.
void dlgGridSet::InitSetting() {
    ErrorBlock(this, "InitSetting", "ndParent", [&] {
        if (!gDbSys) vb::Err().Raise(91, QStringLiteral("系统配置数据库未打开"));
        RecordsetPtr rs = gDbSys->OpenRecordsetP(QStringLiteral("Select * From GridList where GridType =?"),
                                                 {mlngGridType});
        if (!rs) vdb::RaiseDbError(*gDbSys);
        // Adding the first item to an empty combo box selects it, which would start a load in the
        // middle of the filling.
        const QSignalBlocker block(cmbGrid);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString chinese = textOf(rs->Value(QStringLiteral("ChineseName")));
            const int type = mdlConvert::LeadingOf(textOf(rs->Value(QStringLiteral("GridType")))).value_or(0);
            setWindowTitle(QStringLiteral("列设置[%1][GridType=%2]").arg(chinese).arg(mlngGridType));
            // The type is kept as the item's data, which findData below and cmbGrid_Click rely on;
            // the text is for reading.
            cmbGrid->addItem(chinese + textOf(rs->Value(QStringLiteral("TblName"))) +
                                 QStringLiteral(" GridType=") + QString::number(type),
                             type);
        }
        rs->Close();
    });
    const int i = cmbGrid->findData(mlngGridType);
    if (i < 0) return;
    {
        // Blocked so that the selection does not load by itself. The direct call below loads
        // exactly once, also when the entry was already selected and no signal would come.
        const QSignalBlocker block(cmbGrid);
        cmbGrid->setCurrentIndex(i);
    }
    cmbGrid_Click();
}

// Serves both the user's choice and the first load from InitSetting. On the first load the type
// equals mlngGridType, so no question about saving is asked.
void dlgGridSet::cmbGrid_Click() {
    const int type = cmbGrid->currentData().toInt();
    if (type != mlngGridType && IsChangeGrid &&
        MsgBox(QStringLiteral("网格设置已经更改，是否保存更改？"), vbYesNo + vbQuestion) == vbYes)
        SaveGridSetting();
    // Changed after the saving, because until then mlngGridType and the rows in the list still
    // belong to the former type.
    mlngGridType = type;
    loadRows(type);
}

// Loads a grid type in two parts: its GridList row into the boxes above and below the list, then
// its GridDisp rows into the list in OrderNo order.
void dlgGridSet::loadRows(int n) {
    // The former type's table and rows go first, so a failure further down does not leave them
    // standing under the new type.
    mstrTblName.clear();
    mRsTbl.reset();
    grdCols->SetRows(grdCols->FixedRows());
    ErrorBlock(this, "cmbGrid_Click", "ndParent", [&] {
        if (!gDbSys) vb::Err().Raise(91, QStringLiteral("系统配置数据库未打开"));
        RecordsetPtr list =
            gDbSys->OpenRecordsetP(QStringLiteral("Select * From GridList Where GridType=? "), {n});
        if (!list) vdb::RaiseDbError(*gDbSys);
        // The boxes show what the save writes back: the grid type's row itself.
        if (!list->EOF_()) {
            // A field that this configuration database does not have reads as "0", so older
            // layouts still load.
            auto number = [&](const char* field) {
                return list->HasField(QString::fromLatin1(field))
                           ? numberText(list->Value(QString::fromLatin1(field)))
                           : QStringLiteral("0");
            };
            const int height = number("RowHeight").toInt();
            // Heights below 270, including the 0 of a missing or empty field, are shown as 300;
            // 270 itself is kept.
            txtRowHeigh->setText(QString::number(height < 270 ? 300 : height));
            chkWordWrap->setChecked(number("WordWrap").toInt() != 0);
            txtFixRows->setText(number("FixRows"));
            txtFrozenCols->setText(number("FrozenCols"));
            if (list->HasField(QStringLiteral("FuncList")))
                txtFuncList->setPlainText(textOf(list->Value(QStringLiteral("FuncList"))));
            mstrTblName = textOf(list->Value(QStringLiteral("TblName"))).trimmed();
        }
        list->Close();
        // The condition is false for every row, so the record set brings the table's fields
        // without any data. It stays null when there is no table name or no open account set.
        if (!mstrTblName.isEmpty() && gSession.DbConn && gSession.DbConn->IsOpen())
            mRsTbl = gSession.DbConn->OpenRecordset(QStringLiteral("Select * From ") + mstrTblName +
                                                    QStringLiteral(" Where 1=-1"));

        RecordsetPtr rs = gDbSys->OpenRecordsetP(
            QStringLiteral("Select * From GridDisp Where GridType=? Order By OrderNo"), {n});
        if (!rs) vdb::RaiseDbError(*gDbSys);
        m_hasSortMode = rs->HasField(QStringLiteral("SortMode"));
        m_hasEditType = rs->HasField(QStringLiteral("EditType"));
        // An older configuration gets the sort column; the record set open already shows it empty.
        if (!m_hasSortMode)
            m_hasSortMode = gDbSys->Execute(QStringLiteral(" alter table GridDisp add SortMode varchar(50) "), 600);
        // Asks for both the configuration version and the field itself; otherwise the Name cells
        // stay empty.
        const bool hasName = gSession.SysDBVer >= 2 && rs->HasField(QStringLiteral("Name"));

        grdCols->SetWordWrap(true);
        grdCols->SetColComboList(col("DataType"), kDataTypeList);
        grdCols->SetColComboList(col("Alignment"), kAlignList);
        grdCols->SetColComboList(col("EditType"), kEditTypeList);
        grdCols->SetColComboList(col("SortMode"), kSortList);
        grdCols->SetColComboList(col("TotalFunc"), kTotalList);
        // Applied before the rows are read, so the list comes up in the view last chosen with the
        // sort check box.
        setViewColumns(mlngShowSqlNo != 0, true);

        for (; !rs->EOF_(); rs->MoveNext()) {
            const int r = grdCols->Rows();
            grdCols->SetRows(r + 1);
            // Gives a null value for a field the table lacks, which the helpers turn into "0" or
            // an empty text.
            auto field = [&](const char* name) {
                const QString f = QString::fromLatin1(name);
                return rs->HasField(f) ? rs->Value(f) : QVariant();
            };
            grdCols->SetTextMatrix(r, 0, numberText(field("OrderNo")));
            setCell(r, "ID", numberText(field("ID")));
            setCell(r, "SqlNo", numberText(field("SqlNo")));
            setCell(r, "DataType", numberText(field("DataType")));
            setCell(r, "Alignment", numberText(field("Alignment")));
            for (const char* k : {"Key", "Caption", "Width", "Format", "SortMode", "TotalFunc", "EditType"})
                setCell(r, k, textOf(field(k)));
            if (hasName) setCell(r, "Name", textOf(field("Name")));
            // The table stores whether a column is hidden, the list shows whether it is visible,
            // so the value is turned round: a true IsHidden gives "False" in IsShow.
            bool hidden = false;
            mdlGridEx::CellTruth(textOf(field("IsHidden")), &hidden);
            setCell(r, "IsShow", hidden ? QStringLiteral("False") : QStringLiteral("True"));
            setCell(r, "SQLFlag",
                    mdlConvert::LeadingValue(textOf(field("SQLFlag"))) != 0 ? QStringLiteral("True")
                                                                            : QStringLiteral("False"));
            // A caption with a carriage return spans several lines, so its row is made higher.
            if (textOf(field("Caption")).contains(QChar(13))) grdCols->SetRowHeight(r, 600);
            // The record's ID is kept as row data as well as in the hidden ID column.
            grdCols->SetRowData(r, mdlConvert::LeadingOf(textOf(field("ID"))).value_or(0));
            grdCols->SetRowOutlineLevel(r, 0);
            grdCols->SetIsSubtotal(r, true);
        }
        rs->Close();
    });
}

// The sort view shows the sort order and query flag in place of width, type, alignment and format.
void dlgGridSet::setViewColumns(bool sortView, bool loading) {
    for (const char* k : {"Width", "DataType", "Alignment", "Format"})
        grdCols->SetColHidden(col(k), sortView);
    grdCols->SetColHidden(col("SqlNo"), !sortView);
    // SortMode is switched while loading and SQLFlag by the check box; the call leaves the other
    // of the two as it is.
    if (loading)
        grdCols->SetColHidden(col("SortMode"), !sortView);
    else
        grdCols->SetColHidden(col("SQLFlag"), !sortView);
}

// Hides or brings back the rows whose IsShow is off, following the check box. Rows that are shown
// are not touched.
void dlgGridSet::chkShow_Click() {
    const int c = col("IsShow");
    for (int r = grdCols->FixedRows(); r < grdCols->Rows(); ++r) {
        // An empty cell is written as "False" first, so the row counts as not shown.
        if (grdCols->TextMatrix(r, c).isEmpty()) grdCols->SetTextMatrix(r, c, QStringLiteral("False"));
        bool shown = true;
        if (mdlGridEx::CellTruth(grdCols->TextMatrix(r, c), &shown) && !shown)
            grdCols->SetRowHidden(r, chkShow->isChecked());
    }
}

void dlgGridSet::chkSqlNo_Click() {
    // Kept as a member because loadRows reads it again when another grid type is chosen.
    mlngShowSqlNo = chkSqlNo->isChecked() ? 1 : 0;
    setViewColumns(mlngShowSqlNo != 0, false);
}

// Checks the formulas as they stand in the box, saved or not, against the table name loadRows
// found.
void dlgGridSet::cmdCheck_Click() {
    mdlControl::CheckGridFunc(mstrTblName, -1, mlngGridType, txtFuncList->toPlainText(), 0);
}

// Works as a list of permitted keys: a column added to kCols stays read-only until its key is
// entered here. Column 0 has an empty key and is therefore refused.
void dlgGridSet::grdCols_BeforeEdit(int row, int c, bool& cancel) {
    Q_UNUSED(row);
    const QString key = grdCols->ColKey(c);
    static const QStringList editable{QStringLiteral("Key"),      QStringLiteral("IsShow"),
                                      QStringLiteral("Caption"),  QStringLiteral("Format"),
                                      QStringLiteral("Width"),    QStringLiteral("SortMode"),
                                      QStringLiteral("DataType"), QStringLiteral("Alignment"),
                                      QStringLiteral("EditType"), QStringLiteral("TotalFunc")};
    cancel = !editable.contains(key);
}

void dlgGridSet::grdCols_ValidateEdit(int row, int c, bool& cancel) {
    Q_UNUSED(row);
    if (grdCols->ColKey(c) == QLatin1String("SQLFlag") && adminDenied()) {
        MsgBox(QStringLiteral("只有管理员权限才能设置查询标志！"), vbExclamation);
        cancel = true;
    }
    // Makes cmbGrid_Click ask about saving before another grid type replaces the rows.
    IsChangeGrid = true;
}

void dlgGridSet::tbrTop_ButtonClick(const QString& key) {
    // Lower case, so the comparisons below do not depend on how kButtons spells the keys.
    const QString k = key.toLower();
    if (k == QLatin1String("ok")) {
        ProcOK();
    } else if (k == QLatin1String("apply")) {
        ProcApply();
    } else if (k == QLatin1String("cancel")) {
        ProcCancel();
    } else if (k == QLatin1String("top") || k == QLatin1String("up") || k == QLatin1String("down") ||
               k == QLatin1String("bottom")) {
        // A move needs the open configuration database, where the order is stored, and a current
        // row below the headings.
        if (!gDbSys || grdCols->Row() < grdCols->FixedRows()) return;
        // The outer condition admits four keys, so what is left after three tests is "bottom".
        const int type = k == QLatin1String("top")    ? mdlGridEx::MoveType::Top
                         : k == QLatin1String("up")   ? mdlGridEx::MoveType::Up
                         : k == QLatin1String("down") ? mdlGridEx::MoveType::Down
                                                      : mdlGridEx::MoveType::Bottom;
        // The new order is stored at once.
        mdlGridEx::ProcGridMove(grdCols, type, true, *gDbSys, QStringLiteral("GridDisp"));
    } else if (k == QLatin1String("export")) {
        // Without the export link the button does nothing.
        if (mdlLinks::Data().procExportExcel) mdlLinks::Data().procExportExcel(this, grdCols);
    } else if (k == QLatin1String("add")) {
        ProcAddCol();
    } else if (k == QLatin1String("delete")) {
        ProcDelete();
    }
}

// Settles which rows are meant and refuses system columns before anything is deleted. The key is
// compared in lower case, so "OrderNo" matches the entry "orderno".
void dlgGridSet::ProcDelete() {
    // Nothing to delete when the list has no rows below its headings.
    if (!gDbSys || grdCols->Rows() <= grdCols->FixedRows()) return;
    // The current row counts as selected.
    const int current = grdCols->Row();
    if (current >= grdCols->FixedRows() && !grdCols->IsSelected(current))
        grdCols->SetIsSelected(current, true);
    // Only the current row's key is tested.
    if (current >= grdCols->FixedRows() && kSystemKeys.contains(cell(current, "Key").toLower())) {
        MsgBox(QStringLiteral(" ID GroupID OrderN Code Name等字段为系统字段，不允许删除，如果不想显示这些字段可以"
                              "隐藏，因为删除可能会导致意外的错误！"),
               vbExclamation);
        return;
    }
    // Asks, then deletes the selected rows from GridDisp and the list at once.
    mdlGridEx::GridDelFromDB(grdCols, *gDbSys, QStringLiteral("GridDisp"), true, false, 0);
}

void dlgGridSet::ProcCancel() {
    // Set before closing, because ShowGridSet hands this value to its caller.
    ModalResult = 2;
    close();
}

// Applies first and closes afterwards, while the rows and the grid type are still there to be
// saved.
void dlgGridSet::ProcOK() {
    ProcApply();
    close();
}

// Stores under the grid type selected at closing, with the same names Form_Load reads. The two
// steps are separate, so a failure with the position does not lose the check box.
void dlgGridSet::Form_Unload() {
    step([&] { mdlReg::SaveFormPosEx(*this, QString::number(mlngGridType)); });
    step([&] {
        mdlReg::SaveRegSetting(QStringLiteral("chkShow") + QString::number(mlngGridType),
                               chkShow->isChecked() ? 1 : 0);
    });
}

// Accepting, rejecting and closing a visible dialog all end here, so the settings are stored
// whichever way the user leaves. m_unloaded keeps a second call from storing them again.
void dlgGridSet::done(int r) {
    if (m_loaded && !m_unloaded) {
        m_unloaded = true;
        Form_Unload();
    }
    QDialog::done(r);
}

namespace mdlGridEx {

// Shows the dialog for a grid and returns its ModalResult. The grid's Tag holds its grid type; a
// null grid gives type 0, which leaves the choice in the box open.
int ShowGridSet(vgrid::FlexGrid* grid, int msgID) {
    dlgGridSet dlg(mdlMainWnd::Owner());
    dlg.SetMsgID(msgID);
    dlg.Init(grid, grid ? grid->Tag().toInt() : 0, 0, nullptr);
    // When the rights are refused the dialog is not run, and the caller gets the ModalResult as it
    // stands.
    if (!dlg.Form_Load()) return dlg.ModalResult;
    dlg.exec();
    return dlg.ModalResult;
}

} // namespace mdlGridEx
