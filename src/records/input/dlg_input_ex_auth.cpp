// The approval panel of the record input window: the record's flow state, the step being decided,
// the flow choice with its steps and the record's approval history; the submission or decision is
// handed to the flow engine after the record was saved.
#include "dlg_input_ex.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/text_helpers.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/user_flows.h"
#include "forms/combo_loaders.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/approval/doc_auth.h"
#include "records/approval/doc_flow.h"
#include "records/list/frm_document.h"
#include "records/pickers/doc_pickers.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace {

// Builds the approval widgets, fills them from the record and its flow, and turns the user's
// choice into a submission or a decision. makeAuthPanel has to run first, because the other
// methods reach the widgets through the holders it fills. mlngAuthMode separates the two uses: 1
// decides a step, 0 prepares and submits. LoadAuthInfo settles the flow, step and approvers and
// shows or locks controls to match, while cmbFlow_Click can replace mlngFlowID and reload the step
// grid. Picked names come in through AppendPickedName. SaveAuthInfo checks the input, saves the
// record, passes the boxes' contents to the flow and decides from the outcome whether the window
// closes.
QLabel* label(QWidget* parent, const char* name, const char* caption) {
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// This helper and enableAction accept null, so callers can pass the result of a button lookup
// directly even when the toolbar has no such button.
void showAction(QAction* a, bool visible) {
    if (a) a->setVisible(visible);
}
void enableAction(QAction* a, bool enabled) {
    if (a) a->setEnabled(enabled);
}

// A field of the record as text; "" when the record set has no row or no such column.
QString recordText(vdb::Recordset* rs, const char* field) {
    QString text;
    vdb::SkipFailure([&] {
        const QString name = QString::fromLatin1(field);
        if (rs && rs->HasField(name)) text = ValueText(rs->Value(name));
    });
    return text;
}

// The status labels as the concluded display shows them: 500 twips high, in large type.
void enlarge(QLabel* l) {
    QFont f = l->font();
    f.setPointSize(15);
    l->setFont(f);
    // At 96 dots per inch a pixel is 15 twips, so 500 twips come to 33 whole pixels.
    l->setMinimumHeight(33);
}

} // namespace

void dlgInputEx::makeAuthPanel() {
    // A second run would add another frame and point the holders at the new widgets, leaving the
    // first set on screen without a link.
    if (m_authPanelMade) return;
    m_authPanelMade = true;
    QWidget* right = elcRight;
    // elcRight must already have a vertical box layout, since the finished frame is added to it
    // below. The flow page has the same requirement.
    auto* column = qobject_cast<QVBoxLayout*>(right->layout());
    auto* frame = new QWidget(right);
    frame->setObjectName(QStringLiteral("frameAuth"));
    // The holders only point to the widgets. Each widget is created with a Qt parent, and that
    // parent deletes it.
    frameAuth.m_control = frame;
    auto* form = new QVBoxLayout(frame);
    form->setContentsMargins(2, 2, 2, 2);
    lblAuthStatus.m_control = label(frame, "lblAuthStatus", "流程状态");
    lblStepNo.m_control = label(frame, "lblStepNo", "流程步骤");
    lblAuthing.m_control = label(frame, "lblAuthing", "当前正在审核 如果不通过会自动返回上一个审核步骤");
    lblAuthing.m_control->setWordWrap(true);
    lblAuthManList.m_control = label(frame, "lblAuthManList", "本阶段审核人");
    auto* approvers = new QLineEdit(frame);
    approvers->setObjectName(QStringLiteral("txtAuthManList"));
    txtAuthManList.m_control = approvers;
    lblAuthResult.m_control = label(frame, "lblAuthResult", "审核结果");
    auto* result = new QComboBox(frame);
    result->setObjectName(QStringLiteral("cmbAuthResult"));
    cmbAuthResult.m_control = result;
    lblAuthsug.m_control = label(frame, "lblAuthsug", "审核意见");
    auto* note = new QLineEdit(frame);
    note->setObjectName(QStringLiteral("cmbAuthNote"));
    cmbAuthNote.m_control = note;
    lblAuthManListNext.m_control = label(frame, "lblAuthManListNext", "下阶段审核人");
    auto* nextApprovers = new QLineEdit(frame);
    nextApprovers->setObjectName(QStringLiteral("txtNextAuthManList"));
    // The flow keeps the following step's approvers whatever is typed, so the box shows them and
    // takes further names from the user list ("..."): what it shows is what the decision stores.
    nextApprovers->setReadOnly(true);
    txtNextAuthManList.m_control = nextApprovers;
    auto* pick = new QPushButton(QStringLiteral("..."), frame);
    pick->setObjectName(QStringLiteral("cmdSelAuth"));
    pick->setFixedWidth(28);
    cmdSelAuth.m_control = pick;
    auto* next = new QHBoxLayout;
    next->addWidget(nextApprovers, 1);
    next->addWidget(pick);
    // The list order is the order on screen from top to bottom. The next approvers' box and its
    // button share a row and are therefore added afterwards as a layout of their own.
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblAuthStatus.m_control, lblStepNo.m_control, lblAuthing.m_control,
                                         lblAuthManList.m_control, approvers, lblAuthResult.m_control, result,
                                         lblAuthsug.m_control, note, lblAuthManListNext.m_control})
        form->addWidget(w);
    form->addLayout(next);
    column->addWidget(frame);

    // The flow choice, its steps and the record's history live on the approval page of the tabs;
    // the side panel keeps the state and the decision.
    QWidget* page = m_flowPage;
    auto* flow = static_cast<QVBoxLayout*>(page->layout());
    lblFlow.m_control = label(page, "lblFlow", "流程选择");
    auto* flows = new QComboBox(page);
    flows->setObjectName(QStringLiteral("cmbFlow"));
    cmbFlow.m_control = flows;
    lblFlowInfo.m_control = label(page, "lblFlowInfo", "流程信息");
    auto* steps = new vgrid::FlexGrid(page);
    steps->setObjectName(QStringLiteral("grdAuthStep"));
    grdAuthStep.m_control = steps;
    lblAuthed.m_control = label(page, "lblAuthed", "已审核步骤");
    auto* history = new vgrid::FlexGrid(page);
    history->setObjectName(QStringLiteral("grdAuth"));
    grdAuth.m_control = history;
    for (QWidget* w : std::initializer_list<QWidget*>{lblFlow.m_control, flows, lblFlowInfo.m_control})
        flow->addWidget(w);
    // Both grids get a stretch of 1, so they share the height left over by the labels and the
    // combo box.
    flow->addWidget(steps, 1);
    flow->addWidget(lblAuthed.m_control);
    flow->addWidget(history, 1);

    // The activated signal comes from a user's choice and not from setCurrentIndex. LoadAuthInfo
    // can therefore select the flow without running cmbFlow_Click, and for the same reason it has
    // to load the steps itself.
    connect(flows, QOverload<int>::of(&QComboBox::activated), this, [this](int) { cmbFlow_Click(); });
    connect(result, QOverload<int>::of(&QComboBox::activated), this, [this](int) { cmbAuthResult_Click(); });
    connect(pick, &QPushButton::clicked, this, [this] { cmdSelAuth_Click(); });
    connect(history, &vgrid::FlexGrid::BeforeEdit, this,
            [this](int row, int col, bool& cancel) { grdAuth_BeforeEdit(row, col, cancel); });
    connect(history, &vgrid::FlexGrid::CellButtonClick, this,
            [this](int row, int col) { grdAuth_CellButtonClick(row, col); });
    // The right button opens the history's context menu.
    connect(history, &vgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 2) ShowPopupMenu(1, 0);
    });
}

void dlgInputEx::LoadAuthInfo() {
    QAction* submit = TopButton(QStringLiteral("BatchSubmit"));
    QAction* ok = TopButton(QStringLiteral("OK"));
    if (mlngAuthMode == 0 && submit) submit->setText(QStringLiteral("提交"));
    int step = 0;
    QString status, approvers, maker;
    vdb::Recordset* rs = mAdoRs.get();
    bool hasRow = false;
    // Stays false when testing the record set raises, which sends the window down the path for a
    // record not stored yet.
    vdb::SkipFailure([&] { hasRow = rs && !rs->EOF_() && !rs->BOF(); });
    // Operation type 18 is handled like a missing row even if the record set has one: the ID
    // becomes 0, the status is blank and the current user counts as maker.
    if (hasRow && mlngOperType != 18) {
        mlngID = long(VbVal(recordText(rs, "ID")));
        mlngFlowID = long(VbVal(recordText(rs, "FlowID")));
        step = int(VbVal(recordText(rs, "AuthStepNo")));
        status = recordText(rs, "AuthStatus");
        lblAuthStatus->setText(status);
        approvers = recordText(rs, "NextAuthMan");
        maker = recordText(rs, "BillMan");
        txtAuthManList->setText(approvers);
    } else {
        lblAuthStatus->setText(QString());
        mlngID = 0;
        maker = gSession.UserName;
    }
    ErrorBlock(this, "LoadAuthInfo", {}, [&] {
        // A flow stored with the record wins; the lookup by maker and record type fills in only
        // when there is none.
        if (mlngFlowID == 0) mlngFlowID = mdlDoc::GetUserFlowID(maker, int(mlngGridType));
        const int max = mdlDoc::GetFlowMaxStep(int(mlngFlowID));
        if (mlngAuthMode == 1) {
            enableAction(ok, false);
        } else {
            // A submission has no result or opinion to enter. SaveAuthInfo relies on the result
            // box being hidden here to send an empty result.
            for (QWidget* w : std::initializer_list<QWidget*>{lblAuthed, lblAuthManList, lblAuthResult,
                                                              cmbAuthNote, lblAuthsug, cmbAuthResult})
                w->hide();
            txtAuthManList->setText(approvers);
        }
        showAction(submit, true);
        QString stepName;
        // Replaces the step taken from the record's AuthStepNo. Everything below works from this
        // value, which stands for the last step done and not for the one being decided.
        step = mdlDoc::GetLastAuthStep(int(mlngID), int(mlngGridType), int(mlngFlowID), stepName, approvers);
        if (mlngID > 0) {
            // Drops the rows of an earlier load before the query, so a failing query shows an
            // empty history and not another record's.
            grdAuth->SetRows(grdAuth->FixedRows());
            auto history = gSession.DbConn->OpenOrRaise(
                QStringLiteral("select * from OA_AuthStep Where DBID=? And FlowID=? and ObjID=? order by ID"),
                {qlonglong(mlngGridType), qlonglong(mlngFlowID), qlonglong(mlngID)});
            mdlGridEx::LoadGridByRs(grdAuth, history.get(), true);
        }
        // The flows the maker may start, matched by whole names.
        cmbFlow->clear();
        for (const mdlSystem::FlowItem& flow : mdlSystem::UserFlowItems(int(mlngGridType), maker))
            mdlControl::AddComboEntry(*cmbFlow, flow.name, flow.id);
        // findData gives -1 for a flow that is not among the maker's flows, which leaves the box
        // without a selection. Submitting then stops with the message that no flow was chosen.
        cmbFlow->setCurrentIndex(cmbFlow->findData(int(mlngFlowID)));
        // Must come before the next approvers are filled in below, because in mode 0 LoadAuthStep
        // empties that box.
        LoadAuthStep(grdAuthStep);
        cmbFlow->setEnabled(false);

        // Either sign is enough: with three steps in the flow, a last step of 3 counts as finished
        // even if the status text says otherwise, while 2 goes on to the step display.
        if (status == mdlDoc::kStateConcluded || step >= max) {
            lblStepNo->setText(QStringLiteral("审批状态提示："));
            lblAuthing->setText(QStringLiteral("已经审核通过,请点击取消或者关闭按钮退出审核界面"));
            enlarge(lblAuthStatus);
            enlarge(lblStepNo);
            lblStepNo->setProperty("Tag", step);
            if (mCtrlItems) mCtrlItems->EnalbleByField(mstrFieldStrict, false);
            showAction(TopButton(QStringLiteral("Print")), true);
            showAction(submit, false);
            tbrProp->setEnabled(false);
            frameAuth->show();
            for (QWidget* w : std::initializer_list<QWidget*>{lblAuthResult, lblAuthManList,
                                                              lblAuthManListNext, cmdSelAuth, cmbAuthNote,
                                                              lblAuthsug, cmbAuthResult, txtNextAuthManList})
                w->hide();
            // Reverses the toolbar lock set just above, because a disabled toolbar would block its
            // Print button too. Sel and Delete are switched off one by one instead, so the
            // finished record's lines stay as they are.
            if (mlngGridTypeC == 6094) {
                tbrProp->setEnabled(true);
                showAction(PropButton(QStringLiteral("Print")), true);
                enableAction(PropButton(QStringLiteral("Sel")), false);
                enableAction(PropButton(QStringLiteral("Delete")), false);
            }
            // Leaves the error block's function with the finished display in place; the code below
            // would set the labels and buttons again for an open step.
            return;
        }
        // A decision concerns the step after the last one done. With three steps and step 2 done,
        // step becomes 3 and equals max, so the final approval branch is taken. It cannot pass
        // max, since step >= max has returned already.
        if (mlngAuthMode == 1) ++step;
        lblStepNo->setText(mdlDoc::GetFlowStepName(int(mlngFlowID), step));
        txtAuthManList->setText(approvers);
        lblAuthManList->setText(QStringLiteral("本阶段审核人:") + approvers);
        lblStepNo->setProperty("Tag", step);
        // Before the last step the approvers of step + 1 are shown, so at step 1 those of step 2.
        // The last step has no successor, so the box and its picker go and the label says that
        // this is the final approval.
        if (step != max) {
            QString name;
            txtNextAuthManList->setText(mdlDoc::GetFlowStepAuthMan(int(mlngFlowID), step + 1, maker, name));
        } else {
            txtNextAuthManList->hide();
            lblAuthManListNext->setText(QStringLiteral("终审"));
            cmdSelAuth->hide();
            if (mlngAuthMode == 1) {
                if (submit) submit->setText(QStringLiteral("审核"));
            } else {
                showAction(submit, true);
            }
        }
        // Once the flow has moved to another status the record cannot be submitted a second time
        // from here.
        if (mlngAuthMode == 0) enableAction(submit, status.isEmpty() || status == mdlDoc::kStateOpen);
        if (step > 1) enableAction(ok, false);
        if (step != 0) {
            // Step 0 outside a decision is a record still being filled in: its lines can be
            // edited, it can be saved without submitting, and the flow box disabled above is
            // opened again. The next approvers are hidden, but their text remains and is still
            // handed over by SaveAuthInfo.
            tbrProp->setEnabled(false);
        } else if (mlngAuthMode == 0) {
            txtNextAuthManList->hide();
            cmdSelAuth->hide();
            lblAuthManListNext->hide();
            lblStepNo->setText(QStringLiteral("完善数据"));
            tbrProp->setEnabled(true);
            if (ok) ok->setText(QStringLiteral("保存"));
            cmbFlow->setEnabled(true);
        }
    });
}

void dlgInputEx::LoadAuthStep(vgrid::FlexGrid* grid) {
    if (!grid) return;
    // Without this, choosing another flow would leave the former flow's approvers in the box, and
    // SaveAuthInfo would send them with the new flow.
    if (mlngAuthMode == 0) txtNextAuthManList->setText(QString());
    mdlGridEx::GridApplyDisp(grid, 8165, true, 0);
    // Clears the grid before the query, so that a failure does not leave the previous flow's steps
    // under the new choice.
    grid->SetRows(grid->FixedRows());
    ErrorBlock(this, "LoadAuthStep", mlngFlowID, [&] {
        auto steps = gSession.DbConn->OpenOrRaise(
            QStringLiteral("Select * from OA_FlowStep Where ObjID=? order by StepNo"),
            {qlonglong(mlngFlowID)});
        mdlGridEx::LoadGridByRs(grid, steps.get(), true);
    });
}

void dlgInputEx::cmbFlow_Click() {
    // An empty box has index -1 and no data; returning keeps the flow set earlier.
    if (cmbFlow->currentIndex() < 0) return;
    mlngFlowID = cmbFlow->currentData().toInt();
    LoadAuthStep(grdAuthStep);
}

void dlgInputEx::cmbAuthResult_Click() {
    const QString result = cmbAuthResult->currentText();
    // The standard wording replaces whatever the note held, so an own opinion has to be typed
    // after the result is chosen. Other results leave the note alone.
    if (result == mdlDoc::kAuthPass)
        cmbAuthNote->setText(QStringLiteral("同意"));
    else if (result == mdlDoc::kAuthReject)
        cmbAuthNote->setText(QStringLiteral("不同意"));
}

void dlgInputEx::cmdSelAuth_Click() {
    // 2 is the target that AppendPickedName maps to the next approvers' box. The scope object
    // lives until this method returns and so covers the whole call of the user picker.
    PickTargetScope target(*this, 2);
    mdlDoc::ShowSelUser(this, 1);
}

namespace {

// A picked name joins a list unless the list's text holds it already (a plain text test).
QString withPickedName(const QString& list, const QString& name) {
    if (list.contains(name)) return list;
    // The comma goes in only between names: an empty list and A give "A", and then B gives "A,B".
    return list.isEmpty() ? name : list + QLatin1Char(',') + name;
}

} // namespace

void dlgInputEx::AppendPickedName(long target, const QString& text) {
    if (target == 2) {
        txtNextAuthManList->setText(withPickedName(txtNextAuthManList->text(), text));
        return;
    }
    // Target 1 is the cell being edited in the page grid. Other targets, or a window without a
    // page, drop the name silently.
    if (target != 1 || !grdPage) return;
    // The permission list takes picks like the other two: its button opens the same picker.
    const QString key = mstrCurField.toLower();
    if (key != QLatin1String("userlistsee") && key != QLatin1String("authmanlist") &&
        key != QLatin1String("userlistperm"))
        return;
    const int row = grdPage->Row(), col = grdPage->ColIndex(key);
    // ColIndex is tested for a negative result because the page may lack the column, and the row
    // test keeps a pick out of the header when no data row is current.
    if (row < grdPage->FixedRows() || row >= grdPage->Rows() || col < 0) return;
    grdPage->SetTextMatrix(row, col, withPickedName(grdPage->TextMatrix(row, col), text));
}

void dlgInputEx::grdAuth_BeforeEdit(int row, int col, bool& cancel) {
    Q_UNUSED(row);
    Q_UNUSED(cancel);
    const QString key = grdAuth->ColKey(col).toLower();
    // The "..." entry makes the grid show a button in the cell, whose click arrives in
    // grdAuth_CellButtonClick. As cancel is left untouched, the edit itself goes on.
    if (key == QLatin1String("authmanlist") || key == QLatin1String("uselist") ||
        key == QLatin1String("uselistperm"))
        grdAuth->SetComboList(QStringLiteral("..."));
}

void dlgInputEx::grdAuth_CellButtonClick(int row, int col) {
    Q_UNUSED(row);
    if (grdAuth->ColKey(col) != QLatin1String("authmanlist")) return;
    ErrorBlock(this, "grdAuth_CellButtonClick", {}, [&] {
        dlgCustomer picker;
        // The picker is set up completely before it is shown; being a local object, it ends with
        // the modal call.
        picker.Init(7, this);
        picker.SetShowProp(false);
        picker.SetMulInsert(1);
        mdlDoc::ShowListModal(picker);
    });
}

bool dlgInputEx::IsValidMainAuth() {
    // Starts as true because the rule concerns only the two contract tables with a parent. The
    // early returns below leave just the inner function, so other records pass without a message.
    bool valid = true;
    vdb::SkipFailure([&] {
        if (tblName != QLatin1String("HT_FKB") && tblName != QLatin1String("HT_SKB")) return;
        if (TableGroup.isEmpty() || mlngObjID < 1 || !mRsParent) return;
        // A parent record whose state cannot be read counts as not concluded.
        valid = false;
        // A parent set without a current row keeps the false set above, so the submission is
        // refused.
        if (!mRsParent->EOF_() && !mRsParent->BOF())
            valid = ValueText(mRsParent->Value(QStringLiteral("AuthStatus"))) == mdlDoc::kStateConcluded;
    });
    if (!valid)
        MsgBox(QStringLiteral("主表内容还未办理审结，【") + windowTitle() + QStringLiteral("】不能提交申请"),
               vbExclamation);
    return valid;
}

bool dlgInputEx::saveForAuth() {
    // The record is written through the save pipeline before the flow moves; the window closes once
    // the flow was handed the action, whatever the flow made of it.
    return ProcSave(false);
}

bool dlgInputEx::SaveAuthInfo() {
    using mdlDoc::AuthOutcome;
    // True means the flow recorded the action. False does not mean that the window is still open,
    // since a refused or failed action also closes it.
    return ErrorBlock(
        this, "SaveAuthInfo", mlngID, false,
        [&] {
            if (mlngAuthMode == 1) {
                if (cmbAuthResult->currentText().isEmpty()) {
                    MsgBox(QStringLiteral("请选择审核意见！"), vbExclamation);
                    cmbAuthResult->setFocus();
                    return false;
                }
                // Whoever decides must be among the record's next approvers as stored, whatever a box
                // shows; nothing is saved for anybody else.
                auto stored = gSession.DbConn->OpenOrRaise(QStringLiteral("Select * From ") + tblName +
                                                               QStringLiteral(" Where ID=?"),
                                                           {qlonglong(mlngID)});
                if (!stored->EOF_() && stored->HasField(QStringLiteral("NextAuthMan")) &&
                    !mdlDoc::IsNextApprover(ValueText(stored->Value(QStringLiteral("NextAuthMan"))),
                                            int(mlngGridType))) {
                    MsgBox(gSession.UserName +
                               QStringLiteral("无审批该流程权限,请联系管理员开通此审批流程权限！"),
                           vbExclamation);
                    return false;
                }
            } else {
                // The parent check runs only if the first check agrees, so a record that may not
                // be submitted anyway does not bring up the parent's message as well.
                if (NeedAuth == 1 &&
                    (!mdlDoc::IsCanSubmitFlow(int(mlngID), int(mlngGridType)) || !IsValidMainAuth()))
                    return false;
                // A submission takes its flow from the box and not from the loaded value. No
                // selection becomes 0 and is stopped by the next test, before anything is saved.
                mlngFlowID = cmbFlow->currentIndex() >= 0 ? cmbFlow->currentData().toInt() : 0;
                if (mlngFlowID < 1) {
                    MsgBox(QStringLiteral("还未选定流程!"), vbExclamation);
                    return false;
                }
            }
            // Comes after all the input checks, so a missing result or flow leaves the record
            // unwritten.
            if (!saveForAuth()) return false;
            // isHidden asks whether the box itself was hidden, whereas a visibility test would
            // also fail for a box whose parent is not on display. For a submission this gives an
            // empty result.
            const QString result = cmbAuthResult->isHidden() ? QString() : cmbAuthResult->currentText();
            const QString note = cmbAuthNote->text();
            // A new record has ID 0 until it is saved, and the flow needs the real one. If the
            // read fails, the former value stays.
            vdb::SkipFailure([&] { mlngID = long(VbVal(ValueText(mAdoRs->Value(QStringLiteral("ID"))))); });
            // The step and status noted at loading go along so that the flow can compare them with
            // the present ones; a difference comes back as Conflict.
            const AuthOutcome outcome = mdlDoc::SaveAuthInfoOneEx(
                Caption, int(mlngFlowID), int(mlngGridType), tblName, int(mlngID), result, note,
                txtNextAuthManList->text(), mdlDoc::AuthSeen{m_loadedStep, m_loadedStatus, QString()});
            // The record is saved; a refusal of the flow (told by its check) or a failure (logged)
            // still closes the window. A decision someone else's change made stale, and one by a user
            // who is not among the stored approvers, are told and leave it open.
            switch (outcome) {
            case AuthOutcome::Recorded:
            case AuthOutcome::Refused:
            case AuthOutcome::Failed:
                break;
            // From here on a return of false keeps the window open although the record is already
            // saved. Another attempt runs the checks and the save again.
            case AuthOutcome::NoFlow:
                MsgBox(QStringLiteral("还未选定流程!"), vbExclamation);
                return false;
            case AuthOutcome::NotApprover:
                MsgBox(gSession.UserName +
                           QStringLiteral("无审批该流程权限,请联系管理员开通此审批流程权限！"),
                       vbExclamation);
                return false;
            case AuthOutcome::Conflict:
                MsgBox(mdlDoc::kAuthConflictText, vbExclamation);
                return false;
            }
            // The caller's list row shows the record's new state (a worklist row is left to its list).
            int row = 0;
            SaveData(row);
            closeBySave();
            return outcome == AuthOutcome::Recorded;
        },
        kPassMissingField);
}
