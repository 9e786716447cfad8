// The order list's kinds, templates, header-field filters and the pickers' answers.
#include "stock/order_list/dlg_find_order.h"
#include "stock/order_list/order_list_support.h"
#include "core/not_available.h"

#include "app/kind_tables.h"
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/settings_store.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/material_line.h"
#include "forms/control_items.h"
#include "forms/default_reports.h"
#include "forms/field_lookup.h"
#include "forms/field_widgets.h"
#include "forms/form_builder.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/pickers/doc_pickers.h"
#include "records/records_links.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Loads the order kinds and sets the window up for the chosen one: grid layouts, report templates
// and the optional header-field filters. Choosing a kind sets OrderType first, and the layouts,
// templates and filter controls are then derived from it. A click on a filter's picker button
// stores the target field in CurCtrlName, and the picker answers later through SetControlText or
// SetMtl. CurrentFilter finally gathers the fixed boxes and the dynamic controls into the filter
// used by the search.
void dlgFindOrder::LoadOrderList() {
    ErrorBlock(this, "LoadOrderList", {}, [&] {
        // Without a saved setting the kind is 41.
        const long saved = long(mdlReg::GetRegSetting(QStringLiteral("OrderListIndex"), 41).toDouble());
        OrderType = saved;
        auto rs = gDbSys->OpenRecordset(QStringLiteral("Select * From OrderList where IsHide=0 Order  By SoftID,ID"));
        if (!rs) vdb::RaiseDbError(*gDbSys);
        cmbType->clear();
        int selected = -1;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const qlonglong kind = rs->Value(QStringLiteral("OrderType")).toLongLong();
            // The kind is shown in the caption, as in "Name[ 41]", and also stored as item data,
            // which is what the other methods read.
            cmbType->addItem(rs->Value(QStringLiteral("Name")).toString() + QStringLiteral("[ ") +
                                 QString::number(kind) + QStringLiteral("]"),
                             kind);
            if (kind == saved) selected = cmbType->count() - 1;
        }
        // If the saved kind is hidden or missing, selected is still -1: the box shows no choice
        // and the kind's setup is not run.
        cmbType->setCurrentIndex(selected);
        if (selected >= 0) cmbType_Click();
    });
}

// Resets the filter panel and loads everything that hangs on the kind. The filter controls belong
// to the former kind's layout, so they are cleared and the panel is closed.
void dlgFindOrder::cmbType_Click() {
    ErrorBlock(this, "cmbType_Click", {}, [&] {
        if (cmbType->currentIndex() < 0) return;
        OrderType = long(cmbType->currentData().toLongLong());
        frameLine->hide();
        ShowFilter = false;
        cmdSql->setText(QStringLiteral("设置过滤条件"));
        if (mCtrlItems) mCtrlItems->Clear();
        GridType = GetOrderGridType(OrderType);
        // Kinds from 10 upwards use attachment layout 517, lower ones 516. Both grid types must be
        // set before applyLayouts.
        PropGridType = OrderType >= 10 ? 517 : 516;
        applyLayouts();
        cmbFile->clear();
        mdlRpt::LoadDftRptList(int(OrderType), RptFileName, *cmbFile);
        // When the list has a current entry, its text becomes the report name; otherwise
        // RptFileName keeps its value.
        if (cmbFile->currentIndex() >= 0) RptFileName = cmbFile->currentText();
    });
}

// Remembers the template by its position and separately for each kind: for kind 41 the setting is
// "dlgFindOrdercmbFile41".
void dlgFindOrder::cmbFile_Click() {
    mdlReg::SaveRegSetting(QStringLiteral("dlgFindOrder") + QStringLiteral("cmbFile") + QString::number(OrderType),
                           cmbFile->currentIndex());
    RptFileName = cmbFile->currentText();
}

// Flips the state before InitDynamicControl, which reads ShowFilter to decide whether to build the
// panel or only to clear it.
void dlgFindOrder::cmdSql_Click() {
    ShowFilter = !ShowFilter;
    cmdSql->setText(ShowFilter ? QStringLiteral("隐藏过滤条件") : QStringLiteral("设置过滤条件"));
    InitDynamicControl();
}

// Rebuilds the filter controls from the layout stored for OrderType. Old controls are cleared
// first in either case, so closing the panel drops the values typed there.
void dlgFindOrder::InitDynamicControl() {
    ErrorBlock(this, "InitDynamicControl", {}, [&] {
        if (mCtrlItems) mCtrlItems->Clear();
        frameLine->setVisible(ShowFilter);
        if (!ShowFilter) return;
        // The header layout the order window of the kind shows.
        const mdlKind::KindTables t = mdlKind::OrderKindTables();
        // The table names are put in by arg, while the kind is bound. Sorting by Row and Col
        // delivers the fields in layout order.
        const QString sql = QStringLiteral("Select %1.*, %2.* From %1 Inner Join %2 On %1.ID = %2.ObjID "
                                           "Where %2.ObjID=? Order By %2.[Row], %2.[Col]")
                                .arg(t.list, t.field);
        auto rs = gDbSys->OpenRecordsetP(sql, {qlonglong(OrderType)});
        if (!rs) vdb::RaiseDbError(*gDbSys);
        // A kind with no stored layout gets an empty panel and no header filters.
        if (rs->EOF_()) return;
        // Replacing the object destroys the former one and its signal connections with it, so the
        // connections below are made anew for each build.
        mCtrlItems = std::make_unique<ControlItems>();
        mCtrlItems->SetForm(this, frameLine);
        mCtrlItems->SetRemarkTextBox(this, 3);
        mdlControl::InitControls(*mCtrlItems, *rs);
        connect(mCtrlItems.get(), &ControlItems::Click, this, [this](ControlItem* item) { mCtrlItems_Click(item); });
        connect(mCtrlItems.get(), &ControlItems::GotFocus, this,
                [this](ControlItem* item) { mCtrlItems_GotFocus(item); });
    });
}

// Leaves filling an item's choices until it gets the focus, so opening the panel does not load
// every list.
void dlgFindOrder::mCtrlItems_GotFocus(ControlItem* item) {
    if (mCtrlItems && item) mdlControl::LoadItemListOnFocus(*mCtrlItems, *item);
}

// Reacts only to items of type 4, the ones that open a picker. CurCtrlName must be set before the
// picker opens, because the answer names no field.
void dlgFindOrder::mCtrlItems_Click(ControlItem* item) {
    if (!item || item->ControlType != 4) return;
    const QString field = item->FieldName.toLower();
    if (field == QLatin1String("vender")) {
        CurCtrlName = QStringLiteral("Vender");
        mdlDoc::ShowSelVender(this, 0, item->Caption);
    } else if (field == QLatin1String("customer")) {
        CurCtrlName = QStringLiteral("Customer");
        mdlDoc::ShowSelCustomer(this, 0, item->Caption, 0);
    } else if (field == QLatin1String("clcode")) {
        CurCtrlName = QStringLiteral("clcode");
        if (const auto& goods = mdlLinks::Records().showGoods) goods(this, true);
        else NotAvailableMsg(QStringLiteral("物料选择"));
    }
}

// Receives a picker's answer and writes it to the input whose field is CurCtrlName. For "projname"
// it also loads the project and lists its documents.
void dlgFindOrder::SetControlText(const QString& sCode, const QString& sText, qint64 lID) {
    if (mCtrlItems)
        for (ControlItem* item : mCtrlItems->Items())
            if (item->ControlType != 4 && item->FieldName.compare(CurCtrlName, Qt::CaseInsensitive) == 0) {
                mCtrlItems->SetControlText(item->FieldName, sText);
                break;
            }
    Q_UNUSED(sCode);
    if (CurCtrlName != QLatin1String("projname")) return;
    ErrorBlock(this, "SetControlText", {}, [&] {
        if (lID > 0 && gSession.DbConn) {
            auto rs = gSession.DbConn->OpenRecordsetP(QStringLiteral("Select * From HTB Where ID=?"), {lID});
            if (rs && !rs->EOF_()) {
                HTID = rs->Value(QStringLiteral("ID")).toLongLong();
                HTCode = rs->Value(QStringLiteral("Code")).toString();
                ProjName = rs->Value(QStringLiteral("Name")).toString();
                GCType = rs->Value(QStringLiteral("GCType")).toString();
                lblCode->setText(HTCode);
                txtCode->setText(ProjName);
                lblGCType->setText(GCType);
            }
        }
        // Every template row once per item of the project, or once with empty item columns.
        const QString sql = QStringLiteral(
            "SELECT T.AuthRequire,T.OrderType, T.OrderCaption, T.NeedAuth, A.ID, A.OrderNo, A.OrderID, "
            "A.ObjID, A.DBInputID,  A.HTCode, A.ProjName, A.Cont, A.TableName, A.BillCode, A.FlowCurStep, "
            "A.FlowState, A.AuthMan, A.BillMan, A.BillDate, A.AuthDate, A.AuthResult, A.AuthMemo, A.FileName, "
            "A.RelPath, A.FilePath, A.FileExt, A.FileLength FROM HT_AUTHTemp AS T LEFT JOIN (Select * From "
            "HT_Auth Where ObjID=? Or HTCode=?) AS A ON T.OrderType = A.OrderType Order By T.ID, A.ID");
        ListSQL = sql;
        // The order follows the two question marks in the subquery: ObjID first, then HTCode.
        ListParams = {HTID, HTCode};
        mdlOrderList::LoadBoundList(grdPage, *gSession.DbConn, sql, ListParams);
    });
}

// Receives the goods picker's answer. It looks for the clcode input directly and does not use
// CurCtrlName; without such an input the answer is dropped.
void dlgFindOrder::SetMtl(const clsMtl& line) {
    if (!mCtrlItems) return;
    for (ControlItem* item : mCtrlItems->Items())
        if (item->ControlType != 4 && item->FieldName.compare(QLatin1String("clcode"), Qt::CaseInsensitive) == 0) {
            mCtrlItems->SetControlText(item->FieldName, line.Code);
            return;
        }
}

// Takes a snapshot of the search conditions without touching the database. The caller must have
// settled TableName and OrderType before.
mdlOrderList::OrderListFilter dlgFindOrder::CurrentFilter() const {
    mdlOrderList::OrderListFilter f;
    f.table = TableName;
    f.orderType = OrderType;
    f.start = dtpStart->date();
    f.end = dtpEnd->date();
    f.auditIndex = cmbAutdit->currentIndex();
    f.maker = cmbUserID->currentText();
    f.code = txtCode->text();
    // A ticked box counts only if it has not been hidden, so a tick the user cannot see does not
    // narrow the list.
    f.openOnly = chkShowWSF->isChecked() && !chkShowWSF->isHidden();
    f.voidOnly = chkShowDel->isChecked();
    f.byPartner = MsgID != 0;
    // Header fields count only while the panel is open. Each item is passed on, empty ones
    // included, with its type so the query builder can tell them apart.
    if (ShowFilter && mCtrlItems)
        for (ControlItem* item : mCtrlItems->Items()) {
            mdlOrderList::HeaderFilter h;
            h.field = item->FieldName;
            h.controlType = item->ControlType;
            h.text = item->Text();
            // Only a type 1 item with a chosen entry supplies item data; typed text that matches
            // no entry is passed as text alone.
            if (item->ControlType == 1 && item->cmbBox && item->cmbBox->currentIndex() >= 0)
                h.itemData = item->cmbBox->currentData();
            f.headers << h;
        }
    return f;
}
