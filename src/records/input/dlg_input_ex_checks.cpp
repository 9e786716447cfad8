// The record input window's checks that depend on the kind's tables: duplicates of the kind's unique
// fields and the amount limits of contract receipts, payments, sub-contracts and cost lines.
#include "dlg_input_ex.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/vb/vb_error.h"
#include "save_checks.h"

#include <QLabel>

using mdlControl::ValueText;
using mdlControl::VbVal;
using mdlDoc::AmountText;

namespace {

// A control's amount by its leading number; nullopt when the window has no such field.
std::optional<double> amountOf(const ControlItems* items, const char* field) {
    // Asking for a field the window lacks gives nullopt rather than zero, so callers skip the
    // limit instead of comparing against an amount nobody typed.
    ControlItem* item = items ? items->GetItem(QString::fromLatin1(field)) : nullptr;
    if (!item) return std::nullopt;
    return VbVal(item->Text());
}

// Reads one amount from the current row of rs. It raises when there is no current row, which ends
// the caller's ErrorBlock body at that point, so a missing parent is never taken for a limit of
// zero.
double numberField(const std::shared_ptr<vdb::Recordset>& rs, const char* field) {
    if (!rs || rs->EOF_() || rs->BOF())
        vb::Err().Raise(vb::ErrNo::ItemNotFound, QStringLiteral("没有上级记录"));
    return VbVal(ValueText(rs->Value(QString::fromLatin1(field))));
}

} // namespace

// The duplicate check runs first, chosen by the group table, then the amount check, chosen by the
// kind's own table. The first refusal returns false and skips whatever is left. Both names are
// case-folded before comparison, so their stored spelling does not matter.
bool dlgInputEx::IsValidTblData() {
    const QString group = TableGroup.toLower();
    if (!tblName.isEmpty()) {
        // Mode 0 lets the user keep a duplicate after a question; mode 1, used for the two tables
        // below, refuses it outright.
        for (const char* asking :
             {"pub_cusgroup", "rs_empgroup", "pub_vengroup", "equip_group", "pub_cjgroup"})
            if (group == QLatin1String(asking) && !IsValidCrm(mCtrlItems.get(), tblName, 0)) return false;
        for (const char* refusing : {"sys_ugroup", "ht_group"})
            if (group == QLatin1String(refusing) && !IsValidCrm(mCtrlItems.get(), tblName, 1)) return false;
    }
    const QString table = tblName.toUpper();
    if (table == QLatin1String("HT_SFB")) {
        // Exceeding the plan is a question here, not a refusal: 1200 received against 1000 planned
        // asks, and Yes falls through to the final true. Equal amounts pass silently, as does a
        // window lacking either field.
        const auto received = amountOf(mCtrlItems.get(), "SSMoney");
        const auto planned = amountOf(mCtrlItems.get(), "YSMoney");
        if (received && planned && *received > *planned &&
            MsgBox(QStringLiteral("实际收款[") + AmountText(*received) +
                       QStringLiteral("]大于收付款计划金额[") + AmountText(*planned) +
                       QStringLiteral("]，是否强制执行本次操作？"),
                   vbYesNo + vbQuestion) != vbYes)
            return false;
    } else if (table == QLatin1String("HT_FKB") || table == QLatin1String("HTB") ||
               table == QLatin1String("HT_COST")) {
        return IsValidHTFK();
    }
    return true;
}

bool dlgInputEx::IsValidCrm(ControlItems* items, const QString& TableName, long lForce) {
    if (!items) return true;
    // Declared outside the body because the context lambda captures it by reference: when an error
    // is reported, it names the field being checked at that moment.
    QString field;
    return ErrorBlock(
        this, "IsValidCrm", [&] { return TableName + u'.' + field; }, false,
        [&] {
            vdb::Vollex11Conn* conn = accountConn();
            if (!conn) vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("没有打开的账套"));
            // An edit leaves out the rows holding the record's stored code.
            std::optional<QString> except;
            // Three states reach FindDuplicate: nullopt for a new record, the stored code for an
            // edit, and an empty string for an edit whose recordset offers no code.
            if (!addsNewRecord()) {
                except = QString();
                if (mAdoRs && !mAdoRs->EOF_() && !mAdoRs->BOF() && mAdoRs->HasField(QStringLiteral("Code")))
                    except = ValueText(mAdoRs->Value(QStringLiteral("Code")));
            }
            // The list is separated by bars, and blank parts are dropped: "Code| Name||" checks
            // Code and then Name.
            for (const QString& name : mstrFieldList.split(u'|')) {
                field = name.trimmed();
                if (field.isEmpty()) continue;
                ControlItem* item = items->GetItem(field);
                if (!item) continue;
                // The cleaned text goes back into the control, so the value compared is also the
                // one left in the window. This happens even if the check then refuses.
                QString text = item->Text();
                text.remove(u'\r').remove(u'\n');
                text = text.trimmed();
                item->SetText(text);
                // Blank values are not compared, so any number of records may leave a unique field
                // empty.
                if (text.isEmpty()) continue;
                const auto found = mdlDoc::FindDuplicate(*conn, TableName, field, text, except);
                if (!found) continue;
                const QString what = field + u'[' + *found + u']';
                if (lForce == 1) {
                    MsgBox(what + QStringLiteral("资料已经存在,不能保存，请修改后再保存!"), vbExclamation);
                    item->SetFocus();
                    return false;
                }
                // Yes accepts this field only; the loop goes on and may ask again for the next
                // one.
                if (MsgBox(what + QStringLiteral("资料已经存在，是否继续录入？"), vbYesNo + vbQuestion) !=
                    vbYes) {
                    item->SetFocus();
                    return false;
                }
            }
            return true;
        });
}

// The body can refuse only by setting flag to false; a plain return inside it leaves the result as
// it stands.
bool dlgInputEx::IsValidHTFK() {
    bool flag = true;
    const QString table = tblName.toUpper();
    // A limit that cannot be worked out (no parent record, a table without the column) is logged and
    // lets the record through, as the limits it has already passed.
    ErrorBlock(this, "IsValidHTFK", tblName, [&] {
        vdb::Vollex11Conn* conn = accountConn();
        if (!conn) vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("没有打开的账套"));
        // A positive AuthMoney replaces the contract total: 48000 against a TotalPrice of 50000
        // gives 48000, while 0 gives 50000.
        auto contractLimit = [&] {
            const double authMoney = numberField(mRsParent, "AuthMoney");
            return authMoney > 0 ? authMoney : numberField(mRsParent, "TotalPrice");
        };
        const QString others = QStringLiteral("ObjID=? And ID<>?");
        // A record not written yet counts every stored row of its owner.
        const qlonglong self = addsNewRecord() ? 0 : mlngID;
        // The amount typed plus the other rows of the same contract, against the contract's limit.
        auto withinContract = [&](const char* column, const char* total, const char* against) {
            const double sum = mdlDoc::SumWhere(*conn, tblName, QString::fromLatin1(column), others,
                                                {qlonglong(mlngObjID), self});
            const double limit = contractLimit();
            const auto value = amountOf(mCtrlItems.get(), column);
            // Reaching the limit exactly is allowed: with 70000 in other rows and a limit of
            // 100000, 30000 passes and 30001 is refused.
            if (value && *value + sum > limit) {
                MsgBox(QString::fromUtf8(total) + AmountText(*value + sum) + QString::fromUtf8(against) +
                           AmountText(limit) + u']',
                       vbExclamation);
                flag = false;
            }
        };
        if (table == QLatin1String("HT_FKB")) {
            withinContract("FKMoneySQ", "总付款金额[", "]合同总金额(或结算)[");
        } else if (table == QLatin1String("HTB")) {
            // The stored parent overrides mlngPID, and the new value stays in the member after the
            // check. Without a current row, the value already there is used.
            if (mAdoRs && mAdoRs->RecordCount() > 0 && !mAdoRs->EOF_() && !mAdoRs->BOF())
                mlngPID = long(VbVal(ValueText(mAdoRs->Value(QStringLiteral("ParentID")))));
            // Contracts without a parent, and kinds other than these three, have no cost limit to
            // meet and pass.
            if (mlngPID < 1 || (mlngGridType != 4007 && mlngGridType != 4058 && mlngGridType != 4247)) return;
            ControlItem* category = mCtrlItems ? mCtrlItems->GetItem(QStringLiteral("CBLB")) : nullptr;
            if (!category) vb::Err().Raise(vb::ErrNo::ItemNotFound, QStringLiteral("没有成本类别字段"));
            const QString cblb = category->Text();
            if (cblb.isEmpty()) {
                MsgBox(QStringLiteral("出于成本管控需求，子合同必须选择成本类别"), vbExclamation);
                flag = false;
                return;
            }
            // Only sub-contracts of the same parent and the same cost category count towards the
            // limit.
            const double sum = mdlDoc::SumWhere(*conn, QStringLiteral("HTB"), QStringLiteral("TotalPrice"),
                                                QStringLiteral("CBLB=? And ParentID=? And ID<>?"),
                                                {cblb, qlonglong(mlngPID), self});
            vdb::RecordsetPtr cost =
                conn->OpenOrRaise(QStringLiteral("Select CBMoney From HT_COST Where ObjID=? And CBLB=?"),
                                  {qlonglong(mlngPID), cblb});
            // A category with no cost line under the main contract is refused, not treated as
            // unlimited.
            if (cost->EOF_()) {
                MsgBox(QStringLiteral("主合同还未设置成本属性控制，无法增加子合同"), vbExclamation);
                flag = false;
                return;
            }
            // The limit comes from the first cost row found. With 80000 there, 60000 in the other
            // sub-contracts and 25000 typed, the total of 85000 is refused.
            const double limit = VbVal(ValueText(cost->Value(0)));
            const auto value = amountOf(mCtrlItems.get(), "TotalPrice");
            if (value && *value + sum > limit) {
                MsgBox(QStringLiteral("主合同费用类别【") + cblb + QStringLiteral("】成本控制金额为： [") +
                           AmountText(limit) + QStringLiteral("],新增合同后，总额将为 [") +
                           AmountText(*value + sum) + QStringLiteral("]超过了成本控制无法保存"),
                       vbExclamation);
                flag = false;
            }
        } else if (table == QLatin1String("HT_COST")) {
            // Cost lines are summed across all categories of the contract, whereas the
            // sub-contract branch above compares within one category.
            withinContract("CBMoney", "成本控制金额[", "]大于合同总金额(或结算)[");
        }
    });
    return flag;
}
