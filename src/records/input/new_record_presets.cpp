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
#include "platform/vb/vb_error.h"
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
    // One preset. A field missing from a record set skips that preset; any other failure is logged
    // and ends the presets, keeping those made so far.
    template <class F> void step(F&& f) {
        if (m_stopped) return;
        try {
            f();
        } catch (const vb::VbError& e) {
            if (e.Number() == vb::ErrNo::ItemNotFound) return;
            stop(QString::fromUtf8(e.what()));
        } catch (const std::exception& e) {
            stop(QString::fromUtf8(e.what()));
        }
    }
    bool stopped() const { return m_stopped; }
    void text(const char* name, const QString& value) {
        step([&] {
            if (ControlItem* c = item(name)) c->SetText(value);
        });
    }
    // A field of a record set as text; a record set that is absent or has no current row fails.
    static QString field(vdb::Recordset* rs, const char* name) {
        if (!rs) vb::Err().Raise(91, QStringLiteral("没有上级记录"));
        if (rs->EOF_() || rs->BOF()) vb::Err().Raise(3021, QStringLiteral("没有当前记录"));
        if (!rs->HasField(QString::fromLatin1(name)))
            vb::Err().Raise(vb::ErrNo::ItemNotFound, QString::fromLatin1(name));
        return ValueText(rs->Value(QString::fromLatin1(name)));
    }
    static bool hasRow(vdb::Recordset* rs) { return rs && !rs->EOF_() && !rs->BOF(); }
    // A control that exists shows a field of the record set.
    void fromField(const char* control, vdb::Recordset* rs, const char* column) {
        step([&] {
            if (ControlItem* c = item(control)) c->SetText(field(rs, column));
        });
    }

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
    void stop(const QString& why) {
        m_stopped = true;
        mdlFile::WriteErrorLog(&m_w, QStringLiteral("PreLoadSerialControl"), QString(), why);
    }
    dlgInputEx& m_w;
    bool m_stopped = false;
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
    // A failure this early refuses the new record.
    if (p.stopped()) return false;
    p.step([&] {
        if (ControlItem* c = p.item("LJYZHours")) c->SetText(QString::number(EquipRunningHours(w.mlngObjID)));
    });
    if (kind == 6060) p.text("PeriodUnit", QStringLiteral("小时"));
    p.step([&] {
        if (w.mlngObjID == 0) w.mlngObjID = long(VbVal(ValueText(mdlIndex::GetDftDeptID(w.TableGroup))));
    });
    p.selectGroup("GroupID", w.mlngObjID);
    p.text("ObjID", QString::number(w.mlngObjID));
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
        // Read from the window's record set, which has no row for a record opened to be added: a
        // read then ends the presets.
        for (const char* f : {"CQPrice1", "CQPrice2", "BQPrice"})
            p.fromField(f, record, f);
        break;
    case 5008:
    case 6008:
        if (Presets::hasRow(parent)) {
            p.fromField("OldDepartMent", parent, "UseDepartMent");
            p.fromField("OldEmpMan", parent, "EmpMan");
            p.fromField("OldBGMan", parent, "BGMan");
            p.fromField("OldAddress", parent, "Address");
            p.fromField("OldTeam", parent, "UseTeam");
        }
        break;
    case 5101:
    case 5106:
        // The user's own group; the login fills neither the group nor its parent's name nor its
        // leader, so these are 0 and "" while the program runs.
        p.step([&] {
            ControlItem* c = p.item("GroupID");
            if (!c) return;
            w.mlngObjID = gSession.UserGroupID;
            c->SetText(gSession.UserDept);
        });
        p.selectGroup("GroupID", w.mlngObjID);
        p.text("UseDepartMent", gSession.UserDept);
        p.text("DepartMent", QString());
        p.text("BGMan", QString());
        break;
    case 6085: {
        int stepNo = 0;
        const QString next = mdlSystem::GetNextFlowStep(int(kind), int(w.mlngObjID), w.tblName, stepNo);
        if (next.isEmpty()) {
            MsgBox(QStringLiteral("已经审核完毕，无需再审核！"), vbOKOnly + vbExclamation);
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
        // Read from the person's record; without one the read ends the presets.
        p.fromField("OldDepartMent", parent, "NewDepartMent");
        p.fromField("OldHeadShip", parent, "HeadShip");
        p.step([&] {
            if (ControlItem* c = p.item("OldGroupID"))
                c->SetSelect(int(VbVal(Presets::field(parent, "GroupID"))));
        });
        p.fromField("oldGWType", parent, "GWType");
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
