#include "search_sql.h"

#include "app/field_types.h"
#include "control_items.h"
#include "core/error_log.h"
#include "core/msg_box.h"
#include "data/pop_code_list.h"
#include "data/tree_index.h"
#include "field_values.h"
#include "field_widgets.h"
#include "platform/db/recordset.h"
#include "platform/db/sql_translate.h"
#include "platform/vb/vb_error.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace mdlControl {

namespace {

const char* kUntouched = "SearchUntouched";
const char* kPeriodBox = "SearchPeriodBox";

// A build failure: told to the user and logged; the caller runs no query.
struct BuildError {
    QString field;
    QString message;
};

// Column names come from configuration; anything else in their place is refused, not joined in.
QString columnName(const QString& name, const QString& field) {
    static const QRegularExpression plain(QStringLiteral("^[\\w.]+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (!plain.match(name).hasMatch())
        throw BuildError{field, QStringLiteral("查询列名无效：“%1”").arg(name)};
    return name;
}

QString dateLiteral(const QDate& d) {
    return QLatin1Char('#') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('#');
}

// The bound of a date: an upper bound for a field whose name ends in "end", else a lower one.
// The upper bound takes the whole day: a value with a time of day on it stays inside.
QString datePiece(const ControlItem& item, const QDate& d) {
    const QString column = columnName(item.Tag().toString(), item.FieldName);
    if (item.FieldName.endsWith(QLatin1String("end"), Qt::CaseSensitive))
        return QStringLiteral(" and ") + column + QLatin1Char('<') + dateLiteral(d.addDays(1));
    return QStringLiteral(" and ") + column + QStringLiteral(">=") + dateLiteral(d);
}

enum class ColumnKind { Text, Numeric, Date };

ColumnKind kindOf(const QString& field, const vdb::Recordset* columns) {
    if (field.toLower() == QLatin1String("ztid")) return ColumnKind::Numeric;
    if (!columns) return ColumnKind::Text;
    const QString wanted = field.toLower();
    for (int i = 0; i < columns->FieldCount(); ++i) {
        if (columns->FieldAt(i).Name.toLower() != wanted) continue;
        switch (mdlDoc::GetFieldTypeClass(columns->FieldAt(i).Type)) {
        case 1:
            return ColumnKind::Numeric;
        case 2:
            return ColumnKind::Date;
        default:
            return ColumnKind::Text;
        }
    }
    return ColumnKind::Text;
}

// The selected entry of a combo box, -1 when none is chosen or the shown text was typed over it.
int selectedEntry(const QComboBox* combo) {
    const int i = combo->currentIndex();
    if (i < 0 || combo->itemText(i) != combo->currentText()) return -1;
    return i;
}

QString piece(const ControlItem& item, const vdb::Recordset* columns, int matchMode) {
    const QString& field = item.FieldName;
    switch (item.ControlType) {
    case CtrlType::DTPicker: {
        if (!item.dtp || item.dtp->property(kUntouched).toBool()) return QString();
        return datePiece(item, item.dtp->date());
    }
    case CtrlType::TextBox: {
        const QString text = item.Text();
        if (item.ControlTypeEx == 2) {
            if (text.trimmed().isEmpty()) return QString(); // an empty optional date sets no bound
            const QDateTime d = ParseDateValue(text);
            if (!d.isValid()) throw BuildError{field, QStringLiteral("“%1”不是日期").arg(text)};
            return datePiece(item, d.date());
        }
        if (text.isEmpty()) return QString();
        const bool upper = field.endsWith(QLatin1String("end"), Qt::CaseSensitive);
        const bool lower = !upper && field.endsWith(QLatin1String("start"), Qt::CaseSensitive);
        if (!upper && !lower) return QString();
        // The numeric prefix only: nothing else of the typed text reaches the statement.
        return QStringLiteral(" and ") + columnName(item.Tag().toString(), field) +
               (upper ? QStringLiteral("<=") : QStringLiteral(">=")) + ValueText(VbVal(text));
    }
    case CtrlType::CommandButton:
        return QString();
    case CtrlType::ImageCombo: {
        // Any letter case: a tree keyed "GroupId" filters as well.
        if (field.compare(QLatin1String("GroupID"), Qt::CaseInsensitive) != 0 || !item.cmbTree)
            return QString();
        const QString ids = mdlIndex::GetChildIndex(item.cmbTree);
        if (ids.isEmpty()) return QString();
        return QStringLiteral(" and ") + field + QStringLiteral(" In (") + ids + QLatin1Char(')');
    }
    default:
        break;
    }
    if (IsPeriodBox(item.mCtrl)) return QString();
    const QString text = item.Text();
    if (text == QStringLiteral("所有")) return QString();
    switch (kindOf(field, columns)) {
    case ColumnKind::Date:
        return QString(); // the bounds of a date range come from its pickers
    case ColumnKind::Numeric: {
        if (item.ControlType != CtrlType::ComboBox || !item.cmbBox)
            throw BuildError{field, QStringLiteral("数值列只能从列表中选择")};
        const int i = selectedEntry(item.cmbBox);
        if (i < 0) return QString();
        return QStringLiteral(" and ") + columnName(field, field) + QLatin1Char('=') +
               QString::number(item.cmbBox->itemData(i).toLongLong());
    }
    case ColumnKind::Text:
        if (text.isEmpty()) return QString();
        if (matchMode == 1)
            return QStringLiteral(" and ") + columnName(field, field) + QStringLiteral(" like ") +
                   vdb::SqlQuote(mdlGridEx::LikeContainsPattern(text)) + QStringLiteral(" Escape '!'");
        return QStringLiteral(" and ") + columnName(field, field) + QLatin1Char('=') + vdb::SqlQuote(text);
    }
    return QString();
}

std::nullopt_t failed(const QString& field, const QString& message) {
    mdlFile::WriteErrorLog(mdlFile::LogSource(QStringLiteral("mdlControl")), QStringLiteral("GetSearchSql"),
                           QStringLiteral("字段出错：") + field, message);
    MsgBox(QStringLiteral("查询条件有误（%1）：%2，请修改后再查询。").arg(field, message), vbExclamation);
    return std::nullopt;
}

} // namespace

std::optional<QString> GetSearchSql(ControlItems& items, const vdb::Recordset* columns, int matchMode) {
    QString sql;
    QString field;
    try {
        for (ControlItem* item : items.Items()) {
            field = item->FieldName;
            sql += piece(*item, columns, matchMode);
        }
    } catch (const BuildError& e) {
        return failed(e.field, e.message);
    } catch (const vb::VbError& e) {
        return failed(field, e.Description());
    } catch (const std::exception& e) {
        return failed(field, QString::fromUtf8(e.what()));
    }
    return sql;
}

void MarkUntouchedBound(QWidget* picker) {
    auto* dtp = qobject_cast<VbDatePicker*>(picker);
    if (!dtp) return;
    dtp->setProperty(kUntouched, true);
    QObject::connect(dtp, &QDateTimeEdit::dateTimeChanged, dtp,
                     [dtp] { dtp->setProperty(kUntouched, false); });
}

} // namespace mdlControl

namespace mdlControl {

void MarkPeriodBox(QWidget* combo) {
    if (combo) combo->setProperty(kPeriodBox, true);
}

bool IsPeriodBox(const QWidget* w) {
    return w && w->property(kPeriodBox).toBool();
}

} // namespace mdlControl
