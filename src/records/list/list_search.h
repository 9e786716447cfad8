#pragma once
// The conditions the list window's query panel, navigation tree and duplicate search hand to the
// list loader. Every value the user typed or picked is bound; a contains-match escapes the user's
// % and _; column names come only from the kind's configuration.
#include "records/list/list_query.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

namespace vdb {
class Vollex11Conn;
}

namespace mdlDoc {

// What the query panel holds when its condition is asked for.
struct PanelQuery {
    int mode = 0; // 0 date range, 1 value
    QString col;  // key of the chosen field
    QDateTime start, end;
    bool startHasTime = false, endHasTime = false; // a bare date covers its whole day
    bool listShown = true;                         // the value list is shown (else the free-text box)
    QString text;                                  // the value list's (or the text box's) text
    bool listItemChosen = false;                   // the text is an item of the list other than "所有"
    QVariant itemData;                             // that item's data
    bool numeric = false;                          // the column holds numbers
    QString caption;                               // the field's caption, for messages
    // The chosen group's restriction ("仅显示选定组").
    QString parentKey;
    QString nodeIndexs;
    bool showSelGroup = false;
};

// The panel's condition; an empty one filters nothing. nullopt with *error set when the value does
// not suit the column (text for a number, a card type not picked from the list).
std::optional<ListCond> PanelCondition(const PanelQuery& q, QString* error);

// True for "", or a comma list of whole numbers.
bool IsIdList(const QString& ids);

// The record column a navigation entry filters: the department lists filter UseDepartMent in the
// equipment and NewDepartMent in the employees; any other list its own code.
QString NavColumn(const QString& tableName, const QString& code);

// What the entries of a navigation list are read from: a table whose rows link by ObjID (empty
// tblName) or a whole query. scope limits the contracts to the groups the user may see.
QString NavEntrySource(const QString& tblName, const QString& contractScope);

// A navigation click: nodeKind is the last letter of the clicked node's key ('C' an entry, 'K' a
// list). The entry's text is bound. With the combination on and a group chosen, the chosen group
// also applies. nullopt with *error set when the kind has no such column (kindColumns in lower case).
struct NavClick {
    QChar nodeKind;
    QString tableName;
    QString listCode; // the Tag of the entry's list
    QString text;
    bool sqlUnion = false;
    QString parentKey;
    QString nodeIndexs;
};
std::optional<ListCond> NavCondition(const NavClick& c, QString* error);

// The whole statement of the duplicate search: the records whose value in the field occurs twice or
// more, ordered by it.
ListCond SameRecordsStatement(const QString& table, const QString& field);

} // namespace mdlDoc
