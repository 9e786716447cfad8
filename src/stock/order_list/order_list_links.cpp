/*
 * Keeps a single order-list window and registers the navigation entry that opens it. A hidden
 * window first replays the recipe's calls in their given order, then it is shown, raised and
 * activated.
 */
#include "stock/order_list/order_list_links.h"

#include "shell/shell_links.h"
#include "stock/order_header.h"
#include "stock/order_list/dlg_find_order.h"

#include <QPointer>

namespace mdlOrderList {

dlgFindOrder* SharedFindOrder(QWidget* owner) {
    // QPointer turns null once the window is destroyed, so the next call builds a new one. The
    // owner counts only for the call that creates the window.
    static QPointer<dlgFindOrder> shared;
    if (!shared) shared = new dlgFindOrder(owner);
    return shared;
}

void InstallFindOrderWindow() {
    mdlLinks::Shell().navWindows[QStringLiteral("dlgFindOrder")] = [](const mdlNav::NavRecipe& recipe, QWidget* owner) {
        dlgFindOrder* w = SharedFindOrder(owner);
        // An open list only comes to the front: its kind and filters stay as the user left them.
        if (!w->isVisible()) {
            for (const mdlNav::NavCall& c : recipe.calls) {
                if (c.name == QLatin1String("Init")) w->Init(nullptr, long(c.args.value(1).toLongLong()));
                else if (c.name == QLatin1String("InitAuth")) w->InitAuth();
                else if (c.name == QLatin1String("SetMsgID")) w->SetMsgID(long(c.args.value(0).toLongLong()));
            }
        }
        w->show();
        w->raise();
        w->activateWindow();
        return QString();
    };
}

} // namespace mdlOrderList
