/*
 * Copies columns of one database row into the neighbouring fields of a form after something was
 * picked. The two Set functions open the row by ID or name, hand its ID back through id, and then
 * write field by field in separate steps, so that one missing column or refused value costs no
 * other field. UpdateCtrlCodeByName works the other way round: it tests the picked row first, and
 * its result tells the caller whether the choice may stand.
 */
#include "field_fill.h"

#include "app/session.h"
#include "control_item.h"
#include "control_items.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "data/tree_index.h"
#include "field_values.h"
#include "field_widgets.h"
#include "platform/db/db_error.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QHash>
#include <QMetaObject>
#include <QWidget>

namespace mdlControl {

namespace {

// Runs one step of a fill; a failing step is passed over.
template <class F> void step(F&& body) {
    vdb::SkipFailure(std::forward<F>(body));
}

QString columnText(vdb::Recordset& rs, const QString& column) {
    return ValueText(rs.Value(column));
}

// The first row of the table with that ID, or with ID 0 or less, of that name; null without one.
vdb::RecordsetPtr pickedRow(const QString& table, const QString& name, int id) {
    if (!gSession.DbConn) return nullptr;
    // With id 12 the name is ignored and the row is read by "Where ID=12"; with id 0 the name is
    // bound to the question mark. The table name goes into the SQL text as it is, so callers must
    // pass a plain table name and not typed text.
    vdb::RecordsetPtr rs =
        id > 0 ? gSession.DbConn->OpenRecordset(QStringLiteral("Select * From ") + table +
                                                QStringLiteral(" Where ID=") + QString::number(id))
               : gSession.DbConn->OpenRecordsetP(
                     QStringLiteral("Select * From ") + table + QStringLiteral(" Where Name=?"), {name});
    // An empty result is turned into null, so callers test one thing and can then read columns at
    // once.
    if (!rs || rs->EOF_()) return nullptr;
    return rs;
}

// Each field from the row's column of the same name, when the form has the field.
void fillSameNames(ControlItems& ctrls, vdb::Recordset& rs, std::initializer_list<const char*> fields) {
    for (const char* f : fields) {
        const QString field = QString::fromLatin1(f);
        step([&] {
            // The column is read when the form has the field, so a column the table lacks does no
            // harm on a form without that field.
            if (ControlItem* item = ctrls.GetItem(field)) item->SetText(columnText(rs, field));
        });
    }
}

} // namespace

void SetProjCtrlText(ControlItems& ctrls, const QString& name, int& id) {
    vdb::RecordsetPtr rs;
    // A failed query leaves rs null, and the next line then returns with id and all fields
    // untouched.
    step([&] { rs = pickedRow(QStringLiteral("HT_XMB"), name, id); });
    if (!rs) return;
    step([&] { id = VbInt32(VbVal(columnText(*rs, QStringLiteral("ID")))); });
    step([&] {
        if (ControlItem* item = ctrls.GetItem(QStringLiteral("xmname"))) {
            // Text and Tag share one step: if the name cannot be set, the Tag is not moved on to
            // the ID of another project.
            item->SetText(columnText(*rs, QStringLiteral("Name")));
            item->SetTag(columnText(*rs, QStringLiteral("ID")));
        }
    });
    fillSameNames(ctrls, *rs,
                  {"HTCust1", "HTCust2", "HTCust3", "HTCust4", "HTCust5", "XMVal1", "XMVal2", "XMVal3",
                   "XMVal4", "XMVal5"});
}

void SetObjCtrlText(const QString& table, ControlItems& ctrls, const QString& name, int& id) {
    vdb::RecordsetPtr rs;
    step([&] { rs = pickedRow(table, name, id); });
    if (!rs) return;
    // This must come before the SetObjID call below, which passes on the ID of the row found and
    // not the 0 of a search by name.
    step([&] { id = VbInt32(VbVal(columnText(*rs, QStringLiteral("ID")))); });
    // The record input window keeps the owning object of what it enters.
    step([&] {
        if (ctrls.mForm && ctrls.mForm->objectName() == QLatin1String("dlgInputEx"))
            QMetaObject::invokeMethod(ctrls.mForm.data(), "SetObjID", Q_ARG(int, id));
    });
    step([&] {
        if (ControlItem* item = ctrls.GetItem(QStringLiteral("htcode")))
            item->SetText(columnText(*rs, QStringLiteral("Code")));
    });
    step([&] {
        if (ControlItem* item = ctrls.GetItem(QStringLiteral("projname")))
            item->SetText(columnText(*rs, QStringLiteral("Name")));
    });
    fillSameNames(ctrls, *rs, {"Custom1", "Custom2", "Custom3"});
    if (table.toUpper() == QLatin1String("HT_SB"))
        fillSameNames(ctrls, *rs, {"BQPrice", "CQPrice1", "CQPrice2"});
}

bool UpdateCtrlCodeByName(ControlItems& ctrls, const QString& fieldName, int id) {
    const QString field = fieldName.toLower();
    const bool seal = field == QLatin1String("yzname");
    if (!seal && field != QLatin1String("department")) return true;
    // Errors 381 and 3265 (no selection, no such column) are passed over step by step.
    const auto passable = [](auto&& body) { vdb::SkipFailure({381, vb::ErrNo::ItemNotFound}, body); };
    return ErrorBlock("mdlControl", "UpdateCtrlCodeByName", fieldName, false, [&] {
        vdb::RecordsetPtr rs = mdlJxc::OpenRsByID(
            id, gSession.DbConn.get(), seal ? QStringLiteral("HT_YZB") : QStringLiteral("Pub_TypeDetail"));
        if (!rs || rs->EOF_()) return false;
        QString code;
        // Read before the checks because both warnings name the seal by its code; if it cannot be
        // read, they show empty brackets.
        passable([&] { code = columnText(*rs, QStringLiteral("Code")); });
        if (seal) {
            QString state, lentTo;
            passable([&] { state = columnText(*rs, QStringLiteral("YZState")); });
            passable([&] { lentTo = columnText(*rs, QStringLiteral("ProjName")); });
            // A state that could not be read is still empty here and so differs from "正常": the
            // seal is refused.
            if (state != QStringLiteral("正常")) {
                MsgBox(QStringLiteral("印章【") + code +
                           QStringLiteral("】不是正常状态,请选择正常状态印章！"),
                       vbExclamation | vbOKOnly);
                return false;
            }
            if (!lentTo.isEmpty()) {
                MsgBox(QStringLiteral("印章【") + code + QStringLiteral("】已经借出工程【") + lentTo +
                           QStringLiteral("】了,请选择还未使用的工程！"),
                       vbExclamation | vbOKOnly);
                return false;
            }
        }
        // The code is written after both checks, so a refused seal leaves "yzcode" as it was.
        passable([&] {
            if (ControlItem* item =
                    ctrls.GetItem(seal ? QStringLiteral("yzcode") : QStringLiteral("deptcode")))
                item->SetText(code);
        });
        return true;
    });
}

} // namespace mdlControl
