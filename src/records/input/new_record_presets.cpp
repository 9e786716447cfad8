#include "new_record_presets.h"

#include "app/session.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/tree_index.h"
#include "data/type_lists.h"
#include "dlg_input_ex.h"
#include "forms/combo_lists.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "records/approval/doc_flow.h"

#include <QDateTime>
#include <stdexcept>

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace mdlDoc {

namespace {

class Presets {
public:
    explicit Presets(dlgInputEx& w) : m_w(w) {}

    ControlItem* item(const char* name) const {
        return m_w.mCtrlItems ? m_w.mCtrlItems->GetItem(QString::fromLatin1(name)) : nullptr;
    }
    // One preset: a failure is logged and the next preset goes on.
    template <class F> void step(F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            mdlFile::WriteErrorLog(&m_w, QStringLiteral("PreLoadSerialControl"), QString(),
                                   QString::fromUtf8(e.what()));
        }
    }
    void text(const char* name, const QString& value) {
        step([&] {
            if (ControlItem* c = item(name)) c->SetText(value);
        });
    }
    // A field of a record set as text; empty without a row or without the field.
    static QString field(vdb::Recordset* rs, const char* name) {
        if (!rs || rs->EOF_() || rs->BOF() || !rs->HasField(QString::fromLatin1(name))) return QString();
        return ValueText(rs->Value(QString::fromLatin1(name)));
    }
    static bool hasRow(vdb::Recordset* rs) { return rs && !rs->EOF_() && !rs->BOF(); }

    // The group control shows the group of that ID (a combo by its kept ID, the last match winning; a
    // tree drop-down by its node).
    void selectGroup(const char* name, long id) {
        step([&] {
            ControlItem* c = item(name);
            if (!c) return;
            if (c->ControlType == CtrlType::ComboBox && c->cmbBox) {
                int found = -1;
                for (int i = 0; i < c->cmbBox->count(); ++i)
                    if (long(VbVal(ValueText(c->cmbBox->itemData(i)))) == id) found = i;
                if (found >= 0) c->cmbBox->setCurrentIndex(found);
            } else if (c->ControlType == CtrlType::ImageCombo) {
                c->SetSelect(int(id));
            }
        });
    }

private:
    dlgInputEx& m_w;
};

} // namespace

double EquipRunningHours(long equipID) {
    if (!gSession.DbConn) return 0;
    return gSession.DbConn
        ->Scalar(QStringLiteral("Select Sum(Period) As SumHours From Equip_YX Where ObjID=?"),
                 {qlonglong(equipID)})
        .toDouble();
}

bool PreLoadSerialControl(dlgInputEx& w) {
    Presets p(w);
    const long kind = w.mlngGridType;
    p.text("BillMan", gSession.UserName);
    p.text("EmpMan", gSession.UserName);
    p.text("DepartMent", gSession.UserDept);
    p.step([&] {
        if (ControlItem* c = p.item("LJYZHours")) c->SetText(QString::number(EquipRunningHours(w.mlngObjID)));
    });
    if (kind == 6060) p.text("PeriodUnit", QStringLiteral("小时"));
    p.step([&] {
        if (w.mlngObjID == 0) w.mlngObjID = long(VbVal(ValueText(mdlIndex::GetDftDeptID(w.TableGroup))));
    });
    p.selectGroup("GroupID", w.mlngObjID);
    p.text("ObjID", QString::number(w.mlngObjID));
    // A record added under its owner (an equipment's tab) names that owner: a kind without a group
    // tree is handed the owner's ID, never a group's.
    p.step([&] {
        ControlItem* c = p.item("ObjName");
        if (!c || w.mlngObjID <= 0 || !w.TableGroup.isEmpty() || !mdlSystem::IsPlainName(w.TableMain)) return;
        auto owner = mdlJxc::OpenRsByID(int(w.mlngObjID), nullptr, w.TableMain);
        if (!Presets::hasRow(owner.get())) return;
        c->SetText(Presets::field(owner.get(), "Name"));
        w.SetOwnerText(c->Text());
        if (!Presets::hasRow(w.mRsParent.get())) w.mRsParent = owner;
    });
    // The kind's automatic numbers (Code, BillCode, BarCode), shown before the user types.
    p.step([&] { w.SetAutoCode(); });
    vdb::Recordset* record = w.mAdoRs.get();
    vdb::Recordset* parent = w.mRsParent.get();
    switch (kind) {
    case 4077:
        p.text("JCState", QStringLiteral("进行中"));
        break;
    case 4108:
        p.text("ZCIOType", QStringLiteral("出库"));
        p.text("JCState", QStringLiteral("进行中"));
        break;
    case 4162:
        // A new record's set has no row yet: there is nothing to take over.
        if (Presets::hasRow(record))
            for (const char* f : {"CQPrice1", "CQPrice2", "BQPrice"})
                p.text(f, Presets::field(record, f));
        break;
    case 5008:
    case 6008:
        if (Presets::hasRow(parent)) {
            p.text("OldDepartMent", Presets::field(parent, "UseDepartMent"));
            p.text("OldEmpMan", Presets::field(parent, "EmpMan"));
            p.text("OldBGMan", Presets::field(parent, "BGMan"));
            p.text("OldAddress", Presets::field(parent, "Address"));
            p.text("OldTeam", Presets::field(parent, "UseTeam"));
        }
        break;
    case 5101:
    case 5106:
        // The user's own group, when the session knows one; else the group highlighted in the list
        // stays the new record's group rather than being emptied.
        if (gSession.UserGroupID != 0) {
            w.mlngObjID = gSession.UserGroupID;
            p.text("GroupID", gSession.UserDept);
            p.selectGroup("GroupID", w.mlngObjID);
        }
        p.text("UseDepartMent", gSession.UserDept);
        // The login fills neither the parent group's name nor the group's leader.
        p.text("DepartMent", QString());
        p.text("BGMan", QString());
        break;
    case 6085: {
        int stepNo = 0;
        const QString next = mdlSystem::GetNextFlowStep(int(kind), int(w.mlngObjID), w.tblName, stepNo);
        if (next.isEmpty()) {
            MsgBox(QStringLiteral("已经审核完毕，无需再审核！"), vbOKOnly);
            return false;
        }
        p.text("FlowCurNo", QString::number(stepNo));
        p.text("FlowCurStep", next);
        break;
    }
    case 6107:
        p.text("Amount", QStringLiteral("1"));
        break;
    case 7002:
        // Without the person's record there is nothing to take over; the other presets go on.
        if (Presets::hasRow(parent)) {
            p.text("OldDepartMent", Presets::field(parent, "NewDepartMent"));
            p.text("OldHeadShip", Presets::field(parent, "HeadShip"));
            p.step([&] {
                if (ControlItem* c = p.item("OldGroupID"))
                    c->SetSelect(int(VbVal(Presets::field(parent, "GroupID"))));
            });
            p.text("oldGWType", Presets::field(parent, "GWType"));
        }
        break;
    default:
        break;
    }
    p.text("AuthMan", gSession.UserName);
    p.text("AuthDate", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    p.step([&] {
        ControlItem* c = p.item("ZJMethod");
        if (!c || !c->cmbBox) return;
        mdlSystem::LoadCmbList(c->cmbBox, QStringLiteral("ZJMethod"));
        if (c->cmbBox->count() > 1) c->cmbBox->setCurrentIndex(1);
    });
    return true;
}

} // namespace mdlDoc
