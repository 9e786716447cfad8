// The print menu of the record input window and the hand-over of one record to the preview window:
// the checks before printing, the company and parent-record values the template reads, and the
// main and detail rows chosen by the record kind.
#include "records/input/input_print.h"

#include "app/session.h"
#include "app/user_settings.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "data/type_lists.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/approval/doc_auth.h"
#include "records/input/dlg_input_ex.h"
#include "records/records_links.h"
#include "security/perm_check.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace mdlDoc {

// The folder part of the report file is dropped and its last extension replaced. With report
// folder "D:/rpt", kind folder "Equip\WX" and file "old\card.v2.rpt", the base name is "card.v2"
// and the result "D:/rpt/Equip/WX/card.v2.tab".
QString RecordTemplatePath(const QString& reportFolder, const QString& parentPath,
                           const QString& reportFile) {
    // Separators are turned first, because outside Windows QFileInfo takes a backslash for part of
    // the name and "old\card.rpt" would keep its folder in the base name.
    QString file = reportFile;
    file.replace(u'\\', u'/');
    QString folder = parentPath;
    folder.replace(u'\\', u'/');
    // cleanPath also folds the doubled slash that an empty kind folder leaves, so
    // "D:/rpt//card.tab" becomes "D:/rpt/card.tab".
    return QDir::cleanPath(reportFolder + u'/' + folder + u'/' + QFileInfo(file).completeBaseName() +
                           QStringLiteral(".tab"));
}

} // namespace mdlDoc

namespace {

// Table and field names cannot be bound as "?" parameters, so those joined into the SQL text below
// pass through here first. A name that IsPlainName rejects raises an error before a query is
// built. The result refers to the argument itself, not to a copy.
const QString& plain(const QString& name) {
    if (!mdlSystem::IsPlainName(name))
        vb::Err().Raise(vb::ErrNo::InvalidArgument, QStringLiteral("无效的表名或字段名：") + name);
    return name;
}

// True only when the set stands on a row; a null set counts as having none, so callers may pass
// one that was never opened.
bool hasRow(const std::shared_ptr<vdb::Recordset>& rs) {
    return rs && !rs->EOF_() && !rs->BOF();
}

// A value the template reads; a key given twice fails the print.
void addParm(QVariantMap& parms, const QString& name, const QVariant& value) {
    // Lower-casing makes "Tel" and "TEL" the same key, "l_tel". Sys_Info codes and parent-record
    // fields share this one map, so a parent field named like a Sys_Info code raises error 457
    // too.
    const QString key = QStringLiteral("l_") + name.toLower();
    if (parms.contains(key)) vb::Err().Raise(457, QStringLiteral("此键已与该集合中的一个元素相关联：") + key);
    parms.insert(key, ValueText(value));
}

} // namespace

// The key is compared without regard to letter case. "printset" asks for mode 1, "printdirect" for
// mode 0 with direct output, and other keys do nothing.
void dlgInputEx::tbrTop_ButtonMenuClick(const QString& key) {
    const QString k = key.toLower();
    if (k == QLatin1String("printset"))
        ProcPrintPreview(1, false);
    else if (k == QLatin1String("printdirect"))
        ProcPrintPreview(0, true);
}

// Checks run from the cheapest to those that need the database, then the job is filled and handed
// to the preview link. The body returns true only after that hand-over; each refusal returns false
// before it. Errors raised on the way, such as a bad name or a repeated parameter, surface through
// ErrorBlock.
bool dlgInputEx::ProcPrintPreview(int mode, bool direct) {
    // The map is a member and outlives one print. Without clearing it, a second print would meet
    // the keys of the first and addParm would raise.
    mPrintParms.clear();
    if (mdlSystem::IsOperDeniedMsg(MsgID, 7)) return false;
    // For a record under approval, the state is read from the text of the status label, so that
    // label must already show the concluded state when printing starts.
    if ((mlngAuthMode == 1 || NeedAuth == 1) && lblAuthStatus->text() != mdlDoc::kStateConcluded) {
        MsgBox(QStringLiteral("还未办理审结，不能打印！"), vbExclamation);
        return false;
    }
    return ErrorBlock("dlgInputEx", "ProcPrintPreview", {}, false, [&] {
        if (!gSession.DbConn) vb::Err().Raise(vb::ErrNo::OperationClosed, QStringLiteral("没有打开的账套"));
        vdb::Vollex11Conn& conn = *gSession.DbConn;
        // Each Sys_Info row becomes one template value: a row with Code "Tel" is read by the
        // template as "l_tel" and holds the text of Cont.
        for (auto info = conn.OpenOrRaise(QStringLiteral("Select * From Sys_Info ")); !info->EOF_();
             info->MoveNext())
            addParm(mPrintParms, ValueText(info->Value(QStringLiteral("Code"))),
                    info->Value(QStringLiteral("Cont")));

        // The file picked in the window wins; RptFileName serves only while the combo box shows no
        // text.
        const QString chosen = cmbFile->currentText().isEmpty() ? RptFileName : cmbFile->currentText();
        const QString path = mdlDoc::RecordTemplatePath(gSettings.DftPathRpt, ParentPath, chosen);
        if (!QFileInfo::exists(path)) {
            MsgBox(QStringLiteral("报表文件[") + path +
                       QStringLiteral("]不存在，请在样式设计中选择相应的报表文件！"),
                   vbExclamation);
            return false;
        }
        // This settlement template prints in mode 0 only when WGState of the first row is the
        // finished state. An empty set gives an empty state and is refused as well. Mode 1 skips
        // the check. MoveFirst acts on the window's own record set, so its current row may change.
        if (QFileInfo(path).completeBaseName() == QStringLiteral("工程项目财务结算单") && mode == 0) {
            if (hasRow(mAdoRs)) mAdoRs->MoveFirst();
            const QString state =
                hasRow(mAdoRs) ? ValueText(mAdoRs->Value(QStringLiteral("WGState"))) : QString();
            if (state != QStringLiteral("完工")) {
                MsgBox(QStringLiteral("项目信息还有未完善的部分，具体请查看该项目属性页对应项目结算信息,"
                                      "建议先做完该项目的项目审核工作再打印!"),
                       vbExclamation);
                return false;
            }
        }

        RecordPrintJob job;
        const qlonglong id = mlngID;
        // A kind with a detail page prints the record as main rows and its page as detail. Without
        // one, the window's own rows take the detail place and the parent record, if there is one,
        // becomes the main part.
        if (mlngGridTypeC > 0) {
            if (hasRow(mRsParent))
                for (int i = 0; i < mRsParent->FieldCount(); ++i)
                    addParm(mPrintParms, mRsParent->FieldAt(i).Name, mRsParent->Value(i));
            // Both bounds are exclusive, so kinds 6001 to 6999 take this join. It puts the
            // equipment's master data beside the repair row, matched through ObjID.
            if (tblName == QLatin1String("Equip_WX") && mlngGridTypeC > 6000 && mlngGridTypeC < 7000)
                job.main = conn.OpenOrRaise(
                    QStringLiteral(
                        "Select M.Code, M.BarCode, M.Name, M.XHType, M.Factory, M.GBCode,M.OriginValue, "
                        "M.BuildDate,M.BuyDate,M.EmpMan, M.UseDepartment, M.UseState, M.Address, "
                        "M.BGMan, P.* From EquipMent As M Inner Join Equip_WX As P On M.ID=P.ObjID "
                        "Where P.ID=?"),
                    {id});
            else if (mlngGridType == 4051 || mlngGridType == 4054)
                job.main = conn.OpenOrRaise(
                    QStringLiteral("Select M.BarCode, P.* From HTB As M Inner Join ") + plain(tblName) +
                        QStringLiteral(" As P On M.Code=P.HTCode Where P.ID=?"),
                    {id});
            // Neither join applied, so the window's own record set is the main part.
            if (!job.main) job.main = mAdoRs;
            // The page's view is preferred to its table; the rows are those whose RelField holds
            // this record's ID.
            const QString pageView = mstrTableSubView.isEmpty() ? mstrTableSub : mstrTableSubView;
            job.detail =
                conn.OpenOrRaise(QStringLiteral("Select * From ") + plain(pageView) +
                                     QStringLiteral(" Where ") + plain(RelField) + QStringLiteral("=?"),
                                 {id});
        } else {
            // The choice runs from weakest to strongest: the window's set, then the parent record,
            // then the row of TableView with this ID when a view is named.
            job.main = mRsParent ? mRsParent : mAdoRs;
            if (!TableView.isEmpty())
                job.main = conn.OpenOrRaise(QStringLiteral("Select * From ") + plain(TableView) +
                                                QStringLiteral(" Where ID=?"),
                                            {id});
            job.detail = mAdoRs;
            // Under approval the detail lists the steps instead of the window's rows: those
            // submitted or passed for this kind, flow and record, in ID order, leaving out step 0.
            if (NeedAuth == 1)
                job.detail = conn.OpenOrRaise(
                    QStringLiteral(
                        "select * from OA_AuthStep Where (AuthResult=? Or AuthResult=?) And DBID=? "
                        "And FlowID=? and ObjID=? and StepNo<>0 order by ID"),
                    {QStringLiteral("提交"), mdlDoc::kAuthPass, qlonglong(mlngGridType),
                     qlonglong(mlngFlowID), id});
        }
        // A template is handed a detail set even when none was found; the main set then serves as
        // both.
        if (!job.detail) job.detail = job.main;
        // The tick is read from the window's check box, not from the stored row, so a tick not yet
        // saved also stops the print. A form laid out without FlagE raises an error rather than
        // printing unchecked.
        if (mlngGridType == 4251) {
            ControlItem* flag = mCtrlItems ? mCtrlItems->GetItem(QStringLiteral("FlagE")) : nullptr;
            if (!flag || !flag->chkBox)
                vb::Err().Raise(vb::ErrNo::ItemNotFound, QStringLiteral("缺少字段控件 FlagE"));
            if (flag->chkBox->isChecked()) {
                MsgBox(QStringLiteral("已经执行付款单，不允许再打印，请跟财务确认重新打印问题！"),
                       vbExclamation);
                return false;
            }
            // The contract ID falls back to 0 when the main set has no row or no HTParentID field;
            // the cost query then looks for ObjID 0.
            const qlonglong contract =
                hasRow(job.main) && job.main->HasField(QStringLiteral("HTParentID"))
                    ? qlonglong(VbVal(ValueText(job.main->Value(QStringLiteral("HTParentID")))))
                    : 0;
            // The contract's cost rows, where the account set keeps them.
            if (conn.IsExistTable(QStringLiteral("HT_Cost")))
                job.detail2 = conn.OpenOrRaise(
                    QStringLiteral("Select * From HT_Cost Where ObjID=? Order By OrderNo"), {contract});
        }
        // Direct output counts only in mode 0; mode 1 drops the flag whatever the caller passed.
        job.viewType = mode == 1 ? 1 : RecordPrintJob::Preview;
        job.direct = mode == 0 && direct;
        job.templateFile = path;
        job.connection = conn.ConnectionString();
        job.parms = mPrintParms;
        // Without a registered preview the user gets a message and the call returns false,
        // although the job is complete by then.
        const auto& preview = mdlLinks::Records().printPreview;
        if (!preview) {
            NotAvailableMsg(QStringLiteral("打印"));
            return false;
        }
        preview(this, job);
        return true;
    });
}
