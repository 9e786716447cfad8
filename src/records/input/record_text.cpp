/*
 * Walks the columns of a grid layout and looks each one up by key in the record set's current row,
 * adding a line for each column it finds. The layout decides order, captions and visibility, and
 * the record set supplies only values. The row position is read but not moved.
 */
#include "record_text.h"

#include "core/error_block.h"
#include "core/error_log.h"
#include "data/grid_disp.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/vb/vb_error.h"

#include <iterator>

namespace mdlJxc {

QString GetTextFromRs(int gridType, vdb::Recordset* rs, int showHidden) {
    return ErrorBlock(
        "mdlJXC", "GetTextFromRs", [] { return QString::number(vb::Err().Number); }, QString(),
        [&]() -> QString {
            // Grid type 0 takes the error path, unlike a missing layout or current row, which
            // returns empty text quietly below.
            if (gridType == 0) vb::Err().Raise(0, QStringLiteral("网格类型为0"));
            auto disp = mdlGridEx::GetGridDisp(gridType);
            if (!disp || !rs || rs->EOF_() || rs->BOF()) return {};
            QString text;
            // The layout's last column is not told.
            for (auto it = disp->begin(); it != disp->end() && std::next(it) != disp->end(); ++it) {
                const auto& col = *it;
                if (col->Hidden && showHidden != 1) continue;
                if (col->key.toLower() == QLatin1String("groupname") || col->key == QLatin1String("Age"))
                    continue;
                const int i = rs->FieldIndex(col->key);
                // A layout column the record set lacks costs only its own line; it is logged and
                // the remaining columns are still told.
                if (i < 0) {
                    mdlFile::WriteErrorLog("mdlJXC", QStringLiteral("GetTextFromRs"),
                                           QStringLiteral("字段：") + col->key, QStringLiteral("项目不存在"));
                    continue;
                }
                QString value;
                // The time of day is dropped here: "2024-03-05 14:30:00" shows as "2024-03-05".
                // Text that does not parse as a date is shown unchanged.
                if (col->DataType == 7) {
                    const QDateTime d = mdlControl::ParseDateValue(mdlControl::ValueText(rs->Value(i)));
                    value = d.isValid() ? d.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : mdlControl::ValueText(rs->Value(i));
                } else {
                    value = mdlControl::ValueText(rs->Value(i));
                }
                QString caption = col->Caption;
                caption.remove(QLatin1Char('\r'));
                text += caption + QStringLiteral(": ") + value + QStringLiteral("\r\n");
            }
            return text;
        });
}

} // namespace mdlJxc
