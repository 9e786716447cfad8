/*
 * Builds a search panel from rows that each describe one searchable column. InitDynamicControlSql
 * opens those rows, binds the collection to the window, passes both to InitControlsEx or
 * InitControlsEx1 and then fills the group tree. The builders walk the record set forward to its
 * end, and kindOf decides from data type and key which controls a row gets. GetSearchSql later
 * depends on what they leave behind: the "start" or "end" ending of a field name tells the side of
 * a range, the tag names its column, and the text "所有" means no condition.
 */
#include "search_panel.h"

#include "app/session.h"
#include "control_items.h"
#include "core/error_block.h"
#include "data/tree_index.h"
#include "field_fill.h"
#include "field_lookup.h"
#include "field_values.h"
#include "field_widgets.h"
#include "form_builder.h"
#include "forms_links.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"
#include "search_sql.h"

#include <QComboBox>
#include <QDate>
#include <cmath>

namespace mdlControl {

namespace {

// A column the row lacks ends the build (error 3265), as any other failure does.
QString text(vdb::Recordset& rs, const char* name) {
    const int i = rs.FieldIndex(QString::fromLatin1(name));
    if (i < 0)
        throw vb::VbError(vb::ErrNo::ItemNotFound, QStringLiteral("找不到字段“%1”").arg(QLatin1String(name)));
    return ValueText(rs.Value(i));
}

// Goes through text, so a number stored in a text column works too. nearbyint rounds halves to the
// even neighbour in the default rounding mode: "2.5" gives 2 and "3.5" gives 4.
int number(vdb::Recordset& rs, const char* name) {
    return VbInt32(std::nearbyint(VbVal(text(rs, name))));
}

enum class Kind { List, NumberRange, DateRange, GroupTree };

// The data type first, then the key: "GroupID" is always the tree, "ZTID" always a list.
Kind kindOf(const QString& key, int dataType, bool groupTree) {
    // Types 3 and 5 become a pair of text boxes and 7 a pair of pickers; a type not named here
    // falls back to a list.
    Kind kind = dataType == 3 || dataType == 5 ? Kind::NumberRange
                : dataType == 7                ? Kind::DateRange
                                               : Kind::List;
    // Keys are compared without regard to letter case. These tests come after the type so that
    // they override it: "ZTID" with type 3 ends as a list, not a number range.
    const QString upper = key.toUpper();
    if (groupTree && upper == QLatin1String("GROUPID")) kind = Kind::GroupTree;
    if (upper == QLatin1String("ZTID")) kind = Kind::List;
    return kind;
}

// Takes the last entry of the collection as the item of the control just made, so it must be
// called straight after AddCtrl, before another control is added.
ControlItem* lastItem(ControlItems& items, QWidget* made) {
    if (!made) return nullptr;
    const auto all = items.Items();
    return all.isEmpty() ? nullptr : all.back();
}

// For a range the tag is the real column name. The box itself is named, say, "Pricestart", which
// is no column; GetSearchSql writes the tag into the condition instead.
void setTag(ControlItems& items, QWidget* made, const QString& tag) {
    if (ControlItem* item = lastItem(items, made)) item->SetTag(tag);
}

// A list field: "所有" first, then the field's own special rules (the user's department).
void addList(ControlItems& items, const QString& key, const QString& caption, int x, int top, int width,
             int height) {
    if (auto* combo = qobject_cast<QComboBox*>(
            items.AddCtrl(CtrlType::ComboBox, key, caption, x, top, width, height))) {
        // Must stay the exact text GetSearchSql compares with; any other wording would be searched
        // for as a value.
        combo->addItem(QStringLiteral("所有"));
        mdlJxc::IsSpecialCmbName(*combo, key);
    }
}

// The period box of a date range: shows "所有"; its bounds are the two pickers'.
void addPeriodBox(ControlItems& items, const QString& key, const QString& caption, int x, int top,
                  int height) {
    QWidget* made = items.AddCtrl(CtrlType::ComboBox, key, caption, x, top, 1200, height);
    if (!made) return;
    // The box carries the plain key as its name, so without this mark GetSearchSql could take a
    // chosen period's text for a value to match when it has no column types to go by.
    MarkPeriodBox(made);
    setTag(items, made, key);
    if (auto* combo = qobject_cast<QComboBox*>(made)) SetComboText(combo, QStringLiteral("所有"));
}

// One bound of a date range, starting at the value the panel gives it.
void addDateBound(ControlItems& items, const QString& code, const QString& caption, const QString& key, int x,
                  int top, int width, int height, int dataType, const QDate& initial) {
    QWidget* made = items.AddCtrl(CtrlType::DTPicker, code, caption, x, top, width, height, 0, dataType, 1);
    if (!made) return;
    ControlItem* item = lastItem(items, made);
    item->SetTag(key);
    // The start value counts as a bound even if the user never touches the picker, unless the
    // picker is marked with MarkUntouchedBound.
    item->SetValue(initial);
}

void addRangeBox(ControlItems& items, const QString& code, const QString& caption, const QString& key, int x,
                 int top, int width, int height, int dataType) {
    // The box starts without a value from here, and an empty one adds no bound, so either side of
    // a number range may be left open.
    setTag(items, items.AddCtrl(CtrlType::TextBox, code, caption, x, top, width, height, 0, dataType), key);
}

bool wantsPickButton(const QString& key) {
    // The key is reduced to its base field in lower case before both tests. The list test is a
    // hook that may not be set, so it is checked before the call; IsPickButtonField then decides
    // alone, and only its answer 1 counts as yes.
    const QString family = GetBaseField(key).toLower();
    const auto& hasList = mdlLinks::Forms().isTypeListKey;
    return (hasList && hasList(family)) || IsPickButtonField(family) == 1;
}

// As a lower bound this keeps out rows with an earlier date and, by SQL comparison rules, rows
// whose date is null.
const QDate kFromDate(1900, 1, 1);

} // namespace

QString GetGroupTable(int gridType) {
    // Both ends of each range are exclusive and the ranges do not overlap, so the order of the
    // tests does not matter. 2001 to 2998 give the first table, while 2000, 2999 and 5000 give
    // none.
    if (gridType > 2000 && gridType < 2999) return QStringLiteral("Pub_CusGroup");
    if (gridType > 3000 && gridType < 3999) return QStringLiteral("Mem_Group");
    if (gridType > 4000 && gridType < 5000) return QStringLiteral("HT_Group");
    if (gridType > 7000 && gridType < 7999) return QStringLiteral("Sys_UGroup");
    if (gridType > 5000 && gridType < 7000) return QStringLiteral("Equip_Group");
    return QString();
}

void InitControlsEx(ControlItems& ctrlItems, vdb::Recordset& rs, int mode) {
    ErrorBlock("mdlControl", "InitControlsEx", {}, [&] {
        // All sizes are in twips. Mode 2 keeps these values except the column width; the other
        // modes replace them all from the first row.
        int lblWidth = 1000, colWidth = 2000, rowHeight = 300, spaceColWidth = 100, spaceRowHeight = 100;
        int allowance = 0;
        if (mode == 2) {
            colWidth = 2500;
            // Keeps room for the 350 wide pick button: the pitch is 1000 + 2500 + 100 = 3600 and
            // the input 3600 - 350 - 1000 = 2250 wide. In the first column it runs from 1020 to
            // 3270, the button to 3620, and the next column starts at 3720.
            allowance = 350;
        } else if (!rs.EOF_()) {
            // Read once, before the loop, so the first row sets the layout for the whole panel,
            // and a missing layout column fails before any control is made.
            lblWidth = number(rs, "lblWidth");
            colWidth = number(rs, "ColWidth");
            rowHeight = number(rs, "RowHeight");
            spaceColWidth = number(rs, "SpaceColWidth");
            spaceRowHeight = number(rs, "SpaceRowHeight");
        }
        // Widened before adding, so large configured sizes cannot overflow an int here.
        const long long pitch = static_cast<long long>(lblWidth) + colWidth + spaceColWidth;
        // slot advances by 2 for each field position, so slot / 2 is the column: 4 means two
        // fields to a row, 6 means three.
        const int slotsPerRow = mode == 2 ? 6 : 4;
        int top = 120, slot = 0, height = 0;
        for (; !rs.EOF_(); rs.MoveNext()) {
            const QString key = text(rs, "Key");
            const QString caption = text(rs, mode == 0 ? "Title" : "Caption");
            const Kind kind = kindOf(key, number(rs, "DataType"), true);
            const int dataType = number(rs, "DataType");
            const bool range = kind == Kind::NumberRange || kind == Kind::DateRange;
            // A range never starts in the last position of a three-field row.
            if (range && slot == 4) slot = 6;
            // The remainder catches the first row and an exactly full one. The second test catches
            // a row that was overrun: in mode 0 a range starting at slot 2 leaves slot at 6, and 6
            // % 4 = 2 alone would not start a new row.
            if (slot % slotsPerRow == 0 || slot > slotsPerRow) {
                slot = 0;
                // height is still 0 for the first row, so with the default sizes the rows start at
                // 220, 620, 1020.
                top += spaceRowHeight + height;
            }
            const int left = VbInt32(std::nearbyint(double(slot / 2) * double(pitch) + 120));
            const int width = VbInt32(double(pitch) - allowance - lblWidth);
            height = rowHeight;
            const int x = VbInt32(double(left) + lblWidth - spaceColWidth);
            const int second = VbInt32(double(left) + double(pitch)); // the range's second position

            ctrlItems.AddCtrl(CtrlType::Label, key, caption, left, top + 50, lblWidth, rowHeight);
            switch (kind) {
            case Kind::List:
                addList(ctrlItems, key, caption, x, top, width, rowHeight);
                break;
            case Kind::NumberRange:
                // The "start" and "end" endings are matched with exact letter case by
                // GetSearchSql; with another ending the box would add no condition.
                addRangeBox(ctrlItems, key + QStringLiteral("start"), caption + QStringLiteral("从"), key, x,
                            top, width, rowHeight, dataType);
                ctrlItems.AddCtrl(CtrlType::Label, key + QStringLiteral("end"), QStringLiteral("至"), second,
                                  top, lblWidth, rowHeight);
                addRangeBox(ctrlItems, key + QStringLiteral("end"), caption, key,
                            second + lblWidth - spaceColWidth, top, width, rowHeight, dataType);
                // Together with the step at the end of the loop this makes four, the two positions
                // a range takes up.
                slot += 2;
                break;
            case Kind::DateRange:
                addPeriodBox(ctrlItems, key, caption, x, top, rowHeight);
                // Starts 100 to the right of the 1200 wide period box.
                addDateBound(ctrlItems, key + QStringLiteral("start"), caption + QStringLiteral("从"), key,
                             x + 1200 + 100, top, width - 600, rowHeight, dataType, kFromDate);
                ctrlItems.AddCtrl(CtrlType::Label, key + QStringLiteral("end"), QStringLiteral("至"),
                                  second + 1200 - 300, top, lblWidth, rowHeight);
                // The picker starts at tomorrow, and GetSearchSql adds one more day and compares
                // with "<": a panel built on the 10th shows the 11th and finds everything before
                // the 12th.
                addDateBound(ctrlItems, key + QStringLiteral("end"), caption, key,
                             second + lblWidth - spaceColWidth, top, width - 600, rowHeight, dataType,
                             QDate::currentDate().addDays(1));
                slot += 2;
                break;
            case Kind::GroupTree:
                // Only creates the empty tree box; InitDynamicControlSql fills it once the whole
                // panel stands.
                ctrlItems.AddCtrl(CtrlType::ImageCombo, key, caption, x, top, width, rowHeight);
                break;
            }
            if (kind != Kind::GroupTree && wantsPickButton(key))
                ctrlItems.AddCtrl(CtrlType::CommandButton, key, QStringLiteral("..."), x + width, top, 350,
                                  rowHeight);
            slot += 2;
        }
    });
}

void InitControlsEx1(ControlItems& ctrlItems, vdb::Recordset& rs) {
    ErrorBlock("mdlControl", "InitControlsEx1", {}, [&] {
        const int x = 1020, width = 2100, rowHeight = 300;
        int top = 120, height = 0;
        for (; !rs.EOF_(); rs.MoveNext()) {
            const QString key = text(rs, "Key");
            const QString caption = text(rs, "Caption");
            const int dataType = number(rs, "DataType");
            // False turns the tree off for this layout: a "GroupID" row is treated by its data
            // type.
            const Kind kind = kindOf(key, dataType, false);
            // Moves down before placing the field, so top is the current field's line for the rest
            // of the pass.
            top += 100 + height;
            height = rowHeight;
            ctrlItems.AddCtrl(CtrlType::Label, key, caption, 120, top + 50, 1000, rowHeight);
            switch (kind) {
            case Kind::List:
                addList(ctrlItems, key, caption, x, top, width, rowHeight);
                if (wantsPickButton(key))
                    ctrlItems.AddCtrl(CtrlType::CommandButton, key, QStringLiteral("..."), x + width, top,
                                      350, rowHeight);
                break;
            case Kind::NumberRange:
                // From box, "至", to box side by side within the field's width.
                addRangeBox(ctrlItems, key + QStringLiteral("start"), caption + QStringLiteral("从"), key, x,
                            top, 900, rowHeight, dataType);
                ctrlItems.AddCtrl(CtrlType::Label, key + QStringLiteral("end"), QStringLiteral("至"), x + 950,
                                  top, 200, rowHeight);
                // The three parts fill the same span as a list box: 1020 to 1920, label 1970 to
                // 2170, second box 2170 to 3120, which is x + width.
                addRangeBox(ctrlItems, key + QStringLiteral("end"), caption, key, x + 1150, top, width - 1150,
                            rowHeight, dataType);
                break;
            case Kind::DateRange:
                addPeriodBox(ctrlItems, key, caption, x, top, rowHeight);
                addDateBound(ctrlItems, key + QStringLiteral("start"), caption + QStringLiteral("从"), key,
                             2320, top, 1500, rowHeight, dataType, kFromDate);
                // The end picker gets a line of its own. Because top itself moves, the next field
                // follows below it: a date range at 220 puts its end at 620 and the next field at
                // 1020.
                top += 100 + rowHeight;
                ctrlItems.AddCtrl(CtrlType::Label, key + QStringLiteral("end"), QStringLiteral("至"), 220,
                                  top, 1000, rowHeight);
                addDateBound(ctrlItems, key + QStringLiteral("end"), caption, key, x, top, 1500, rowHeight,
                             dataType, QDate::currentDate().addDays(1));
                break;
            case Kind::GroupTree:
                break;
            }
        }
    });
}

void InitDynamicControlSql(ControlItems* ctrlItems, QWidget* frm, QWidget* frameParent, int gridType,
                           int mode) {
    if (!ctrlItems) return;
    ErrorBlock("mdlControl", "InitDynamicControlSql", {}, [&] {
        const QString type = QString::number(gridType);
        // Mode 2 has fixed sizes and needs only GridDisp. The other modes join DBTblList for the
        // layout numbers, so a grid type without a row there yields no rows and no panel. Title is
        // the GridDisp caption under a second name, which mode 0 reads.
        const QString sql =
            mode == 2
                ? QStringLiteral("SELECT * From GridDisp Where GridType =") + type +
                      QStringLiteral("  And SQLFlag=1 Order By OrderNo")
                : QStringLiteral("SELECT DBTblList.*, GridDisp.*,GridDisp.Caption AS Title FROM DBTblList "
                                 "INNER JOIN GridDisp ON DBTblList.GridType = GridDisp.GridType  Where "
                                 "GridDisp.GridType=") +
                      type + QStringLiteral(" And SQLFlag=1 Order By GridDisp.OrderNo");
        if (!gDbSys) throw vb::VbError(91, QStringLiteral("系统配置库未打开"));
        vdb::RecordsetPtr rs = gDbSys->OpenRecordset(sql);
        if (!rs) throw vb::VbError(vb::ErrNo::ItemNotFound, gDbSys->LastError());
        if (rs->EOF_()) return;
        ctrlItems->SetForm(frm, frameParent);
        if (mode == 0) ctrlItems->SetRemarkTextBox(frm, 3);
        if (mode == 1)
            InitControlsEx1(*ctrlItems, *rs);
        else
            InitControlsEx(*ctrlItems, *rs, mode);

        // Reached even when a builder stopped early, since its own ErrorBlock ends the failure
        // there; the item may therefore be absent.
        ControlItem* group = ctrlItems->GetItem(QStringLiteral("GroupID"));
        const QString table = GetGroupTable(gridType);
        // The groups come from the session's data connection, not from the configuration database
        // that supplied the columns.
        if (group && group->cmbTree && !group->IsLoadList && !table.isEmpty() && gSession.DbConn) {
            mdlIndex::SetTreeTable(group->cmbTree, table);
            mdlIndex::LoadIndexCmb(group->cmbTree, *gSession.DbConn, 1, 0, QString(), false);
            // No group chosen until the user chooses one: the search covers every group.
            group->cmbTree->setCurrentIndex(-1);
            // Set last, so a load that throws leaves the flag off and a later call can try again.
            group->IsLoadList = true;
        }
    });
}

} // namespace mdlControl
