#pragma once
// Grid layouts: one clsGridDisp per grid type, held in the program-wide cache. Start-up fills the
// cache with the grid-wide settings of the running variant's grid types; columns come later.
#include <QHash>
#include <QString>
#include <memory>

class clsGridDisp {
public:
    void SetFixRows(int n) { m_fixRows = n; }
    int GetFixRows() const { return m_fixRows; }
    void SetFrozeCols(int n) { m_frozenCols = n; }
    int GetFrozeCols() const { return m_frozenCols; }
    void SetFuncList(const QString& list) { m_funcList = list; }
    QString GetFuncList() const { return m_funcList; }
    // A row height of 0 means the smallest one a grid row has: 300 twips.
    void SetRowHeightMin(int twips) { m_rowHeight = twips == 0 ? 300 : twips; }
    int GetRowHeightMin() const { return m_rowHeight; }
    void SetWordWrap(int on) { m_wordWrap = on; }
    int GetWordWrap() const { return m_wordWrap; }

private:
    int m_fixRows = 0;
    int m_frozenCols = 0;
    QString m_funcList;
    int m_rowHeight = 0;
    int m_wordWrap = 0;
};

// Key: the grid type in decimal followed by "K".
class GridDispCache {
public:
    std::shared_ptr<clsGridDisp> Item(const QString& key) const { return m_items.value(key); }
    bool Exists(const QString& key) const { return m_items.contains(key); }
    // False, and nothing added, when the key is taken.
    bool Add(const QString& key, std::shared_ptr<clsGridDisp> item);
    void Remove(const QString& key) { m_items.remove(key); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }

private:
    QHash<QString, std::shared_ptr<clsGridDisp>> m_items;
};

extern GridDispCache gGridDispCache;

namespace mdlGridEx {

// Start-up, once: the grid-wide settings of the variant's grid types from GridList on gDbSys.
void InitGridDispFromDB();

} // namespace mdlGridEx
