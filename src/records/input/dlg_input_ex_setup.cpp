// The record input window's load: the kind row, the field controls from the layout cells, the
// caption, the report-file list, the select-object button, the start right of the flow, the record
// into the controls, and the toolbars and field states.
#include "dlg_input_ex.h"

#include "app/session.h"
#include "app/toolbar_keys.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/not_available.h"
#include "forms/combo_loaders.h"
#include "forms/control_items.h"
#include "forms/field_click.h"
#include "forms/field_lookup.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "forms/form_builder.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "security/perm_check.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolBar>
#include <QTreeWidget>

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace {

// A text column of the kind row; a column the configuration lacks leaves the value as it was.
void readText(vdb::Recordset& rs, const char* column, QString& out) {
    const int i = rs.FieldIndex(QString::fromLatin1(column));
    if (i >= 0) out = ValueText(rs.Value(i));
}

// The value passes through its text form and the cast to long drops a fraction. As with readText,
// the caller presets out with the default it wants to keep when the column is absent.
void readNumber(vdb::Recordset& rs, const char* column, long& out) {
    const int i = rs.FieldIndex(QString::fromLatin1(column));
    if (i >= 0) out = long(VbVal(ValueText(rs.Value(i))));
}

// The caption of the select-object button by the owning record's table; empty: the button hides.
QString selObjCaption(const QString& tableMain) {
    // The names are compared exactly and with case: a main table "HTB" gets a caption, while "htb"
    // falls through to the empty result.
    static const std::pair<const char*, const char*> captions[] = {
        {"HT_ZJB", "选择合同"},       {"HTB", "选择合同项目"},        {"HT_Group", "选择合同项目"},
        {"HT_SB", "选择合同项目"},    {"v_HTB", "选择合同项目"},      {"RS_EmpGroup", "选择人员"},
        {"Sys_UGroup", "选择人员"},   {"RS_Employee", "选择人员"},    {"v_RS_Employee", "选择人员"},
        {"EquipMent", "选择设备"},    {"v_EquipMent", "选择设备"},    {"RS_DAB", "选择档案"},
        {"Pub_Customer", "选择客户"}, {"Pub_CustomerEx", "选择客户"},
    };
    for (const auto& [table, caption] : captions)
        if (tableMain == QLatin1String(table)) return QString::fromUtf8(caption);
    return {};
}

} // namespace

// The columns are read in groups by SysVer, so each version asks only for what its configuration
// is expected to have. Without a row for mlngGridType the members stay as the caller left them.
void dlgInputEx::readKindRow() {
    auto rs = gDbSys->OpenRecordset(QStringLiteral("Select * From DBTblList Where ID= %1").arg(mlngGridType));
    if (!rs || rs->EOF_()) return;
    const int ver = gSession.SysVer;
    readText(*rs, "tblName", tblName);
    // An empty group in the row does not wipe a TableGroup that was set before the load.
    QString group;
    readText(*rs, "TableGroup", group);
    if (!group.isEmpty()) TableGroup = group;
    readText(*rs, "Caption", Caption);
    m_kindCaption = Caption;
    readText(*rs, "ParentPath", ParentPath);
    readText(*rs, "RptFileName", RptFileName);
    // readNumber fills a long, so the flag takes a detour through one; starting from the current
    // flag keeps it when the column is absent.
    long autoCode = AutoCode ? 1 : 0;
    readNumber(*rs, "AutoCode", autoCode);
    AutoCode = autoCode != 0;
    readText(*rs, "PreCode", PreCode);
    readText(*rs, "DateField", DateField);
    readText(*rs, "Format", Format);
    readNumber(*rs, "NeedAuth", NeedAuth);
    // PID is the relation column for version 0, and below it also stands in for a missing or blank
    // RelField. " RelID " becomes "RelID", a blank text becomes "PID".
    RelField = QStringLiteral("PID");
    if (ver >= 1) {
        readText(*rs, "TableView", TableView);
        readText(*rs, "TableSub", mstrTableSub);
        readText(*rs, "TableSubView", mstrTableSubView);
        readText(*rs, "DateCode", mstrDateCode);
        readText(*rs, "TableRel", mstrTableRel);
        readNumber(*rs, "GridTypeC", mlngGridTypeC);
        readText(*rs, "TGField", TGField);
        QString rel = RelField;
        readText(*rs, "RelField", rel);
        RelField = rel.trimmed().isEmpty() ? QStringLiteral("PID") : rel.trimmed();
        readNumber(*rs, "PropType", mlngPropType);
        // Only a positive number replaces MsgID; with 0 or no column the MsgID already held goes
        // on serving the permission checks.
        long msg = 0;
        readNumber(*rs, "MsgID", msg);
        if (msg > 0) MsgID = msg;
    }
    if (ver >= 4) {
        readNumber(*rs, "ShowSelObj", ShowSelObj);
        readNumber(*rs, "GridTypeG", mlngGridTypeG);
        readNumber(*rs, "ShowExec", ShowExec);
    }
    // Before version 6 the group table doubles as the main table. Load picks the select-object
    // caption by TableMain, and LoadSpecialControls looks up the owner in it.
    if (ver >= 6)
        readText(*rs, "TableMain", TableMain);
    else
        TableMain = TableGroup;
    if (ver >= 7) {
        readText(*rs, "FieldListCalc", mstrFieldListCalc);
        readText(*rs, "FuncList", mstrFuncList);
    }
    // This must follow the reading of ShowSelObj: a caller that asked for the select-object button
    // gets it even if the row says 0.
    if (mlngShowSelObjCaller == 1) ShowSelObj = 1;
}

// The kind row comes first because the captions and table names used here are taken from it. When
// the layout has no cells the method returns before creating mCtrlItems, which is why the methods
// that use the controls test that pointer first.
void dlgInputEx::InitDynamicControl() {
    ErrorBlock(this, "InitDynamicControl", QString(), [&] {
        readKindRow();
        if (mlngObjID == -3) setWindowTitle(Caption + QStringLiteral("查看"));
        auto layout = gDbSys->OpenRecordset(mdlControl::LayoutSql(int(mlngGridType)));
        if (!layout || layout->EOF_()) {
            if (mlngObjID != -3)
                MsgBox(QStringLiteral("系统无相关设置配置，请检查系统文件或者重新配置！"), vbExclamation);
            frameAuth->hide();
            return;
        }
        // The form, remark box, grid maker and rule connections are all handed over before
        // InitControls, which builds the fields from the layout cells.
        mCtrlItems = std::make_unique<ControlItems>();
        mCtrlItems->SetForm(this, frameParent);
        mCtrlItems->SetRemarkTextBox(this, 3);
        mCtrlItems->SetGrid(this, 3);
        mCtrlItems->SetGridMaker([this](int index) { return fieldGrid(index); });
        // The field rules answer the field controls' events (dlg_input_ex_fieldrules.cpp).
        connectFieldRules();
        mdlControl::InitControls(*mCtrlItems, *layout);
        // The field pane takes the size of what was built.
        frameParent->resize(frameParent->childrenRect().bottomRight().x() + 20,
                            frameParent->childrenRect().bottomRight().y() + 20);

        // A caption flag from the caller wins over the operation type. Without one, type 3 turns a
        // caption "A" into "A_修改"; a type not listed here leaves the title as it is, including the
        // view title set above for ID -3.
        if (!mstrCaptionFlag.isEmpty()) {
            setWindowTitle(Caption + u'_' + mstrCaptionFlag);
        } else if (mlngOperType == 2 || mlngOperType == 18) {
            setWindowTitle(Caption + QStringLiteral("_增加"));
        } else if (mlngOperType == 3) {
            setWindowTitle(Caption + QStringLiteral("_修改"));
        } else if (mlngOperType == 5) {
            setWindowTitle(Caption + QStringLiteral("_审批"));
        }
        // This replaces the group table just read from the kind row, so it has to stay behind
        // readKindRow. LoadGroupList later takes its list from the new name.
        if (tblName == QLatin1String("Equip_DBM")) TableGroup = QStringLiteral("equip_group");
        // Kind 12 has no fixed table: the tree's Tag names the one to work on.
        if (mlngGridType == 12 && mTree) tblName = mTree->property("Tag").toString();
        // The scroll range is counted in layout rows, not pixels: 20 rows show no bar, 21 rows
        // show one with maximum 21.
        if (mCtrlItems->rows > 20) {
            VScrollFrame->setMaximum(mCtrlItems->rows);
            VScrollFrame->show();
        } else {
            VScrollFrame->hide();
        }
    });
}

// The designer is reached through a hook that may be unset, so it is tested before the call. Only
// a result of 1 leads to the report list being read again.
void dlgInputEx::DesignLayout() {
    if (mdlSystem::IsOperDenied(MsgID, 6)) {
        MsgBox(QStringLiteral("您没有权限执行此项操作，需要获得相应的操作执行权限！"), vbExclamation);
        return;
    }
    const auto& design = mdlLinks::Records().designLayout;
    if (!design) {
        NotAvailableMsg(QStringLiteral("设计"));
        return;
    }
    if (design(this, int(mlngGridType), mlngSoftID) != 1) return;
    // Refilling clears the combo, so its text is held here and put back afterwards, even if the
    // new list no longer contains it. Signals are blocked meanwhile so that the refill is not
    // taken for a choice by the user.
    const QString chosen = cmbFile->currentText();
    vdb::SkipFailure([&] {
        QSignalBlocker quiet(cmbFile);
        cmbFile->clear();
        QString noSetting;
        mdlControl::LoadComboListBySql(
            *cmbFile, gDbSys.get(),
            QStringLiteral("Select * From DBTblDftRpt Where ObjID= %1 Order By OrderNo").arg(mlngGridType),
            QStringLiteral("FileName"), noSetting, false);
        cmbFile->setEditText(chosen);
    });
}

// The three steps fail separately: if the list cannot be read, the last step still runs.
// RptFileName ends up as whatever the combo shows, which may differ from the name in the kind row.
void dlgInputEx::LoadRptFileList() {
    vdb::SkipFailure([&] { cmbFile->setEditText(RptFileName); });
    vdb::SkipFailure([&] {
        // The key joins window name and kind, so kinds sharing this window do not share an entry:
        // kind 12 ends in "cmbFile12".
        QString reg = objectName() + QStringLiteral("cmbFile") + QString::number(mlngGridType);
        mdlControl::LoadComboListBySql(
            *cmbFile, gDbSys.get(),
            QStringLiteral("Select * From DBTblDftRpt Where ObjID= %1 Order By OrderNo").arg(mlngGridType),
            QStringLiteral("FileName"), reg, true);
    });
    vdb::SkipFailure([&] { RptFileName = cmbFile->currentText(); });
}

// The work is done once; a repeated call only reports whether the window is still usable. False
// means the window must not be shown, and those exits set m_unloaded and mRet = 2 first.
bool dlgInputEx::Load() {
    if (m_loaded) return !m_unloaded;
    m_loaded = true;
    for (QPlainTextEdit* box : txtRemark)
        box->hide();
    cmdReadCard->hide();
    mblnChanged = false;
    mblnCancel = false;
    if (!mstrObjDetail.isEmpty()) txtDetail->setText(mstrObjDetail);
    // Everything below depends on this call: tblName names the kept placement, RptFileName starts
    // the file list, and ShowSelObj and TableMain decide about the button.
    InitDynamicControl();
    if (propPageApplies()) makePropPage();
    showTabArea(); // before the first show, so that a tab area the kind has not is never built up
    LoadRptFileList();
    vdb::SkipFailure([&] {
        mdlSystem::InitToolbarIcons(tbrTop);
        if (HasPropPage()) mdlSystem::InitToolbarIcons(tbrProp);
    });
    m_propIconsDue = true;
    // The kept placement; the window is widened for its field columns once its panes are laid out.
    vdb::SkipFailure([&] { mdlReg::LoadFormPosEx(*this, tblName + QString::number(mlngGridType)); });
    // The IDs -1, -2 and -3 are modes, not records. In mode -3, the view mode, the OK button is
    // hidden as well.
    if (mlngObjID == -1 || mlngObjID == -2 || mlngObjID == -3 || ShowSelObj == 1) {
        const QString caption = selObjCaption(TableMain);
        cmdSelObj->setVisible(!caption.isEmpty());
        if (!caption.isEmpty()) cmdSelObj->setText(caption);
        if (mlngObjID == -3)
            if (QAction* ok = TopButton(QStringLiteral("OK"))) ok->setVisible(false);
    }
    // Only adding (types 2 and 18) needs the right to start the flow; it is tested before
    // SerialControls so that no new record is begun without it.
    if (!IsHasStartFlow() && (mlngOperType == 2 || mlngOperType == 18)) {
        m_unloaded = true;
        mRet = 2;
        return false;
    }
    // mblnCancel was cleared at the start, so if it is set here the refusal arose during this
    // load. A failure without it keeps the window open but skips the toolbar, change tracking and
    // rule steps below.
    if (!SerialControls(true, mlngOperType)) {
        if (!mblnCancel) return true;
        m_unloaded = true; // the new record was refused
        mRet = 2;
        return false;
    }
    // A new record has no earlier row to keep.
    if (mlngOperType != 2 && mlngOperType != 18) keepLoadedRow(mAdoRs.get(), true);
    vdb::SkipFailure([&] { InitToolbarState(); });
    vdb::SkipFailure([&] { SetControlState(); });
    // From here on a field the user (or a rule) changes, of whatever kind, makes the record one to
    // save; the values just loaded are the unchanged ones.
    mblnChanged = false;
    if (mCtrlItems) {
        // Edited is connected only after MarkClean, so signals raised while the values were loaded
        // cannot mark the record as changed.
        mCtrlItems->MarkClean();
        connect(mCtrlItems.get(), &ControlItems::Edited, this, [this] { mblnChanged = true; });
    }
    // The rules were connected before the controls were built; the flag goes up last, once the
    // loaded values are in place.
    m_rulesOn = true;
    // Once shown, the user starts in the first field rather than in the window's own controls.
    QMetaObject::invokeMethod(
        this, [this] { FocusFirstField(); }, Qt::QueuedConnection);
    return true;
}

// The fields are tried in the order of Items(), and the first that accepts input takes the focus.
// If none does, the focus stays where it was.
void dlgInputEx::FocusFirstField() {
    if (!mCtrlItems) return;
    for (ControlItem* item : mCtrlItems->Items()) {
        QWidget* w = item->mCtrl;
        // isHidden is true only for a widget hidden explicitly, so this test also works while the
        // window itself is not yet on screen, where isVisible would reject every field.
        if (!w || w->isHidden() || !w->isEnabled()) continue;
        switch (item->ControlType) {
        case CtrlType::TextBox:
            // Inside this switch, continue moves on to the next field, while break leads to the
            // setFocus below.
            if (item->txtBox && item->txtBox->isReadOnly()) continue;
            break;
        case CtrlType::ComboBox:
        case CtrlType::ImageCombo:
            // A widget that is not a VbComboBox fails the cast and counts as unlocked.
            if (auto* combo = qobject_cast<mdlControl::VbComboBox*>(w); combo && combo->Locked()) continue;
            break;
        case CtrlType::DTPicker:
        case CtrlType::CheckBox:
            break;
        default:
            continue;
        }
        w->setFocus(Qt::OtherFocusReason);
        return;
    }
}
