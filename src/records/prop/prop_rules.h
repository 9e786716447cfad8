#pragma once
// The rules of the list window's property tabs that need no window: which configuration rows make
// the tabs, the statement that lists a tab's rows for the selected record (values bound), which tab
// buttons a content kind offers, the order header a tab row opens, the joining of mail addresses
// and the copy of tab rows onto other records.
#include "core/shared_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

namespace vdb {
class Recordset;
class Vollex11Conn;
} // namespace vdb

namespace mdlDoc {

// Where a tab record is read from: a module tab (TabPropM), a record-kind tab of a tab set
// (TabPropInfo or the window's own tab table) or a record kind (DBTblList).
enum class TabSource { Module, TabSet, Kind };

// The statement of the module tabs of a tab set.
QString ModuleTabStatement(long propID);

struct TabSetStatement {
    QString sql;
    QVariantList values;
    TabSource source = TabSource::TabSet;
};
// The statement of the record-kind tabs: the rows of the tab table for the tab set (of the module
// tab objID when it is above 0), or, for tab set -1, the record kinds of the comma list `kinds`
// in ID order. nullopt when the list of kinds holds anything but whole numbers (or nothing).
std::optional<TabSetStatement> KindTabStatement(const QString& propTable, long propID, long objID,
                                                const QString& kinds);

// One tab record from the current row. A column the row set lacks leaves the field as it was;
// empty or Null yes/no columns read as no.
clsProp ReadTabRow(vdb::Recordset& rs, TabSource source, int tabIndex);

// The tab set id a window reads: 0 stands for the window's module; module 4213 always reads 34.
long EffectivePropID(long propID, long softID);

// The rows of a grid tab for the selected record: the select with its sort clause and the part
// after "From" (source and condition) for the totals, and the bound values.
struct PropRowsQuery {
    QString sql;
    QString fromWhere;
    QVariantList values;
};
// fieldList: the tab's cached column list ("*" when empty). code and name: the selected record's
// Code and Name (order tabs); gridType: the window's kind (approval history tabs).
// receiptsByCode: an order tab over "Hotel_SFB" lists the receipts that name the record's Code
// (the second form's rule).
PropRowsQuery PropRowsStatement(const clsProp& tab, qint64 recordID, long gridType, const QString& code,
                                const QString& name, const QString& fieldList, const QString& sortClause,
                                bool receiptsByCode = false);

// The statement of the file rows of a picture tab; withDates asks for FileDate and NoteF (table
// browse mode), memo takes the remark from MemoF (file tables without Remark).
QString PictureRowsStatement(const QString& table, bool withDates, bool memo, const QString& sortClause);

// The child rows of a tab row: the lines of an order (by its Code) or the rows whose PID is the row's
// ID. nullopt when the tab has no child rows.
struct ChildRowsQuery {
    QString sql;
    QVariantList values;
};
std::optional<ChildRowsQuery> ChildRowsStatement(const clsProp& tab, const QString& rowCode,
                                                 const QString& rowID, const QString& orderLineTable);

// Which buttons of the tab toolbar show for a content kind: nullopt = left as it was.
struct PropToolbarState {
    std::optional<bool> add, edit, del, rename, find, import, exportBtn, design, showSum;
    QString editCaption;             // "修改", or "保存修改" on rich-text tabs
    std::optional<int> toolRowTwips; // the toolbar row's height, when the kind fixes it
};
PropToolbarState ToolbarFor(int controlType, int gridType, int imgBrowMode);

// The order header of a tab row (operation 2 add, 3 edit), as the order window gets it.
struct TabOrder {
    QString Code;
    qint64 ObjID = 0;
    QString CustomerCode;
    QString Vender;
    QString Customer;
    QString OldCode;
    long OrderType = 0;
    long OperType = 0;
    // The kind the header is read as: 51 for tab kind 3651.
    long ReadType = 0;
};
TabOrder OrderHeaderFor(const clsProp& tab, long operation, qint64 masterID, const QString& masterCode,
                        const QString& masterName, const QString& rowCode, const QString& rowOrderType);

// The mail list of the Email texts in order: empty texts before the first address are skipped, each
// later one gives an empty entry between two ";".
QString JoinEmails(const QStringList& emails);
// "mailto:" and the list with every character outside the unreserved set percent-encoded, ";" kept.
QString MailtoUrl(const QString& list);

// Copies the source rows (IDs, in the given order) of the table to every target record except the
// master: each copy gets the target's ObjID and the next consecutive ID after the table's highest.
// One transaction: all copies or none. Returns the number of rows written; raises on failure.
// progress, when given, gets i * 100 / targets (rounded) after the target at index i.
int CopyPropRows(vdb::Vollex11Conn& conn, const QString& table, const QList<qint64>& sourceIDs,
                 const QList<qint64>& targets, qint64 master, const std::function<void(int)>& progress = {});

} // namespace mdlDoc
