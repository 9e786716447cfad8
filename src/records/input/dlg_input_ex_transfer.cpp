// The record and the field controls of the record input window: the load into the controls (with
// the special fields, add-like renumbering and cleared approval state) and the save into the table
// (special fields, the relative file path, a new ID tried again on a collision).
#include "dlg_input_ex.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/file_paths.h"
#include "core/msg_box.h"
#include "data/record_ids.h"
#include "data/row_guard.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "forms/record_transfer.h"
#include "new_record_presets.h"
#include "order_code.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "records/approval/doc_auth_list.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace {

constexpr int kNewIdAttempts = 5;

QString transferToday() {
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

bool hasPwdField(vdb::Recordset* rs) {
    return rs && rs->FieldIndex(QStringLiteral("pwd")) >= 0;
}

} // namespace

vdb::Vollex11Conn* dlgInputEx::accountConn() const {
    return gSession.DbConn.get();
}

bool dlgInputEx::SerialControls(bool bLoad, long lOperType) {
    if (!bLoad) return saveRecord(lOperType);
    if (!mCtrlItems) return false;
    return ErrorBlock(this, "SerialControls", QStringLiteral("|"), false, [&] {
        vdb::SkipFailure([&] { LoadSpecialControls(mAdoRs.get()); });
        // The presets of a new record; a refused one closes the window.
        if (lOperType == 2 && !mdlDoc::PreLoadSerialControl(*this)) {
            mblnCancel = true;
            return false;
        }
        if (lOperType == 18) {
            mdlControl::SerialAdoRs(mCtrlItems.get(), mAdoRs.get(), true);
            auto code = [&](const char* field) {
                return mdlSystem::GetOrderCodeV(QString::fromLatin1(field), tblName, TableGroup, mlngGroupID,
                                                PreCode, Format, transferToday());
            };
            if (mlngGridType == 6020 || mlngGridType == 6080)
                vdb::SkipFailure([&] {
                    if (ControlItem* item = mCtrlItems->GetItem(QStringLiteral("BarCode")))
                        item->SetText(code("BarCode"));
                });
            if (mlngGridType == 6080)
                vdb::SkipFailure([&] {
                    if (ControlItem* item = mCtrlItems->GetItem(QStringLiteral("GBCode")))
                        item->SetText(code("GBCode"));
                });
            vdb::SkipFailure([&] {
                if (ControlItem* item = mCtrlItems->GetItem(QStringLiteral("BookInDate")))
                    item->SetText(
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            });
            const std::pair<const char*, const char*> cleared[] = {{"AuthResult", ""},
                                                                   {"AuthStepNo", "0"},
                                                                   {"AuthStatus", ""},
                                                                   {"AuthMan", ""},
                                                                   {"NextAuthMan", ""}};
            for (const auto& [field, value] : cleared)
                vdb::SkipFailure([&] {
                    if (ControlItem* item = mCtrlItems->GetItem(QString::fromLatin1(field)))
                        item->SetText(QString::fromLatin1(value));
                });
        } else if (mAdoRs && !mAdoRs->EOF_() && !mAdoRs->BOF()) {
            mdlControl::SerialAdoRs(mCtrlItems.get(), mAdoRs.get(), true);
        }
        LoadPwdControls(mAdoRs.get());
        return true;
    });
}

void dlgInputEx::keepLoadedRow(const vdb::Recordset* rs, bool withAuthState) {
    m_loadedRow.clear();
    if (!rs || !mCtrlItems || rs->EOF_() || rs->BOF()) return;
    // The fields this window writes: a change of any other field by someone else is no conflict.
    QStringList fields;
    for (ControlItem* item : mCtrlItems->Items())
        if (!item->FieldName.isEmpty()) fields << item->FieldName;
    vdb::SkipFailure([&] { m_loadedRow = mdlIndex::SnapshotRow(*rs, fields); });
    if (!withAuthState) return;
    m_loadedStep = rs->HasField(QStringLiteral("AuthStepNo"))
                       ? int(VbVal(ValueText(rs->Value(QStringLiteral("AuthStepNo")))))
                       : -1;
    m_loadedStatus = rs->HasField(QStringLiteral("AuthStatus"))
                         ? ValueText(rs->Value(QStringLiteral("AuthStatus")))
                         : QString();
}

void dlgInputEx::offerReload() {
    if (MsgBox(mdlIndex::kRowChangedText, vbYesNo + vbExclamation) != vbYes) return;
    vdb::Vollex11Conn* conn = accountConn();
    if (!conn) return;
    ErrorBlock(this, "offerReload", mlngID, [&] {
        vdb::RecordsetPtr rs = conn->OpenOrRaise(
            QStringLiteral("Select * From ") + tblName + QStringLiteral(" Where ID=?"), {qlonglong(mlngID)});
        if (rs->EOF_()) {
            MsgBox(mdlIndex::kRowGoneText, vbExclamation);
            return;
        }
        mAdoRs = rs;
        // The stored record comes back as it is: no field rule derives anything from it.
        const auto rulesBack = qScopeGuard([this, on = std::exchange(m_rulesOn, false)] { m_rulesOn = on; });
        vdb::SkipFailure([&] { LoadSpecialControls(rs.get()); });
        mdlControl::SerialAdoRs(mCtrlItems.get(), rs.get(), true);
        LoadPwdControls(rs.get());
        keepLoadedRow(rs.get(), true);
        mCtrlItems->MarkClean();
        mblnChanged = false;
    });
}

void dlgInputEx::LoadPwdControls(vdb::Recordset* rs) {
    // A stored password is never shown: its fields open empty, so nothing readable (nor the stored
    // hash) reaches the screen. An empty field on save keeps the stored password.
    if (!mCtrlItems || !hasPwdField(rs)) return;
    for (const char* name : {"Pwd", "PwdEx"})
        vdb::SkipFailure([&] {
            if (ControlItem* item = mCtrlItems->GetItem(QString::fromLatin1(name))) item->SetText(QString());
        });
}

bool dlgInputEx::saveRecord(long lOperType) {
    if (!mCtrlItems) return false;
    vdb::Vollex11Conn* conn = accountConn();
    if (!conn) return false;
    const bool adding = lOperType == 2 || lOperType == 18;
    std::shared_ptr<vdb::Recordset> rs;
    ErrOptions options;
    // A row that could not be written is dropped from the record set (the failure is logged): the
    // window keeps the record set, and an edit left pending would be written by its next move.
    options.after = [&](int, const QString&) {
        if (rs) vdb::SkipFailure([&] { rs->CancelUpdate(); });
    };
    return ErrorBlock(
        this, "SerialControls", QStringLiteral("|"), false,
        [&] {
            m_rowConflict = false;
            if (!adding) {
                // Held until the save's transaction ends; a record someone else changed since this
                // window read it is not written over. The row read for the check is the one written.
                const mdlIndex::RowState state =
                    mdlIndex::HoldAndCompareRow(*conn, tblName, mlngID, m_loadedRow, nullptr, &rs);
                if (state == mdlIndex::RowState::Gone) {
                    MsgBox(mdlIndex::kRowGoneText, vbExclamation);
                    return false;
                }
                if (state == mdlIndex::RowState::Changed) {
                    m_rowConflict = true; // asked once the transaction is over
                    return false;
                }
            }
            if (adding)
                rs = conn->OpenOrRaise(QStringLiteral("Select * From ") + tblName + QStringLiteral(" Where ID=?"),
                                       {qlonglong(-1)});
            mAdoRs = rs;
            m_storedPwd.clear();
            if (adding) {
                rs->AddNew();
            } else {
                if (rs->EOF_() || rs->BOF()) {
                    MsgBox(mdlIndex::kRowGoneText, vbExclamation);
                    return false;
                }
                rs->MoveFirst();
                mlngID = long(VbVal(ValueText(rs->Value(QStringLiteral("ID")))));
                if (hasPwdField(rs.get())) m_storedPwd = ValueText(rs->Value(QStringLiteral("Pwd")));
            }
            if (!mdlControl::SerialAdoRs(mCtrlItems.get(), rs.get(), false)) {
                if (adding) rs->CancelUpdate();
                return false;
            }
            SaveSpecialFields(*rs);
            // Compared under the row's lock: a field the user left as it is stays out of the write.
            if (!adding) rs->DropUnchangedValues();
            if (adding) {
                // The folder as the attachments are stored under it in the shared folder.
                if (mCtrlItems->GetItem(QStringLiteral("FilePath")))
                    vdb::SkipFailure(
                        [&] { rs->SetValue(QStringLiteral("RelPath"), mdlFile::SafeRelPath(GetRelPath())); });
                mlngID = mdlIndex::InsertWithNewID(
                    *conn, tblName, QStringLiteral("ID"),
                    [&](int id) {
                        rs->SetValue(QStringLiteral("ID"), id);
                        return rs->Update();
                    },
                    kNewIdAttempts);
            } else if (!rs->Update()) {
                vb::Err().Raise(vb::ErrNo::DbFailure, rs->LastError());
            }
            if (NeedAuth > 0) mdlDoc::AddEditAuthList(int(mlngGridType), Caption, tblName, *rs);
            // What this window wrote is what its next save compares with (the caller puts the old
            // values back when the save's transaction does not land).
            if (!m_saveEndsWindow)
                keepLoadedRow(
                    conn->OpenOrRaise(QStringLiteral("Select * From ") + tblName + QStringLiteral(" Where ID=?"),
                                      {qlonglong(mlngID)})
                        .get(),
                    false);
            return true;
        },
        options);
}
