#pragma once
// Lists as they travel through the windows: the "|"-joined combo text of a grid column's drop-down,
// and ordered dictionaries of key and name records, from grid layouts and from account-set tables.
#include "core/calc_parm.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

// Key text to a clsCalcParm record, in the order of adding; keys compare exactly (letter case too).
class CalcParmDic {
public:
    using Record = std::shared_ptr<clsCalcParm>;
    bool Exists(const QString& key) const { return m_index.contains(key); }
    // False (and nothing changes) when the key is there already.
    bool Add(const QString& key, Record item);
    Record Item(const QString& key) const { return m_index.value(key); }
    int Count() const { return int(m_items.size()); }
    const QList<Record>& Items() const { return m_items; }
    void Clear() {
        m_items.clear();
        m_index.clear();
    }

private:
    QList<Record> m_items;
    QHash<QString, Record> m_index;
};

namespace mdlSystem {

// The combo text ("|" and each entry after a "|"; "|" alone for no rows) of the named GridDisp
// column over the grid type's columns in OrderNo order, line breaks taken out of each entry; adds
// to dic one record per column key that has a caption (key = Key, name = Caption), the first of a
// key kept. A layout that cannot be read raises; a missing column gives empty entries.
QString GetGridDispColList(int gridType, CalcParmDic& dic, const QString& columnName);
// The same with each entry made of the column key, "_" and the column caption.
QString GetGridDispKeyCaptionList(int gridType, CalcParmDic& dic);
// The key of the first record (in the order of adding) whose name is exactly the name; "" for an
// empty name or none.
QString GetCalcParmKey(const CalcParmDic& dic, const QString& name);
// Adds one record per row of the account-set table (by OrderNo) with an ID: key = ID + "K",
// name = Name. A table that cannot be read raises. Always returns "".
QString LoadDicByTable(const QString& tableName, CalcParmDic& dic);
// The account-set table's column names, comma-separated, long binary columns left out; "" for an
// empty name. A table that cannot be read raises.
QString GetTableFieldList(const QString& tableName);

} // namespace mdlSystem
