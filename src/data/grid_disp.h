#pragma once
// Grid layouts: one clsGridDisp per grid type, read from GridList (the grid as a whole) and GridDisp
// (one row per column) and held in the program-wide cache. Start-up fills the cache with the
// grid-wide settings of the running variant's grid types; the columns are read on first use.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace vdb {
class Vollex11Conn;
class Recordset;
} // namespace vdb
namespace vgrid {
class FlexGrid;
}
class QListWidget;
class QTreeWidget;

// One column of a layout.
class clsGridCol {
public:
    QString key;       // the record-set field shown, and the grid's column key
    QString name;      // second name; not filled from the tables
    QString Caption;   // header text
    int Width = 0;     // twips
    int DataType = 0;  // 0 automatic, 8 text, 5 number, 11 Boolean, 7 date
    int Alignment = 0; // 1 left, 4 centre, 7 right
    QString Format;    // "" for none
    bool Hidden = false;
    int OrderNo = 0;   // not filled from the tables
    int SqlNo = 0;     // position in the default sort, 0 = not sorted
    int SQLFlag = 0;   // 1 = offered as a query condition
    int FlagC = 0;     // not filled from the tables
    QString TotalFunc; // "Sum", "Avg" or ""

    bool operator==(const clsGridCol&) const = default;
};

// A run of neighbouring data columns whose equal captions show as one header cell, over all header rows.
struct GridHeaderMerge {
    int firstCol = 0; // grid columns, 1-based like the data columns
    int lastCol = 0;
    QString caption;
    bool operator==(const GridHeaderMerge&) const = default;
};

class clsGridDisp {
public:
    // GridList and GridDisp of the grid type from gDbSys; columns already held are kept and a key
    // held already is not added again. False when the grid type has no GridList or no GridDisp row,
    // or the reading failed (logged); the columns read so far stay.
    bool CreatePage(int gridType);
    // Only the GridDisp rows, from the given connection, formats as stored.
    bool CreatePageEx(vdb::Vollex11Conn& conn, int gridType);

    // Writes the layout back as the grid type's rows, in one transaction: the GridList row (added
    // when missing) takes the fixed rows, frozen columns and function list, and the row height and
    // word wrap when a row height was set; the GridDisp rows become the layout's columns in order:
    // a column kept by key keeps its row (and the columns the layout does not carry), a new column
    // gets a new row, a row whose key the layout lacks is deleted. On failure nothing changes and
    // the failure is logged; false.
    bool WriteToDB(vdb::Vollex11Conn& conn, int gridType);

    void SetFixRows(int n) { m_fixRows = n; }
    int GetFixRows() const { return m_fixRows; }
    void SetFrozeCols(int n) { m_frozenCols = n; }
    int GetFrozeCols() const { return m_frozenCols; }
    void SetFuncList(const QString& list) { m_funcList = list; }
    QString GetFuncList() const { return m_funcList; }
    // A row height of 0 means the smallest one a grid row has: 300 twips.
    void SetRowHeightMin(int twips) { m_rowHeight = twips == 0 ? 300 : twips; }
    // A height below 270 becomes 300, and stays so.
    int GetRowHeightMin();
    // As stored, without the 270 rule: what a grid's minimum row height is set to.
    int StoredRowHeightMin() const { return m_rowHeight; }
    void SetWordWrap(int on) { m_wordWrap = on; }
    int GetWordWrap() const { return m_wordWrap; }
    void SetFixColWidth(int twips) { m_fixColWidth = twips == 0 ? 300 : twips; }
    // The width grid column 0 gets: the stored width, or 250 when that is below 251.
    int GridFixColWidth() const { return m_fixColWidth < 251 ? 250 : m_fixColWidth; }

    // "GridFormatPDFlag" (exactly so) stands for no format.
    static QString GetColFormat(const QString& format);

    // The sort column list built for the grid type, kept so it is built once: one per table alias
    // (empty: none), since a list built with "M." must never reach a query without that alias.
    // Emptying the alias-less one empties them all (the layout was rebuilt).
    QString SearchSqlString(const QString& alias = QString()) const {
        return m_searchSql.value(alias.toLower());
    }
    void SetSearchSqlString(const QString& sql, const QString& alias = QString()) {
        if (sql.isEmpty() && alias.isEmpty())
            m_searchSql.clear();
        else
            m_searchSql.insert(alias.toLower(), sql);
    }

    // Position from 1 (error 9 outside 1..Count) or column key in any letter case (error 5 when missing).
    clsGridCol& Item(int position);
    const clsGridCol& Item(int position) const;
    clsGridCol& Item(const QString& key);
    const clsGridCol& Item(const QString& key) const;
    bool Exists(const QString& key) const { return m_index.contains(key.toLower()); }
    int Count() const { return int(m_cols.size()); }
    // Drops the columns; the grid-wide values stay.
    void Clear();
    // The columns in order.
    auto begin() const { return m_cols.cbegin(); }
    auto end() const { return m_cols.cend(); }

    // Adds a column at the end; error 457 when its key is held already (nothing changes then).
    void Add(const QString& key, const QString& caption, int width, int dataType, int alignment,
             const QString& format, bool hidden, int sqlNo, int sqlFlag, const QString& totalFunc);

    // The header as a grid built with captions shows it: GetFixRows() rows, each holding every
    // column's caption (index 0 is the fixed column, empty); rows 350 high when there is one, else 250.
    QVector<QStringList> HeaderCaptions() const;
    int HeaderRowHeight() const { return m_fixRows == 1 ? 350 : 250; }
    // Neighbouring columns with the same non-empty caption merge into one header cell down all header rows.
    QVector<GridHeaderMerge> HeaderMerges() const;

    // Builds the grid's columns from the layout (column i of the layout is grid column i, column 0
    // the fixed one); with bCaption also the header rows, every one holding the captions, and all
    // data rows are dropped.
    void LoadToGrid(vgrid::FlexGrid* grid, bool bCaption);
    // Re-applies the layout to a grid whose data columns 1..Count already are its columns in order.
    void UpdateGridDisp(vgrid::FlexGrid* grid);
    // Re-applies the layout to the grid's columns found by key, moving them into layout order, and
    // takes the grid's fixed rows and frozen columns; stops at the first column the grid lacks.
    void UpdateGridDispEx(vgrid::FlexGrid* grid);
    // One item per column, in order: the caption as its text, the key as its Qt::UserRole data.
    void LoadToListBox(QListWidget* list);
    // The tree widget's header columns become the layout's columns (key kept as header data).
    void LoadToListView(QTreeWidget* view);
    // Rebuilds the columns from the grid's data columns (header row 0 as captions).
    void LoadFromGrid(const vgrid::FlexGrid* grid);

private:
    QVector<std::shared_ptr<clsGridCol>> m_cols;
    QHash<QString, int> m_index; // lower-case key -> 0-based position
    int m_fixRows = 0;
    int m_frozenCols = 0;
    int m_rowHeight = 0;
    int m_wordWrap = 0;
    int m_fixColWidth = 0;
    QString m_funcList;
    QHash<QString, QString> m_searchSql; // lower-case alias -> column list

    bool addCol(std::shared_ptr<clsGridCol> col); // false when the key is held
    void AddFromRs(vdb::Recordset& rs);
    void writeRows(vdb::Vollex11Conn& conn, int gridType);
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

// The cache key of a grid type: 5101 gives "5101K".
QString GridDispKey(int gridType);

// Start-up, once: the grid-wide settings of the variant's grid types from GridList on gDbSys.
void InitGridDispFromDB();

// The cached layout of a grid type, with its columns: a grid type not cached yet gets an entry with
// one header row and row height 300; an entry without columns reads them (again) from the tables.
// Null for grid type 0.
std::shared_ptr<clsGridDisp> GetGridDisp(int gridType);

// Replaces the grid type's entry with one read anew from the tables (after its rows changed); the
// sort clause is built again on next use. Null for grid type 0.
std::shared_ptr<clsGridDisp> ReloadGridDisp(int gridType);

// The keys of the grid type's confidential columns: the parameter "fieldcrypt" & grid type, each
// key followed by "|" (the text after the last "|" does not count).
QStringList GetConfidentialKeys(int gridType);

} // namespace mdlGridEx
