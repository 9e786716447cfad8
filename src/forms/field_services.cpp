/*
 * Works on a form's fields through its ControlItems collection, finding them by name or by
 * position. One operation scans the items for required fields left blank before a save, one works
 * out a due date from three sibling fields, and one copies an employee's columns from the database
 * into the form. They do not depend on each other and keep no state here; only the employee lookup
 * needs the session's shared connection.
 */
#include "forms/field_services.h"

#include "app/session.h"
#include "core/error_block.h"
#include "core/msg_box.h"
#include "core/period_dates.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QComboBox>
#include <QLabel>

namespace mdlControl {

namespace {

// Only text boxes and combo boxes can count as empty. Other control types pass even when marked
// required, and so does a disabled control.
bool isEmptyRequired(const ControlItem& item) {
    if (item.NotNull != 1) return false;
    const bool tested = item.ControlType == CtrlType::TextBox || item.ControlType == CtrlType::ComboBox;
    // A control gone behind the collection's back cannot be read: the check has not run.
    if (tested && !item.mCtrl)
        throw vb::VbError(91, QStringLiteral("字段") + item.FieldName + QStringLiteral("的控件已不存在"));
    if (item.ControlType == CtrlType::TextBox) return item.Text().trimmed().isEmpty() && item.Enabled();
    // A selected entry counts as filled even if its text is blank; without a selection, typed text
    // that is not just blanks is enough.
    if (item.ControlType == CtrlType::ComboBox)
        return item.cmbBox && item.cmbBox->currentIndex() < 0 && item.Text().trimmed().isEmpty() &&
               item.Enabled();
    return false;
}

// The caption the user reads is the field's label, with its required mark.
QString captionOf(ControlItems& items, const ControlItem& item) {
    if (ControlItem* label = items.GetLableItem(item.FieldName))
        if (auto* l = qobject_cast<QLabel*>(label->mCtrl.data())) return l->text();
    throw vb::VbError(91, QStringLiteral("字段") + item.FieldName + QStringLiteral("没有标签"));
}

// A field the form lacks reads as "", the same as a blank one.
QString textOf(ControlItems& items, const char* field) {
    ControlItem* item = items.GetItem(QString::fromLatin1(field));
    return item ? item->Text() : QString();
}

} // namespace

bool IsValidData(ControlItems& items) {
    QString field;
    ControlItem* empty = nullptr;
    // A fault inside the check is logged and lets the save go on.
    ErrorBlock("mdlControl", "IsValidData", field, [&] {
        // Items are numbered from 1, so the last index is the count itself.
        const int count = items.Count();
        for (int i = 1; i <= count; ++i) {
            ControlItem* item = items.Item(i);
            if (!item) continue;
            field = item->FieldName;
            if (isEmptyRequired(*item)) {
                const QString caption = captionOf(items, *item);
                MsgBox(caption + QStringLiteral("不能为空"), vbExclamation);
                empty = item;
                // Leaves only the lambda, so one message is shown however many fields are empty.
                return;
            }
        }
    });
    if (!empty) return true;
    ErrorBlock("mdlControl", "IsValidData", empty->FieldName, [&] { empty->SetFocus(); });
    return false;
}

void CalcNextDate(ControlItems& items) {
    ControlItem* next = items.GetItem(QStringLiteral("DateN"));
    if (!next) return;
    const QString text =
        mdlSystem::NextDateText(textOf(items, "DateL"), textOf(items, "Period"), textOf(items, "PeriodUnit"));
    if (!text.isEmpty()) next->SetText(text);
}

bool SetEmpByCode(ControlItems& items, const QString& code) {
    if (!gSession.DbConn) return false;
    // The code is bound as a parameter, so a quote inside it stays part of the value.
    RecordsetPtr rs =
        gSession.DbConn->OpenRecordsetP(QStringLiteral("Select * From RS_Employee Where Code=?"), {code});
    if (!rs || rs->EOF_()) return false;
    // A column the table lacks leaves only its own field as it was.
    auto fill = [&](const char* field, const char* column) {
        ControlItem* item = items.GetItem(QString::fromLatin1(field));
        const QString col = QString::fromLatin1(column);
        if (item && rs->HasField(col)) item->SetText(rs->Value(col).toString());
    };
    // Only the first matching row is used.
    fill("EmpMan", "Name");
    fill("DepartMent", "NewDepartMent");
    return true;
}

} // namespace mdlControl
