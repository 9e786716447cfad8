#include "accounts/account_set_release.h"

#include "accounts/accounts_links.h"
#include "data/grid_source.h"
#include "platform/grid/flex_grid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

namespace mdlSystem {

bool CloseAccountSetWindows() {
    if (const auto close = mdlLinks::Accounts().closeDocuments; close && !close()) return false;
    // Closed windows go on the next turn of the event loop; their lists and readers with them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A reader ends once its statement is done; a long count is given a few seconds.
    QElapsedTimer waited;
    waited.start();
    while (mdlGridEx::QueryRows::LiveWorkers() > 0 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        QThread::msleep(10);
    }
    mdlGridEx::QueryRows::CloseIdleConnections();
    return true;
}

} // namespace mdlSystem
