// Order rows reported back by the order window, the refresh of the selected record's list row
// after its related rows changed, and the installation of the pane into every list window.
#include "app/session.h"
#include "app/sys_parms.h"
#include "core/error_block.h"
#include "data/grid_load.h"
#include "data/grid_write.h"
#include "data/tree_index.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/commands/doc_commands.h"
#include "records/list/frm_document.h"
#include "records/prop/prop_commands.h"
#include "records/prop/prop_pane.h"
#include "records/records_links.h"

#include <QToolBar>

namespace mdlDoc {

void PropPane::LoadOrderToGridByRow(TabOrder& cOrder, long iMsgID) {
    ErrorBlock(&m_doc, "LoadOrderToGridByRow", {}, [&] {
        vgrid::FlexGrid* grid = m_doc.grdProp;
        clsProp* tab = CurProp();
        mdlGridEx::MaterializeVirtualRows(grid);
        const int row = iMsgID == 2 ? mdlFile::GetGridCurRow(grid, false) : grid->Row();
        // The saved header, read from the tab's table by its kind and code.
        if (tab && !cOrder.Code.isEmpty()) {
            vdb::RecordsetPtr rs = gSession.DbConn->OpenOrRaise(
                QStringLiteral("Select * From ") + tab->TableName +
                    QStringLiteral(" Where OrderType=? And Code=?"),
                {qlonglong(cOrder.ReadType != 0 ? cOrder.ReadType : cOrder.OrderType), cOrder.Code});
            if (!rs->EOF_() && row >= grid->FixedRows()) mdlGridEx::RefreshGridRowByRs(grid, rs.get(), row);
        }
        RefreshMainRow(QStringLiteral("jxc_iock"), &cOrder);
    });
}

void PropPane::RefreshMainRow(const QString& tableName, const TabOrder* cOrder) {
    const qint64 id = m_doc.CurRecordID();
    const RecordsLinks& links = mdlLinks::Records();
    if (tableName.toLower() == QLatin1String("jxc_iock")) {
        if (cOrder && links.updateCrmInfoByOrder)
            vdb::SkipFailure([&] { links.updateCrmInfoByOrder(*cOrder); });
        if (links.updateRelData)
            vdb::SkipFailure([&] { links.updateRelData(nullptr, tableName, id, 0, nullptr); });
    }
    if (links.applyGridFunc)
        vdb::SkipFailure(
            [&] { links.applyGridFunc(m_doc.GetTableName(), id, m_doc.GetGridTye(), QString(), 0); });
    if (id <= 0) return;
    vdb::SkipFailure([&] { m_doc.mAdoRs = mdlJxc::OpenRsByID(int(id), nullptr, m_doc.GetTableName()); });
    vdb::SkipFailure([&] { m_doc.RefreshRecordRow(id); });
}

OrderRowTarget* OrderRowTargetOf(QWidget* window) {
    auto* doc = qobject_cast<frmDocument*>(window);
    if (!doc) return nullptr;
    return doc->findChild<PropPane*>(QStringLiteral("PropPane"), Qt::FindDirectChildrenOnly);
}

void InstallPropPane() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    frmDocument::LoadHooks().push_back([](frmDocument& doc) {
        // The pane listens from the start; its tabs and the current record's fields come once the
        // list's first page is seen.
        PropPane* pane = PropPane::Of(doc);
        pane->mSetUpPending = true;
        doc.AfterFirstPage([pane] { pane->SetUpInTurns(); });
    });
    frmDocument::ButtonHandlers().push_back([](frmDocument& doc, QToolBar* bar, const QString& key) {
        if (bar != doc.tbrPropEx && bar != doc.tbrProp) return false;
        PropPane* pane = doc.findChild<PropPane*>(QStringLiteral("PropPane"), Qt::FindDirectChildrenOnly);
        if (!pane) return false;
        if (bar == doc.tbrProp) {
            pane->tbrProp_ButtonClick(key);
            return true;
        }
        // The drop-down items of 查看 answer to their exact keys only.
        if (key == QLatin1String("FindHttp") || key == QLatin1String("FindGrid")) {
            pane->SetImgBrowMode(key == QLatin1String("FindHttp") ? 1 : 3);
            return true;
        }
        const QString k = key.toLower();
        if (k == QLatin1String("findhttp") || k == QLatin1String("findgrid")) return true;
        pane->tbrPropEx_ButtonClick(key);
        return true;
    });
    // Pictures are kept as files with paths from now on (in memory; nothing is stored).
    RegisterDocCommand(21, CommandGate(), [](frmDocument&, const QVariant&) { gParms.ImgSaveMode = 1; });
    frmDocument::CommandHandlers().push_back([](frmDocument& doc, long id, const QVariant& wParam,
                                                const QVariant&) { return RunPropCommand(doc, id, wParam); });
}

} // namespace mdlDoc
