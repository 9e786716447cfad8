// The record input window's save: the checks in order, the record with its pages and after-save
// rules written in one transaction, the caller's row refreshed, continuous adding, the automatic
// codes, the close question and the settings kept at unload; the top toolbar's dispatch.
#include "dlg_input_ex.h"

#include "app/session.h"
#include "app/sys_db.h"
#include "app/window_placement.h"
#include "core/error_block.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/settings_store.h"
#include "data/grid_apply.h"
#include "data/grid_load.h"
#include "data/grid_tree.h"
#include "data/grid_write.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_services.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "order_code.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_types.h"
#include "records/approval/doc_delete.h"
#include "records/records_links.h"
#include "save_checks.h"
#include "save_steps.h"
#include "security/perm_check.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace mdlDoc {

// The one set of optional steps shared by every input window, created on the first call. It is
// handed out by reference, so a step set here takes effect at the next save. ProcSave and
// writeInTransaction test each step before calling it, and an unset one is simply left out.
InputSaveSteps& InputSave() {
    static InputSaveSteps steps;
    return steps;
}

} // namespace mdlDoc

namespace {

QString today() {
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The hourglass while the save writes; the default pointer again however the save ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, one restore for each set. A copy would restore twice
    // for a single set, so copying is ruled out.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A check that fails inside refuses the save: its failure is logged, nothing is written.
template <class F> bool check(QObject* source, const char* name, F&& body) {
    return ErrorBlock(source, name, QString(), false, [&] { return bool(body()); });
}

bool numericText(const QString& text) {
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

} // namespace

// Refusals come first, then the transaction, then the caller's grid, so a refused or failed save
// leaves that grid alone. True means the record is written or needed no writing; bClose says
// whether a save may also end the window. With bClose false, as for printing, the window stays
// open after success and failure alike.
bool dlgInputEx::ProcSave(bool bClose) {
    if (mlngGridType == 5101) MsgBox(QStringLiteral("注意：流程选择不能保存！"), vbExclamation);
    // isHidden() looks at the label's own state. isVisible() would also be false while the window
    // around it is not shown, and the test would then miss an approved record.
    if (!lblFlag->isHidden() && mlngCheckFlag == 1) {
        MsgBox(QStringLiteral("单据记录已审核，不能再修改！"), vbExclamation);
        return false;
    }
    if (mdlSystem::IsOperDeniedMsg(MsgID, mdlDoc::SaveRightPosition(mlngOperType))) return false;
    // This owner value counts as success with nothing written and no closing, so a Print request
    // goes on to the preview.
    if (mlngObjID == -3) return true;
    if (!mCtrlItems) return false;
    if (!check(this, "IsValidData", [&] { return mdlControl::IsValidData(*mCtrlItems); })) return false;
    if (const auto& equipIO = mdlDoc::InputSave().checkEquipIO)
        if (!check(this, "CheckEquipIO", [&] { return equipIO(*this); })) return false;
    // Besides judging, this step can reset mlngID from the loaded record, so it has to run before
    // anything is written under that ID.
    if (!check(this, "IsCanSaveRecord", [&] { return IsCanSaveRecord(); })) return false;

    // A record this window wrote already is written again only when its fields changed since; it is
    // then the same record, never a second one.
    if (!mblnSaved || mblnChanged) {
        const bool adding = addsNewRecord();
        ControlItem* pwd = mCtrlItems->GetItem(QStringLiteral("Pwd"));
        ControlItem* pwdEx = mCtrlItems->GetItem(QStringLiteral("PwdEx"));
        if (pwd && pwdEx && pwd->Text() != pwdEx->Text()) {
            MsgBox(QStringLiteral("两次密码输入不一致！"), vbExclamation);
            return false;
        }
        if (ControlItem* group = mCtrlItems->GetItem(QStringLiteral("GroupID"))) {
            // Only the two combo kinds can be found unset, by an index below zero. A GroupID shown
            // in another kind of control passes this test.
            const bool unset = (group->ControlType == CtrlType::ComboBox && group->cmbBox &&
                                group->cmbBox->currentIndex() < 0) ||
                               (group->ControlType == CtrlType::ImageCombo && group->cmbTree &&
                                group->cmbTree->currentIndex() < 0);
            if (unset) {
                MsgBox(QStringLiteral("请选定分组！"), vbExclamation);
                group->SetFocus();
                return false;
            }
        }
        if (!check(this, "IsValidTblData", [&] { return IsValidTblData(); })) return false;
        if (adding) {
            if (AutoCode)
                for (const char* field : {"Code", "BillCode"}) {
                    // The code was drawn before the save, and another record may hold it by now. A
                    // code already in the table is replaced by a fresh one; one still free is
                    // kept.
                    ControlItem* item = mCtrlItems->GetItem(QString::fromLatin1(field));
                    if (item && mdlSystem::IsExistRs(tblName, item->Text(), QString::fromLatin1(field)))
                        item->SetText(mdlSystem::GetOrderCodeV(QString::fromLatin1(field), tblName,
                                                               TableGroup, mlngGroupID, PreCode, Format,
                                                               today()));
                }
            // Asked after the renewal above, so with automatic codes the question comes up only if
            // the fresh code is taken as well. The user may accept the duplicate.
            ControlItem* code = mCtrlItems->GetItem(QStringLiteral("Code"));
            if (mlngCheckCode == 1 && code &&
                mdlSystem::IsExistRs(tblName, code->Text(), QStringLiteral("Code")) &&
                MsgBox(QStringLiteral("编码[") + code->Text() + QStringLiteral("]已存在，是否继续增加？"),
                       vbYesNo + vbQuestion) != vbYes)
                return false;
        }
        // Runs before the hourglass and the transaction start, so a question put to the user here
        // holds up neither.
        if (const auto& ask = mdlDoc::InputSave().askBeforeWrite) ask(*this);
        WaitCursor wait;
        // A record that is not being added is written as operation 3, whatever the window was
        // opened for.
        const long writeOp = adding ? mlngOperType : 3;
        // True only while a write runs that will end a modal window. With bClose set and the
        // continuous adding box ticked, an adding operation gives false because the window stays
        // for the next record, while operation 3 ignores the box and gives true.
        m_saveEndsWindow = bClose && (!chkAddType->isChecked() || mlngOperType == 3) &&
                           (isModal() || windowModality() != Qt::NonModal);
        const bool written = writeInTransaction(writeOp);
        // Cleared at once, whatever the outcome, so the flag never outlasts the transaction it
        // describes.
        m_saveEndsWindow = false;
        if (!written) {
            // A record someone else changed meanwhile stays open for the reload offer.
            if (m_rowConflict) {
                offerReload();
                return false;
            }
            // Other failed writes end a modal window as rejected if closing was asked for. done()
            // does not pass through reject(), so the question about unsaved changes is not put.
            if (bClose) {
                hideClosing();
                if (isModal() || windowModality() != Qt::NonModal) done(QDialog::Rejected);
            }
            return false;
        }
        int row = 0;
        // SaveData replaces mAdoRs with the row as the list reads it. This second reference keeps
        // the written record alive while its raw pointer is in use there.
        const vdb::RecordsetPtr savedRow = mAdoRs;
        // Row 0 stands for no row. It stays so in tree mode, and SaveData then gets no written
        // record and falls back on the grid's current row.
        if (!mblnTreeMode) row = RefreshCallerGrid(writeOp, mGrid);
        SaveData(row, row ? savedRow.get() : nullptr);
        emit RecordSaved(mlngID);
        if (const auto& after = mdlDoc::InputSave().afterSave) after(*this);
    }
    // reject() reads this: after one successful save, closing no longer asks whether to save.
    mRet = 1;
    mblnSaved = true;
    if (!chkAddType->isChecked() || mlngOperType == 3) {
        if (bClose) closeBySave();
    } else {
        // In continuous adding the next OK must write again, so the record just stored no longer
        // counts as saved. The new codes are drawn before MarkClean(), so they belong to the clean
        // state and do not look like a change by the user.
        mblnSaved = false;
        SetAutoCode();
    }
    // What the window shows now is what a further OK compares with.
    mCtrlItems->MarkClean();
    mblnChanged = false;
    return true;
}

// Writes everything or nothing. The record goes first, then its pages, the related data and the
// calculations, and the commit comes last. On failure mlngID and m_loadedRow return to their
// values from before the call, so the window does not point at a record that was never stored.
bool dlgInputEx::writeInTransaction(long lOperType) {
    vdb::Vollex11Conn* conn = accountConn();
    if (!conn || !conn->IsOpen()) {
        mdlFile::WriteErrorLog(this, QStringLiteral("SerialControls"), QStringLiteral("|"),
                               QStringLiteral("没有打开的账套"));
        return false;
    }
    const long idBefore = mlngID;
    const QHash<QString, QVariant> loadedBefore = m_loadedRow;
    // Drops a row left from an earlier save, so SaveData cannot show it for this one.
    m_listRowRead = nullptr;
    vdb::TransGuard trans(*conn);
    if (!trans.Begun()) {
        mdlFile::WriteErrorLog(this, QStringLiteral("SerialControls"), QStringLiteral("|"),
                               conn->LastError());
        return false;
    }
    // The transfer logs its own failures.
    if (!SerialControls(false, lOperType)) {
        mlngID = idBefore;
        m_loadedRow = loadedBefore;
        return false;
    }
    // The record is gone with its pages when a later step fails, so the user is told.
    ErrOptions options;
    options.after = [](int, const QString& why) {
        MsgBox(QStringLiteral("记录未能保存：") + why, vbExclamation);
    };
    const bool ok = ErrorBlock(
        this, "ProcSave", [this] { return tblName + QStringLiteral(" ID=") + QString::number(mlngID); },
        false,
        [&] {
            // All steps below run before the commit, so a failure in one of them reaches the error
            // block while the record can still be undone.
            const mdlDoc::InputSaveSteps& steps = mdlDoc::InputSave();
            const RecordsLinks& rules = mdlLinks::Records();
            if (mlngGridTypeC > 0 && steps.saveProp) steps.saveProp(*this);
            if (rules.updateRelData) {
                // For these two grid types the related data is updated by owner alone: the record
                // ID goes as 0 and no page grid is passed.
                if (mlngGridType == 4077 || mlngGridType == 4106)
                    rules.updateRelData(mCtrlItems.get(), tblName, mlngObjID, 0, nullptr);
                else
                    rules.updateRelData(mCtrlItems.get(), tblName, mlngObjID, mlngID, grdPage.made());
            }
            if (rules.applyGridFunc) {
                // Compared in upper case, so the spelling of tblName does not matter here; the
                // rule still receives the name as it stands. A table not listed gets no call.
                const QString table = tblName.toUpper();
                if (table == QLatin1String("HTB") || table == QLatin1String("HT_GCB") ||
                    table == QLatin1String("HT_SKB") || table == QLatin1String("HT_FKMX") ||
                    table == QLatin1String("PUB_CUSTOMER"))
                    rules.applyGridFunc(tblName, mlngID, mlngGridType, QString(), 0);
                else if (table == QLatin1String("CRM_STOCK"))
                    rules.applyGridFunc(tblName, mlngID, mlngGridType, TableGroup, mlngObjID);
            }
            if (steps.calcProp) steps.calcProp(*this);
            // The list's row is read in the commit's exchange with a server.
            const bool committed =
                mGrid ? trans.CommitAndRead(listRowSql(), {qlonglong(mlngID)}, &m_listRowRead)
                      : trans.Commit();
            // A failed commit is raised as an error, so it takes the same way out as a failed
            // step: the user is told and false is returned.
            if (!committed) vdb::RaiseDbError(*conn);
            return true;
        },
        options);
    if (!ok) {
        mlngID = idBefore;
        m_loadedRow = loadedBefore;
    }
    return ok;
}

// Three tests in turn, and the first refusal ends them. A return inside a block leaves only that
// block, so the verdict is carried out in result and tested after each one.
bool dlgInputEx::IsCanSaveRecord() {
    bool result = true;
    vdb::SkipFailure([&] {
        if (mlngOperType != 3) return;
        if (mAdoRs && mAdoRs->RecordCount() > 0) {
            mAdoRs->MoveFirst();
            // Takes the ID from the loaded record itself, so the permission test and the later
            // write concern the same row.
            mlngID = long(VbVal(ValueText(mAdoRs->Value(QStringLiteral("ID")))));
        }
        if (NeedAuth == 1 && !mdlDoc::IsCanEditDelRs(int(MsgID), int(mlngID), tblName)) result = false;
    });
    if (!result) return false;
    vdb::SkipFailure([&] {
        if (mlngGridType == 4 || mlngGridType == 5122) return;
        if (mlngGridType == 4048) {
            QStringList managers;
            for (const char* name : {"PrjManager", "FZMan", "JSMan"})
                if (ControlItem* item = mCtrlItems->GetItem(QString::fromLatin1(name)))
                    managers << item->Text();
            // Someone without right 5 may still change the project when named as one of its three
            // managers. contains() compares whole entries, so a field holding "A,B" does not match
            // user A. Adding is not limited here, and the return below keeps the general owner
            // rule away from projects.
            if (mlngOperType == 3 && mdlSystem::IsOperDenied(MsgID, 5) &&
                !managers.contains(gSession.UserName)) {
                MsgBox(
                    QStringLiteral(
                        "只有具有项目管理审核权限能够修改项目信息，或者自己建立的项目能够修改自己的项目！ "),
                    vbExclamation);
                result = false;
            }
            return;
        }
        // An empty mstrBillMan means no owner is known, and the record is open to the user. The
        // right itself is looked up only for records of someone else.
        if (mstrBillMan != gSession.UserName && !mstrBillMan.isEmpty() && mdlSystem::IsOperDenied(MsgID, 5)) {
            MsgBox(QStringLiteral("只有具审核权限能够修改其他人的信息，无审核权限只能修改自己的信息！ "),
                   vbExclamation);
            result = false;
        }
    });
    if (!result) return false;
    vdb::SkipFailure([&] {
        // A page with nothing but its heading rows counts as empty: with one fixed row, a row
        // count of 1 is refused and 2 passes.
        if (mlngGridTypeC > 0 && mlngPropType == 6 && grdPage->Rows() <= grdPage->FixedRows()) {
            MsgBox(QStringLiteral("还未引用资产，请先引用再保存！"), vbExclamation);
            result = false;
        }
    });
    return result;
}

// A worklist's rows are not overwritten by RefreshCallerGrid or SaveData. Both columns must be
// present for a grid to count as one. The answer also depends on mAdoRs: with no record loaded,
// such a grid is a worklist.
bool dlgInputEx::callerIsWorklist(const vgrid::FlexGrid* grid) const {
    if (!grid || grid->ColIndex(QStringLiteral("DBID")) < 0 || grid->ColIndex(QStringLiteral("ObjID")) < 0)
        return false;
    // A record of such a table is itself one of the rows.
    return !(mAdoRs && mAdoRs->FieldIndex(QStringLiteral("DBID")) >= 0);
}

// Finds the caller's row for the saved record and returns its index, or 0 when there is none to
// write. It sets only the tree look of the row and leaves the texts to SaveData.
int dlgInputEx::RefreshCallerGrid(long lOperType, vgrid::FlexGrid* grid) {
    if (!grid || callerIsWorklist(grid)) return 0;
    int row = 0;
    vdb::SkipFailure([&] {
        if (lOperType == 2 || lOperType == 18) {
            // The row is taken before new codes are drawn, so a failure in SetAutoCode() does not
            // lose it.
            row = mdlFile::GetGridCurRow(grid, true);
            SetAutoCode();
        } else {
            mdlGridEx::MaterializeVirtualRows(grid);
            row = grid->Row();
        }
    });
    // Heading rows and indexes past the end become 0. With one fixed row and five rows in all, 1
    // to 4 are kept.
    if (row < grid->FixedRows() || row >= grid->Rows()) return 0;
    // The cells are written once, by SaveData, from the row as the list reads it and the row saved.
    if (mlngPID != 0)
        vdb::SkipFailure([&] {
            grid->SetIsSubtotal(row, true);
            grid->SetRowOutlineLevel(row, 1);
            const int code = grid->ColIndex(QStringLiteral("Code"));
            if (code >= 0) grid->SetCell(vgrid::CellSetting::Picture, row, code, mdlGridEx::TreePicture(1));
        });
    return row;
}

void dlgInputEx::fillRowFromWritten(vdb::Recordset* written, const vdb::Recordset* listRow, int row) {
    vdb::SkipFailure([&] { mdlGridEx::RefreshGridRowByRs(mGrid, written, row, listRow); });
    vdb::SkipFailure([&] {
        const int col = mGrid->ColIndex(QStringLiteral("GroupName"));
        // The list's own group name wins when its read has that field. Otherwise the text shown in
        // the window's GroupID control fills the cell, since the written record may hold only the
        // ID.
        if (col <= 0 || !mCtrlItems || (listRow && listRow->HasField(QStringLiteral("GroupName")))) return;
        if (ControlItem* group = mCtrlItems->GetItem(QStringLiteral("GroupID")))
            mGrid->SetTextMatrix(row, col, group->Text());
    });
}

// Picks the narrowest source that gives the list's columns: its view, else the table joined with
// its group table, else the table alone. Each form has exactly one placeholder, for the record ID,
// and both callers bind just that value.
QString dlgInputEx::listRowSql() const {
    if (!TableView.isEmpty())
        return QStringLiteral("Select * From ") + TableView + QStringLiteral(" Where ID=?");
    if (!TGField.isEmpty() && !TableGroup.isEmpty() &&
        (TGField == QLatin1String("ObjID") || TGField == QLatin1String("GroupID") ||
         TGField == QLatin1String("PermID"))) {
        // ObjID yields the columns ObjCode and ObjName; GroupID and PermID yield GroupCode and
        // GroupName. The left join keeps a record whose group does not exist.
        const QString as =
            TGField == QLatin1String("ObjID") ? QStringLiteral("Obj") : QStringLiteral("Group");
        return QStringLiteral("Select G.Code As ") + as + QStringLiteral("Code,G.Name As ") + as +
               QStringLiteral("Name, M.* From ") + tblName + QStringLiteral(" As M Left Join ") + TableGroup +
               QStringLiteral(" As G On G.ID=M.") + TGField + QStringLiteral(" Where M.ID=?");
    }
    // A group field of another name: the record as its table holds it.
    return QStringLiteral("Select * From ") + tblName + QStringLiteral(" Where ID=?");
}

// Brings the saved record into the caller's grid. An incoming row of 0 is replaced by the grid's
// current row, and the caller sees that change. The record as written is optional and serves as a
// base or a fallback for the list's own read.
void dlgInputEx::SaveData(int& row, vdb::Recordset* written) {
    if (!mGrid) return;
    // The row written fills the cells the list's read lacks, or all of them when that read fails.
    const bool fill = written && row >= mGrid->FixedRows() && row < mGrid->Rows() && !callerIsWorklist(mGrid);
    bool filled = false;
    ErrorBlock(this, "SaveData", QString(), [&] {
        if (row == 0) row = mGrid->Row();
        vdb::Vollex11Conn* conn = accountConn();
        if (!conn) return;
        // Asked before mAdoRs is replaced below, because the answer depends on the fields of the
        // record held there.
        const bool worklist = callerIsWorklist(mGrid);
        // Takes the row read with the commit and empties the member, so it is used once. If the
        // commit brought none, the same query runs now.
        vdb::RecordsetPtr rs = std::exchange(m_listRowRead, nullptr);
        if (!rs) rs = conn->OpenOrRaise(listRowSql(), {qlonglong(mlngID)});
        // A view may not return the saved record. filled then stays false, and the written row is
        // used at the end.
        if (rs->EOF_()) return;
        mAdoRs = rs;
        if (!worklist && row >= mGrid->FixedRows() && row < mGrid->Rows()) {
            // The written record goes in first and the list's row after it, so the list's values
            // win where both have a column.
            if (fill) {
                fillRowFromWritten(written, rs.get(), row);
                filled = true;
            }
            mdlGridEx::RefreshGridRowByRs(mGrid, rs.get(), row);
        }
    });
    // Reached when the list's read raised, found nothing or had no connection: the grid still
    // shows what was saved.
    if (fill && !filled) fillRowFromWritten(written, nullptr, row);
}

// Draws the next codes into the controls and returns the new BillCode, or empty text when none was
// set. Each code has its own block, so one that fails does not stop the others. The bar code is
// renewed even when AutoCode is off.
QString dlgInputEx::SetAutoCode() {
    QString result;
    if (!mCtrlItems) return result;
    auto next = [&](const char* field, const QString& format) {
        return mdlSystem::GetOrderCodeV(QString::fromLatin1(field), tblName, TableGroup, mlngGroupID, PreCode,
                                        format, today());
    };
    if (AutoCode) {
        vdb::SkipFailure([&] {
            ControlItem* code = mCtrlItems->GetItem(QStringLiteral("Code"));
            // Grid type 6020 keeps its Code as it is; its BillCode, if present, is still renewed.
            if (code && mlngGridType != 6020) code->SetText(next("Code", Format));
        });
        vdb::SkipFailure([&] {
            if (ControlItem* bill = mCtrlItems->GetItem(QStringLiteral("BillCode"))) {
                bill->SetText(next("BillCode", Format));
                result = bill->Text();
            }
        });
    }
    vdb::SkipFailure([&] {
        // Only a purely numeric format suits the bar code. "0000" is used as it stands, while an
        // empty format or one with letters, such as "HT000", gives way to eight zeros.
        if (ControlItem* bar = mCtrlItems->GetItem(QStringLiteral("BarCode")))
            bar->SetText(next("BarCode", numericText(Format) ? Format : QStringLiteral("00000000")));
    });
    return result;
}

// A modal window ends as accepted through done(), which skips the override of reject(). ProcSave
// calls this before it clears mblnChanged, so going through reject() could raise the question
// again.
void dlgInputEx::closeBySave() {
    hideClosing();
    if (isModal() || windowModality() != Qt::NonModal) done(QDialog::Accepted);
}

// Qt's Escape key and close box also arrive here. A refused save returns before QDialog::reject(),
// which is what keeps the window open; the answer no falls through and closes it.
void dlgInputEx::reject() {
    if (mblnChanged && !mblnCancel) {
        raise();
        activateWindow();
        // Asked once: whatever the answer, closing again asks nothing.
        const bool save = mRet != 1 && MsgBox(QStringLiteral("单据已经改变，是否保存当前单据?"),
                                              vbYesNo + vbQuestion) == vbYes;
        // Cleared before the save starts, so a close that comes from within it finds nothing left
        // to ask.
        mblnChanged = false;
        if (save) {
            // A save that landed closes the window itself; a refused one leaves it open.
            ProcSave(true);
            return;
        }
    }
    QDialog::reject();
}

void dlgInputEx::Form_Unload() {
    // The flag is set before any work, so a second call during or after the first stores nothing
    // again.
    if (m_unloadStored) return;
    m_unloadStored = true;
    const QString kind = QString::number(mlngGridType);
    // Each stored setting costs a read of the settings and maybe a write: only changes are stored.
    const int addType = chkAddType->isChecked() ? 1 : 0;
    // A box taken away from the user is not the user's choice.
    if (addType != m_storedAddType && !chkAddType->isHidden())
        vdb::SkipFailure([&] { mdlReg::SaveRegSetting(QStringLiteral("AddType") + kind, addType); });
    // The position is kept per table and grid type: table HTB with type 4 is stored under "HTB4".
    // Changing how these keys are built would lose the users' stored settings.
    vdb::SkipFailure([&] { mdlReg::SaveFormPosEx(*this, tblName + kind); });
    const int checkCode = chkCheckCode->isChecked() ? 1 : 0;
    if (checkCode != m_storedCheckCode)
        vdb::SkipFailure([&] {
            // This key also contains the window's object name, so renaming the object makes the
            // stored choice unreachable.
            mdlReg::SaveRegSetting(objectName() + QStringLiteral("CheckCode") + kind, checkCode);
        });
    // The page grid's column widths, for the page grid's layout.
    if (mlngGridTypeC > 0)
        vdb::SkipFailure([&] { mdlGridEx::SaveGridColWidth(grdPage, int(mlngGridTypeC)); });
    SavePaneSizes();
}

void dlgInputEx::tbrTop_ButtonClick(const QString& key) {
    vdb::SkipFailure([&] {
        if (key == QLatin1String("OK")) {
            ProcSave(true);
        } else if (key == QLatin1String("Cancel")) {
            ProcCancel();
        } else if (key == QLatin1String("Audit")) {
            QAction* audit = TopButton(key);
            // The button's caption decides the direction: 1 while it shows the audit caption, 0
            // for any other text or a missing button. Code that changes the caption therefore
            // changes what the next click does.
            ProcAudit(audit && audit->text() == gAuditCaption ? 1 : 0);
        } else if (key == QLatin1String("Exec")) {
            QAction* exec = TopButton(key);
            ProcExec(exec && exec->text() == QStringLiteral("执行") ? 1 : 0);
        } else if (key == QLatin1String("BatchSubmit")) {
            SaveAuthInfo();
        } else if (key == QLatin1String("Design")) {
            DesignLayout();
        } else if (key == QLatin1String("Print")) {
            // Printing follows a save that landed.
            if (ProcSave(false)) ProcPrintPreview(0, false);
        } else {
            // A key not handled here is passed on as a signal, so whoever opened the window can
            // serve buttons of its own.
            emit TopButtonClicked(key);
        }
    });
}
