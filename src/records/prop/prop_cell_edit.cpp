// Cells of the list grid and of contact tabs edited in place: each edit written at once to its
// table by the row's ID, the value bound and the column name taken only when the table has it; date
// columns of the list edited with the drop-down calendar.
#include "records/prop/prop_pane.h"

#include "app/session.h"
#include "core/error_block.h"
#include "data/type_lists.h"
#include "forms/field_values.h"
#include "forms/field_widgets.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"
#include "platform/grid/flex_types.h"
#include "platform/vb/vb_error.h"
#include "records/list/frm_document.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>

using mdlControl::ValueText;
using mdlControl::VbVal;

namespace mdlDoc {

namespace {

bool isDateText(const QString& text) {
    return mdlControl::ParseDateValue(text.trimmed()).isValid();
}

// Runs "Update table Set key=? Where ID=?" when key names a column of the table; a name the table
// does not have writes nothing, as its statement would fail. The outcome is not reported.
void updateCell(const QString& table, const QString& key, const QVariant& value, qint64 id) {
    vdb::Vollex11Conn* conn = gSession.DbConn.get();
    if (!conn || !mdlSystem::IsPlainName(table) || !mdlSystem::IsPlainName(key)) return;
    vdb::RecordsetPtr columns =
        conn->OpenRecordsetP(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=0"), {});
    if (!columns || columns->FieldIndex(key) < 0) return;
    conn->ExecuteP(QStringLiteral("Update ") + table + QStringLiteral(" Set ") + key +
                       QStringLiteral("=? Where ID=?"),
                   {value, id}, 600);
}

// A drop-down's data value, written as the number it is.
QVariant numberValue(const QString& text) {
    const double v = VbVal(text);
    if (v == double(qint64(v))) return qlonglong(v);
    return v;
}

} // namespace

void PropPane::connectCellEdits() {
    vgrid::FlexGrid* grid = m_doc.grdPage;
    if (!grid) return;
    connect(grid, &vgrid::FlexGrid::StartEdit, this,
            [this](int row, int col, bool& cancel) { grdPage_StartEdit(row, col, cancel); });
    connect(grid, &vgrid::FlexGrid::ValidateEdit, this,
            [this](int row, int col, bool& cancel) { grdPage_ValidateEdit(row, col, cancel); });
    // The open calendar holds the list where it is.
    connect(grid, &vgrid::FlexGrid::BeforeScroll, this, [this](int, int, int, int, bool& cancel) {
        if (dtPick && dtPick->isVisible()) cancel = true;
    });
    connect(grid, &vgrid::FlexGrid::BeforeUserResize, this, [this](int, int, bool& cancel) {
        if (dtPick && dtPick->isVisible()) cancel = true;
    });
}

void PropPane::makeDatePicker() {
    if (dtPick) return;
    auto* picker = new mdlControl::VbDatePicker(m_doc.grdPage);
    picker->setObjectName(QStringLiteral("dtPick"));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->hide();
    picker->installEventFilter(this);
    dtPick = picker;
    connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this] { dtPick_Change(); });
}

void PropPane::grdPage_StartEdit(int row, int col, bool& cancel) {
    vgrid::FlexGrid* grid = m_doc.grdPage;
    if (grid->ColDataType(col) != vgrid::DataType::Date) return;
    cancel = true;
    ErrorBlock(&m_doc, "grdPage_StartEdit", {}, [&] {
        makeDatePicker();
        const QString text = grid->TextMatrix(row, col);
        const QDateTime value = mdlControl::ParseDateValue(text.trimmed());
        {
            // Laying the calendar over the cell changes nothing: only a picked date does.
            const QSignalBlocker quiet(dtPick);
            dtPick->setDateTime(value.isValid() ? value : QDateTime(QDate::currentDate(), QTime(0, 0)));
        }
        dtPick->setGeometry(grid->CellRect(row, col));
        dtPick->setProperty("Tag", text);
        m_dateRow = row;
        m_dateCol = col;
        dtPick->show();
        dtPick->raise();
        dtPick->setFocus(Qt::OtherFocusReason);
        dtPick->DropDown();
    });
}

void PropPane::dtPick_Change() {
    if (!dtPick || dtPick->isHidden() || m_dateRow < 0 || m_dateCol < 0) return;
    vgrid::FlexGrid* grid = m_doc.grdPage;
    ErrorBlock(&m_doc, "dtPick_Change", {}, [&] {
        const QString date = dtPick->text();
        grid->SetTextMatrix(m_dateRow, m_dateCol, date);
        // The selected record takes the date at once.
        const std::shared_ptr<vdb::Recordset>& rs = m_doc.mAdoRs;
        const QString key = grid->ColKey(m_dateCol);
        if (!rs || rs->EOF_() || rs->BOF())
            vb::Err().Raise(vb::ErrNo::NoCurrentRecord, QStringLiteral("没有当前记录"));
        if (!rs->HasField(key)) vb::Err().Raise(vb::ErrNo::ItemNotFound, key);
        rs->SetValue(key, QDateTime(dtPick->date(), QTime(0, 0)));
        if (!rs->Update()) vb::Err().Raise(vb::ErrNo::DbFailure, rs->LastError());
    });
}

void PropPane::dtPick_KeyDown(int key) {
    if (!dtPick) return;
    if (key == 27) {
        // The cell shows its old text again; a date picked meanwhile stays stored.
        if (m_dateRow >= 0 && m_dateCol >= 0)
            vdb::SkipFailure([&] {
                m_doc.grdPage->SetTextMatrix(m_dateRow, m_dateCol, dtPick->property("Tag").toString());
            });
        dtPick->hide();
    } else if (key == 13) {
        dtPick->hide();
    }
}

void PropPane::dtPick_LostFocus() {
    if (dtPick && !dtPick->isHidden()) dtPick->hide();
}

bool PropPane::datePickerEvent(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            dtPick_KeyDown(key == Qt::Key_Escape ? 27 : 13);
            return true; // Esc closes the calendar, not the window
        }
    } else if (e->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
        dtPick_LostFocus();
    }
    return false;
}

void PropPane::grdPage_ValidateEdit(int row, int col, bool& cancel) {
    vgrid::FlexGrid* grid = m_doc.grdPage;
    ErrorBlock(&m_doc, "grdPage_ValidateEdit", {}, [&] {
        const QString text = grid->EditText();
        const int idCol = grid->ColIndex(QStringLiteral("ID"));
        const qint64 id = idCol < 0 ? 0 : qint64(VbVal(grid->TextMatrix(row, idCol)));
        const QString key = grid->ColKey(col);
        const QString k = key.toLower();
        const QString table = m_doc.GetTableName();
        if (k == QLatin1String("@authpass") || k == QLatin1String("@authnopass") ||
            k == QLatin1String("@authsubmit"))
            return; // the marks are kept by the after-edit rule
        if (k == QLatin1String("birthday") || k == QLatin1String("comday")) {
            if (!isDateText(text)) {
                cancel = true;
                return;
            }
            updateCell(table, key, text, id);
        } else if (k == QLatin1String("memcardtype") || k == QLatin1String("yhtype")) {
            updateCell(table, key, numberValue(grid->ComboData()), id);
        } else {
            updateCell(table, key, text, id);
        }
    });
}

void PropPane::grdProp_ValidateEdit(int row, int col, bool& cancel) {
    if (mcurPropType != 9 && mcurPropType != 10 && mcurPropType != 11) return;
    vgrid::FlexGrid* grid = m_doc.grdProp;
    ErrorBlock(&m_doc, "grdProp_ValidateEdit", {}, [&] {
        const QString text = grid->EditText();
        const QString key = grid->ColKey(col);
        const QString k = key.toLower();
        if ((k == QLatin1String("relbegintime") || k == QLatin1String("nextreldate") ||
             k == QLatin1String("bookindate")) &&
            !isDateText(text)) {
            cancel = true;
            return;
        }
        // The contact row is addressed by its ID column.
        const int idCol = grid->ColIndex(QStringLiteral("ID"));
        const qint64 id = idCol < 0 ? 0 : qint64(VbVal(grid->TextMatrix(row, idCol)));
        updateCell(QStringLiteral("CRM_RelInfo"), key, text, id);
    });
}

} // namespace mdlDoc
