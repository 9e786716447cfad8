/*
 * Lets the user search earlier orders, or the records of another table, and hands the chosen ones
 * to the window that opened the dialog. One of the Init functions must run before the dialog is
 * shown, because the first show builds the condition boxes and runs the first query from the
 * values they store. A later search gathers the dates and condition boxes into SQL text with bound
 * values, refills the upper grid, and moving to another row there reads that order's lines into
 * the lower grid. Inserting goes through the stored pick target, which does the real work on its
 * own order. The dialog is a pick target itself, so partner and goods pickers can fill its
 * condition boxes.
 */
#include "stock/order_form/dlg_rel_order.h"

#include "app/session.h"
#include "app/soft_parm.h"
#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/dlg_grid_set.h"
#include "data/grid_apply.h"
#include "data/grid_disp.h"
#include "data/grid_load.h"
#include "data/grid_source.h"
#include "data/type_lists.h"
#include "forms/combo_lists.h"
#include "forms/combo_loaders.h"
#include "forms/field_values.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/input/list_grid_events.h"
#include "records/pickers/doc_pickers.h"
#include "data/material_line.h"
#include "records/records_links.h"
#include "security/perm_check.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_header.h"
#include "stock/order_kinds.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the widget with its own type, so a control can be created,
// named and stored in one expression.
template <class W> W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// Raises error 91 when no database is open instead of returning a null connection; LoadRelOrder
// and LoadProp call it inside their ErrorBlock.
vdb::Vollex11Conn& pickConn() {
    if (!gSession.DbConn) vb::Err().Raise(91, QStringLiteral("帐套数据库未打开"));
    return *gSession.DbConn;
}

// A row's cell by column key; "" when the grid has no such column.
QString cellOf(const vgrid::FlexGrid* grid, int row, const char* key) {
    // A header row or a row outside the grid gives an empty text too, so callers can pass
    // grid->Row() without checking it first.
    const int c = grid->ColIndex(QString::fromLatin1(key));
    return c < 0 || row < grid->FixedRows() || row >= grid->Rows() ? QString() : grid->TextMatrix(row, c);
}

// Copies the selected row numbers before any insert runs, so the loops over them do not depend on
// the grid's selection staying as it was. Header rows are left out.
std::vector<int> selectedDataRows(const vgrid::FlexGrid* grid) {
    std::vector<int> rows;
    for (int i = 0; i < grid->SelectedRows(); ++i)
        if (const int r = grid->SelectedRow(i); r >= grid->FixedRows()) rows.push_back(r);
    return rows;
}

} // namespace

// Builds the controls only. No data is read here, since the kind, partner and table arrive later
// through the Init functions.
dlgRelOrder::dlgRelOrder(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgRelOrder"));
    setWindowTitle(QStringLiteral("相关订单"));
    setupUi();
}

dlgRelOrder::~dlgRelOrder() = default;

void dlgRelOrder::setupUi() {
    auto* root = new QVBoxLayout(this);
    tbrPropEx = named(new QToolBar(this), QStringLiteral("tbrPropEx"));
    // Each row holds key, caption and tooltip. The key becomes the action's object name and also
    // selects the command below.
    const char* buttons[][3] = {{"Insert", "确定", "增加联系记录"}, {"Close", "取消", ""}, {"Find", "查看", ""}};
    for (const auto& b : buttons) {
        QAction* a = tbrPropEx->addAction(QString::fromUtf8(b[1]));
        a->setObjectName(QString::fromLatin1(b[0]));
        a->setToolTip(QString::fromUtf8(b[2]));
        const QString key = QString::fromLatin1(b[0]);
        // The key is captured by value: the action outlives this local table and its loop
        // variable.
        connect(a, &QAction::triggered, this, [this, key] {
            if (key == QLatin1String("Insert"))
                ProcInsert();
            else if (key == QLatin1String("Close"))
                close();
            else if (key == QLatin1String("Find"))
                ProcFind();
        });
    }
    root->addWidget(tbrPropEx);

    frameSql = named(new QGroupBox(QStringLiteral("查询条件"), this), QStringLiteral("frameSql"));
    auto* dates = new QHBoxLayout(frameSql);
    dtpStart[0] = named(new QDateEdit(frameSql), QStringLiteral("dtpStart_0"));
    dtpEnd[0] = named(new QDateEdit(frameSql), QStringLiteral("dtpEnd_0"));
    for (QDateEdit* d : {dtpStart[0], dtpEnd[0]}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    cmbUserID = named(new QComboBox(frameSql), QStringLiteral("cmbUserID"));
    cmbUserID->setEditable(true);
    dates->addWidget(new QLabel(QStringLiteral("起始日期"), frameSql));
    dates->addWidget(dtpStart[0]);
    dates->addWidget(new QLabel(QStringLiteral("终止日期"), frameSql));
    dates->addWidget(dtpEnd[0]);
    dates->addWidget(new QLabel(QStringLiteral("制单员"), frameSql));
    dates->addWidget(cmbUserID, 1);
    root->addWidget(frameSql);

    frameSQLCon = named(new QFrame(this), QStringLiteral("frameSQLCon"));
    auto* rows = new QGridLayout(frameSQLCon);
    for (int i = 0; i < 6; ++i) {
        lblField[i] = named(new QLabel(QStringLiteral("查询条件"), frameSQLCon), QStringLiteral("lblField_%1").arg(i));
        cmbField[i] = named(new QComboBox(frameSQLCon), QStringLiteral("cmbField_%1").arg(i));
        cmbField[i]->setEditable(true);
        cmdField[i] = named(new QPushButton(QStringLiteral("..."), frameSQLCon), QStringLiteral("cmdField_%1").arg(i));
        cmdField[i]->setMaximumWidth(28);
        connect(cmdField[i], &QPushButton::clicked, this, [this, i] { cmdField_Click(i); });
        // Six condition slots in two rows of three, each taking three columns for label, box and
        // button. Slot 4 gives row 4 / 3 = 1 and first column (4 % 3) * 3 = 3, so it fills columns
        // 3 to 5.
        rows->addWidget(lblField[i], i / 3, (i % 3) * 3);
        rows->addWidget(cmbField[i], i / 3, (i % 3) * 3 + 1);
        rows->addWidget(cmdField[i], i / 3, (i % 3) * 3 + 2);
    }
    chkSqlLike = named(new QCheckBox(QStringLiteral("模糊查询"), frameSQLCon), QStringLiteral("chkSqlLike"));
    rows->addWidget(chkSqlLike, 2, 0, 1, 3);
    // The toggled signal comes only on a change, so Form_Load reads the starting state of the box
    // separately.
    connect(chkSqlLike, &QCheckBox::toggled, this, [this](bool on) { mbSqlLike = on ? 1 : 0; });
    root->addWidget(frameSQLCon);

    elcMain = named(new QSplitter(Qt::Vertical, this), QStringLiteral("elcMain"));
    grdPage = named(new vgrid::FlexGrid(elcMain), QStringLiteral("grdPage"));
    grdProp = named(new vgrid::FlexGrid(elcMain), QStringLiteral("grdProp"));
    grdPage->SetSelectionMode(vgrid::SelMode::ListBox);
    grdProp->SetSelectionMode(vgrid::SelMode::ListBox);
    grdPage->SetEditable(0);
    grdProp->SetEditable(0);
    elcMain->addWidget(grdPage);
    elcMain->addWidget(grdProp);
    root->addWidget(elcMain, 1);

    // Moving across columns of one row does not read the lines again. While Form_Load fills the
    // grid mbLoaded is still false, so row changes caused by the filling run no line queries.
    connect(grdPage, &vgrid::FlexGrid::AfterRowColChange, this, [this](int oldRow, int, int newRow, int) {
        if (oldRow != newRow && mbLoaded) LoadProp();
    });
    connect(grdPage, &vgrid::FlexGrid::BeforeEdit, this, [](int, int, bool& cancel) { cancel = true; });
    connect(grdProp, &vgrid::FlexGrid::BeforeEdit, this, [](int, int, bool& cancel) { cancel = true; });
    // A double click on an order passes the whole grid to the target, while one on a line inserts
    // the selected lines only.
    connect(grdPage, &vgrid::FlexGrid::DblClick, this, [this] { ProcInsert(); });
    connect(grdProp, &vgrid::FlexGrid::DblClick, this, [this] { ProcInsertMtl(); });
    connect(grdPage, &vgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 2) ShowPopupMenu(0);
    });
    connect(grdProp, &vgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 2) ShowPopupMenu(1);
    });
    resize(900, 600);
}

// Stores the search values and leaves the referenced kind and the hint alone; InitEx sets those
// afterwards through SetRelOrderType. BillDate is the column that the date range of GetSqlContent
// is applied to.
void dlgRelOrder::Init(const QString& sVender, const QString& sCustromer, long lngOrderType, long lngRelGridType,
                       mdlDoc::PickTarget* frmP) {
    mfrmParent = frmP;
    mstrVender = sVender;
    mstrCustomer = sCustromer;
    mlngOrderType = lngOrderType;
    mlngRelGridType = lngRelGridType;
    mstrDateField = QStringLiteral("BillDate");
}

// Opens the search without a partner but with the referenced kind chosen by the caller.
void dlgRelOrder::InitEx(long lngOrderType, long lngRelOrderType, long lngRelGridType, mdlDoc::PickTarget* frmP) {
    Init(QString(), QString(), lngOrderType, lngRelGridType, frmP);
    SetRelOrderType(lngRelOrderType);
}

// Searches a named table instead of an order kind. The value -1 in the kind fields marks this
// mode: RunPopupCommand tests it and then passes the whole grid to the target instead of inserting
// order by order.
void dlgRelOrder::InitRel(const QString& strTableRel, const QString& strDateCode, long lngRelGridType,
                          mdlDoc::PickTarget* frmP) {
    mfrmParent = frmP;
    mlngRelOrderType = -1;
    mlngHint = -1;
    mlngOrderType = -1;
    mlngRelGridType = lngRelGridType;
    mstrTableRel = strTableRel;
    mstrDateField = strDateCode;
    // A record input window's table has no line view of its own.
    mstrTableSub.clear();
    mlngSubGridType = 0;
}

// The kind is kept twice because LoadRelOrder may replace mlngRelOrderType with the kind its query
// found, while mlngHint must still hold the caller's choice for the next search.
void dlgRelOrder::SetRelOrderType(long lngRelOrderType) {
    mlngRelOrderType = lngRelOrderType;
    mlngHint = lngRelOrderType;
}

// Loads on the first show only; showing the dialog again keeps its conditions and results.
void dlgRelOrder::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!mbLoaded) Form_Load();
}

void dlgRelOrder::Form_Load() {
    ErrorBlock(this, "Form_Load", {}, [&] {
        mbSqlLike = chkSqlLike->isChecked() ? 1 : 0;
        InitFieldCond();
        mdlReg::LoadFormPos(*this);
        // The last 30 days are only preset in the boxes. LoadRelOrder is called below without a
        // condition, so the date range takes effect from the first Find.
        dtpStart[0]->setDate(QDate::currentDate().addDays(-30));
        dtpEnd[0]->setDate(QDate::currentDate());
        // Must be empty before the query, because LoadRelOrder takes the bill man from this box.
        cmbUserID->setEditText(QString());
        LoadRelOrder();
        QString reg;
        if (gSession.DbConn)
            mdlControl::LoadComboListBySql(*cmbUserID, gSession.DbConn.get(),
                                           QStringLiteral("Select * From Sys_Users Where ParentID<>0 Order By OrderNo"),
                                           QStringLiteral("Name"), reg, false);
        // Filling the list may select an entry, which would narrow the next search to that user,
        // so the box is emptied again.
        cmbUserID->setCurrentIndex(-1);
        cmbUserID->setEditText(QString());
    });
    // Set outside the block, so a load whose error ErrorBlock has handled is not started again by
    // the next show.
    mbLoaded = true;
}

void dlgRelOrder::closeEvent(QCloseEvent* e) {
    mdlReg::SaveFormPos(*this);
    // Widths are stored under the grid type, so without a type there is nothing to store them
    // under.
    if (mlngRelGridType != 0) mdlGridEx::SaveGridColWidth(grdPage, int(mlngRelGridType));
    QDialog::closeEvent(e);
}

// Turns the columns of the result grid's layout that have SQLFlag 1 into search conditions, in
// layout order. Such columns after the sixth get no box. Slots left over stay hidden, and
// GetFieldSqlCont skips hidden slots.
void dlgRelOrder::InitFieldCond() {
    if (mlngRelGridType == 0) return;
    for (int i = 0; i < 6; ++i) {
        lblField[i]->hide();
        cmbField[i]->hide();
        cmdField[i]->hide();
    }
    std::shared_ptr<clsGridDisp> disp = mdlGridEx::GetGridDisp(int(mlngRelGridType));
    if (!disp) return;
    QString groupTable = gSoftParm.TableGroup;
    int i = 0;
    for (const auto& col : *disp) {
        if (i >= 6) break;
        if (col->SQLFlag != 1) continue;
        // Each column has its own block, and the slot counter moves on outside it, so an error in
        // one column does not stop the others from getting their boxes.
        ErrorBlock(this, "InitFieldCond", col->key, [&] {
            lblField[i]->setText(col->Caption);
            lblField[i]->show();
            cmbField[i]->show();
            cmbField[i]->clear();
            // Stands for no restriction and must stay at index 0: it is selected below, and
            // GetFieldSqlCont takes item data only from later entries.
            cmbField[i]->addItem(QStringLiteral("所有"));
            if (groupTable.isEmpty()) {
                if (col->Caption.contains(QStringLiteral("客户"))) groupTable = QStringLiteral("Pub_CusGroup");
                if (col->Caption.contains(QStringLiteral("供应商"))) groupTable = QStringLiteral("Pub_VenGroup");
                if (col->Caption.contains(QStringLiteral("商品"))) groupTable = QStringLiteral("Pub_VenGroup");
                if (groupTable.isEmpty()) groupTable = QStringLiteral("Pub_CJGroup");
            }
            const QString lower = col->key.toLower();
            if (lower == QLatin1String("groupid")) {
                // A table name cannot be bound as a value and is joined into the SQL, so it has to
                // pass the plain name test first.
                if (mdlSystem::IsPlainName(groupTable) && gSession.DbConn) {
                    auto rs = gSession.DbConn->OpenOrRaise(QStringLiteral("Select * From ") + groupTable +
                                                           QStringLiteral("  Order By OrderNo"));
                    for (; !rs->EOF_(); rs->MoveNext())
                        cmbField[i]->addItem(rs->Value(QStringLiteral("Name")).toString(),
                                             rs->Value(QStringLiteral("ID")));
                }
            } else {
                mdlSystem::LoadCmbList(cmbField[i], col->key, false);
                if (lower == QLatin1String("billman")) cmbField[i]->setEditText(QStringLiteral("所有"));
            }
            // Ties the slot to its column. GetFieldSqlCont, cmdField_Click and SetMtl read the key
            // back from here.
            cmbField[i]->setProperty("fieldKey", col->key);
            cmbField[i]->setCurrentIndex(0);
            static const QStringList withButton{QStringLiteral("CLCode"), QStringLiteral("CLName"),
                                                QStringLiteral("Vender"), QStringLiteral("Customer")};
            // Only these keys have a picker in cmdField_Click; for other columns the button stays
            // hidden.
            if (withButton.contains(col->key)) cmdField[i]->show();
        });
        ++i;
    }
}

// Builds the query from the stored kind, partner and table plus the given condition, applies the
// grid layouts, then fills the upper grid. The values must stand in the order of the question
// marks in cond.
void dlgRelOrder::LoadRelOrder(const QString& cond, const QVariantList& values) {
    ErrorBlock(this, "LoadRelOrder", {}, [&] {
        mdlRelOrder::RelQueryInput in;
        in.orderType = mlngOrderType;
        // Passes the caller's hint and not mlngRelOrderType, which an earlier search may have
        // overwritten.
        in.hint = mlngHint;
        in.vender = mstrVender;
        in.customer = mstrCustomer;
        in.tableRel = mstrTableRel;
        in.cond = cond;
        in.condValues = values;
        in.yyCheck = gParms.YYCheck == 1;
        in.dbVer = gSession.DBVer;
        in.billMan = cmbUserID->currentText().trimmed();
        mdlRelOrder::RelQuery q = mdlRelOrder::BuildRelOrderQuery(in);
        if (!q.ok) {
            MsgBox(QStringLiteral("该类型订单无相关订单信息"), vbExclamation);
            // Cutting the grid down to its header rows removes the result of the previous search.
            grdPage->SetRows(grdPage->FixedRows());
            return;
        }
        mLast = q;
        if (mlngRelGridType != 0) mdlGridEx::GridApplyDisp(grdPage, int(mlngRelGridType));
        // Kept for the next search, which passes this table in again as its starting value.
        mstrTableRel = q.table;
        // An empty line table or a negative line grid type means the query has no say in it, so
        // the earlier value stays. A type of 0 is taken over and hides the lines pane.
        if (!q.tableSub.isEmpty()) mstrTableSub = q.tableSub;
        if (q.subGridType >= 0) mlngSubGridType = q.subGridType;
        if (mlngSubGridType > 0) {
            // The referenced kind goes with the lines; the caller's hint stays for later searches.
            mlngRelOrderType = q.relKind;
            mdlGridEx::GridApplyDisp(grdProp, int(mlngSubGridType));
            showLinesPane(true);
        } else {
            showLinesPane(false);
        }
        // The lines shown belong to an order of the previous result, so they go before the new
        // rows come in.
        grdProp->SetRows(grdProp->FixedRows());
        QString error;
        auto rows = mdlGridEx::QueryRows::Open(pickConn(), q.sql, &error, mdlGridEx::QueryRows::kPageSize, q.values);
        // A query that cannot be opened is logged with its SQL and leaves an empty list, so old
        // rows are not taken for the new result.
        if (!rows) {
            mdlFile::WriteErrorLog(this, QStringLiteral("LoadRelOrder"), q.sql, error);
            grdPage->SetRows(grdPage->FixedRows());
            return;
        }
        mdlGridEx::ShowQueryRows(grdPage, rows);
    });
}

void dlgRelOrder::showLinesPane(bool shown) {
    grdProp->setVisible(shown);
}

bool dlgRelOrder::LinesPaneShown() const {
    // Asks for the pane's own hidden flag, because isVisible() would also be false while the
    // dialog itself is not on screen.
    return !grdProp->isHidden();
}

// Reads the lines of the current order into the lower grid. Does nothing when the kind has no line
// view or the current row is not a data row.
void dlgRelOrder::LoadProp() {
    ErrorBlock(this, "LoadProp", {}, [&] {
        if (mlngSubGridType <= 0 || mstrTableSub.isEmpty()) return;
        QString code;
        if (grdPage->ColIndex(QStringLiteral("Code")) >= 0) {
            const int r = grdPage->Row();
            if (r < grdPage->FixedRows() || r >= grdPage->Rows()) return;
            code = cellOf(grdPage, r, "Code");
        }
        // The line table and grid type shape the statement, while the order's code goes in as a
        // bound value.
        auto rs = pickConn().OpenOrRaise(mdlRelOrder::RelLinesSql(mstrTableSub, mlngSubGridType), {code});
        mdlGridEx::LoadGridByRs(grdProp, rs.get());
        const int mark = grdProp->ColIndex(QStringLiteral("CusText5"));
        // In line grid type 120, lines whose CusText5 equals the current user's name get their own
        // background; column 0 keeps its colour.
        if (mlngSubGridType == 120 && mark >= 0)
            for (int r = grdProp->FixedRows(); r < grdProp->Rows(); ++r)
                if (grdProp->TextMatrix(r, mark) == gSession.UserName)
                    grdProp->SetCell(vgrid::CellSetting::BackColor, r, 1, r, grdProp->Cols() - 1, QVariant(qint64(0xFF80)));
    });
}

// Hands over the grid itself, and the target reads from it what it needs. The dialog stays open,
// so more orders can follow.
void dlgRelOrder::ProcInsert() {
    ErrorBlock(this, "ProcInsert", {}, [&] {
        // There is no target when InstallRelOrderPicker was given a parent that is not a
        // PickTarget; the list can then be browsed but inserts nothing.
        if (!mfrmParent) return;
        mfrmParent->InsertRelOrderInfo(grdPage);
    });
}

// Inserts the selected lines one by one in the way their grid type asks for. Types other than 37
// and 120 insert nothing.
void dlgRelOrder::ProcInsertMtl() {
    ErrorBlock(this, "ProcInsertMtl", {}, [&] {
        if (!mfrmParent) return;
        // Read once, because the lines in the lower grid all belong to the current order of the
        // upper one.
        const QString code = cellOf(grdPage, grdPage->Row(), "Code");
        for (int r : selectedDataRows(grdProp)) {
            if (mlngSubGridType == 37) {
                // Lines of type 37 each name an order of their own, so kind and code come from the
                // line and not from the order selected above.
                const long kind = long(mdlControl::VbVal(cellOf(grdProp, r, "RelOrderType")));
                mfrmParent->InsertFeeBySQD(cellOf(grdProp, r, "RelBillCOde"), kind);
            } else if (mlngSubGridType == 120) {
                // The line ID goes along with the goods code, so the target can tell apart two
                // lines of one order with the same goods.
                const long id = long(mdlControl::VbVal(cellOf(grdProp, r, "ID")));
                mfrmParent->InsertMtlByRelOrder(code, mlngRelOrderType, cellOf(grdProp, r, "CLCode"), id);
            }
        }
    });
}

void dlgRelOrder::ProcInsertRelOrder() {
    ErrorBlock(this, "ProcInsertRelOrder", {}, [&] {
        if (!mfrmParent) return;
        for (int r : selectedDataRows(grdPage)) {
            // Each row's own kind: a listing of stock orders or requests names the line table by it.
            const QString kindText = cellOf(grdPage, r, "OrderType");
            // A row without a kind of its own falls back to the kind the last query settled on.
            const long kind = kindText.isEmpty() ? mlngRelOrderType : long(mdlControl::VbVal(kindText));
            // No goods code and ID 0 name the order as a whole, where ProcInsertMtl narrows the
            // call to one line.
            mfrmParent->InsertMtlByRelOrder(cellOf(grdPage, r, "Code"), kind, QString(), 0);
        }
    });
}

// Opens the first selected order in an order window of its own; further selected rows are ignored.
void dlgRelOrder::ProcSeeOrder() {
    ErrorBlock(this, "ProcSeeOrder", {}, [&] {
        const std::vector<int> rows = selectedDataRows(grdPage);
        if (rows.empty()) return;
        auto order = std::make_shared<clsOrder>();
        order->Code = cellOf(grdPage, rows.front(), "Code");
        const long kind = long(mdlControl::VbVal(cellOf(grdPage, rows.front(), "OrderType")));
        order->SetOrderType(kind);
        std::shared_ptr<vdb::Recordset> rs;
        // The order is read before Init, which receives it already filled.
        mdlJxc::GetOrderInfo(*order, kind, rs);
        dlgOrder w(this);
        if (!w.Init(order, kind, 0, 0, QString())) return;
        w.SetSeeMode(1);
        mdlRelOrder::RunPicker(w);
    });
}

// GetSqlContent fills the values while it builds the text, so both must go on together to keep
// question marks and values matched.
void dlgRelOrder::ProcFind() {
    QVariantList values;
    const QString cond = GetSqlContent(values);
    LoadRelOrder(cond, values);
}

void dlgRelOrder::ShowPopupMenu(int which) {
    ErrorBlock(this, "ShowPopupMenu", which, [&] {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("mnuRelPopup"));
        // Command ids for RunPopupCommand: the order grid uses 1 and 2, the line grid 3 and 4. The
        // column command is always first + 1.
        const int first = which == 0 ? 1 : 3;
        menu.addAction(QString::fromUtf8(which == 0 ? "插入订单" : "插入引用"))->setData(first);
        menu.addSeparator();
        menu.addAction(QStringLiteral("显示隐藏列"))->setData(first + 1);
        // exec() returns null when the menu is closed without a choice.
        if (QAction* chosen = menu.exec(QCursor::pos())) RunPopupCommand(chosen->data().toInt());
    });
}

void dlgRelOrder::RunPopupCommand(int id) {
    switch (id) {
    case 1:
        // Table searches and the kinds 4702 to 4704 let the target read the grid itself; other
        // kinds are inserted order by order, each with its own code and kind.
        if (mlngOrderType == -1 || (mlngOrderType >= 4702 && mlngOrderType <= 4704))
            ProcInsert();
        else
            ProcInsertRelOrder();
        break;
    case 2:
        // ShowGridSet receives only the grid, so the layout's type is put in the tag first.
        grdPage->SetTag(QString::number(mlngRelGridType));
        mdlGridEx::ShowGridSet(grdPage);
        break;
    case 3:
        ProcInsertMtl();
        break;
    case 4:
        grdProp->SetTag(QString::number(mlngSubGridType));
        mdlGridEx::ShowGridSet(grdProp);
        break;
    default:
        break;
    }
}

QString dlgRelOrder::GetSqlContent(QVariantList& values) {
    // The field name is joined into the SQL, so it must be a plain name. Without a usable one no
    // condition is built at all, and the condition boxes are not read either.
    if (mstrDateField.isEmpty() || !mdlSystem::IsPlainName(mstrDateField)) return QString();
    const QDateTime start(dtpStart[0]->date(), QTime(0, 0, 0));
    // The end runs to the last second of its day, so the same day in both boxes still covers that
    // whole day.
    const QDateTime end(dtpEnd[0]->date(), QTime(23, 59, 59));
    QString result = QLatin1Char(' ') + mstrDateField + QStringLiteral(">=? And ") + mstrDateField + QStringLiteral("<=? ");
    // Dates go in as the stored text form: both engines compare them with the column.
    values << start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Called after the two dates are in the list, since its question marks follow theirs in the
    // text. No connecting word is added here, so the returned text has to bring its own.
    const QString rows = GetFieldSqlCont(values).trimmed();
    if (!rows.isEmpty()) result += QStringLiteral("  ") + rows;
    return result;
}

QString dlgRelOrder::GetFieldSqlCont(QVariantList& values) {
    QVector<mdlRelOrder::ConditionRow> rows;
    for (int i = 0; i < 6; ++i) {
        if (cmbField[i]->isHidden()) continue;
        mdlRelOrder::ConditionRow row;
        row.key = cmbField[i]->property("fieldKey").toString();
        row.text = cmbField[i]->currentText();
        const int at = cmbField[i]->findText(row.text);
        // Index 0 is the entry for all and -1 is typed text that is not in the list; neither
        // carries an ID. A group at index 2 with ID 15 passes 15 along with its name.
        if (at > 0 && cmbField[i]->itemData(at).isValid()) row.itemData = cmbField[i]->itemData(at);
        const int col = grdPage->ColIndex(row.key);
        // The type comes from the result grid's column, so it depends on the layout applied by
        // LoadRelOrder; 0 is passed when the grid lacks the column.
        row.dataType = col >= 0 ? grdPage->ColDataType(col) : 0;
        rows << row;
    }
    mdlRelOrder::ConditionContext ctx;
    // Counts as admin only when neither of the two operations is denied to the user.
    ctx.admin = !mdlSystem::IsOperDenied(1073, 1) && !mdlSystem::IsOperDenied(1249, 1);
    ctx.curDept = gSettings.CurDept;
    ctx.barcodeRange = gSettings.AutoCalcCMtlAmount == 1;
    ctx.sqlLike = mbSqlLike == 1;
    bool refused = false;
    const QString cond = mdlRelOrder::FieldCondition(rows, ctx, values, &refused);
    // The refusal is only told to the user; the condition is still returned and the search goes on
    // with it.
    if (refused)
        MsgBox(QStringLiteral("用户") + gSession.UserName +
                   QStringLiteral("没有对该操作的权限，只能查看自己部门的操作情况！\r\r您也可以 单击 【文件】再选择【用户设置】"
                                  "或者【操作员管理】进行操作授权！"),
               vbExclamation);
    return cond;
}

namespace mdlRelOrder {

// Shows a dialog modally. A runModal link, when one is set, takes the place of exec(), so code
// that opens pickers should come through here.
void RunPicker(QDialog& picker) {
    if (const auto& run = mdlLinks::Records().runModal)
        run(picker);
    else
        picker.exec();
}

// Registers the picker as the showRelOrder link, so record windows can open it without knowing
// this class. Must run before that link is used.
void InstallRelOrderPicker() {
    mdlLinks::Records().showRelOrder = [](QWidget* parent, const QString& table, const QString& dateCode,
                                          int gridType) {
        dlgRelOrder picker(parent);
        // The cast gives null for a parent that is not a PickTarget, which the insert functions
        // check for.
        picker.InitRel(table, dateCode, gridType, dynamic_cast<mdlDoc::PickTarget*>(parent));
        RunPicker(picker);
    };
}

} // namespace mdlRelOrder

void dlgRelOrder::cmdField_Click(int i) {
    if (i < 0 || i >= 6) return;
    ErrorBlock(this, "cmdField_Click", i, [&] {
        const QString key = cmbField[i]->property("fieldKey").toString().toLower();
        const QString caption = lblField[i]->text();
        // Noted before the picker opens, because SetControlText and SetMtl are not told which slot
        // the pick is for.
        mlngPickRow = i;
        if (key == QLatin1String("vender"))
            mdlDoc::ShowSelVender(this, 0, caption);
        else if (key == QLatin1String("customer"))
            mdlDoc::ShowSelCustomer(this, 0, caption, 0);
        else if (key == QLatin1String("clcode") || key == QLatin1String("clname"))
            mdlDoc::ShowSelGoods(this, 1);
        else
            NotAvailableMsg(QStringLiteral("选择"));
    });
}

// Puts a picked partner into the slot noted by cmdField_Click; without a valid slot the pick is
// dropped.
void dlgRelOrder::SetControlText(const QString& code, const QString& name, qint64) {
    if (mlngPickRow < 0 || mlngPickRow >= 6) return;
    // The orders keep the partner's name in their vendor and customer columns.
    cmbField[mlngPickRow]->setEditText(name.isEmpty() ? code : name);
}

void dlgRelOrder::SetMtl(const clsMtl& line) {
    if (mlngPickRow < 0 || mlngPickRow >= 6) return;
    const QString key = cmbField[mlngPickRow]->property("fieldKey").toString().toLower();
    // The same pick serves both goods conditions: a clname slot takes the name, any other the
    // code.
    cmbField[mlngPickRow]->setEditText(key == QLatin1String("clname") ? line.name : line.Code);
}
