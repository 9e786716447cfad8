// Fields of the record input window that need more than the plain copy: group lists, the owner and
// project captions, the window's copies of the record's ID and states on load; on save the owner,
// search code, password, approval start state, parent, related record, maker, bill code, empty
// dates, the kinds' own rules and a chosen file kept in the record.
#include "dlg_input_ex.h"

#include "app/field_types.h"
#include "app/session.h"
#include "app/sys_parms.h"
#include "app/system_services.h"
#include "core/error_block.h"
#include "core/text_helpers.h"
#include "data/data_scope.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "forms/combo_loaders.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "order_code.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "record_text.h"
#include "security/password_hash.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QSet>

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace {

// Accepts null, and asks for a current row as well as a count, because the callers read values
// straight away.
bool hasRows(const vdb::Recordset* rs) {
    return rs && rs->RecordCount() > 0 && !rs->EOF_() && !rs->BOF();
}

// The value goes through its text, so columns of different numeric types are read alike; a
// fraction is cut off.
long numberOf(vdb::Recordset& rs, const QString& field) {
    return long(VbVal(ValueText(rs.Value(field))));
}

// This is the local clock of the machine running the program, not the database server's time.
QString nowText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// Fills a group field's list once; IsLoadList marks it as done. A null item is accepted because
// LoadSpecialControls passes on the result of GetItem unchecked.
void dlgInputEx::LoadGroupList(ControlItem* item) {
    if (!item || item->IsLoadList || TableGroup.isEmpty()) return;
    QString table = TableGroup;
    const QString lower = table.toLower();
    // The names are in lower case because they are compared with the lowered table name. Only
    // these group tables are narrowed by GetGroupFilter under the window's MsgID, and kind 6082
    // sees them unfiltered.
    static const QSet<QString> scoped = {QStringLiteral("pub_cusgroup"), QStringLiteral("equip_group"),
                                         QStringLiteral("mem_group"),    QStringLiteral("ht_group"),
                                         QStringLiteral("rs_empgroup"),  QStringLiteral("sys_ugroup")};
    QString filter;
    if (scoped.contains(lower) && mlngGridType != 6082)
        filter = mdlSystem::GetGroupFilter(table, QStringLiteral("ID"), 0, int(MsgID), 0);
    // For this record table the groups come from sys_ugroup, whatever TableGroup names.
    if (tblName.toLower() == QLatin1String("rs_ddgl")) table = QStringLiteral("sys_ugroup");
    if (item->ControlType == CtrlType::ComboBox && item->cmbBox) {
        // Sorting by ParentID first keeps the groups of one parent together, in their own OrderNo
        // order.
        const QString sql =
            filter.isEmpty()
                ? QStringLiteral("Select * From ") + table + QStringLiteral("  Order By ParentID,OrderNo")
                : QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") + filter +
                      QStringLiteral("  Order By ParentID, OrderNo");
        // The list normally comes from the session's connection; pub_cjgroup is read through the
        // window's own mDB when there is one.
        vdb::Vollex11Conn* conn = gSession.DbConn.get();
        if (table.toLower() == QLatin1String("pub_cjgroup") && mDB) conn = mDB.get();
        QString reg;
        mdlControl::LoadComboListBySql(*item->cmbBox, conn, sql, QStringLiteral("Name"), reg, false);
    } else if (item->ControlType == CtrlType::ImageCombo && item->cmbTree && gSession.DbConn) {
        // The tree combo must know its table before LoadIndexCmb fills it.
        mdlIndex::SetTreeTable(item->cmbTree, table);
        mdlIndex::LoadIndexCmb(item->cmbTree, *gSession.DbConn, 1, 0, filter, false);
    }
    // Reached only if loading did not throw, so a field whose list failed is tried again at the
    // next call.
    item->IsLoadList = true;
}

// Runs after a record is opened, and also copes with a null or empty recordset: the group lists
// are still filled, but nothing that needs a row is read. Each step has its own SkipFailure, so
// one that fails does not keep the others from running.
void dlgInputEx::LoadSpecialControls(vdb::Recordset* rs) {
    if (!mCtrlItems) return;
    // The column names are collected once and in lower case, since their spelling may vary between
    // tables. An empty recordset still has its columns, so these flags do not imply that there is
    // a row.
    bool hasObjID = false, hasCheckFlag = false, hasXMID = false;
    if (rs)
        for (int i = 0; i < rs->FieldCount(); ++i) {
            const QString name = rs->FieldAt(i).Name.toLower();
            hasObjID |= name == QLatin1String("objid");
            hasCheckFlag |= name == QLatin1String("checkflag");
            hasXMID |= name == QLatin1String("xmid");
        }
    // The stored password is never decoded into the controls (LoadPwdControls leaves them empty).
    for (const char* group : {"groupid", "oldgroupid", "newgroupid"})
        vdb::SkipFailure([&] { LoadGroupList(mCtrlItems->GetItem(QString::fromLatin1(group))); });
    const bool rows = hasRows(rs);
    vdb::SkipFailure([&] {
        ControlItem* objName = mCtrlItems->GetItem(QStringLiteral("ObjName"));
        if (!objName || !rows) return;
        // The ID is taken over even when it is not positive; the return then leaves only this
        // block, and the owner's name stays unset.
        mlngObjID = numberOf(*rs, QStringLiteral("ObjID"));
        if (mlngObjID <= 0) return;
        // A kind without a group table keeps its owner in its main table (an upkeep record's equipment).
        const QString ownerTable = TableGroup.isEmpty() ? TableMain : TableGroup;
        // The table name comes from configuration and is passed on as an identifier, so anything
        // but a plain name is not looked up and the stored name is used instead.
        if (mdlSystem::IsPlainName(ownerTable)) {
            auto owner = mdlJxc::OpenRsByID(int(mlngObjID), nullptr, ownerTable);
            if (hasRows(owner.get())) {
                // Reading the name from the owner's row shows its current name, even if the record
                // still stores an older one.
                mRsParent = owner;
                objName->SetText(ValueText(mRsParent->Value(QStringLiteral("Name"))));
                return;
            }
        }
        // An owner no longer found: the name stored with the record.
        if (rs->HasField(QStringLiteral("ObjName"))) {
            objName->SetText(ValueText(rs->Value(QStringLiteral("ObjName"))));
        }
    });
    vdb::SkipFailure([&] {
        // XMName shows the project's name, while its Tag carries the ID that SaveSpecialFields
        // writes back to XMID. Without a row the Tag becomes 0, so no ID from an earlier record is
        // left in it.
        if (!hasXMID) return;
        if (ControlItem* xm = mCtrlItems->GetItem(QStringLiteral("XMName")))
            xm->SetTag(QString::number(rows ? numberOf(*rs, QStringLiteral("XMID")) : 0));
    });
    // This does not depend on an ObjName control, so windows without one also learn their owner.
    // From here mRsParent holds the TableMain row, replacing one found through the group table
    // above.
    if (hasObjID && rows) {
        vdb::SkipFailure([&] { mlngObjID = numberOf(*rs, QStringLiteral("ObjID")); });
        vdb::SkipFailure([&] {
            if (TableMain.isEmpty()) return;
            mRsParent = mdlJxc::OpenRsByID(int(mlngObjID), nullptr, TableMain);
            // Kinds 5101 to 5107 share one detail text, that of 5101. The next block may overwrite
            // it when the kind has a select-object button or a GridTypeG.
            if (hasRows(mRsParent.get()) && mlngGridType >= 5101 && mlngGridType <= 5107)
                txtDetail->setText(mdlJxc::GetTextFromRs(5101, mRsParent.get(), 0));
        });
        vdb::SkipFailure([&] {
            if (ShowSelObj == 1 || (mlngObjID > 0 && mlngGridTypeG > 0)) {
                // The Tag is more than a note: with ShowSelObj = 1, SaveSpecialFields takes the
                // ObjID to store from it.
                txtDetail->setProperty("Tag", QString::number(mlngObjID));
                txtDetail->setText(mdlJxc::GetTextFromRs(int(mlngGridTypeG), mRsParent.get(), 0));
            }
        });
    }
    // Everything below reads the current row.
    if (!rows) return;
    // The guard is inside the loop, so one unreadable column costs only its own value.
    for (int i = 0; i < rs->FieldCount(); ++i)
        vdb::SkipFailure([&] {
            const QString name = rs->FieldAt(i).Name.toLower();
            const QVariant v = rs->Value(i);
            if (name == QLatin1String("objid")) {
                if (mlngObjID == 0 && VbVal(ValueText(v)) != 0) mlngObjID = long(VbVal(ValueText(v)));
            } else if (name == QLatin1String("groupid")) {
                // A group already set is kept: with mlngGroupID 7 a stored 3 is ignored, with 0 it
                // becomes 3.
                if (mlngGroupID == 0 && VbVal(ValueText(v)) != 0) mlngGroupID = long(VbVal(ValueText(v)));
            } else if (name == QLatin1String("billman")) {
                mstrBillMan = ValueText(v);
            } else if (name == QLatin1String("htsftype") && mlngGridType == 4002) {
                // For kind 4002 the type number rides in the Tag of SFKName and is stored from
                // there on save, unless the layout has an HTSFType field of its own.
                if (ControlItem* sfk = mCtrlItems->GetItem(QStringLiteral("SFKName")))
                    sfk->SetTag(QString::number(long(VbVal(ValueText(v)))));
            }
        });
    // From here the window's ID follows the row just read, not what the caller passed.
    vdb::SkipFailure([&] { mlngID = numberOf(*rs, QStringLiteral("ID")); });
    if (hasCheckFlag) vdb::SkipFailure([&] { mlngCheckFlag = numberOf(*rs, QStringLiteral("CheckFlag")); });
    // FlagE is asked for only where the kind uses execution, as other tables need not have it.
    if (ShowExec == 1) vdb::SkipFailure([&] { mlngFlagE = numberOf(*rs, QStringLiteral("FlagE")); });
}

// Completes the row after the plain fields were copied into it; the values are only set in rs
// here. The first pass handles what a column needs by itself and notes the columns present; the
// blocks after it touch a noted column only, and may rely on values the pass has set.
void dlgInputEx::SaveSpecialFields(vdb::Recordset& rs) {
    if (!mCtrlItems) return;
    QSet<QString> noted;
    for (int i = 0; i < rs.FieldCount(); ++i)
        vdb::SkipFailure([&] {
            const vdb::FieldInfo info = rs.FieldAt(i);
            const QString name = info.Name.toLower();
            if (name == QLatin1String("objid")) {
                // Only a real ID is written: the modes -1 to -3 and 0 leave the column as it was.
                if (mlngObjID > 0) rs.SetValue(i, qlonglong(mlngObjID));
            } else if (name == QLatin1String("groupid")) {
                // Without a group field on the form, the owner also serves as the record's group.
                // With mlngObjID 15, GroupID becomes 15.
                if (!mCtrlItems->GetItem(QStringLiteral("groupid")) && mlngObjID > 0)
                    rs.SetValue(i, qlonglong(mlngObjID));
            } else if (name == QLatin1String("objname")) {
                // The owner field is not transferred with the others: the owner's name goes with its ID,
                // so lists showing the record name its owner.
                ControlItem* owner = mCtrlItems->GetItem(QStringLiteral("ObjName"));
                // Without a positive owner ID the name is left alone, so that name and ID do not
                // drift apart.
                if (owner && mlngObjID > 0) rs.SetValue(i, owner->Text().trimmed());
            } else if (name == QLatin1String("htsftype")) {
                if (mlngGridType == 4002 && !mCtrlItems->GetItem(QStringLiteral("HTSFType")))
                    if (ControlItem* sfk = mCtrlItems->GetItem(QStringLiteral("SFKName")))
                        rs.SetValue(i, sfk->Tag());
            }
            static const QSet<QString> kept = {QStringLiteral("pwd"),        QStringLiteral("sname"),
                                               QStringLiteral("xmid"),       QStringLiteral("billman"),
                                               QStringLiteral("authstatus"), QStringLiteral("billcode"),
                                               QStringLiteral("relid"),      QStringLiteral("ismain")};
            if (kept.contains(name)) noted.insert(name);
            // The cheap tests first: this runs for every field of every save.
            if (mdlDoc::GetFieldTypeClass(info.Type) == 2 && ValueText(rs.Value(i)).isEmpty() &&
                !mCtrlItems->GetItem(info.Name)) {
                // These dates record when the record was made and get the current time; an empty
                // date under another name is set to null, so a blank BillDate is stamped and a
                // blank EndDate is not.
                static const QSet<QString> stamped = {QStringLiteral("billdate"), QStringLiteral("lrdate"),
                                                      QStringLiteral("bookindate"), QStringLiteral("jddate")};
                rs.SetValue(i, stamped.contains(name) ? QVariant(nowText()) : QVariant());
            }
        });
    if (noted.contains(QStringLiteral("xmid")))
        vdb::SkipFailure([&] {
            if (ControlItem* xm = mCtrlItems->GetItem(QStringLiteral("XMName")))
                rs.SetValue(QStringLiteral("XMID"), xm->Tag());
        });
    if (noted.contains(QStringLiteral("sname")))
        vdb::SkipFailure([&] {
            // A search code on the form is taken as typed, even when blank. Otherwise it is
            // derived from Name, which must therefore already be in the row.
            if (ControlItem* sname = mCtrlItems->GetItem(QStringLiteral("SName")))
                rs.SetValue(QStringLiteral("SName"), sname->Text());
            else
                rs.SetValue(QStringLiteral("SName"),
                            mdlString::GetPYFirstLetters(ValueText(rs.Value(QStringLiteral("Name")))));
        });
    if (noted.contains(QStringLiteral("pwd")))
        vdb::SkipFailure([&] {
            // A typed password is stored as a salted hash; an empty field keeps what was stored.
            ControlItem* pwd = mCtrlItems->GetItem(QStringLiteral("Pwd"));
            const QString typed = pwd ? pwd->Text() : QString();
            // The kept m_storedPwd is written, not the column's present content, so whatever the
            // plain copy put there is replaced. A form without a Pwd field counts as an empty one.
            rs.SetValue(QStringLiteral("Pwd"),
                        typed.isEmpty() ? (m_storedPwd.isEmpty() ? QVariant() : QVariant(m_storedPwd))
                                        : QVariant(mdlPassword::HashPassword(typed)));
        });
    if (noted.contains(QStringLiteral("authstatus")))
        vdb::SkipFailure([&] {
            // A status already present is left alone, so saving an approved record again does not
            // send it back to the start.
            if (!ValueText(rs.Value(QStringLiteral("AuthStatus"))).isEmpty()) return;
            ControlItem* st = mCtrlItems->GetItem(QStringLiteral("AuthStatus"));
            rs.SetValue(QStringLiteral("AuthStatus"), st ? st->Text() : QStringLiteral("未提交/未通过"));
        });
    // Type 3 is a change to an existing record, whose place in the tree is not moved by saving it.
    if (mlngPID != 0 && mlngOperType != 3)
        vdb::SkipFailure([&] { rs.SetValue(QStringLiteral("ParentID"), qlonglong(mlngPID)); });
    if (mlngRelID != 0 && noted.contains(QStringLiteral("relid")))
        vdb::SkipFailure([&] { rs.SetValue(QStringLiteral("RelID"), qlonglong(mlngRelID)); });
    if (noted.contains(QStringLiteral("billman")))
        vdb::SkipFailure([&] {
            // The maker is filled in once: a later save by another user finds the column filled
            // and leaves it. If the form has the field, its content counts, blank or not.
            if (ValueText(rs.Value(QStringLiteral("BillMan"))).isEmpty() &&
                !mCtrlItems->GetItem(QStringLiteral("BillMan")))
                rs.SetValue(QStringLiteral("BillMan"), gSession.UserName);
        });
    if (noted.contains(QStringLiteral("billcode")))
        vdb::SkipFailure([&] {
            // A code is requested only when the column is empty and the form has no field for it,
            // so saving again does not renumber the record. PreCode and Format come from the kind
            // row, and the date is today's, not the record's.
            if (ValueText(rs.Value(QStringLiteral("BillCode"))).isEmpty() &&
                !mCtrlItems->GetItem(QStringLiteral("BillCode")))
                rs.SetValue(QStringLiteral("BillCode"),
                            mdlSystem::GetOrderCodeV(
                                QStringLiteral("BillCode"), tblName, TableGroup, mlngGroupID, PreCode, Format,
                                QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        });
    // For kind 5106 the presence of the IsMain column decides; each save marks the record as main
    // and copies its Amount to AmountDJ.
    if (noted.contains(QStringLiteral("ismain")) && mlngGridType == 5106)
        vdb::SkipFailure([&] {
            rs.SetValue(QStringLiteral("AmountDJ"), ValueText(rs.Value(QStringLiteral("Amount"))));
            rs.SetValue(QStringLiteral("IsMain"), 1);
        });
    // These kinds carry the same amount in both columns, so AmountDJ follows Amount on each save;
    // an Amount of 500 gives 500 in both.
    if (mlngGridType == 5101 || mlngGridType == 5301)
        vdb::SkipFailure(
            [&] { rs.SetValue(QStringLiteral("AmountDJ"), ValueText(rs.Value(QStringLiteral("Amount")))); });
    // Kind 5115 has no emptiness test: the latest save replaces the approver and time.
    if (mlngGridType == 5115)
        vdb::SkipFailure([&] {
            rs.SetValue(QStringLiteral("AuthMan"), gSession.UserName);
            rs.SetValue(QStringLiteral("AuthTime"), nowText());
        });
    // This comes after the column pass on purpose, since the chosen object outranks mlngObjID:
    // with 9 there and 15 in the Tag, ObjID ends as 15.
    if (ShowSelObj == 1)
        vdb::SkipFailure([&] {
            rs.SetValue(QStringLiteral("ObjID"), qlonglong(VbVal(txtDetail->property("Tag").toString())));
        });
    // On the network edition a chosen file may be kept in the record itself; a file that cannot be
    // read leaves the field as it was and the record is written all the same.
    if (!mstrFileName.isEmpty() && gParms.FileSaveToDB == 1 && gSession.DBType == 1)
        vdb::SkipFailure([&] {
            // Tables without a ContB column simply skip the file.
            if (rs.HasField(QStringLiteral("ContB")))
                mdlSystem::SavePicToField(rs.Fields(QStringLiteral("ContB")), mstrFileName);
        });
}
