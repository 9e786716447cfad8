/*
 * Lets the user map the columns of a loaded sheet to target fields and then imports the rows into
 * a database table, a caller's grid or a caller's own code list. One of the Init calls names the
 * target and ends in formLoad, which restores the stored choices. In the grid, row 0 holds the
 * matched titles, row 1 the mapping choices, and data starts at row 2; column 0 holds row labels.
 * CheckImpData validates the selection and mapping, sets the column keys, and hands over to
 * copyToCaller or runTableWriter. After a completed table run, showNewRecords brings the caller's
 * grid up to date.
 */
#include "io/dlg_imp_data.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "app/tool_buttons.h"
#include "app/window_placement.h"
#include "core/event_pacer.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "core/settings_store.h"
#include "core/text_convert.h"
#include "data/data_scope.h"
#include "data/grid_load.h"
#include "data/grid_order.h"
#include "data/grid_select.h"
#include "forms/combo_loaders.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/input/list_grid_events.h"
#include "records/list/frm_document.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// These are the object names given in setupUi and also the ends of the setting names, such as
// "dlgImpDatachkCheck". formLoad and formUnload use the found box without a null test, so each
// entry must match a box that exists. chkImpCol isn't listed, so its state isn't kept between
// dialogs.
const char* const kImpOptionNames[] = {"chkCheck",     "chkCheckName", "chkCodeAuto", "chkDftDate",
                                       "chkAutoGroup", "chkImpRowPos", "chkSkipBad"};
const QString kNothingToImport = QStringLiteral("无数据内容可导入！      ");

QCheckBox* ImpCheck(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

dlgImpData::dlgImpData(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgImpData"));
    // Closing destroys the dialog, whereas CancelImp merely hides it.
    setAttribute(Qt::WA_DeleteOnClose);
    setupUi();
}

dlgImpData::~dlgImpData() = default;

void dlgImpData::setupUi() {
    setWindowTitle(QStringLiteral("导入记录"));
    auto* outer = new QVBoxLayout(this);
    tbrTop = new QToolBar(this);
    tbrTop->setObjectName(QStringLiteral("tbrTop"));
    tbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mdlControl::AddToolButtons(tbrTop,
                               {{"导入", "Import", QStyle::SP_ArrowDown},
                                {"取消", "Cancel", QStyle::SP_DialogCancelButton},
                                {"退出", "Exit", QStyle::SP_DialogCloseButton}},
                               [this](const QString& key) { tbrTop_ButtonClick(key); });
    outer->addWidget(tbrTop);

    auto* top = new QHBoxLayout;
    Frame2 = new QGroupBox(QStringLiteral("导入类型："), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* kinds = new QVBoxLayout(Frame2);
    const QString kindCaptions[] = {QStringLiteral("&1.电子表格(*.xls)"), QStringLiteral("&2.Access数据库(*.mdb)"),
                                    QStringLiteral("&3.CSV 文件(.csv)")};
    // The button's index is the source kind: sourceKind returns it and the setting
    // ImportDataDbType stores it. A change of order would change the meaning of stored values.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(kindCaptions[i], Frame2);
        b->setObjectName(QStringLiteral("optDbType_%1").arg(i));
        kinds->addWidget(b);
        optDbType.push_back(b);
    }
    optDbType[0]->setChecked(true);
    top->addWidget(Frame2);

    auto* fileBox = new QGridLayout;
    for (const QString& caption : {QStringLiteral("从文件导入："), QStringLiteral("工作表：")}) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QStringLiteral("lblTil_%1").arg(lblTil.size()));
        lblTil.push_back(l);
    }
    txtFile = new QLineEdit(this);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    cmdBrow = new QToolButton(this);
    cmdBrow->setObjectName(QStringLiteral("cmdBrow"));
    cmdBrow->setText(QStringLiteral("..."));
    cmbSheet = new QComboBox(this);
    cmbSheet->setObjectName(QStringLiteral("cmbSheet"));
    cmbGroup = new QComboBox(this);
    cmbGroup->setObjectName(QStringLiteral("cmbGroup"));
    fileBox->addWidget(lblTil[0], 0, 0);
    fileBox->addWidget(txtFile, 0, 1);
    fileBox->addWidget(cmdBrow, 0, 2);
    fileBox->addWidget(lblTil[1], 1, 0);
    fileBox->addWidget(cmbSheet, 1, 1);
    fileBox->addWidget(cmbGroup, 2, 1);
    top->addLayout(fileBox, 1);

    FrameRange = new QGroupBox(QStringLiteral("范围："), this);
    FrameRange->setObjectName(QStringLiteral("FrameRange"));
    auto* ranges = new QVBoxLayout(FrameRange);
    // Index 0 takes every data row, index 1 the selected ones; other methods test optRang[0] and
    // the setting stores the same numbers.
    for (const QString& caption : {QStringLiteral("全部行"), QStringLiteral("选定行")}) {
        auto* b = new QRadioButton(caption, FrameRange);
        b->setObjectName(QStringLiteral("optRang_%1").arg(optRang.size()));
        ranges->addWidget(b);
        optRang.push_back(b);
    }
    optRang[0]->setChecked(true);
    top->addWidget(FrameRange);
    outer->addLayout(top);

    FrameP = new QGroupBox(this);
    FrameP->setObjectName(QStringLiteral("FrameP"));
    auto* opts = new QGridLayout(FrameP);
    chkAutoGroup = ImpCheck(FrameP, "chkAutoGroup", QStringLiteral("自动匹配分组"));
    chkCodeAuto = ImpCheck(FrameP, "chkCodeAuto", QStringLiteral("导入商品资料以编码自动加载"));
    chkCheck = ImpCheck(FrameP, "chkCheck", QStringLiteral("编码相同时弹出提示"));
    chkCheckName = ImpCheck(FrameP, "chkCheckName", QStringLiteral("名称相同时弹出提示"));
    chkImpRowPos = ImpCheck(FrameP, "chkImpRowPos", QStringLiteral("导入内容插入到选定行之后"));
    chkImpCol = ImpCheck(FrameP, "chkImpCol", QStringLiteral("编码相同时合并导入内容"));
    chkDftDate = ImpCheck(FrameP, "chkDftDate", QStringLiteral("日期为空时默认为当前日期"));
    chkSkipBad = ImpCheck(FrameP, "chkSkipBad", QStringLiteral("跳过有错误的行"));
    chkSkipBad->setToolTip(
        QStringLiteral("不勾选时，文件中有无效的值(如不是数字、不存在的日期)则整个文件不导入"));
    // Hidden and placed in no layout, yet its stored state is still restored and passed on by
    // options().
    chkCheckName->hide();
    cmdBrowEx = new QPushButton(QStringLiteral("重新载入"), FrameP);
    cmdBrowEx->setObjectName(QStringLiteral("cmdBrowEx"));
    opts->addWidget(chkAutoGroup, 0, 0);
    opts->addWidget(chkCodeAuto, 0, 1);
    opts->addWidget(chkCheck, 0, 2);
    opts->addWidget(chkImpRowPos, 1, 0);
    opts->addWidget(chkImpCol, 1, 1);
    opts->addWidget(chkDftDate, 1, 2);
    opts->addWidget(chkSkipBad, 1, 3);
    opts->addWidget(cmdBrowEx, 0, 3);
    outer->addWidget(FrameP);

    grdTbl = new vgrid::FlexGrid(this);
    grdTbl->setObjectName(QStringLiteral("grdTbl"));
    // The smallest layout the other methods expect: a title row and a mapping row, with no data
    // yet. CheckImpData therefore reads two rows or fewer as nothing to import.
    grdTbl->SetRows(2);
    grdTbl->SetCols(2);
    grdTbl->SetFixedRows(1);
    grdTbl->SetFixedCols(1);
    grdTbl->SetEditable(2);
    grdTbl->SetSelectionMode(vgrid::SelMode::ListBox);
    outer->addWidget(grdTbl, 1);
    resize(760, 520);

    connect(cmdBrow, &QToolButton::clicked, this, [this] { cmdBrow_Click(); });
    connect(cmdBrowEx, &QPushButton::clicked, this, [this] { OpenImpFile(1); });
    connect(cmbSheet, &QComboBox::activated, this, [this] { cmbSheet_Click(); });
    connect(chkAutoGroup, &QCheckBox::toggled, this, [this] { chkAutoGroup_Click(); });
    // Uses clicked, which fires for the user but not for setChecked. The import reads m_impCol and
    // not the box, because runTableWriter can also turn merging on.
    connect(chkImpCol, &QCheckBox::clicked, this, [this] { m_impCol = chkImpCol->isChecked() ? 1 : 0; });
    // An index of -1 means no selection and leaves the group ID as it was.
    connect(cmbGroup, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) m_groupID = cmbGroup->itemData(i).toInt();
    });
    // Row 1 maps the columns through the drop-down of the target columns; other rows are free text.
    connect(grdTbl, &vgrid::FlexGrid::BeforeEdit, this, [this](int row, int, bool&) {
        grdTbl->SetComboList(row == 1 ? m_targetList : QString());
    });
    connect(grdTbl, &vgrid::FlexGrid::ComboCloseUp, this, [](int, int, bool& finish) { finish = true; });
    // A choice in row 1 copies its caption to row 0 and sets the column's key from it. Row 0 is
    // what SetImpColKey reads again before the import, so the two rows have to agree. Edits in
    // data rows pass through untouched.
    connect(grdTbl, &vgrid::FlexGrid::ValidateEdit, this, [this](int row, int col, bool&) {
        if (row != 1) return;
        const QString text = grdTbl->EditText();
        grdTbl->SetTextMatrix(0, col, text);
        grdTbl->SetColKey(col, mdlSystem::GetCalcParmKey(m_targets, text));
    });
}

// Fills both halves of the mapping: m_targets, which turns a caption into a field key, and the
// drop-down text. With captions "A|B" and withNone the list becomes "无|A|B", which lets the user
// undo a mapping. If the lookup fails, the dialog still opens, with whatever list was gathered.
// m_gridType must be set before the call.
void dlgImpData::buildTargets(bool withNone) {
    m_targets.Clear();
    QString list;
    vdb::SkipFailure([&] { list = mdlSystem::GetGridDispColList(int(m_gridType), m_targets, QStringLiteral("Caption")); });
    m_targetList = withNone ? QStringLiteral("无|") + list : list;
}

void dlgImpData::Init(QWidget* frmP, long lngParentID, long lngGridType, const QString& strTableGroup,
                      const QString& strTable, vgrid::FlexGrid* Grid, const QString& strCaption, long lImpType) {
    m_gridType = lngGridType;
    m_parentID = lngParentID;
    // The parent ID is also the starting group, so an import without a pick in cmbGroup goes
    // there.
    m_groupID = lngParentID;
    m_caller = frmP;
    m_tableGroup = strTableGroup;
    m_table = strTable;
    m_impType = lImpType;
    m_callerGrid = Grid;
    buildTargets(true);
    ModalResult = 2;
    if (strCaption != m_caption) {
        m_caption = strCaption;
        setWindowTitle(QStringLiteral("导入记录[") + m_caption + QStringLiteral("]"));
    }
    // Runs last, since it reads the import type, caption, group table and grid type set above.
    formLoad();
}

// Type 1 without a tree leads CheckImpData to copyToCaller, so the rows go to the calling window
// instead of the table writer. There, an empty strField means a copy into Grid, and a filled one
// means that the window takes in the code list itself. lObjID is handed on with the grid copy.
void dlgImpData::InitEx(QWidget* frmP, vgrid::FlexGrid* Grid, long lngGridType, const QString& strTable, long lObjID,
                        const QString& strField) {
    m_gridType = lngGridType;
    m_caller = frmP;
    m_callerGrid = Grid;
    buildTargets(false);
    m_impType = 1;
    m_field = strField;
    m_table = strTable;
    m_objID = lObjID;
    ModalResult = 2;
    formLoad();
}

// Shares type 1 with InitEx and so the same visible options, but m_tree sends the rows through
// runTableWriter, with the tree option set.
void dlgImpData::InitTree(QWidget* frmP, QTreeWidget* tree, long lngGridType, const QString& strTable) {
    m_gridType = lngGridType;
    m_caller = frmP;
    m_callerTree = tree;
    m_table = strTable;
    buildTargets(false);
    m_impType = 1;
    m_tree = 1;
    ModalResult = 2;
    formLoad();
}

void dlgImpData::formLoad() {
    // Runs once per dialog. A later Init call changes the target members but leaves the user's
    // choices, the group list and the visible options as they were first set up.
    if (m_loaded) return;
    m_loaded = true;
    const int kind = mdlReg::GetRegSetting(QStringLiteral("ImportDataDbType"), 0).toInt();
    // A stored number outside 0 to 2 falls back to the first kind; 5, for example, selects button
    // 0.
    optDbType[kind >= 0 && kind < 3 ? kind : 0]->setChecked(true);
    optRang[mdlReg::GetRegSetting(QStringLiteral("ImportDataRang"), 0).toInt() == 1 ? 1 : 0]->setChecked(true);
    for (const char* name : kImpOptionNames) {
        auto* box = findChild<QCheckBox*>(QString::fromLatin1(name));
        const int v = mdlReg::GetRegSetting(QStringLiteral("dlgImpData") + QString::fromLatin1(name), 0).toInt();
        box->setChecked(v != 0);
    }
    // Called directly because setChecked gives no signal when the state stays the same, and
    // cmbGroup must match the box in either case.
    chkAutoGroup_Click();
    if (!m_tableGroup.isEmpty() && gSession.DbConn) {
        const QString lower = m_tableGroup.toLower();
        QString cond;
        // Just these four group tables ask for a filter condition; for another table cond stays
        // empty and its groups are listed without a Where. The comparison uses the lower-cased
        // name, while the query keeps the name as given.
        if (lower == QLatin1String("pub_cusgroup") || lower == QLatin1String("equip_group") ||
            lower == QLatin1String("mem_group") || lower == QLatin1String("ht_group"))
            vdb::SkipFailure([&] { cond = mdlSystem::GetGroupFilter(m_tableGroup, QStringLiteral("ID"), 0, 0, 0); });
        const QString sql = cond.isEmpty()
                                ? QStringLiteral("Select * From ") + m_tableGroup + QStringLiteral("  Order By OrderNo")
                                : QStringLiteral("Select * From ") + m_tableGroup + QStringLiteral(" Where ") + cond +
                                      QStringLiteral("  Order By  OrderNo");
        QString reg;
        // Filling the list would otherwise fire currentIndexChanged and overwrite m_groupID with
        // whichever group becomes current. With signals blocked, it keeps the ID from Init even if
        // findData returns -1 and nothing is selected.
        const QSignalBlocker block(cmbGroup);
        mdlControl::LoadComboListBySql(*cmbGroup, gSession.DbConn.get(), sql, QStringLiteral("Name"), reg, false);
        cmbGroup->setCurrentIndex(cmbGroup->findData(int(m_parentID)));
    }
    if (!m_caption.isEmpty()) setWindowTitle(QStringLiteral("导入记录[") + m_caption + QStringLiteral("]"));
    // Type 1 hides the group list and the code prompt and shows the automatic load by code; other
    // types do the reverse. Hiding a box doesn't clear it, so its restored state is still read
    // when the import runs.
    cmbGroup->setVisible(m_impType != 1);
    chkCodeAuto->setVisible(m_impType == 1);
    chkCheck->setVisible(m_impType != 1);
    // A code list read into a window's own lines takes the codes as they are: the option would do
    // nothing there.
    chkSkipBad->setVisible(m_field.isEmpty());
    ModalResult = 2;
    mdlReg::LoadFormPosEx(*this, QString::number(m_gridType));
}

void dlgImpData::formUnload() {
    // Without this test, a dialog that was never initialised would replace the stored choices with
    // its initial widget states.
    if (!m_loaded) return;
    mdlReg::SaveRegSetting(QStringLiteral("ImportDataFile"), txtFile->text());
    mdlReg::SaveRegSetting(QStringLiteral("ImportDataRang"), optRang[0]->isChecked() ? 0 : 1);
    for (const char* name : kImpOptionNames) {
        auto* box = findChild<QCheckBox*>(QString::fromLatin1(name));
        mdlReg::SaveRegSetting(QStringLiteral("dlgImpData") + QString::fromLatin1(name), box->isChecked() ? 1 : 0);
    }
    mdlReg::SaveRegSetting(QStringLiteral("ImportDataDbType"), sourceKind());
    mdlReg::SaveFormPosEx(*this, QString::number(m_gridType));
}

void dlgImpData::closeEvent(QCloseEvent* e) {
    // Closing would destroy the dialog while runTableWriter still uses its members, and the writer
    // holds a pointer to m_groups. The request is dropped and must be made again after the run.
    if (m_running) {
        e->ignore();
        return;
    }
    formUnload();
    ModalResult = 2;
    QDialog::closeEvent(e);
}

void dlgImpData::chkAutoGroup_Click() { cmbGroup->setEnabled(!chkAutoGroup->isChecked()); }

// The button can't be enabled during a run, whatever is passed. runTableWriter must therefore
// clear m_running before it asks for the button back.
void dlgImpData::setImportEnabled(bool on) {
    if (QAction* a = mdlControl::ToolButton(tbrTop, QStringLiteral("Import"))) a->setEnabled(on && !m_running);
}

int dlgImpData::sourceKind() const {
    for (int i = 0; i < 3; ++i)
        if (optDbType[i]->isChecked()) return i;
    return 0;
}

void dlgImpData::AutoMatchCols(int mode) {
    // The upper-cased title is compared exactly: a caption with lower-case letters is mapped by hand.
    for (int c = grdTbl->FixedCols(); c < grdTbl->Cols(); ++c) {
        QString text = grdTbl->TextMatrix(1, c).toUpper();
        // An empty mapping cell borrows the text of row 2, which may be the sheet's own title row.
        // If that holds "code", "CODE" is looked up, and on a match it is written to rows 0 and 1.
        // Columns without a match keep their title and key. Row 2 may be removed only after this
        // loop, because the loop reads it.
        if (text.isEmpty() && grdTbl->Rows() > 2) text = grdTbl->TextMatrix(2, c).toUpper();
        const QString key = mdlSystem::GetCalcParmKey(m_targets, text);
        if (key.isEmpty()) continue;
        grdTbl->SetTextMatrix(0, c, text);
        grdTbl->SetTextMatrix(1, c, text);
        grdTbl->SetColKey(c, key);
    }
    // After the grid's workbook loader row 2 holds the sheet's title row, matched above.
    if (mode == 1 && grdTbl->Rows() > 2) grdTbl->RemoveItem(2);
}

// Rebuilds the keys from the titles in row 0, so keys left from an earlier mapping don't survive.
// chosenRows reads these keys and has to run afterwards.
void dlgImpData::SetImpColKey() {
    for (int c = grdTbl->FixedCols(); c < grdTbl->Cols(); ++c)
        grdTbl->SetColKey(c, mdlSystem::GetCalcParmKey(m_targets, grdTbl->TextMatrix(0, c)));
}

// Hiding sends no close event, so formUnload doesn't run: the choices aren't stored and the dialog
// stays alive.
void dlgImpData::CancelImp() {
    hide();
    ModalResult = 2;
}

void dlgImpData::tbrTop_ButtonClick(const QString& key) {
    const QString k = key.toLower();
    if (k == QLatin1String("import")) {
        CheckImpData();
    } else if (k == QLatin1String("cancel")) {
        CancelImp();
    } else if (k == QLatin1String("exit")) {
        close();
        ModalResult = 2;
    }
}

void dlgImpData::CheckImpData() {
    if (m_running) return;
    if (grdTbl->Cols() <= 1) {
        MsgBox(kNothingToImport, vbExclamation);
        return;
    }
    if (optRang[0]->isChecked()) {
        if (grdTbl->Rows() <= 2) {
            MsgBox(kNothingToImport, vbExclamation);
            return;
        }
    } else {
        // The mapping row can fall within a selection the user drags. It is deselected so that it
        // is neither counted here nor taken for data later.
        grdTbl->SetIsSelected(1, false);
        bool any = false;
        for (int r = 2; r < grdTbl->Rows() && !any; ++r) any = grdTbl->IsSelected(r);
        if (!any) {
            MsgBox(QStringLiteral("请选定数据内容，再导入！      "), vbExclamation);
            return;
        }
    }
    // Loaded anew for each run, so groups added since the last one can be matched. The old entries
    // are cleared first; if loading fails, the failure is skipped and the import continues.
    if (chkAutoGroup->isChecked()) {
        m_groups.Clear();
        vdb::SkipFailure([&] { mdlSystem::LoadDicByTable(m_tableGroup, m_groups); });
    }
    // One matched title is enough, and the search stops at the first.
    bool mapped = false;
    for (int c = 0; c < grdTbl->Cols() && !mapped; ++c)
        mapped = !mdlSystem::GetCalcParmKey(m_targets, grdTbl->TextMatrix(0, c)).isEmpty();
    if (!mapped) {
        MsgBox(QStringLiteral("请至少选定一列匹配，在第一行中下拉选择，再导入！      "), vbExclamation);
        return;
    }
    SetImpColKey();
    if (m_impType == 1 && !m_tree)
        copyToCaller();
    else
        runTableWriter();
}

// Takes a copy of the chosen rows in parallel lists. Field lists start at grid column 1, so grid
// column c is index c - 1, and unmapped columns stay in to keep the positions aligned. If grid
// rows 3 and 5 are selected, row 5 is entry 1: gridRows[1] is 5, and an error cell in its column 2
// is recorded as {1, 1}.
mdlIO::ImpRows dlgImpData::chosenRows() {
    mdlIO::ImpRows rows;
    for (int c = 1; c < grdTbl->Cols(); ++c) rows.keys << grdTbl->ColKey(c);
    for (int c = 1; c < grdTbl->Cols(); ++c)
        rows.titles << grdTbl->TextMatrix(0, c);
    const bool all = optRang[0]->isChecked();
    for (int r = 2; r < grdTbl->Rows(); ++r) {
        if (!all && !grdTbl->IsSelected(r)) continue;
        QStringList cells;
        cells.reserve(grdTbl->Cols() - 1);
        for (int c = 1; c < grdTbl->Cols(); ++c) {
            // A cell the user retyped is no longer the file's error value.
            const auto error = m_errorCells.constFind({r, c});
            // The current row isn't in rows.cells yet, so the list's size is the index this row is
            // about to get. Appending the row earlier would shift the error marks by one.
            if (error != m_errorCells.constEnd() && *error == grdTbl->TextMatrix(r, c))
                rows.errorCells.insert({int(rows.cells.size()), c - 1});
            cells << grdTbl->TextMatrix(r, c);
        }
        rows.cells << cells;
        rows.gridRows << r;
        rows.rowLabels << grdTbl->TextMatrix(r, 0);
    }
    return rows;
}

// Group matching and merging apply to import type 0 alone, even if their boxes were left on.
// Merging follows m_impCol, not the box.
mdlIO::ImpOptions dlgImpData::options() const {
    mdlIO::ImpOptions o;
    o.autoGroup = chkAutoGroup->isChecked() && m_impType == 0;
    o.checkCode = chkCheck->isChecked();
    o.checkName = chkCheckName->isChecked();
    o.merge = m_impCol != 0 && m_impType == 0;
    o.dftDate = chkDftDate->isChecked();
    o.tree = m_tree != 0;
    o.skipBad = chkSkipBad->isChecked();
    return o;
}

void dlgImpData::runTableWriter() {
    if (!gSession.DbConn) return;
    mdlIO::ImpTarget target;
    target.table = m_table;
    target.groupTable = m_tableGroup;
    target.parentID = m_parentID;
    target.groupID = m_groupID;
    target.groups = &m_groups;
    const mdlIO::ImpRows rows = chosenRows();
    // Set before the writer starts: from here on closeEvent refuses to close and CheckImpData
    // returns at once, so events handled during the run can't start a second import.
    m_running = true;
    mbInseting = true;
    setImportEnabled(false);
    mdlMainWnd::SetProgressOn(QStringLiteral("正在导入数据！"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    mdlSystem::EventPacer pacer;
    mdlIO::ImpProgressHook() = [&](int done, int total) {
        mdlMainWnd::SetProgressValue(int(mdlConvert::RoundEven(double(rows.gridRows.value(done - 1)) * 100.0 / total)));
        pacer.Tick();
    };
    const mdlIO::ImpResult result = m_impType == 2 ? mdlIO::ProcImpProp(*gSession.DbConn, target, rows, options())
                                                   : mdlIO::ProcInsDataEx(*gSession.DbConn, target, rows, options());
    // The hook refers to the local rows and pacer, so it must be emptied before this method
    // returns.
    mdlIO::ImpProgressHook() = nullptr;
    // A stock row found keeps merging on for later runs until the box is clicked.
    if (result.completed && result.mergeOn) m_impCol = 1;
    m_running = false;
    mbInseting = false;
    setImportEnabled(true);
    if (result.completed) showNewRecords(result);
    mdlIO::ShowImpResult(result, m_tree != 0);
    mdlMainWnd::SetProgressOff(QString());
    QApplication::restoreOverrideCursor();
}

// Handles changed records first, then new ones. Tree imports and callers without a grid have
// nothing to refresh here.
void dlgImpData::showNewRecords(const mdlIO::ImpResult& result) {
    vgrid::FlexGrid* grid = m_callerGrid;
    if (m_tree || !grid || !gSession.DbConn) return;
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    const int idCol = grid->ColIndex(QStringLiteral("ID"));
    // Records a merge changed show their new values in place.
    for (int id : result.updatedIDs) {
        // Without an ID column, or when the record isn't on the page shown, the row is -1 and the
        // record is skipped.
        const int row = idCol >= 0 ? grid->FindRow(QString::number(id), grid->FixedRows(), idCol) : -1;
        if (row < grid->FixedRows()) continue;
        auto rs = conn.OpenRecordsetP(QStringLiteral("Select * From ") + m_table + QStringLiteral(" Where ID=?"), {id});
        if (!rs || rs->EOF_()) continue;
        // Only columns whose key is a field of the record are rewritten; other columns keep their
        // text.
        for (int c = 1; c < grid->Cols(); ++c)
            if (rs->HasField(grid->ColKey(c))) grid->SetTextMatrix(row, c, rs->Value(grid->ColKey(c)).toString());
    }
    // Property rows belong to the record's tab, not to the list the caller shows.
    if (m_impType == 2 || result.imported == 0) return;
    // A list window pages its own query: it reads that again, new rows and count together, so its
    // pages are never the old query's with the new rows stuck onto one of them.
    auto* list = qobject_cast<frmDocument*>(m_caller.data());
    // The window counts as a paged list only if the grid being filled is its own page grid.
    // Otherwise the rows are loaded straight into that grid.
    if (list && list->grdPage != grid) list = nullptr;
    const bool after = chkImpRowPos->isChecked();
    // A fresh query is enough when no position was asked for. With the insert option, the rows
    // must first be placed in the grid, because their order numbers are derived from it.
    if (list && !after) {
        list->RefreshList();
        return;
    }
    // New records are recognised by ID: with a firstNewID of 120, records 120, 121 and so on are
    // read. This relies on new IDs lying above the existing ones.
    auto rs = conn.OpenRecordsetP(QStringLiteral("Select * From ") + m_table + QStringLiteral(" Where ID>=?"),
                                  {result.firstNewID});
    if (!rs) return;
    mdlGridEx::LoadGridByRs(grid, rs.get(), false, 0, false, after ? 1 : 0);
    if (after) {
        int first = 0, last = 0;
        QString table = m_table;
        mdlGridEx::RefreshOrderNo(grid, first, last, true, conn, table);
    }
    // The list is read again last, after the order numbers have been dealt with.
    if (list) list->RefreshList();
}

void dlgImpData::copyToCaller() {
    // Turns "all rows" into a selection, since the copy below works on the grid's selection.
    // CheckImpData has already made sure that row 2 exists.
    if (optRang[0]->isChecked()) grdTbl->Select(2, 1, grdTbl->Rows() - 1, grdTbl->Cols() - 1);
    grdTbl->SetIsSelected(1, false);
    if (m_field.isEmpty()) {
        if (!m_callerGrid) return NotAvailableMsg(QStringLiteral("导入"));
        // The caller's number and date columns take only numbers and dates, as a table's fields do.
        vgrid::FlexGrid* dst = m_callerGrid;
        const mdlIO::ImpRows rows = chosenRows();
        // Sorts a source column by the type of the caller's column with the same key. The date
        // type is tested first; Amount and Price count as numbers whatever else their column type
        // says. A key the caller's grid doesn't have is treated as text, apart from those two
        // names.
        const auto kindOf = [&](int c) {
            const QString& key = rows.keys[c];
            const int d = dst->ColIndex(key);
            const int type = d >= 0 ? dst->ColDataType(d) : 0;
            if (type == 7) return mdlIO::ImpValueKind::Date;
            static const QList<int> numbers{2, 3, 4, 5, 6, 14, 20};
            if (numbers.contains(type) || key.compare(QLatin1String("Amount"), Qt::CaseInsensitive) == 0 ||
                key.compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0)
                return mdlIO::ImpValueKind::Number;
            return mdlIO::ImpValueKind::Text;
        };
        QSet<int> bad;
        QStringList refusals = mdlIO::ImpRefusals(rows, kindOf, &bad);
        // Unless bad rows may be skipped, one refusal ends the import before anything has been
        // copied.
        if (!refusals.isEmpty() && !chkSkipBad->isChecked()) return mdlIO::TellImpRefusals(refusals);
        // bad holds positions in the chosen rows, not grid rows. With gridRows 2, 3, 4, position 1
        // deselects grid row 3, and the copy then passes it over.
        for (int r : bad) grdTbl->SetIsSelected(rows.gridRows[r], false);
        // Checked only after rows were dropped, as CheckImpData has already ensured a selection
        // otherwise.
        if (!bad.isEmpty() && grdTbl->SelectedRows() == 0) {
            MsgBox(kNothingToImport, vbExclamation);
        } else {
            mdlFile::GridCopySrcToDst(grdTbl, dst, chkCodeAuto->isChecked() ? 1 : 0, m_table, int(m_objID),
                                      chkImpRowPos->isChecked() ? 1 : 0, chkCheck->isChecked() ? 1 : 0);
        }
        // The suffix says that the row was not imported. These lines are shown after the copy, so
        // the user learns what was left out even when other rows went in.
        for (QString& line : refusals) line += QStringLiteral("，未导入");
        if (!refusals.isEmpty()) MsgBox(refusals.join(QLatin1Char('\r')), vbExclamation);
        return;
    }
    // The caller's own code-list import.
    auto* target = dynamic_cast<mdlDoc::PickTarget*>(m_caller.data());
    if (!target || !target->GridImpMtlByBarCode(grdTbl)) return NotAvailableMsg(QStringLiteral("导入"));
    QCoreApplication::processEvents();
}
