/*
 * Turns requests from navigation, list rows, approvals and tab rows into dlgOrder windows.
 * InstallOrderWindow fills the link slots with lambdas that prepare an order header, pass it to
 * Init and hand the window to showOrderWindow; navigation instead replays a recipe of named calls
 * through RunOrderCall. A window that fails Init is not shown. Windows whose result is wanted live
 * on the stack, so mRet can be read after closing, while the others are heap objects that delete
 * themselves when closed.
 */
#include "stock/order_form/order_form_links.h"

#include "app/main_window_link.h"
#include "data/data_scope.h"
#include "platform/grid/flex_grid.h"
#include "records/prop/prop_rules.h"
#include "records/records_links.h"
#include "security/perm_check.h"
#include "shell/shell_links.h"
#include "stock/order_kinds.h"
#include "app/session.h"
#include "platform/db/vollex11_conn.h"
#include "stock/order_form/dlg_order.h"
#include "stock/order_form/dlg_rel_order.h"

#include <QPointer>

namespace mdlOrderForm {

namespace {

// An order of the kind given by number only (navigation, derived orders): none for an invalid
// argument, else a header carrying the number.
OrderPtr orderArgument(const QVariant& arg, long kind) {
    if (!arg.isValid() || arg.isNull() || arg.toString().isEmpty()) return nullptr;
    auto order = std::make_shared<clsOrder>();
    order->Code = arg.toString();
    order->SetOrderType(kind);
    return order;
}

// With WA_DeleteOnClose set, a modal window may already be destroyed when this returns, so such
// callers must not touch it afterwards. An installed runModal hook replaces exec.
void showOrderWindow(dlgOrder* w, bool modal) {
    if (modal) {
        w->setWindowModality(Qt::ApplicationModal);
        if (const auto& run = mdlLinks::Records().runModal)
            run(*w);
        else
            w->exec();
    } else {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

// The code of the grid's current order row ("Code", or "BillCode" in grids without it).
QString orderRowCode(vgrid::FlexGrid* grid) {
    if (!grid || grid->Row() < grid->FixedRows()) return QString();
    int col = grid->ColIndex(QStringLiteral("Code"));
    if (col < 0) col = grid->ColIndex(QStringLiteral("BillCode"));
    return col < 0 ? QString() : grid->TextMatrix(grid->Row(), col);
}

} // namespace

bool RunOrderCall(dlgOrder& w, const QString& name, const QVariantList& args, QString* error) {
    // Arguments left out read as an invalid value, which becomes 0 or an empty text, so a recipe
    // may give Init just the number and the kind.
    auto arg = [&](int i) { return i < args.size() ? args[i] : QVariant(); };
    if (name == QLatin1String("Init")) {
        const long kind = long(arg(1).toLongLong());
        if (!w.Init(orderArgument(arg(0), kind), kind, long(arg(2).toLongLong()), long(arg(3).toLongLong()),
                    arg(4).toString())) {
            if (error) *error = QStringLiteral("单据类型[%1]的配置不存在或不完整").arg(kind);
            return false;
        }
        return true;
    }
    if (name == QLatin1String("SetMsgID")) w.SetMsgID(long(arg(0).toLongLong()));
    else if (name == QLatin1String("SetSeeMode")) w.SetSeeMode(long(arg(0).toLongLong()));
    else if (name == QLatin1String("SetNeedAuth")) w.SetNeedAuth(long(arg(0).toLongLong()));
    else if (name == QLatin1String("SetModal")) w.SetModal();
    else {
        if (error) *error = QStringLiteral("单据窗口没有操作%1").arg(name);
        return false;
    }
    return true;
}

// Must run before the navigation or record links are used to open orders, as it is what assigns
// them.
void InstallOrderWindow() {
    mdlRelOrder::InstallRelOrderPicker();
    mdlLinks::Shell().navWindows[QStringLiteral("dlgOrder")] = [](const mdlNav::NavRecipe& recipe, QWidget* owner) {
        auto* w = new dlgOrder(owner);
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        QString last;
        for (const mdlNav::NavCall& c : recipe.calls) {
            QString error;
            if (RunOrderCall(*w, c.name, c.args, &error)) continue;
            // A failed call other than Init is remembered and the remaining ones still run. The
            // window then opens, and the caller gets the last error text.
            last = error;
            if (c.name == QLatin1String("Init")) {
                // No window works as a kind it could not read.
                delete w;
                return last;
            }
        }
        showOrderWindow(w, recipe.modal);
        return last;
    };
    RecordsLinks& records = mdlLinks::Records();
    records.openOrderRow = [](long operation, long orderType, vgrid::FlexGrid* grid,
                              std::function<void(qint64 orderID)> saved) {
        OrderPtr order;
        // Operations 2 and 18 pass no order to Init and need no grid row. The others need a
        // current row with a number, and without one nothing opens.
        if (operation != 2 && operation != 18) {
            const QString code = orderRowCode(grid);
            if (code.isEmpty()) return;
            order = orderArgument(code, orderType);
            order->OperType = operation;
        }
        const bool approval = operation == 5;
        auto* w = new dlgOrder(mdlMainWnd::Owner());
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        if (!w->Init(order, orderType, approval ? 1 : 0, 0, QString())) {
            // Deleted by hand because the window was never shown, so no close will trigger
            // WA_DeleteOnClose.
            delete w;
            return;
        }
        const long msgID = mdlSystem::GetMsgIDByOrderType(int(orderType));
        if (msgID > 0) w->SetMsgID(msgID);
        if (operation == 1) w->SetSeeMode(1);
        // Set before showing, since an approval window (operation 5) is modal and returns only
        // after it was closed.
        w->SetSavedHandler(std::move(saved));
        showOrderWindow(w, approval);
    };
    // Returns 2 whenever the window cannot be opened: no table for the kind, no connection, no row
    // for the ID, an empty number or a refused Init. Otherwise the result is the window's mRet.
    records.openOrderForAuth = [](long orderType, long orderID, long needAuth, QWidget* owner) -> long {
        const QString table = mdlJxc::GetOrderTblName(orderType);
        if (table.isEmpty() || !gSession.DbConn) return 2;
        // A table name cannot be a bound parameter, so it is joined into the text after coming
        // from the kind lookup; the ID is bound.
        auto rs = gSession.DbConn->OpenRecordsetP(QStringLiteral("Select Code From ") + table +
                                                      QStringLiteral(" Where ID=?"),
                                                  {qlonglong(orderID)});
        if (!rs || rs->EOF_()) return 2;
        OrderPtr order = orderArgument(rs->Value(0), orderType);
        if (!order) return 2;
        order->OperType = 5;
        dlgOrder w(owner ? owner : mdlMainWnd::Owner());
        if (!w.Init(order, orderType, 1, 0, QString())) return 2;
        const long msgID = mdlSystem::GetMsgIDByOrderType(int(orderType));
        if (msgID > 0) w.SetMsgID(msgID);
        w.SetNeedAuth(needAuth);
        showOrderWindow(&w, true);
        return w.mRet;
    };
    records.showTabOrder = [](mdlDoc::TabOrder& header, long msgID, QWidget* owner) -> long {
        // A nonzero ReadType takes precedence: ReadType 21 with OrderType 46 opens kind 21, and
        // ReadType 0 opens 46.
        const long kind = header.ReadType != 0 ? header.ReadType : header.OrderType;
        auto order = std::make_shared<clsOrder>();
        order->Code = header.Code;
        order->SetOrderType(kind);
        order->Customer = header.Customer;
        order->CustomerCode = header.CustomerCode;
        order->Vender = header.Vender;
        order->OldCode = header.OldCode;
        order->OperType = header.OperType;
        dlgOrder w(owner ? owner : mdlMainWnd::Owner());
        if (!w.Init(order, kind, 1, long(header.ObjID), QString())) return 2;
        if (!mdlSystem::IsOperDeniedMsg(msgID, 1)) w.SetMsgID(msgID);
        showOrderWindow(&w, true);
        // On result 1 the order's number is copied back, so the caller's tab row follows a number
        // that changed in the window.
        if (w.mRet == 1 && w.Order()) header.Code = w.Order()->Code;
        return w.mRet;
    };
}

} // namespace mdlOrderForm
