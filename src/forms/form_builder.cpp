/*
 * Turns the layout rows of a record kind into captions, value controls and buttons placed in
 * twips. InitControlsPart does the work: its first call reads the sizes, then it takes one row
 * after another, computes the cell's rectangle from the row and column numbers and adds the
 * controls to the collection. ControlsBuild carries the sizes, the running top and the last row's
 * values between calls, so the same build and record set must be passed again, with the cursor
 * left where it stood. InitControls runs the same code without a time limit.
 */
#include "form_builder.h"

#include "app/session.h"
#include "control_items.h"
#include "core/error_block.h"
#include "field_values.h"
#include "field_widgets.h"
#include "field_fill.h"
#include "forms_links.h"
#include "platform/db/recordset.h"
#include "platform/vb/vb_error.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cmath>
#include <optional>

namespace mdlControl {

namespace {

// A column the record set lacks leaves the value as it was.
std::optional<QVariant> column(vdb::Recordset& rs, const char* name) {
    const int i = rs.FieldIndex(QString::fromLatin1(name));
    if (i < 0) return std::nullopt;
    return rs.Value(i);
}

// Read as a number: the numeric prefix, to the nearest whole number (halves to even).
void readNumber(vdb::Recordset& rs, const char* name, int& into) {
    if (auto v = column(rs, name)) into = VbInt32(std::nearbyint(VbVal(ValueText(*v))));
}

// Read as a whole number: empty or not a number ends the build.
void readWhole(vdb::Recordset& rs, const char* name, int& into) {
    // Stricter than readNumber: "3a" counts as 3 there but throws here, and the error block around
    // the build then ends it. A missing column is no error.
    auto v = column(rs, name);
    if (!v) return;
    const QString t = ValueText(*v).trimmed();
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        throw vb::VbError(vb::ErrNo::TypeMismatch, QStringLiteral("类型不匹配: %1").arg(QLatin1String(name)));
    into = VbInt32(d);
}

void readText(vdb::Recordset& rs, const char* name, QString& into) {
    if (auto v = column(rs, name)) into = ValueText(*v);
}

void paintLocked(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, w->style()->standardPalette().color(QPalette::Button));
    w->setPalette(p);
}

} // namespace

QString LayoutSql(int kindID) {
    // The join repeats the kind's sizes on each field row, so the first row is enough to read
    // them. The order is needed as well: the builder starts a new line whenever the row number
    // differs from the one before.
    return QStringLiteral("SELECT DBTblList.*, DBTblField.* FROM DBTblList INNER JOIN DBTblField ON "
                          "DBTblList.ID = DBTblField.ObjID  Where DBTblField.ObjID=%1 Order By [Row],[Col]")
        .arg(kindID);
}

void InitControls(ControlItems& ctrlItems, vdb::Recordset& rs) {
    ControlsBuild build;
    // With a deadline that never expires the loop runs to the last row or a failure, so one call
    // is enough and its answer can be dropped.
    InitControlsPart(ctrlItems, rs, build, QDeadlineTimer(QDeadlineTimer::Forever));
}

bool InitControlsPart(ControlItems& ctrlItems, vdb::Recordset& rs, ControlsBuild& b, QDeadlineTimer until) {
    if (b.done) return true;
    const bool ended = ErrorBlock("mdlControl", "InitControls", {}, [&] {
        int& lblWidth = b.lblWidth;
        int& colWidth = b.colWidth;
        int& rowHeight = b.rowHeight;
        int& spaceColWidth = b.spaceColWidth;
        int& spaceRowHeight = b.spaceRowHeight;
        // The sizes are read once, from the row the cursor stands on. With no rows they stay 0,
        // and the build is over at the end of this call.
        if (!b.started) {
            b.started = true;
            if (!rs.EOF_()) {
                readNumber(rs, "lblWidth", lblWidth);
                readNumber(rs, "ColWidth", colWidth);
                readNumber(rs, "RowHeight", rowHeight);
                readNumber(rs, "SpaceColWidth", spaceColWidth);
                readNumber(rs, "SpaceRowHeight", spaceRowHeight);
            }
            ctrlItems.RowHeight = rowHeight;
            ctrlItems.rows = 0;
        }
        const int origin = ControlsBuild::kOrigin;
        long long& top = b.top;
        int& prevRow = b.prevRow;
        int& prevStyle = b.prevStyle;
        long long& prevHeight = b.prevHeight;
        const ControlItems::NameBatch names(ctrlItems);
        // Row columns keep the previous row's value when the record set lacks them.
        QString& code = b.code;
        QString& title = b.title;
        int &style = b.style, &row = b.row, &col = b.col, &rowCount = b.rowCount, &colCount = b.colCount;
        int &hasButton = b.hasButton, &dataType = b.dataType, &dataFormat = b.dataFormat, &isLocked = b.isLocked,
            &notNull = b.notNull, &cmbStyle = b.cmbStyle;
        // At least one row a call, so that a build always ends.
        for (bool first = true; !rs.EOF_() && (first || !until.hasExpired()); rs.MoveNext(), first = false) {
            readText(rs, "Code", code);
            readText(rs, "Title", title);
            readWhole(rs, "Style", style);
            readWhole(rs, "Row", row);
            readWhole(rs, "Col", col);
            readWhole(rs, "RowCount", rowCount);
            readWhole(rs, "ColCount", colCount);
            readNumber(rs, "HasButton", hasButton);
            readNumber(rs, "DataType", dataType);
            readNumber(rs, "DataFormat", dataFormat);
            readNumber(rs, "IsLocked", isLocked);
            readNumber(rs, "NotNull", notNull);
            readNumber(rs, "CmbStyle", cmbStyle);

            // Col counts half cells, and 2 is the left edge. With lblWidth 1000, ColWidth 2000 and
            // SpaceColWidth 200 the pitch is 3200: Col 2 starts at 120, Col 3 at 1720 and Col 4 at
            // 3320.
            const long long pitch = static_cast<long long>(lblWidth) + colWidth + spaceColWidth;
            const int x0 = VbInt32(std::nearbyint((col / 2.0 - 1) * double(pitch) + origin));
            // A new row number moves the top down by the gap and the height of the last cell
            // built; after style 5 one RowHeight counts instead. With RowHeight 300 and a gap of
            // 100, a one-line row 1 lies at 120 + 100 + 0 = 220 and row 2 at 620. Only the change
            // counts, so skipped numbers leave no room.
            if (row != prevRow) top += spaceRowHeight + (prevStyle == 5 ? rowHeight : prevHeight);
            // One column wide, the example gives 3200 - 1000 = 2200. From x = 120 + 1000 - 200 =
            // 920 the control ends at 3120, which is SpaceColWidth before the next cell.
            const int width = VbInt32(double(colCount) * double(pitch) - lblWidth);
            const int height = VbInt32(double(rowHeight) * rowCount);
            const int x = VbInt32(double(x0) + lblWidth - spaceColWidth);
            const int y = VbInt32(double(top));

            QString fieldCode = code;
            // A pure caption is named by its place instead of its code: row 3 and column 2 give
            // rem_ark32.
            if (style == 8) fieldCode = QStringLiteral("rem_ark%1%2").arg(row).arg(col);
            QString caption = title;
            if (notNull == 1) caption += QLatin1Char('*');

            // Style 8 is text only: the label spans the caption and value area together, and the
            // style switch below has no case that would add a value control.
            if (style == 8) {
                QWidget* lbl = ctrlItems.AddCtrl(CtrlType::Label, fieldCode, caption, x0, y + 50,
                                                 VbInt32(double(lblWidth) + width), height);
                if (auto* label = qobject_cast<QLabel*>(lbl)) {
                    QPalette p = label->palette();
                    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
                    label->setPalette(p);
                }
            } else if (style != 3) {
                QWidget* lbl =
                    ctrlItems.AddCtrl(CtrlType::Label, fieldCode, caption, x0, y + 50, lblWidth, height);
                // The value control starts SpaceColWidth before the label's end.
                FitCaption(qobject_cast<QLabel*>(lbl), lblWidth - spaceColWidth);
            }

            if (style == 7) style = 0;
            prevStyle = style;
            if (style == 2 && notNull == 0) hasButton = 3; // an optional date can always be cleared
            switch (style) {
            case 0: {
                // More than one row high asks for a multi-line box, which is why the lock below
                // handles both kinds of editor.
                QWidget* box = ctrlItems.AddCtrl(CtrlType::TextBox, fieldCode, caption, x, y, width, height,
                                                 rowCount > 1 ? 1 : 0, dataType, notNull);
                if (box && isLocked == 1) {
                    box->setEnabled(false);
                    paintLocked(box);
                    if (auto* line = qobject_cast<QLineEdit*>(box))
                        line->setReadOnly(true);
                    else if (auto* mul = qobject_cast<QPlainTextEdit*>(box))
                        mul->setReadOnly(true);
                }
                const QString lower = fieldCode.toLower();
                if (auto* line = qobject_cast<QLineEdit*>(box);
                    line && (lower == QLatin1String("pwd") || lower == QLatin1String("pwdex")))
                    line->setEchoMode(QLineEdit::Password);
                break;
            }
            case 1: {
                QWidget* w = ctrlItems.AddCtrl(CtrlType::ComboBox, fieldCode, caption, x, y, width, height, 0,
                                               0, notNull, cmbStyle);
                if (auto* combo = qobject_cast<VbComboBox*>(w)) {
                    // Runs before the lock, so that a locked department already holds its default
                    // text. The answer is not needed here.
                    mdlJxc::IsSpecialCmbName(*combo, fieldCode);
                    if (isLocked == 1) {
                        paintLocked(combo);
                        combo->SetLocked(true);
                    }
                }
                break;
            }
            case 2:
                ctrlItems.AddCtrl(CtrlType::DTPicker, fieldCode, caption, x, y, width, height, 0, dataFormat,
                                  notNull, cmbStyle);
                break;
            case 3:
            case 5:
            case 10:
            case 11:
                // The style number itself serves as the control type here.
                ctrlItems.AddCtrl(style, fieldCode, caption, x, y, width, height);
                break;
            default:
                break;
            }

            const int bx = VbInt32(double(x) + width);
            switch (hasButton) {
            case 1:
                ctrlItems.AddCtrl(CtrlType::CommandButton, fieldCode, QStringLiteral("..."), bx, y, 350,
                                  height);
                // A file path gets a second button behind the 350 twips of the first, under a code
                // of its own ending in "open".
                if (fieldCode.toLower() == QLatin1String("filepath"))
                    ctrlItems.AddCtrl(CtrlType::CommandButton, fieldCode + QStringLiteral("open"),
                                      QStringLiteral("查看"), bx + 350, y, 700, height);
                break;
            case 2:
                ctrlItems.AddCtrl(CtrlType::UpDown, fieldCode, QStringLiteral("..."), bx, y, 350, height);
                break;
            case 3:
                ctrlItems.AddCtrl(CtrlType::CommandButton, fieldCode, QStringLiteral("X"), bx, y, 250,
                                  height);
                break;
            default:
                break;
            }

            // Each layout row counts once, with the RowCount of its first cell; this must come
            // before prevRow takes the new number.
            if (row != prevRow) ctrlItems.rows += rowCount;
            prevRow = row;
            prevHeight = height;
        }
        // False when only the time ran out: MoveNext has already run, so the cursor stands on the
        // first row not yet built.
        b.done = rs.EOF_();
    });
    // A failure ends the build: what was built stays.
    if (!ended) b.done = true;
    return b.done;
}

} // namespace mdlControl

namespace mdlJxc {

// Works on the base field name in lower case. The answer 1 means a department field, also when no
// default was set; zzcxtype answers 0 although its list was filled.
int IsSpecialCmbName(QComboBox& combo, const QString& code) {
    const QString family = mdlControl::GetBaseField(code).toLower();
    if (family == QLatin1String("zzcxtype")) {
        mdlControl::LoadFieldList(combo, code, true, 0);
        return 0;
    }
    if (family == QLatin1String("department")) {
        if (gSession.UseDftDept == 1) mdlControl::SetComboText(&combo, gSession.UserDept);
        return 1;
    }
    return 0;
}

} // namespace mdlJxc
