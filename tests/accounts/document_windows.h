#pragma once
// Document windows of a main window as the account-set operations meet them: each shows a list of
// the account set whose rows a reader of its own fetches beside the window, on a connection of its
// own. Closing them is what the main window's link does.
#include "accounts/accounts_links.h"
#include "data/grid_source.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "support/wait.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace acctest {

class ListWindow : public QWidget {
public:
    std::shared_ptr<mdlGridEx::QueryRows> rows;
};

struct DocumentWindows {
    QMdiArea area;
    bool keepOpen = false; // a window that keeps its unsaved work refuses to close

    DocumentWindows() {
        area.resize(800, 600);
        area.show();
        mdlLinks::Accounts().closeDocuments = [this] {
            if (keepOpen) return false;
            area.closeAllSubWindows();
            return area.subWindowList().isEmpty();
        };
    }
    ~DocumentWindows() { mdlLinks::Accounts().closeDocuments = nullptr; }

    // Opens a list of sql whose first page is short, so its reader goes on with the rest, and waits
    // until the reader is connected and has counted the rows.
    void openList(vdb::Vollex11Conn& conn, const QString& sql) {
        auto* w = new ListWindow;
        QString error;
        w->rows = mdlGridEx::QueryRows::Open(conn, sql, &error, 2);
        ASSERT_TRUE(w->rows) << error.toStdString();
        QMdiSubWindow* sub = area.addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        auto rows = w->rows;
        ASSERT_TRUE(QTest::qWaitFor([rows] { return rows->CountKnown(); }, vrtest::kWaitMs));
    }
    int open() const { return int(area.subWindowList().size()); }
};

} // namespace acctest
