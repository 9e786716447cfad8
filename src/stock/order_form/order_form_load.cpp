// Showing a stored order: header, state labels, lock and lines by the kind's line model.
#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "data/grid_totals.h"
#include "data/material_line.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "stock/order_controls.h"
#include "stock/order_fee.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/order_money.h"
#include "stock/order_refs.h"
#include "stock/order_state.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>

namespace {

// A date text the window can show; empty when the text is no date.
QDateTime orderLoadDate(const QString& text) {
    return mdlControl::ParseDateValue(text);
}

QString orderLoadText(vdb::Recordset& rs, const char* column) {
    const QString name = QString::fromLatin1(column);
    return rs.FieldIndex(name) < 0 ? QString() : rs.Value(name).toString();
}

void paintOrderFlag(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace

void dlgOrder::LoadUIFromOrder(const OrderPtr& cOrder) {
    if (!cOrder) return;
    if (!orderLoadDate(cOrder->BillDate).isValid())
        cOrder->BillDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (QAction* del = ToolButton(QStringLiteral("Delete"))) del->setEnabled(true);
    txtCode->setText(cOrder->Code);
    txtBillMan->setText(cOrder->BillMan);
    txtBillDate->setText(cOrder->BillDate);
    txtAuthMan->setText(cOrder->AuthMan);
    txtAuthDate->setText(cOrder->AuthDate);
    {
        const QSignalBlocker quiet(dtpDate);
        dtpDate->setDateTime(orderLoadDate(cOrder->BillDate));
    }
    paintOrderFlag(lblFlag, palette().color(QPalette::ButtonText));
    SetLock(false);
    mlngOrderID = cOrder->ID;
    if (cOrder->CheckFlag == 1) {
        lblFlag->setText(QStringLiteral("已审核"));
        SetLock(true);
    } else {
        if (mlngOrderType == 46)
            lblFlag->hide();
        else
            lblFlag->setText(QStringLiteral("未审核"));
        txtAuthDate->clear();
    }
    if (QAction* audit = ToolButton(QStringLiteral("Audit")))
        audit->setText(cOrder->CheckFlag != 0 ? gUnAuditCaption : gAuditCaption);
    if (cOrder->FlagE == -1) {
        lblFlag->setText(QStringLiteral("作废"));
        paintOrderFlag(lblFlag, QColor(255, 0, 0));
        lblSFK->hide();
        SetLock(true);
    } else {
        if (cOrder->FlagE >= 1) lblFlag->setText(lblFlag->text() + QStringLiteral("[已执行]"));
        const long kind = cOrder->OrderType();
        if (kind == 9) {
            if (cOrder->AuthStatus == QStringLiteral("办理审结")) SetLock(true);
        } else if (kind != 31 && kind != 41) {
            lblSFK->hide();
        }
    }
    lblFlagF->setText(cOrder->FlagF == 1 ? QStringLiteral("已被引用") : QStringLiteral("未引用"));
    mcOrderOld = cOrder->Clone();
    mdlJxc::LoadOrderToCtrls(mCtrlItems.get(), cOrder.get());
    LoadProp(cOrder, grdPage);
}

void dlgOrder::SetLock(bool bLock) {
    if (mlngSeeMode == 1) bLock = true;
    mbLocked = bLock;
    if (bLock) {
        if (mCtrlItems) mCtrlItems->LockAll(true);
        grdPage->SetEditable(0);
    } else {
        if (mCtrlItems) {
            mCtrlItems->EnalbleAll(true);
            mCtrlItems->LockAll(false);
        }
        grdPage->SetEditable(2);
    }
}

void dlgOrder::UpdateFlagLabel() {
    if (!mcOrder) return;
    lblFlag->setText(mcOrder->CheckFlag == 1 ? QStringLiteral("已审核") : QStringLiteral("未审核"));
    if (mcOrder->FlagE > 0) lblFlag->setText(lblFlag->text() + QStringLiteral("[已执行]"));
}

void dlgOrder::LoadProp(const OrderPtr& cOrder, vgrid::FlexGrid* grid) {
    if (!cOrder || !grid) return;
    mdlMainWnd::SetProgressOn(QStringLiteral("开始加载商品资料"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int next = -1; // the first row not filled yet, once the rows were made
    const bool ok = ErrorBlock(this, "LoadProp", "cOrder", [&] {
        if (mstrDetailTable.isEmpty()) return;
        grid->SetRows(grid->FixedRows());
        const long kind = mlngOrderType;
        const bool goodsOrder = kind < 20;
        const bool stockKind = (kind >= 21 && kind <= 59) || (kind >= 4701 && kind <= 5099);
        const bool feeKind = kind >= 61 && kind <= 4699;
        const bool voucherKind = kind > 5100;
        // The order's code is bound: a number typed with a quote reads its own lines.
        QString sql = QStringLiteral("Select * From ") + mstrDetailTable + QStringLiteral(" Where BillCode=?");
        if (kind == 57) sql += QStringLiteral(" And IOType<0");
        // The lines are shown once and never paged: read in one statement, without a count or a
        // record set's blocks. Lines of one number follow their ID, as a record set orders them;
        // a voucher's lines have no number and come as they were written.
        sql += voucherKind ? QStringLiteral(" Order By ID") : QStringLiteral(" Order By OrderNo, ID");
        vdb::RowsRead rs;
        if (!gSession.DbConn->ReadRows(sql, {cOrder->Code}, &rs)) vdb::RaiseDbError(*gSession.DbConn);
        const int records = int(rs.rows.size());
        const int n = std::max(1, records);
        // The lines as read: a save refuses when the stored ones moved on since.
        if (goodsOrder || stockKind) cOrder->StoredLines = mdlJxc::StoredLinesDigest(kind, rs);
        grid->SetRedraw(false);
        // Each column key the fee or voucher table has, by grid column; keys the table lacks stay empty.
        std::vector<std::pair<int, int>> feeColumns;
        if (feeKind || voucherKind)
            for (int c = grid->FixedCols(); c < grid->Cols(); ++c)
                if (const int f = rs.FieldIndex(grid->ColKey(c)); f >= 0) feeColumns.emplace_back(c, f);
        // The columns each row is asked for by name, found once; -1 reads as an empty text.
        const int productAt = rs.FieldIndex(QStringLiteral("IsZZCX")),
                  relDateAt = rs.FieldIndex(QStringLiteral("RelBillDate")),
                  relKindAt = rs.FieldIndex(QStringLiteral("RelOrderType"));
        const QVector<QVariant>* values = nullptr; // the row being loaded
        const auto textAt = [&](int at) { return at < 0 ? QString() : values->at(at).toString(); };
        // The lines are copies of one new line: the time it is stamped with is taken once.
        const clsMtl blank;
        // The rows are made at once and cut back to those filled (a product line takes none).
        if (goodsOrder || stockKind || feeKind || voucherKind) {
            next = grid->FixedRows();
            grid->SetRows(next + records);
        }
        for (const QVector<QVariant>& record : std::as_const(rs.rows)) {
            values = &record;
            if (goodsOrder || stockKind) {
                if (stockKind && mdlControl::VbVal(textAt(productAt)) == 1) {
                    SerailMtl(cOrder, true);
                    continue;
                }
                const int row = next++;
                grid->SetTextMatrix(row, 0, QString::number(row - grid->FixedRows() + 1));
                auto line = std::make_shared<clsMtl>(blank);
                line->BillCode = cOrder->Code;
                line->LoadRow(rs.fields, record);
                if (stockKind) {
                    line->BillCode = cOrder->Code;
                    line->RelBillDate = textAt(relDateAt);
                    line->RelOrderType = int(mdlControl::VbVal(textAt(relKindAt)));
                }
                mdlMtl::UpdateMtlToGrid(grid, line, row, true);
                mdlGridEx::SetRowRecord(grid, row, line);
                if (stockKind) mdlMainWnd::SetProgressValue(int(qint64(row) * 100 / n));
            } else if (feeKind) {
                const int row = next++;
                grid->SetTextMatrix(row, 0, QString::number(row - grid->FixedRows() + 1));
                for (const auto& [c, f] : feeColumns) grid->SetTextMatrix(row, c, textAt(f));
                auto fee = std::make_shared<clsFee>();
                fee->BillCode = cOrder->Code;
                fee->RelOrderType = int(mdlControl::VbVal(textAt(relKindAt)));
                mdlOrderForm::GetFeeFromGridByRow(grid, row, *fee);
                mdlGridEx::SetRowRecord(grid, row, fee);
            } else if (voucherKind) { // cells only: the voucher's save writes them by column key
                const int row = next++;
                grid->SetTextMatrix(row, 0, QString::number(row - grid->FixedRows() + 1));
                for (const auto& [c, f] : feeColumns)
                    grid->SetTextMatrix(row, c, textAt(f));
            } else {
                break;
            }
        }
        if (next >= 0) grid->SetRows(next);
        grid->SetRedraw(true);
        if (goodsOrder || stockKind)
            mlngPropType = 1;
        else if (feeKind)
            mlngPropType = 2;
        else if (voucherKind)
            mlngPropType = 4;
        mdlGridEx::LoadDetailGridByRs(grid, grdSum);
        if (mlngBarCodeMode == 1 && mlngPropType == 1) mdlJxc::LoadDetail(grdDetail, *mcOrder);
        if (mlngDetailGridType == 92) mdlJxc::LoadOrderAuth(grdDetail, mlngGridType, *mcOrder);
    });
    if (!ok) {
        // The rows already loaded stay; the ones made for the rest go.
        if (next >= 0) grid->SetRows(next);
        grid->SetRedraw(true);
    }
    QApplication::restoreOverrideCursor();
    mdlMainWnd::SetProgressOff();
}

void dlgOrder::SerailMtl(const OrderPtr& cOrder, bool bLoad) {
    if (mlngOrderType != 58 || !cOrder) return;
    if (!bLoad) return; // the product line is written with the order's save
    ErrorBlock(this, "SerailMtl", "cOrder", [&] {
        auto rs = gSession.DbConn->OpenRecordsetP(
            QStringLiteral("Select * From JXC_IOCKCJB Where BillCode=? And IsZZCX=1"), {cOrder->Code});
        if (!rs) vdb::RaiseDbError(*gSession.DbConn);
        if (rs->EOF_()) vb::Err().Raise(vb::ErrNo::NoCurrentRecord, QStringLiteral("没有组装拆卸的成品行"));
        auto line = std::make_shared<clsMtl>();
        line->Code = orderLoadText(*rs, "CLCode");
        line->name = orderLoadText(*rs, "CLName");
        line->Unit = orderLoadText(*rs, "Unit");
        line->Color = orderLoadText(*rs, "Color");
        line->SizeEx = orderLoadText(*rs, "SizeEx");
        line->Amount = mdlControl::VbVal(orderLoadText(*rs, "Amount"));
        line->SetOriginPrice(mdlControl::VbVal(orderLoadText(*rs, "Price")));
        if (mCtrlItems)
            for (ControlItem* item : mCtrlItems->Items()) {
                const QString f = item->FieldName.toLower();
                if (f == QLatin1String("clcode")) item->SetText(line->Code);
                else if (f == QLatin1String("clname")) item->SetText(line->name);
                else if (f == QLatin1String("unit")) item->SetText(line->Unit);
                else if (f == QLatin1String("color")) item->SetText(line->Color);
                else if (f == QLatin1String("sizeex")) item->SetText(line->SizeEx);
                else if (f == QLatin1String("amount")) item->SetText(mdlGridEx::SumText(line->Amount));
                else if (f == QLatin1String("price")) {
                    item->SetText(mdlGridEx::SumText(line->Price()));
                    item->SetEnabled(false);
                }
            }
        mcZZCXMtl = line;
    });
}
