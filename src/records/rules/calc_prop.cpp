// The frame of the equipment effects of a saved record, and the custody kinds: issue, direct
// take-up, receipt, transfer and scrap.
#include "records/rules/calc_prop.h"

#include "app/main_window_link.h"
#include "app/session.h"
#include "core/dates.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "core/period_dates.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "records/equip/equip_amounts.h"
#include "records/equip/equip_scrap.h"
#include "records/input/dlg_input_ex.h"
#include "records/rules/rel_dispatch.h"
#include "security/sys_log.h"

#include <cmath>
#include <optional>

namespace mdlDoc {

namespace {

// The progress bar goes off however the effects end.
struct CalcPropProgress {
    CalcPropProgress() { mdlMainWnd::SetProgressOn(QStringLiteral("开始计算")); }
    ~CalcPropProgress() { mdlMainWnd::SetProgressOff(); }
};

long propWhole(const QString& text) {
    return long(std::nearbyint(mdlSystem::LeadingNumber(text)));
}

// Ends the effects of a record whose kind lacks what they need; CalcProp logs it.
struct CalcPropStop {
    QString why;
};

// Recounts the stock quantities of the equipment; a recount that failed undoes the save.
void propRecountEquip(long equip) {
    if (!CalcEquipSBAmount(equip, 0, 0))
        vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("设备数量未能重新计算"));
}

// Issue and direct take-up bills: the stock quantities of each line's equipment.
void propIssue(dlgInputEx& w) {
    CalcPropNeed(w, QStringLiteral("BillDate"));
    vgrid::FlexGrid* grid = w.grdPage;
    if (!grid) return;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        if (const long equip = CalcPropLineEquip(grid, r)) propRecountEquip(equip);
        CalcPropLineDone(grid, r);
    }
}

// Receipt bill: each line's equipment is back at the base in the line's state.
void propReceipt(dlgInputEx& w) {
    CalcPropNeed(w, QStringLiteral("BillDate"));
    vgrid::FlexGrid* grid = w.grdPage;
    if (!grid) return;
    vdb::Vollex11Conn& conn = mdlControl::RelConn();
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        if (const long equip = CalcPropLineEquip(grid, r)) {
            propRecountEquip(equip);
            // A page without the state column passes over the statement that needs it.
            QString state;
            if (CalcPropCell(grid, r, QStringLiteral("IOState"), &state))
                conn.ExecuteOrRaise(
                    QStringLiteral(
                        "Update EquipMent Set ProjName='基地',Address='基地',UseState=? Where ID=?"),
                    {state, qlonglong(equip)});
        }
        CalcPropLineDone(grid, r);
    }
}

// Transfer bill: every line's equipment takes the transfer's state; a completed transfer hands it
// to the new keeper (none when the kind names none), the department (when given) and the group
// (when chosen).
void propTransfer(dlgInputEx& w) {
    QString dept, keeper;
    CalcPropField(w, QStringLiteral("NewDepartMent"), &dept);
    CalcPropField(w, QStringLiteral("NewBGMan"), &keeper);
    const QString state = CalcPropNeed(w, QStringLiteral("DBState"));
    long group = -1;
    if (ControlItem* item = w.mCtrlItems ? w.mCtrlItems->GetItem(QStringLiteral("GroupID")) : nullptr) {
        const QVariant v = item->Value();
        if (v.isValid() && !v.isNull()) group = long(v.toDouble());
    }
    vgrid::FlexGrid* grid = w.grdPage;
    if (!grid) return;
    vdb::Vollex11Conn& conn = mdlControl::RelConn();
    const bool done = state == QStringLiteral("已完成");
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        if (const long equip = CalcPropLineEquip(grid, r)) {
            const qlonglong id = equip;
            if (done) {
                if (dept.isEmpty())
                    conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set  BGMan =? Where ID=?"),
                                        {keeper, id});
                else
                    conn.ExecuteOrRaise(
                        QStringLiteral("Update EquipMent Set  BGMan =?,UseDepartMent=? Where ID=?"),
                        {keeper, dept, id});
                if (group > 0)
                    conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set  GroupID =? Where ID=?"),
                                        {qlonglong(group), id});
            }
            conn.ExecuteOrRaise(QStringLiteral("Update EquipMent Set DBState=?  Where ID=?"), {state, id});
        }
        CalcPropLineDone(grid, r);
    }
}

// The scrap record's removal flag: 1 removes its equipment from the ledger; none without the field.
std::optional<long> scrapFlag(const dlgInputEx& w) {
    ControlItem* flagItem = w.mCtrlItems ? w.mCtrlItems->GetItem(QStringLiteral("DelFlag")) : nullptr;
    if (!flagItem) return std::nullopt;
    const QVariant flagValue = flagItem->Value();
    return propWhole(flagValue.isValid() ? flagValue.toString() : flagItem->Text());
}

// Scrap record: each line's equipment is marked scrapped (an intact one awaits scrapping) in the
// ledger and in its scrapped copy; with 从台账移除 it leaves the ledger after the user agreed (asked
// before the transaction), its copy filed first when it has none (so that it stays findable among
// the scrapped equipment), with one operation-log row each.
void propScrap(dlgInputEx& w) {
    const std::optional<long> scrap = scrapFlag(w);
    if (!scrap) CalcPropNeed(w, QStringLiteral("DelFlag"));
    const long flag = *scrap;
    if (flag == 1 && w.mScrapRemoveAnswer != vbOK) return;
    vgrid::FlexGrid* grid = w.grdPage;
    if (!grid) return;
    vdb::Vollex11Conn& conn = mdlControl::RelConn();
    const QDateTime today(mdlSystem::Today(), QTime(0, 0));
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
        if (const long equip = CalcPropLineEquip(grid, r)) {
            const qlonglong id = equip;
            QString code, state, reason;
            CalcPropCell(grid, r, QStringLiteral("Code"), &code);
            QStringList sets;
            QVariantList values;
            // Reason and state go together; a page lacking either column writes only the date.
            if (CalcPropCell(grid, r, QStringLiteral("DelReason"), &reason) &&
                CalcPropCell(grid, r, QStringLiteral("UseState"), &state)) {
                if (state == QStringLiteral("完好")) state = QStringLiteral("待报废");
                sets << QStringLiteral("DelReason=?") << QStringLiteral("UseState=?");
                values << reason << state;
            }
            sets << QStringLiteral("DelDate=?");
            values << today << id;
            const QString marks = QStringLiteral(" Set ") + sets.join(QStringLiteral(", "));
            conn.ExecuteOrRaise(QStringLiteral("Update EquipMent") + marks + QStringLiteral(" Where ID=?"),
                                values);
            if (flag == 1) {
                auto copies = conn.OpenOrRaise(
                    QStringLiteral("Select Count(*) From Equip_BF Where ObjID=? Or ID=?"), {id, id});
                if (!copies->EOF_() && copies->Value(0).toLongLong() == 0) {
                    if (!FileEquipScrapCopy(conn, equip))
                        vb::Err().Raise(vb::ErrNo::DbFailure, QStringLiteral("报废设备未能存档"));
                    conn.ExecuteOrRaise(QStringLiteral("Update Equip_BF Set ObjID=? Where ID=?"), {id, id});
                }
            }
            conn.ExecuteOrRaise(QStringLiteral("Update Equip_BF") + marks + QStringLiteral(" Where ObjID=?"),
                                values);
            if (flag == 1) {
                conn.ExecuteOrRaise(QStringLiteral("Delete  From EquipMent   Where ID=?"), {id});
                mdlJxc::AppendSysLog(code, QStringLiteral("报废设备"), QStringLiteral("报废"));
            }
        }
        CalcPropLineDone(grid, r);
    }
}

} // namespace

bool CalcPropField(const dlgInputEx& w, const QString& field, QString* text) {
    ControlItem* item = w.mCtrlItems ? w.mCtrlItems->GetItem(field) : nullptr;
    if (text) *text = item ? item->Text() : QString();
    return item != nullptr;
}

QString CalcPropNeed(const dlgInputEx& w, const QString& field) {
    QString text;
    if (!CalcPropField(w, field, &text)) throw CalcPropStop{QStringLiteral("没有字段 ") + field};
    return text;
}

QDate CalcPropNeedDate(const QString& field, const QString& text) {
    const QDate d = mdlSystem::DateFromText(text).date();
    if (!d.isValid()) throw CalcPropStop{field + QStringLiteral(" 不是有效日期：") + text};
    return d;
}

bool CalcPropCell(const vgrid::FlexGrid* grid, int row, const QString& key, QString* text) {
    const int col = grid ? grid->ColIndex(key) : -1;
    if (text) *text = col >= 0 ? grid->TextMatrix(row, col) : QString();
    return col >= 0;
}

long CalcPropLineEquip(const vgrid::FlexGrid* grid, int row) {
    QString text;
    return CalcPropCell(grid, row, QStringLiteral("ObjID"), &text) ? propWhole(text) : 0;
}

void CalcPropLineDone(const vgrid::FlexGrid* grid, int row) {
    if (grid && grid->Rows() > 0) mdlMainWnd::SetProgressValue(row * 100 / grid->Rows());
}

bool CalcPropCustody(dlgInputEx& w) {
    switch (w.mlngGridType) {
    case 6027:
    case 6038:
        propIssue(w);
        return true;
    case 6073:
        propReceipt(w);
        return true;
    case 6053:
    case 6082:
        propTransfer(w);
        return true;
    case 6074:
        propScrap(w);
        return true;
    default:
        return false;
    }
}

bool CheckEquipIO(dlgInputEx&) { return true; }

void CalcPropAsk(dlgInputEx& w) {
    w.mScrapRemoveAnswer = 0;
    if (w.mlngGridType == 6074 && scrapFlag(w) == 1L)
        w.mScrapRemoveAnswer =
            MsgBox(QStringLiteral("以下报废设备将从主设备表中删除，删除后可以在报废查询中查询这些报废的设备,"
                                  "是否从主设备表中移除这些设备？"),
                   vbOKCancel + vbQuestion);
}

void CalcProp(dlgInputEx& w) {
    CalcPropProgress progress;
    try {
        if (!CalcPropUpkeep(w)) CalcPropCustody(w);
    } catch (const CalcPropStop& stop) {
        mdlFile::WriteErrorLog(&w, QStringLiteral("CalcProp"), QString(), stop.why);
    }
}

} // namespace mdlDoc
