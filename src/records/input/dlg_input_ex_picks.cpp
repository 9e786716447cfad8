// What a pick brings into the record input window besides the owning object: a contract, a
// project, a document, a seal, a user list, a group or department with its keepers, an employee
// with a department; and, with no field waiting, an equipment line of the page.
#include "dlg_input_ex.h"

#include "app/session.h"
#include "core/msg_box.h"
#include "data/tree_index.h"
#include "forms/combo_loaders.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_fill.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/approval/doc_flow.h"

#include <QComboBox>
#include <QLineEdit>

using mdlControl::ValueText;

// One pick goes to exactly one destination, and the first test that fits wins. A target above zero
// takes it even while a field is waiting, and only the name travels there. Code and id matter only
// to the other two paths: the page line when mstrCurField is empty, otherwise the waiting field.
void dlgInputEx::SetControlText(const QString& code, const QString& name, qint64 id) {
    // Picks for the approval panel and the page grid's user cells go there alone.
    if (mlngPickTarget > 0) {
        AppendPickedName(mlngPickTarget, name);
        return;
    }
    if (mstrCurField.isEmpty()) {
        InsertSBByID(code, name, id);
        return;
    }
    pickIntoFields(code, name, id);
}

// The branches compare field case-sensitively with lower-case names, so the caller must pass it
// lowered. Where the waiting control itself is needed, it is looked up through mstrCurField
// instead. A field that matches no branch changes nothing.
void dlgInputEx::pickRelated(const QString& field, const QString& code, const QString& name, qint64 id) {
    vdb::Vollex11Conn* conn = accountConn();
    auto item = [&](const char* f) { return mCtrlItems->GetItem(QString::fromLatin1(f)); };
    auto set = [&](const char* f, const QString& text) {
        // Each field is set in its own block, so a failure on the first of a pair does not keep
        // the second from being set. A field the layout lacks is passed over.
        vdb::SkipFailure([&] {
            if (ControlItem* it = item(f)) it->SetText(text);
        });
    };
    // Folds a failed read, an empty result and a set at its end into one null, so a caller needs a
    // single test. The shared pointer lets mAdoRsObj keep the record after this call.
    auto row = [&](const char* table) {
        std::shared_ptr<vdb::Recordset> rs;
        vdb::SkipFailure([&] { rs = mdlJxc::OpenRsByID(int(id), conn, QString::fromLatin1(table)); });
        return rs && rs->RecordCount() > 0 && !rs->EOF_() ? rs : nullptr;
    };
    auto text = [](vdb::Recordset& rs, const char* column) {
        QString t;
        vdb::SkipFailure([&] { t = ValueText(rs.Value(QString::fromLatin1(column))); });
        return t;
    };
    // A group or department: the name shown, the ID kept in the box's tag or chosen entry.
    auto setGroup = [&](ControlItem* target) {
        if (!target) return;
        vdb::SkipFailure([&] {
            if (target->cmbBox) {
                // findData gives -1 for an id that is not in the list. Setting that index clears
                // the old choice first, and then the picked name is shown as plain text.
                const int at = target->cmbBox->findData(int(id));
                target->cmbBox->setCurrentIndex(at);
                if (at < 0) mdlControl::SetComboText(target->cmbBox, name);
            } else {
                target->SetText(name);
                target->SetTag(QString::number(id));
            }
        });
    };
    // The keepers the group or department has.
    auto loadKeepers = [&] {
        ControlItem* keeper = item("BGMan");
        if (!keeper || !keeper->cmbBox || !conn) return;
        vdb::SkipFailure([&] {
            // The query runs before the box is cleared, so a read that raises leaves the keepers
            // listed so far.
            auto rs = conn->OpenOrRaise(
                QStringLiteral("Select * From v_Sys_users where GroupID=? And AuthGrade>0"), {id});
            keeper->cmbBox->clear();
            QString reg;
            mdlControl::FillComboByRs(*keeper->cmbBox, *rs, QStringLiteral("Name"), reg, false);
            keeper->IsLoadList = true;
        });
    };

    if (field == QLatin1String("htcode") || field == QLatin1String("projname")) {
        auto rs = row("HTB");
        // Without a contract record nothing is touched: the earlier mAdoRsObj, the controls and
        // mlngObjID stay together as they were.
        if (!rs) return;
        mAdoRsObj = rs;
        vdb::SkipFailure([&] {
            int objID = int(id);
            mdlControl::SetObjCtrlText(QStringLiteral("HTB"), *mCtrlItems, QString(), objID);
        });
        // Set from id and not from the local objID, and outside the guarded block, so the owner
        // changes even when filling the controls fails.
        mlngObjID = long(id);
    } else if (field == QLatin1String("xmname")) {
        auto rs = row("HT_XMB");
        if (!rs) return;
        mAdoRsObj = rs;
        vdb::SkipFailure([&] {
            int projID = int(id);
            mdlControl::SetProjCtrlText(*mCtrlItems, QString(), projID);
        });
    } else if (field == QLatin1String("zlcode") || field == QLatin1String("zlname")) {
        mAdoRsObj = row("HTB");
        set("zlcode", code);
        set("zlname", name);
    } else if (field == QLatin1String("yzname") || field == QLatin1String("yzcode")) {
        auto rs = row("HT_YZB");
        if (!rs) return;
        // Any state text other than this one refuses the seal, including the empty text left by a
        // column that cannot be read. Both fields then keep their old values.
        if (text(*rs, "YZState") != QStringLiteral("正常")) {
            MsgBox(QStringLiteral("印章【") + code + QStringLiteral("】不是正常状态,请选择完好状态印章！"),
                   vbExclamation);
            return;
        }
        if (const QString project = text(*rs, "ProjName"); !project.isEmpty()) {
            MsgBox(QStringLiteral("印章【") + code + QStringLiteral("】已经借出工程【") + project +
                       QStringLiteral("】了,请选择还未使用的工程！"),
                   vbExclamation);
            return;
        }
        set("yzcode", code);
        set("yzname", name);
    } else if (field == QLatin1String("authmanlist") || field == QLatin1String("userlistsee") ||
               field == QLatin1String("userlistperm")) {
        // A name the list's text holds already (also inside a longer name) is not added again.
        if (ControlItem* list = mCtrlItems->GetItem(mstrCurField)) {
            const QString text = list->Text();
            // An empty list takes the name alone, so no comma leads: "" and C give "C", while
            // "A,B" and C give "A,B,C".
            if (!text.contains(name)) list->SetText(text.isEmpty() ? name : text + QLatin1Char(',') + name);
        }
    } else if (field == QLatin1String("groupid")) {
        setGroup(mCtrlItems->GetItem(mstrCurField));
        // A group reloads the keepers only when the session works with UseGroup 1; a department
        // below does so regardless.
        if (gSession.UseGroup == 1) loadKeepers();
    } else if (field == QLatin1String("usedepartment")) {
        setGroup(mCtrlItems->GetItem(mstrCurField));
        loadKeepers();
    } else if (field == QLatin1String("empman")) {
        // The name is set before the connection is tested, so the pick holds even when the
        // department cannot be read.
        if (ControlItem* emp = mCtrlItems->GetItem(mstrCurField)) emp->SetText(name);
        if (!conn) return;
        vdb::SkipFailure([&] {
            auto rs = conn->OpenOrRaise(
                QStringLiteral("Select NewDepartMent, Tel,MobileTel From RS_Employee Where Name=?"), {name});
            // The row is looked up by name, not by id. With no such employee the department fields
            // keep what they show; otherwise the first row counts.
            if (rs->EOF_()) return;
            const QString dept = text(*rs, "NewDepartMent");
            set("DepartMent", dept);
            set("NewDepartMent", dept);
        });
    }
}
