// The approval items of a project: deciding an item, the item templates, picking the project and
// settling it.
#include "stock/order_list/dlg_find_order.h"
#include "stock/order_list/order_list_rules.h"
#include "stock/order_list/order_list_support.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/dlg_input.h"
#include "data/dlg_type_set.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/pickers/doc_pickers.h"
#include "security/perm_check.h"

#include <QComboBox>
#include <QDateTime>
#include <QRegularExpression>

namespace {

// A column missing from the layout reads as empty text, which the callers' number conversion turns
// into 0.
QString cell(const vgrid::FlexGrid* g, int row, const char* key) {
    const int c = g->ColIndex(QString::fromLatin1(key));
    return c < 0 ? QString() : g->TextMatrix(row, c);
}

} // namespace

// Records a decision on the selected approval item: checks the right and the row, finds out
// whether the item's own record can hold the decision, asks for the result, stores it and only
// then updates the grid.
void dlgFindOrder::AuditAuthItem(vgrid::FlexGrid* grid) {
    if (MsgID > 0 && mdlSystem::IsOperDeniedMsg(MsgID, 5)) return;
    const int row = grid->Row();
    // The current row may be a heading or lie outside the grid, so both ends are tested before a
    // cell is read.
    if (row < grid->FixedRows() || row >= grid->Rows()) {
        MsgBox(QStringLiteral("请选中要审核的内容！"));
        return;
    }
    // OrderID is the key of the item's own record in the table named by TableName; ID is the key
    // of its HT_Auth row.
    const qint64 o = cell(grid, row, "OrderID").toLongLong();
    const qint64 i = cell(grid, row, "ID").toLongLong();
    const QString t = cell(grid, row, "TableName");
    // A template row names no stored item: there is nothing to decide yet.
    if (i <= 0) {
        MsgBox(QStringLiteral("[") + cell(grid, row, "OrderCaption") +
                   QStringLiteral("]该项目还没有提交此审批事项，无法审核！"),
               vbExclamation);
        return;
    }
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    vdb::Vollex11Conn& conn = *gSession.DbConn;
    // The item's own record takes the decision where its table keeps one.
    bool ownRecord = false;
    // A table name cannot be a bound value and is joined into the statement, so it must be a plain
    // identifier and exist. HT_Auth passes; a name with a space or a dot does not, and then only
    // HT_Auth is updated.
    if (o > 0 && plainName.match(t).hasMatch() && conn.IsExistTable(t)) {
        auto rs = conn.OpenRecordsetP(QStringLiteral("Select * From ") + t + QStringLiteral(" Where ID=?"), {o});
        // The update sets all three columns at once, so a table lacking one of them is left out
        // rather than failing the whole decision.
        ownRecord = rs && rs->FieldIndex(QStringLiteral("AuthResult")) >= 0 &&
                    rs->FieldIndex(QStringLiteral("AuthMan")) >= 0 && rs->FieldIndex(QStringLiteral("AuthDate")) >= 0;
    }
    dlgInput d(mdlMainWnd::Owner());
    if (!d.Init(16, QString(), QString())) return;
    mdlOrderList::RunModal(d);
    if (d.mRet != 1) return;
    const QString r = d.cmbEdit->currentText();
    // Taken once, so both records and the grid show the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    const QString n = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString u = gSession.UserName;
    // A refused statement is only logged; the row then does not show a decision that was not stored.
    const bool ok = ErrorBlock(this, "AuditAuthItem", QString::number(i), [&] {
            // Both updates stand or fall together; otherwise the item's own record and HT_Auth
            // could disagree about the decision.
            vdb::RunInTransaction(conn, [&] {
                if (ownRecord)
                    conn.ExecuteOrRaise(QStringLiteral("Update ") + t +
                                            QStringLiteral(" Set AuthResult=?, AuthMan=?, AuthDate=? Where ID=?"),
                                        {r, u, now, o});
                conn.ExecuteOrRaise(QStringLiteral("Update HT_Auth Set AuthResult=?, AuthMan=?, AuthDate=? Where ID=?"),
                                    {r, u, now, i});
            });
        });
    if (!ok) return;
    auto set = [&](const char* key, const QString& v) {
        const int c = grid->ColIndex(QString::fromLatin1(key));
        if (c >= 0) grid->SetTextMatrix(row, c, v);
    };
    set("AuthMan", u);
    set("AuthDate", n);
    set("AuthResult", r);
}

// Settles the chosen project: reads the template items with their decisions, stops at the first
// one that blocks, asks for confirmation and marks the contract finished.
void dlgFindOrder::cmdAudid_Click() {
    ErrorBlock(this, "cmdAudid_Click", {}, [&] {
        if (MsgID > 0 && mdlSystem::IsOperDeniedMsg(MsgID, 5)) return;
        if (ProjName.isEmpty()) {
            MsgBox(QStringLiteral("还未选择项目，请先选择项目！"), vbExclamation);
            return;
        }
        // The decisions as stored, not as the grid shows them.
        vdb::Vollex11Conn& conn = *gSession.DbConn;
        // The project filter sits inside the subquery so that the left join keeps template items
        // nobody has submitted; they arrive with a null AuthResult, read as empty text. An item
        // with two HT_Auth rows appears twice, in the order of their IDs.
        auto rs = conn.OpenRecordsetP(
            QStringLiteral("Select T.OrderCaption, T.NeedAuth, A.AuthResult From HT_AUTHTemp AS T LEFT JOIN "
                           "(Select * From HT_Auth Where ObjID=? Or HTCode=?) AS A ON T.OrderType = A.OrderType "
                           "Order By T.ID, A.ID"),
            {HTID, HTCode});
        // A failed query must end here, before the loop uses rs and before the project can be
        // settled.
        if (!rs) vdb::RaiseDbError(conn);
        QVector<mdlOrderList::AuthItem> items;
        for (; !rs->EOF_(); rs->MoveNext())
            items.push_back({rs->Value(QStringLiteral("OrderCaption")).toString(),
                             rs->Value(QStringLiteral("NeedAuth")).toInt(),
                             rs->Value(QStringLiteral("AuthResult")).toString()});
        const QString blocking = mdlOrderList::FirstBlockingItem(items, GCType);
        // Tested before trimming, so a caption made only of spaces still blocks.
        if (!blocking.isEmpty()) {
            MsgBox(QStringLiteral("[") + blocking.trimmed() +
                       QStringLiteral("]还有未审核的项目，请先审核完毕再进行项目结算！"),
                   vbExclamation);
            return;
        }
        if (MsgBox(QStringLiteral("是否要对项目【") + ProjName + QStringLiteral("】进行项目结算,单击是将结算！"), vbYesNo) !=
            vbYes)
            return;
        // A refused update raises into the ErrorBlock instead of passing unnoticed.
        conn.ExecuteOrRaise(QStringLiteral("Update HTB Set WGState='完工' Where Code=?"), {HTCode});
    });
}

void dlgFindOrder::cmdAuthTemp_Click() {
    dlgTypeSet d(mdlMainWnd::Owner());
    d.Init(QStringLiteral("308K"), gSession.DbConn, QStringLiteral("Pub_TypeDetail"), false);
    mdlOrderList::RunModal(d);
}

void dlgFindOrder::cmdSelHT_Click() {
    // Set before either picker runs, because the answer comes back through SetControlText, not as
    // a return value.
    CurCtrlName = QStringLiteral("projname");
    if (const auto& pick = ProjectPicker()) pick(*this);
    else mdlDoc::ShowSelObj(this, 4048, 0); // the project contracts (HTB) answer through SetControlText
}
