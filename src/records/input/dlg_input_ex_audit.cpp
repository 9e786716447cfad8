// Audit and execution of a stored record from the input window: the flag, date and person written
// with bound values; the window's state, labels, captions and the operation log follow only an update
// that landed.
#include "dlg_input_ex.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/approval_support.h"
#include "records/records_links.h"
#include "security/perm_check.h"
#include "security/sys_log.h"

#include <QAction>
#include <QLabel>

using mdlControl::ValueText;

namespace {

// Both commands on a stored record share one path here. ProcAudit and ProcExec each hand
// runFlagCommand a constant set of column names and messages together with the wanted state, 1 to
// set the flag and 0 to take it back. runFlagCommand checks permission, reads the row, refuses a
// second setting and writes flag, date and person in one transaction. On true the caller updates
// its cached flag first, because the button caption is chosen from that field, and then passes the
// change on through SaveData when a grid is attached.
QString fieldText(const std::shared_ptr<vdb::Recordset>& rs, const char* field) {
    if (!rs || rs->EOF_() || rs->BOF()) return QString();
    return mdlDoc::detail::FieldText(*rs, QString::fromLatin1(field));
}

// Which flag a command sets: the column, its date and person columns and the texts around it.
struct FlagCommand {
    // Goes to the permission check and also chooses the name given to ErrorBlock: 5 reports as
    // ProcAudit, any other value as ProcExec.
    long right;
    const char* flag;
    const char* date;
    const char* man;
    const char* unsupported;
    const char* unsaved;
    const char* twice;
};

const FlagCommand kAudit{
    5, "CheckFlag", "AuthDate", "AuthMan", "不支持审核操作！", "还未保存不能审核！", "已经审核不能再审核！"};
const FlagCommand kExec{
    6, "FlagE", "FKDate", "ExecMan", "不支持执行操作！", "还未保存不能执行！", "已经执行不能再执行！"};

// The checks before either command and its update, with the extra work of the same save; true when the
// update landed. The window's state is left to the caller.
bool runFlagCommand(dlgInputEx& w, const FlagCommand& c, long state, long current,
                    const std::function<void(vdb::Vollex11Conn&)>& alongside) {
    if (mdlSystem::IsOperDeniedMsg(w.MsgID, c.right)) return false;
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    const QString flag = QString::fromLatin1(c.flag);
    // The selected value is not used; the query only sorts the cases. A null result, which is also
    // what a missing connection gives, counts as unsupported, and an empty one means that no row
    // has this ID yet.
    vdb::RecordsetPtr rs =
        conn ? conn->OpenRecordsetP(QStringLiteral("Select ") + flag + QStringLiteral(" From ") + w.tblName +
                                        QStringLiteral(" Where ID=?"),
                                    {qlonglong(w.mlngID)})
             : nullptr;
    if (!rs) {
        MsgBox(QString::fromUtf8(c.unsupported), vbExclamation);
        return false;
    }
    if (rs->EOF_()) {
        MsgBox(QString::fromUtf8(c.unsaved), vbExclamation);
        return false;
    }
    // Only setting is refused when repeated. Taking back a flag that is already 0 runs the update
    // again and clears date and person once more.
    if (state == 1 && current == 1) {
        MsgBox(QString::fromUtf8(c.twice), vbExclamation);
        return false;
    }
    // For an audit, state 1 gives "CheckFlag=1, AuthDate=?, AuthMan=?" and state 0 gives
    // "CheckFlag=0, AuthDate=Null, AuthMan=''".
    const QString set =
        state == 1 ? flag + QStringLiteral("=1, ") + QString::fromLatin1(c.date) + QStringLiteral("=?, ") +
                         QString::fromLatin1(c.man) + QStringLiteral("=?")
                   : flag + QStringLiteral("=0, ") + QString::fromLatin1(c.date) + QStringLiteral("=Null, ") +
                         QString::fromLatin1(c.man) + QStringLiteral("=''");
    // The order must follow the question marks of the statement: date and person when setting,
    // then the ID of the Where clause. That makes three values for state 1 and one for state 0.
    QVariantList values;
    if (state == 1) values << mdlDoc::detail::Now() << gSession.UserName;
    values << qlonglong(w.mlngID);
    ErrOptions options;
    options.after = [](int, const QString&) { MsgBox(QStringLiteral("无法完成此操作"), vbExclamation); };
    return ErrorBlock(
        &w, c.right == 5 ? "ProcAudit" : "ProcExec", w.tblName, false,
        [&] {
            vdb::RunInTransaction(*conn, [&] {
                conn->ExecuteOrRaise(QStringLiteral("Update ") + w.tblName + QStringLiteral(" Set ") + set +
                                         QStringLiteral(" Where ID=?"),
                                     values, 600);
                // Runs after the update and inside its transaction, so the extra work can already
                // read the new flag.
                if (alongside) alongside(*conn);
            });
            return true;
        },
        options);
}

} // namespace

void dlgInputEx::ProcAudit(long state) {
    QAction* button = TopButton(QStringLiteral("Audit"));
    // Kept before the caption is switched further down, since the log entry names the command as
    // it was clicked.
    const QString clicked = button ? button->text() : QString();
    if (!runFlagCommand(*this, kAudit, state, mlngCheckFlag, nullptr)) return;
    mlngCheckFlag = state;
    lblFlag->setText(state == 1 ? QStringLiteral("已审核") : QStringLiteral("未审核"));
    MsgBox(state == 1 ? QStringLiteral("单据审核成功！") : QStringLiteral("单据反审核成功！"), vbInformation);
    // The audit is already stored at this point, so a failing log entry must not stop the caption
    // and grid updates that follow.
    vdb::SkipFailure([&] {
        QString code = fieldText(mAdoRs, "Code");
        QString operation = fieldText(mAdoRs, "Name");
        // This type is logged under its parent record: a parent named P and an SFKName of K give
        // the operation text "P[K]".
        if (mlngGridType == 4006) {
            code = fieldText(mRsParent, "Code");
            operation = fieldText(mRsParent, "Name") + u'[' + fieldText(mAdoRs, "SFKName") + u']';
        }
        mdlJxc::WriteSysLog(code, operation, Caption + u':' + clicked, 0);
    });
    if (button) button->setText(mlngCheckFlag == 1 ? gUnAuditCaption : gAuditCaption);
    if (mGrid) {
        int row = 0;
        SaveData(row);
    }
}

void dlgInputEx::ProcExec(long state) {
    // The table name is compared in lower case, so HT_FKB matches in whatever case it is held;
    // without a parent ID there are no totals to update.
    const bool contractPayment = tblName.toLower() == QLatin1String("ht_fkb") && mlngObjID > 0;
    const auto& updateHTLR = mdlLinks::Records().updateHTLR;
    // The contract's totals change with the payment's state, in the same transaction.
    auto totals = [&](vdb::Vollex11Conn&) {
        // The link may be unset, in which case the payment's flag is still written but no totals
        // are touched.
        if (contractPayment && updateHTLR)
            updateHTLR(QStringLiteral("HTB"), int(mlngObjID), tblName, int(mlngID));
    };
    if (!runFlagCommand(*this, kExec, state, mlngFlagE, totals)) return;
    mlngFlagE = state;
    lblExec->setText(state == 1 ? QStringLiteral("已执行") : QStringLiteral("未执行"));
    MsgBox(state == 1 ? QStringLiteral("单据执行成功！") : QStringLiteral("单据反执行成功！"), vbInformation);
    if (QAction* button = TopButton(QStringLiteral("Exec")))
        button->setText(mlngFlagE != 0 ? QStringLiteral("反执行") : QStringLiteral("执行"));
    if (mGrid) {
        int row = 0;
        SaveData(row);
    }
}
