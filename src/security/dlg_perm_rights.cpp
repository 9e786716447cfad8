// Loading and saving the rights of the users-and-rights editor.
#include "app/session.h"
#include "app/soft_parm.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/text_helpers.h"
#include "data/tree_index.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "security/dlg_perm.h"
#include "security/user_admin.h"

#include <QSet>
#include <QTreeWidget>

namespace {

// Goes through text and double, so a null, blank or non-numeric value gives 0 and "12.7" gives 12.
// addRoleRows relies on that 0: a role without a command code counts as a folder.
long numberOf(const QVariant& v) {
    return long(v.toString().trimmed().toDouble());
}

// Tooltip background of the select-column row.
constexpr qint64 kInfoBack = 0xE1FFFF;
constexpr qint64 kRed = 255;

} // namespace

// Tells whose rights the selected node shows. With UsePermGroup 1 the node owns its rights;
// otherwise GetPermUserID may name another ID, and callers compare owner with the node to notice
// that. Without a selection it returns false and leaves the outputs as they were. The two template
// outputs are reset first because the lookup that sets them does not run in the first case.
bool dlgPerm::findOwner(long& owner, long& isTemplate, QString& templateName) const {
    QTreeWidgetItem* node = treeUser->currentItem();
    if (!node) return false;
    const long id = mdlIndex::NodeID(node);
    isTemplate = 0;
    templateName.clear();
    owner = gSession.UsePermGroup == 1 ? id : mdlSystem::GetPermUserID(id, isTemplate, templateName);
    return true;
}

// Appends a grid row and an m_rows entry together for each command, so that grid row r belongs to
// m_rows[r - 2]. The third command, for example, sits in row 4 and in m_rows[2]. Adding to one
// without the other would shift the rights of the commands after it.
void dlgPerm::addRoleRows(vdb::Recordset& rs) {
    const long rptRole = mdlUserAdmin::RptRoleID();
    QList<long> folders;
    while (!rs.EOF_()) {
        const long code = numberOf(rs.Value(QStringLiteral("Code")));
        const long id = numberOf(rs.Value(QStringLiteral("ID")));
        if (code != 0) {
            // The report role gets no row here; LoadUserRptPerm shows its rights as check marks in
            // treeRpt.
            if (code != rptRole) {
                clsPerm p;
                p.RoleID = QString::number(id);
                p.MsgID = code;
                // This is the role's own string. It stays in force unless LoadPerm finds a stored
                // one for the owner, and SavePermission passes it to BuildPermString.
                p.PermString = rs.Value(QStringLiteral("PermString")).toString();
                p.UserID = mdlIndex::NodeID(treeUser->currentItem());
                const int r = grdPage->Rows();
                grdPage->SetRows(r + 1);
                grdPage->SetTextMatrix(r, 0, QString::number(code));
                grdPage->SetTextMatrix(r, 1, rs.Value(QStringLiteral("Name")).toString());
                m_rows.push_back(p);
            }
        } else if (id != 0) {
            // The folder's commands follow it in the grid, depth first.
            loadRoleChildren(id);
        }
        rs.MoveNext();
    }
}

// Calls addRoleRows for the children, which calls back here for each subfolder. The set holds the
// folders on the current path only: with 5 under 7 and 7 under 5, a walk from 5 reads 7 and stops
// when 5 turns up again.
void dlgPerm::loadRoleChildren(long roleID) {
    static thread_local QSet<long> open;
    if (open.contains(roleID)) return; // a folder that contains itself
    open.insert(roleID);
    RecordsetPtr rs = conn()->OpenOrRaise(
        QStringLiteral("Select * From Sys_Roles Where ParentID=? Order BY OrderNo"), {qlonglong(roleID)});
    try {
        addRoleRows(*rs);
    } catch (...) {
        // The set outlives the call, so a folder left in it after a failed query would be skipped
        // by later loads on this thread.
        open.remove(roleID);
        throw;
    }
    open.remove(roleID);
}

// Builds the command rows from Sys_Roles first, then lays the owner's stored rights over them, and
// loads the report tree last. Without a connection or a selected node the grid stays as it was.
void dlgPerm::LoadPerm() {
    ErrorBlock(this, "LoadPerm", mlngCurUserID, [&] {
        long owner = 0, isTemplate = 0;
        QString templateName;
        if (!conn() || !findOwner(owner, isTemplate, templateName)) return;
        if (gSession.UsePermGroup != 1) {
            QString caption = windowTitle();
            if (owner != mdlIndex::NodeID(treeUser->currentItem()))
                caption += QStringLiteral("-[") + templateName + QStringLiteral("]");
            if (isTemplate == 1) caption += QStringLiteral("-(权限模板)");
            setWindowTitle(caption);
        }
        clearGrid();
        grdPage->SetRedraw(false);
        // The select-column row first, then one row per command.
        grdPage->SetRows(2);
        grdPage->SetTextMatrix(1, 1, QStringLiteral("全选列"));
        grdPage->SetCell(vgrid::CellSetting::BackColor, 1, 1, 1, grdPage->Cols() - 1, kInfoBack);
        // An empty list would produce "In ()", which is not valid SQL, so the query is skipped and
        // only the select-column row remains.
        const QString roots = mdlString::IdList(gSoftParm.RoleStrIndex);
        if (!roots.isEmpty()) {
            RecordsetPtr rs =
                conn()->OpenOrRaise(QStringLiteral("Select * From Sys_Roles Where  ParentID In (") + roots +
                                    QStringLiteral(") Order By ParentID,OrderNo"));
            addRoleRows(*rs);
        }
        bool ok = false;
        const QHash<QString, QString> stored = mdlUserAdmin::LoadRights(*conn(), owner, &ok);
        // Without this check a failed read would look like an owner who has no stored rights.
        if (!ok) vb::Err().Raise(vb::ErrNo::DbFailure, conn()->LastError());
        for (int r = 2; r < grdPage->Rows(); ++r) {
            clsPerm& p = m_rows[size_t(r - 2)];
            p.UserID = owner;
            const auto it = stored.find(p.RoleID);
            // A command without stored rights keeps the role's own string and blank cells;
            // SavePermission later turns those blanks into "False".
            if (it == stored.end()) continue;
            p.PermString = *it;
            for (int c = 0; c < grdPage->Cols(); ++c) {
                const QString key = grdPage->ColKey(c);
                if (!key.startsWith(QLatin1Char('R'))) continue;
                // The number in the column key is a 1-based position in the string. With "ASA", R1
                // and R3 show True, R2 shows False on red, and R4 lies past the end and shows
                // False.
                const int n = key.mid(1).toInt();
                const QChar ch = n >= 1 && n <= p.PermString.size() ? p.PermString.at(n - 1) : QChar();
                grdPage->SetTextMatrix(
                    r, c, ch == QLatin1Char('A') ? QStringLiteral("True") : QStringLiteral("False"));
                if (ch == QLatin1Char('S')) grdPage->SetCell(vgrid::CellSetting::BackColor, r, c, kRed);
            }
        }
        grdPage->SetRedraw(true);
        LoadUserRptPerm();
    });
    // Covers an error raised while drawing was off; without this line the grid would stay frozen.
    grdPage->SetRedraw(true);
}

void dlgPerm::LoadUserRptPerm() {
    ErrorBlock(this, "LoadUserRptPerm", mlngCurUserID, [&] {
        long owner = 0, isTemplate = 0;
        QString templateName;
        if (!conn() || !findOwner(owner, isTemplate, templateName)) return;
        // Setting check marks by code would otherwise emit the tree's change signals as if the
        // user had clicked.
        QSignalBlocker block(treeRpt);
        const QList<QTreeWidgetItem*> nodes = mdlIndex::AllNodes(treeRpt);
        for (QTreeWidgetItem* node : nodes)
            node->setCheckState(0, Qt::Unchecked);
        RecordsetPtr rs =
            conn()->OpenOrRaise(QStringLiteral("Select * From Sys_Permission Where UserID=? And RoleID=? "),
                                {qlonglong(owner), qlonglong(mdlUserAdmin::RptRoleID())});
        if (rs->EOF_()) return;
        // The IDs are searched with a bar on both sides, so 2 is not found in "|12|" while
        // "|1|12|" matches both 1 and 12.
        const QString perm = rs->Value(QStringLiteral("PermString")).toString();
        for (QTreeWidgetItem* node : nodes)
            if (perm.contains(QLatin1Char('|') + QString::number(mdlIndex::NodeID(node)) + QLatin1Char('|')))
                node->setCheckState(0, Qt::Checked);
    });
}

// Gives true only once SaveRights has succeeded. A missing selection, a user who takes rights from
// a template and a failed write all give false.
bool dlgPerm::SavePermission() {
    bool saved = false;
    ErrorBlock(this, "SavePermission", mlngCurUserID, [&] {
        long owner = 0, isTemplate = 0;
        QString templateName;
        if (!conn() || !findOwner(owner, isTemplate, templateName)) {
            MsgBox(QStringLiteral("请选定要保存的用户！"), vbExclamation);
            return;
        }
        const QString nodeText = treeUser->currentItem()->text(0);
        // The grid shows the template's rights here, so saving would change the template and not
        // just this user; the message sends the user to the template instead.
        if (gSession.UsePermGroup != 1 && owner != mdlIndex::NodeID(treeUser->currentItem())) {
            MsgBox(QStringLiteral("用户[") + nodeText + QStringLiteral("]是取了权限模板[") + templateName +
                       QStringLiteral("]的权限设置，请对[") + templateName +
                       QStringLiteral("]进行权限设置，会自动更改该用户的权限！") + QChar(13) +
                       QStringLiteral(
                           "您也可以去右键选择权限模板选择空模板，不启用权限模板,为该用户单独设置权限！"),
                   vbExclamation);
            return;
        }
        QVector<mdlUserAdmin::RightRow> rows;
        for (int r = 2; r < grdPage->Rows(); ++r) {
            QMap<int, bool> boxes;
            for (int c = 0; c < grdPage->Cols(); ++c) {
                const QString key = grdPage->ColKey(c);
                if (!key.startsWith(QLatin1Char('R'))) continue;
                // Blank cells are written back as "False", so the grid shows what is being saved.
                if (grdPage->TextMatrix(r, c).isEmpty())
                    grdPage->SetTextMatrix(r, c, QStringLiteral("False"));
                boxes.insert(key.mid(1).toInt(), grdPage->TextMatrix(r, c) == QLatin1String("True"));
            }
            const clsPerm& p = m_rows[size_t(r - 2)];
            rows.push_back({p.RoleID, mdlUserAdmin::BuildPermString(p.PermString, boxes)});
        }
        QList<int> reports;
        for (QTreeWidgetItem* node : mdlIndex::AllNodes(treeRpt))
            if (node->checkState(0) == Qt::Checked) reports << mdlIndex::NodeID(node);
        QString error;
        // A failed save is logged; nothing of it stays and the cache is not rebuilt.
        if (!mdlUserAdmin::SaveRights(*conn(), owner, rows, mdlUserAdmin::RptPermString(reports), &error))
            vb::Err().Raise(vb::ErrNo::DbFailure, error);
        int written = 0;
        // rows was filled in the order of m_rows, so a running index pairs them. Taking over the
        // new strings makes the next save start from what is now stored.
        for (clsPerm& p : m_rows)
            p.PermString = rows[written++].permString;
        saved = true;
        MsgBox(QStringLiteral("已经成功保存！"), vbInformation);
        mdlSystem::InitUserAll(0);
    });
    return saved;
}
