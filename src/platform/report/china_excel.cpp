/*
 * Holds a report sheet, shows it in a table widget for viewing and designing, fills it from bound
 * tables and prints or exports it. Opening a file replaces the sheet and drops the bound tables;
 * tables are then bound, Recalculate computes, and printing follows. For a template Recalculate
 * may keep only the computed rows in m_rows: printing and page counting read those directly, while
 * sheet() first fills the real sheet from them through settle(). Edits go through sheet() and end
 * in changed(), which marks the view stale and queues one refresh. Log, notice, printer and PDF
 * folder settings are shared by the whole process behind one lock.
 */
#include "platform/report/china_excel.h"

#include "platform/db/recordset.h"
#include "platform/report/rpt_draw.h"
#include "platform/report/rpt_file.h"
#include "platform/report/rpt_fill_rows.h"
#include "platform/report/rpt_formula.h"
#include "platform/report/rpt_query.h"
#include "platform/report/web_fetch.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vrpt {

namespace {

// Settings common to every report of the process; each access in this code holds lock.
struct ReportHooks {
    QMutex lock;
    std::function<void(const QString&, const QString&)> log;
    std::function<void(const QString&)> notice;
    QString currentPrinter;
    QString pdfFolder;
    // Asked anew each time the folder is needed; a non-empty answer goes before pdfFolder.
    std::function<QString()> pdfFolderSource;
    int webTimeoutMs = 10000;
};
// Made on first use, so it is ready even for a caller that runs during static initialisation.
ReportHooks& Hooks() {
    static ReportHooks h;
    return h;
}

// Paints the sheet's cells as the printed page draws them, so that borders, slashes, money columns,
// fonts and alignments set while designing show at once; the selection lies over them.
class SheetCellDelegate : public QStyledItemDelegate {
public:
    SheetCellDelegate(const ChinaExcel& owner, QObject* parent) : QStyledItemDelegate(parent), m_owner(owner) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const RptSheet& sheet = m_owner.Sheet();
        // The table counts from 0, the sheet from 1.
        const int r = index.row() + 1, c = index.column() + 1;
        if (!sheet.valid(r, c)) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const RptCell& cell = sheet.at(r, c);
        // A bound field not yet filled shows its name.
        QString text = cell.text;
        if (!cell.dataField.isEmpty() && FormattedText(cell).isEmpty()) text = QLatin1Char('#') + cell.dataField;
        p->save();
        // Faint guides at the cell's own right and bottom edge, under what the cell draws: a border
        // lies on the edge it shares with the next cell, as on paper, and is not painted over.
        p->setPen(QPen(QColor(218, 218, 218), 0));
        p->drawLine(option.rect.topRight(), option.rect.bottomRight());
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        DrawSheetCell(*p, QRectF(option.rect), cell, text, sheet);
        p->restore();
        // The shade goes on after the cell, at alpha 60 of 255, so text and borders still show
        // through it.
        if (option.state & QStyle::State_Selected) {
            QColor shade = option.palette.color(QPalette::Highlight);
            shade.setAlpha(60);
            p->fillRect(option.rect, shade);
        }
        if (option.state & QStyle::State_HasFocus) {
            p->save();
            p->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
            // A pen 2 wide reaches 1 to each side of its line; drawn 1 inside the edge, the frame
            // stays within the cell.
            p->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
            p->restore();
        }
    }

private:
    // The sheet is read through the owner at each paint and no copy is kept, so a cell is drawn
    // from its present state and not from the table item.
    const ChinaExcel& m_owner;
};

} // namespace

void SetReportLog(std::function<void(const QString&, const QString&)> log) {
    QMutexLocker l(&Hooks().lock);
    Hooks().log = std::move(log);
}
void SetReportNotice(std::function<void(const QString&)> notice) {
    QMutexLocker l(&Hooks().lock);
    Hooks().notice = std::move(notice);
}
// The handler is copied under the lock and called after it is released. The mutex is not
// recursive: a handler that logs again or sets another hook would otherwise block itself. Without
// a handler the text is dropped.
void ReportLog(const QString& procedure, const QString& text) {
    std::function<void(const QString&, const QString&)> f;
    {
        QMutexLocker l(&Hooks().lock);
        f = Hooks().log;
    }
    if (f) f(procedure, text);
}
// Copies the handler first and calls it unlocked, for the same reason as ReportLog.
void ReportNotice(const QString& text) {
    std::function<void(const QString&)> f;
    {
        QMutexLocker l(&Hooks().lock);
        f = Hooks().notice;
    }
    if (f) f(text);
}
void SetCurrentPrinter(const QString& name) {
    QMutexLocker l(&Hooks().lock);
    Hooks().currentPrinter = name;
}
QString CurrentPrinter() {
    QMutexLocker l(&Hooks().lock);
    return Hooks().currentPrinter;
}
void SetPdfOutputFolder(const QString& folder) {
    QMutexLocker l(&Hooks().lock);
    Hooks().pdfFolder = folder;
}
void SetPdfOutputFolderSource(std::function<QString()> source) {
    QMutexLocker l(&Hooks().lock);
    Hooks().pdfFolderSource = std::move(source);
}
// The folder source is asked first, then the fixed folder is used, and with neither the system's
// temporary folder. The folder is not created here; PrintDirect does that.
QString PdfOutputFolder() {
    std::function<QString()> source;
    QString fixed;
    {
        QMutexLocker l(&Hooks().lock);
        source = Hooks().pdfFolderSource;
        fixed = Hooks().pdfFolder;
    }
    // Called outside the lock, since the source may itself use these settings.
    const QString asked = source ? source() : QString();
    if (!asked.isEmpty()) return asked;
    return fixed.isEmpty() ? QDir::tempPath() : fixed;
}
void SetWebPictureTimeout(int ms) {
    QMutexLocker l(&Hooks().lock);
    // Zero or a negative time becomes 1 ms.
    Hooks().webTimeoutMs = std::max(1, ms);
}

// Builds the table and menu and connects the table's signals to the sheet. Editing stays off until
// SetDesignMode turns it on.
ChinaExcel::ChinaExcel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChinaExcel"));
    m_view = new QTableWidget(this);
    m_view->setObjectName(QStringLiteral("vsSheet"));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setItemDelegate(new SheetCellDelegate(*this, m_view));
    // The cells draw their own guides, so that the sheet's borders are not hidden under the grid.
    m_view->setShowGrid(false);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
    m_userMenu = new QMenu(this);
    m_userMenu->setObjectName(QStringLiteral("mnuUser"));
    connect(m_view, &QTableWidget::currentCellChanged, this, [this](int r, int c, int, int) {
        // The table reports -1 when no cell is current; the last selection is then kept.
        if (r < 0 || c < 0) return;
        // Selection fields count from 1 like the sheet: table cell (0, 2) is stored as row 1,
        // column 3.
        m_selR1 = m_selR2 = r + 1;
        m_selC1 = m_selC2 = c + 1;
        emit CellChange(r + 1, c + 1);
    });
    connect(m_view, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto ranges = m_view->selectedRanges();
        // An emptied selection leaves the fields as they were. With several ranges marked, only
        // the first one counts.
        if (ranges.isEmpty()) return;
        m_selR1 = ranges.first().topRow() + 1;
        m_selC1 = ranges.first().leftColumn() + 1;
        m_selR2 = ranges.first().bottomRow() + 1;
        m_selC2 = ranges.first().rightColumn() + 1;
    });
    connect(m_view, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        // refreshView sets item texts too, and each one arrives here. Without the m_filling test
        // the shown, formatted text would be written back into the sheet and SetCellText would
        // clear the formulas.
        if (m_filling || !m_design) return;
        const int r = it->row() + 1, c = it->column() + 1;
        if (!sheet().valid(r, c)) return;
        const QString t = it->text();
        // A leading equals sign makes it a formula: "=A1+B1" is handed on as "A1+B1".
        if (t.startsWith('=')) SetCellFormula(r, c, t.mid(1));
        else SetCellText(r, c, t);
    });
    // A row or column sized by dragging its header's edge while designing is the template's own
    // size: the sheet, and so the saved file, keeps it.
    connect(m_view->verticalHeader(), &QHeaderView::sectionResized, this, [this](int i, int, int px) {
        // refreshView resizes sections as well, and its whole pixels must not replace the sheet's
        // own fractional sizes; m_filling keeps them out.
        if (m_filling || !m_design || i >= sheet().rowCount()) return;
        sheet().setRowHeight(i + 1, px);
        // Only the modified mark is set and not changed(): the header already shows the new size.
        m_modified = true;
    });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int i, int, int px) {
        if (m_filling || !m_design || i >= sheet().colCount()) return;
        sheet().setColWidth(i + 1, px);
        m_modified = true;
    });
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // An empty menu is not opened. The position comes in the viewport's coordinates and the
        // popup wants the screen's.
        if (!m_userMenu->actions().isEmpty()) m_userMenu->popup(m_view->viewport()->mapToGlobal(at));
    });
}

ChinaExcel::~ChinaExcel() = default;

// The way to the sheet for nearly all code here: a computed report is filled first, so callers
// never see the bare template in place of its result. Use m_sheetData directly only where m_rows
// is known to be null or is handled.
RptSheet& ChinaExcel::sheet() {
    settle();
    return m_sheetData;
}

const RptSheet& ChinaExcel::sheet() const {
    settle();
    return m_sheetData;
}

// Turns a report that was only computed into a filled sheet, once; with m_rows null there is
// nothing to do. It is const because plain reading can be what triggers it.
void ChinaExcel::settle() const {
    if (!m_rows) return;
    // Cleared before the filling, so that a call of sheet() from here on returns at once and does
    // not fill a second time.
    m_rows.reset();
    RptLists lists;
    for (const auto& [k, v] : m_lists) lists[k] = v.get();
    // emplace does not replace an entry, so a list bound by the program wins over a template query
    // of the same name, as in Recalculate.
    for (const auto& [k, v] : m_queryLists) lists.emplace(k, v.get());
    FillSheet(m_sheetData, m_main.get(), m_detail.get(), lists);
    // The failed formulas were logged when the report was computed.
    ComputeFormulas(m_sheetData, {});
    // Only now may the query tables go: lists held bare pointers to them during the filling.
    m_queryLists.clear();
}

// Forgets the computed rows and every bound table; takeSheet calls it before a new sheet moves in.
void ChinaExcel::resetData() {
    // The sheet is replaced next: the computed report need not be filled.
    m_rows.reset();
    m_queryLists.clear();
    m_main.reset();
    m_detail.reset();
    m_lists.clear();
}

// To be called after a change that shows. A hidden widget, or one with redrawing off, is only
// marked stale; showEvent or SetRedraw(true) catches up later.
void ChinaExcel::changed() {
    m_modified = true;
    m_viewStale = true;
    // One refresh after a run of changes, not one per cell.
    if (isVisible() && m_redraw && !m_refreshQueued) {
        m_refreshQueued = true;
        // Setting 100 cells in a loop queues one call: the first sets m_refreshQueued, the other
        // 99 find it set. The call runs when control is back in the event loop, and Qt drops it if
        // the widget is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_refreshQueued = false;
                // Redraw, SetRedraw or showEvent may have refreshed the view in the meantime; then
                // there is nothing left to draw.
                if (m_viewStale) refreshView();
            },
            Qt::QueuedConnection);
    }
}

// A file is read whole before the sheet is touched: one that cannot be used leaves the sheet, its
// data, its modified mark and its file name as they were, so that a later save writes the template
// that was open and never an empty sheet over it. Callers go by the result.
bool ChinaExcel::OpenFile(const QString& path) {
    RptSheet s;
    QString err;
    if (!LoadTemplateFile(path, s, &err)) {
        m_lastError = err;
        ReportLog(QStringLiteral("OpenFile"), err);
        return false;
    }
    takeSheet(std::move(s));
    m_fileName = path;
    return true;
}

// Reads into a sheet of its own first, like OpenFile, so a failure changes nothing but
// m_lastError. m_fileName is left as it was, and the second argument is not used.
bool ChinaExcel::OpenExcelFile(const QString& path, int) {
    RptSheet s;
    QString err;
    if (!LoadWorkbookFile(path, s, &err)) {
        m_lastError = err;
        ReportLog(QStringLiteral("OpenExcelFile"), err);
        return false;
    }
    takeSheet(std::move(s));
    return true;
}

void ChinaExcel::takeSheet(RptSheet&& s) {
    // Must come before sheet() below: with m_rows gone, settle() has nothing to do, and the old
    // report is not filled just to be overwritten.
    resetData();
    sheet() = std::move(s);
    m_lastError.clear();
    m_modified = false;
    m_viewStale = true;
    if (isVisible()) refreshView();
}

// Saves what sheet() gives, so a computed report is filled first and saved with its data. The file
// name and the modified mark change only on success.
bool ChinaExcel::SaveFile(const QString& path) {
    QString err;
    if (!SaveTemplateFile(sheet(), path, &err)) {
        m_lastError = err;
        ReportLog(QStringLiteral("SaveFile"), err);
        return false;
    }
    m_fileName = path;
    m_modified = false;
    return true;
}

bool ChinaExcel::ExportExcelFile(const QString& path) {
    if (m_refused) return false; // m_lastError says why
    QString err;
    if (!ExportWorkbookFile(sheet(), path, &err)) {
        m_lastError = err;
        ReportLog(QStringLiteral("ExportExcelFile"), err);
        return false;
    }
    return true;
}

QVariant ChinaExcel::SaveSnapshot() const { return SheetToJson(sheet()); }

bool ChinaExcel::LoadSnapshot(const QVariant& v) {
    RptSheet s;
    // Parsed into a local sheet, so an unreadable snapshot leaves the present one alone; the
    // reason goes to m_lastError.
    if (!SheetFromJson(v.toByteArray(), s, &m_lastError)) return false;
    m_rows.reset(); // replaced, so never filled
    m_queryLists.clear();
    // The sheet is replaced but the bound tables stay, unlike in takeSheet, so Recalculate can run
    // on the restored sheet with the same data. The restored sheet counts as modified.
    m_sheetData = std::move(s);
    changed();
    return true;
}

// Binds a detail list alone and drops any main one. The rows are read into a table of the report's
// own; null unbinds the list.
void ChinaExcel::SetRecordset(vdb::Recordset* detail) {
    settle(); // a computed report keeps the lists it was computed from
    m_main.reset();
    m_detail = detail ? std::make_shared<RptTable>(TableFromRecordset(*detail)) : nullptr;
}

void ChinaExcel::SetMainSubRecordsets(vdb::Recordset* main, vdb::Recordset* detail) {
    settle(); // a computed report keeps the lists it was computed from
    m_main = main ? std::make_shared<RptTable>(TableFromRecordset(*main)) : nullptr;
    m_detail = detail ? std::make_shared<RptTable>(TableFromRecordset(*detail)) : nullptr;
}

// Shares the given tables instead of reading them from a recordset; null unbinds either one.
void ChinaExcel::SetTables(std::shared_ptr<RptTable> main, std::shared_ptr<RptTable> detail) {
    settle(); // a computed report keeps the lists it was computed from
    m_main = std::move(main);
    m_detail = std::move(detail);
}

void ChinaExcel::SetListRecordset(const QString& name, vdb::Recordset* rs) {
    SetListTable(name, rs ? std::make_shared<RptTable>(TableFromRecordset(*rs)) : nullptr);
}

// Names are trimmed and compared in lower case, so " Detail " binds the detail list. Main and
// detail have their own fields, any other name goes to m_lists, and a null table removes the
// binding.
void ChinaExcel::SetListTable(const QString& name, std::shared_ptr<RptTable> table) {
    settle(); // a computed report keeps the lists it was computed from
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("main")) m_main = std::move(table);
    else if (key == QLatin1String("detail")) m_detail = std::move(table);
    else if (table) m_lists[key] = std::move(table);
    else m_lists.erase(key);
}

// Names the lists bound by the program; those read by the template's own queries are not among
// them.
QStringList ChinaExcel::BoundListNames() const {
    QStringList names;
    if (m_main) names << QStringLiteral("main");
    if (m_detail) names << QStringLiteral("detail");
    for (const auto& [k, v] : m_lists) names << k;
    return names;
}

// The pointer is borrowed: it may dangle once the list is bound anew or the report is reset. Null
// means no such list.
const RptTable* ChinaExcel::BoundList(const QString& name) const {
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("main")) return m_main.get();
    if (key == QLatin1String("detail")) return m_detail.get();
    auto it = m_lists.find(key);
    return it == m_lists.end() ? nullptr : it->second.get();
}

// Adds a query to the template, or replaces the one of that name. False for a name that is not
// plain, is main or detail, or is already bound by the program, as that list would hide the
// query's.
bool ChinaExcel::SetQuery(const RptQuery& query) {
    const QString key = query.name.trimmed().toLower();
    if (!IsReportPlainName(key) || key == QLatin1String("main") || key == QLatin1String("detail") || m_lists.count(key))
        return false;
    RptQuery q = query;
    q.name = key;
    auto it = std::find_if(sheet().queries.begin(), sheet().queries.end(), [&](const RptQuery& x) { return x.name == key; });
    if (it == sheet().queries.end()) sheet().queries.push_back(q);
    else *it = q;
    // Queries do not show in the table, so no refresh is needed.
    m_modified = true;
    return true;
}

// Computes the report from the bound tables and the template's own queries. The result is either
// m_rows, from which it can be printed unfilled, or a filled sheet when the rows cannot be made or
// the sheet is no template.
void ChinaExcel::Recalculate() {
    // An earlier computed report is filled first, so that its lists are not mixed with those read
    // now.
    settle();
    RptLists lists;
    for (const auto& [k, v] : m_lists) lists[k] = v.get();
    std::map<QString, std::shared_ptr<RptTable>> read;
    // Each run decides anew: a refusal holds only until the next Recalculate.
    m_refused = false;
    if (sheet().isTemplate && !sheet().queries.empty()) {
        // The template's own lists: a list that cannot be read stays empty, the rest still prints;
        // a list refused its table stops the whole print.
        QStringList failures;
        read = ReadTemplateQueries(sheet(), m_conn.get(), m_main.get(), &failures, &m_refused);
        for (const QString& f : failures) ReportLog(QStringLiteral("Recalculate"), f);
        // Computing goes on after a refusal, but m_refused makes PrintTo, PrintDirect, PrintToPdf
        // and ExportExcelFile return false, and m_lastError keeps the reasons for them.
        if (m_refused) {
            failures << QStringLiteral("报表不能打印。");
            m_lastError = failures.join(QLatin1Char('\n'));
        }
        if (!failures.isEmpty()) ReportNotice(failures.join(QLatin1Char('\n')));
        // lists holds bare pointers, so read has to live until the computing is done. A list
        // already bound keeps its place.
        for (const auto& [k, v] : read) lists.emplace(k, v.get());
    }
    const RptLog log = [](const QString& proc, const QString& text) { ReportLog(proc, text); };
    if (m_sheetData.isTemplate) {
        // Computed without laying out the filled sheet; it is filled when something reads it.
        m_rows = RptFilledRows::Make(m_sheetData, m_main.get(), m_detail.get(), lists, log);
        // Null means this template could not be computed that way; the sheet is then filled
        // directly below.
        if (m_rows) {
            // settle() may fill the sheet much later and needs the same tables. Moving the map
            // keeps them alive, and the pointers to them stay good.
            m_queryLists = std::move(read);
            // A visible view refreshes and so fills the sheet soon after; a hidden report that is
            // only printed is spared that work.
            changed();
            return;
        }
    }
    // Filling puts the data in place first; the formulas are then computed over the filled cells.
    FillSheet(m_sheetData, m_main.get(), m_detail.get(), lists);
    ComputeFormulas(m_sheetData, log);
    changed();
}

void ChinaExcel::SetRowCount(int n) {
    sheet().resize(n, sheet().colCount());
    changed();
}

void ChinaExcel::SetColCount(int n) {
    sheet().resize(sheet().rowCount(), n);
    changed();
}

// A place outside the sheet reads as empty text; the other cell getters likewise give an empty
// string or 0.
QString ChinaExcel::GetCellText(int r, int c) const {
    const RptCell* cell = sheet().cell(r, c);
    return cell ? cell->text : QString();
}

void ChinaExcel::SetCellText(int r, int c, const QString& text) {
    if (!sheet().valid(r, c)) return;
    sheet().at(r, c).text = text;
    // Plain text takes the formula's place, so no formula is left that could compute over it.
    sheet().at(r, c).formula.clear();
    changed();
}

QString ChinaExcel::GetCellFormula(int r, int c) const {
    const RptCell* cell = sheet().cell(r, c);
    return cell ? cell->formula : QString();
}

// The formula is stored without its equals sign: " =A1*2" becomes "A1*2". Nothing is computed
// here; that takes RefreshRange or Recalculate.
void ChinaExcel::SetCellFormula(int r, int c, const QString& formula) {
    if (!sheet().valid(r, c)) return;
    QString f = formula.trimmed();
    if (f.startsWith('=')) f.remove(0, 1);
    sheet().at(r, c).formula = f;
    changed();
}

QString ChinaExcel::GetCellDataField(int r, int c) const {
    const RptCell* cell = sheet().cell(r, c);
    return cell ? cell->dataField : QString();
}

void ChinaExcel::SetCellDataField(int r, int c, const QString& field) {
    if (!sheet().valid(r, c)) return;
    sheet().at(r, c).dataField = field;
    changed();
}

int ChinaExcel::GetCellUserValue(int r, int c) const {
    const RptCell* cell = sheet().cell(r, c);
    return cell ? cell->userValue : 0;
}

// Applies f to each cell of a range whose corners may come in any order, cut to the sheet: corners
// (3, 2) and (1, 9) on a sheet of 5 columns give rows 1 to 3, columns 2 to 5. One changed() serves
// the whole range. f must not resize the sheet, as it gets a reference into it.
template <class F> void ChinaExcel::forRange(int r1, int c1, int r2, int c2, F f) {
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    r1 = std::max(r1, 1);
    c1 = std::max(c1, 1);
    r2 = std::min(r2, sheet().rowCount());
    c2 = std::min(c2, sheet().colCount());
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) f(sheet().at(r, c));
    changed();
}

void ChinaExcel::SetCellUserValue(int r1, int c1, int r2, int c2, int n) {
    forRange(r1, c1, r2, c2, [n](RptCell& c) { c.userValue = n; });
}

QString ChinaExcel::GetCellUserString(int r, int c) const {
    const RptCell* cell = sheet().cell(r, c);
    return cell ? cell->userString : QString();
}

void ChinaExcel::SetCellUserString(int r1, int c1, int r2, int c2, const QString& text) {
    forRange(r1, c1, r2, c2, [&text](RptCell& c) { c.userString = text; });
}

namespace {
// A cell's picture from the web is never taken larger than this.
constexpr qint64 kMaxWebPicture = 64LL * 1024 * 1024;
} // namespace

// Sets a cell's picture from a file or from the web. On failure the cell keeps the picture it had,
// and the failure is logged.
bool ChinaExcel::LoadCellPicture(int r, int c, const QString& path, int mode) {
    if (!sheet().valid(r, c)) return false;
    QImage img;
    const bool web = path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (web) {
        int timeout;
        {
            // Only the value is taken under the lock; holding it during the fetch would stop
            // logging and the other settings until the answer came.
            QMutexLocker l(&Hooks().lock);
            timeout = Hooks().webTimeoutMs;
        }
        QByteArray data;
        // A failed fetch and bytes that are no picture both leave img null and end in the check
        // below.
        if (vweb::Fetch(path, timeout, kMaxWebPicture, &data, nullptr)) img.loadFromData(data);
    } else {
        img.load(path);
    }
    if (img.isNull()) {
        ReportLog(QStringLiteral("LoadCellPicture"), QStringLiteral("图片无法载入：%1").arg(path));
        return false;
    }
    RptCell& cell = sheet().at(r, c);
    cell.picture = img;
    cell.pictureMode = mode;
    // Only a web address is kept beside the image; a local file leaves its pixels alone and an
    // empty path.
    cell.picturePath = web ? path : QString();
    changed();
    return true;
}

// The column numbers are cut to the sheet but not swapped: with c1 greater than c2 no width is
// set. The last argument is not used.
void ChinaExcel::SetColWidth(int c1, int c2, double px, int) {
    for (int c = std::max(1, c1); c <= std::min(c2, sheet().colCount()); ++c) sheet().setColWidth(c, px);
    changed();
}

void ChinaExcel::SetRowHeight(int r1, int r2, double px) {
    for (int r = std::max(1, r1); r <= std::min(r2, sheet().rowCount()); ++r) sheet().setRowHeight(r, px);
    changed();
}

double ChinaExcel::GetColWidth(int c) const {
    return sheet().colWidth(c);
}

double ChinaExcel::GetRowHeight(int r) const {
    return sheet().rowHeight(r);
}

void ChinaExcel::InsertCellRange(int r1, int c1, int, int c2, bool) {
    sheet().shiftCellsDown(r1, c1, c2, 1);
    changed();
}

// The place handed on is the one after row: row 3 with count 2 asks for two rows at 4. The last
// row is allowed too, which adds at the end. The last two arguments are not used.
void ChinaExcel::InsertRows(int row, int count, int, int) {
    if (count <= 0 || row < 1 || row > sheet().rowCount()) return;
    sheet().insertRows(row + 1, count, row);
    changed();
}

void ChinaExcel::DeleteRows(int row, int count) {
    sheet().removeRows(row, count);
    changed();
}

void ChinaExcel::SetRangeNumberFormat(int r1, int c1, int r2, int c2, int kind, int decimals) {
    forRange(r1, c1, r2, c2, [=](RptCell& c) {
        c.numberKind = kind;
        c.decimals = decimals;
    });
}

// Mind the order of the arguments: both rows, then both columns, unlike the range methods that
// take r1, c1, r2, c2. In the QRect the column is x and the row is y.
void ChinaExcel::MergeCells(int r1, int r2, int c1, int c2) {
    sheet().merge(QRect(QPoint(std::min(c1, c2), std::min(r1, r2)), QPoint(std::max(c1, c2), std::max(r1, r2))));
    changed();
}

void ChinaExcel::SetRangeHorzAlign(int r1, int c1, int r2, int c2, int align) {
    forRange(r1, c1, r2, c2, [=](RptCell& c) { c.hAlign = align; });
}

void ChinaExcel::SetRangeWrap(int r1, int c1, int r2, int c2, bool wrap) {
    forRange(r1, c1, r2, c2, [=](RptCell& c) { c.wrap = wrap; });
}

namespace {

// The sides a border kind touches on one cell of the range r (x column, y row).
int BorderBitsOfKind(int kind, const QRect& r, int row, int col) {
    const bool top = row == r.top(), bottom = row == r.bottom(), left = col == r.left(), right = col == r.right();
    // Outer sides lie on the range's edge, inner ones between its cells. In rows 2 to 4, columns 1
    // to 3, the cell at row 2, column 1 has top and left as outer sides, bottom and right as inner
    // ones.
    int outer = (top ? BorderTop : 0) | (bottom ? BorderBottom : 0) | (left ? BorderLeft : 0) | (right ? BorderRight : 0);
    const int innerH = (top ? 0 : BorderTop) | (bottom ? 0 : BorderBottom);
    const int innerV = (left ? 0 : BorderLeft) | (right ? 0 : BorderRight);
    switch (kind) {
    case 0: return BorderAll;
    case 1: return outer;
    case 2: return top ? BorderTop : 0;
    case 3: return bottom ? BorderBottom : 0;
    case 4: return left ? BorderLeft : 0;
    case 5: return right ? BorderRight : 0;
    // Kinds 6 and 7 take two opposite edges of the range: top and bottom, or left and right.
    case 6: return outer & (BorderTop | BorderBottom);
    case 7: return outer & (BorderLeft | BorderRight);
    case 8: return innerH | innerV;
    case 9: return innerH;
    case 10: return innerV;
    default: return 0;
    }
}

} // namespace

// Adds the sides the kind names to each cell of the range; sides drawn before stay.
void ChinaExcel::DrawBorder(int r1, int c1, int r2, int c2, int style, int colour, int kind) {
    const QRect range = QRect(QPoint(c1, r1), QPoint(c2, r2)).normalized();
    // A negative style means the current one, m_lineStyle; one too high becomes the last style.
    const int lineStyle = style < 0 ? m_lineStyle : std::min(style, int(LineStyleCount) - 1);
    // The colour is 0xRRGGBB. Zero or less stores an invalid QColor, that is, no colour of its
    // own.
    const QColor pen = colour > 0 ? QColor::fromRgb(QRgb(colour & 0xffffff)) : QColor();
    for (int r = std::max(1, range.top()); r <= std::min(range.bottom(), sheet().rowCount()); ++r)
        for (int c = std::max(1, range.left()); c <= std::min(range.right(), sheet().colCount()); ++c) {
            // Sides are judged by the range as given, not as cut to the sheet: for rows 0 to 2,
            // row 1 is no top row and gets no top edge.
            const int bits = BorderBitsOfKind(kind, range, r, c);
            // A cell without a side to draw is left out, since style and colour are held once per
            // cell and would restyle the sides it already has.
            if (!bits) continue;
            RptCell& cell = sheet().at(r, c);
            cell.borders |= bits;
            cell.borderStyle = lineStyle;
            cell.borderColor = pen;
        }
    changed();
}

// Takes away the sides DrawBorder would add for the same kind; the cell's line style and colour
// stay.
void ChinaExcel::ClearBorder(int r1, int c1, int r2, int c2, int kind) {
    const QRect range = QRect(QPoint(c1, r1), QPoint(c2, r2)).normalized();
    for (int r = std::max(1, range.top()); r <= std::min(range.bottom(), sheet().rowCount()); ++r)
        for (int c = std::max(1, range.left()); c <= std::min(range.right(), sheet().colCount()); ++c)
            sheet().at(r, c).borders &= ~BorderBitsOfKind(kind, range, r, c);
    changed();
}

// Gives the border's colour as 0xRRGGBB, not its sides. 0 stands for no colour set or no such
// cell; the last argument is not used.
int ChinaExcel::GetCellBorder(int r, int c, int) const {
    const RptCell* cell = sheet().cell(r, c);
    return cell && cell->borderColor.isValid() ? int(cell->borderColor.rgb() & 0xffffff) : 0;
}

// Writes a sum under each column of the range: rows 2 to 5 of the third column put "Sum(C2:C5)"
// into row 6. A kind other than 3 does nothing. The sums are only stored here, not computed.
void ChinaExcel::SetRangeTotal(int r1, int c1, int r2, int c2, int kind) {
    if (kind != 3) return;
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    // The total needs a row below the range: with r2 = 10 on a sheet of 10 rows it grows to 11.
    if (r2 >= sheet().rowCount()) SetRowCount(r2 + 1);
    for (int c = std::max(1, c1); c <= std::min(c2, sheet().colCount()); ++c)
        SetCellFormula(r2 + 1, c, QStringLiteral("Sum(%1%2:%1%3)").arg(ColumnLetters(c)).arg(r1).arg(r2));
}

// Computes the formulas of the whole sheet whatever range is given, as a formula may depend on
// cells outside it. The data is not filled again.
void ChinaExcel::RefreshRange(int, int, int, int) {
    ComputeFormulas(sheet(), [](const QString& proc, const QString& text) { ReportLog(proc, text); });
    changed();
}

// A cell is either the head of a money column or a money amount; this and SetFinanceType each
// clear the other's mark.
void ChinaExcel::SetFinanceHeadType(int r1, int c1, int r2, int c2) {
    forRange(r1, c1, r2, c2, [](RptCell& c) {
        c.moneyHead = true;
        c.money = false;
    });
}

void ChinaExcel::SetFinanceType(int r1, int c1, int r2, int c2) {
    forRange(r1, c1, r2, c2, [](RptCell& c) {
        c.money = true;
        c.moneyHead = false;
    });
}

void ChinaExcel::SetNormalType(int r, int c) {
    forRange(r, c, r, c, [](RptCell& cell) { cell.money = cell.moneyHead = false; });
}

void ChinaExcel::SetRangeMoney(int r1, int c1, int r2, int c2, bool money) {
    forRange(r1, c1, r2, c2, [=](RptCell& c) { c.money = money; });
}

// Gives the corners as stored, neither ordered nor cut to the sheet; selRange does that.
void ChinaExcel::GetSelection(int& r1, int& c1, int& r2, int& c2) const {
    r1 = m_selR1;
    c1 = m_selC1;
    r2 = m_selR2;
    c2 = m_selC2;
}

// Sets only the stored selection that the commands work on; the marking in the table does not
// move.
void ChinaExcel::SetSelection(int r1, int c1, int r2, int c2) {
    m_selR1 = r1;
    m_selC1 = c1;
    m_selR2 = r2;
    m_selC2 = c2;
}

// The selection in order and cut to the sheet. One wholly outside comes out empty: row 12 on a
// sheet of 10 rows gives top 12 and bottom 10. Callers test isEmpty() before using it.
QRect ChinaExcel::selRange() const {
    return QRect(QPoint(std::max(1, std::min(m_selC1, m_selC2)), std::max(1, std::min(m_selR1, m_selR2))),
                 QPoint(std::min(std::max(m_selC1, m_selC2), sheet().colCount()),
                        std::min(std::max(m_selR1, m_selR2), sheet().rowCount())));
}

void ChinaExcel::MergeSelection(bool on) {
    const QRect r = selRange();
    if (r.isEmpty()) return;
    if (on) {
        sheet().merge(r);
    } else {
        // Splitting: every merge the selection touches goes.
        sheet().merge(r); // replaces the touched merges by the selection …
        sheet().merge(QRect(r.topLeft(), QSize(1, 1))); // … and then by a single cell, which is no merge
    }
    changed();
}

void ChinaExcel::InsertCells() {
    const QRect r = selRange();
    if (r.isEmpty()) return;
    // The cells move down by the selection's height, within its columns only.
    sheet().shiftCellsDown(r.top(), r.left(), r.right(), r.height());
    changed();
}

void ChinaExcel::InsertRow() {
    const QRect r = selRange();
    if (r.isEmpty()) return;
    // As many rows as are selected go in, at the selection's top row.
    sheet().insertRows(r.top(), r.height());
    changed();
}

void ChinaExcel::InsertColumn() {
    const QRect r = selRange();
    if (r.isEmpty()) return;
    sheet().insertColumns(r.left(), r.width());
    changed();
}

// Puts back default cells, so that fonts, borders, pictures and field bindings go along with the
// text.
void ChinaExcel::ClearSelection() {
    const QRect r = selRange();
    forRange(r.top(), r.left(), r.bottom(), r.right(), [](RptCell& c) { c = RptCell(); });
}

void ChinaExcel::DeleteCells() {
    const QRect r = selRange();
    if (r.isEmpty()) return;
    sheet().shiftCellsUp(r.top(), r.left(), r.right(), r.height());
    changed();
}

void ChinaExcel::DeleteRows() {
    const QRect r = selRange();
    if (r.isEmpty() || r.height() >= sheet().rowCount()) return; // a sheet keeps one row
    sheet().removeRows(r.top(), r.height());
    changed();
}

void ChinaExcel::DeleteColumns() {
    const QRect r = selRange();
    if (r.isEmpty() || r.width() >= sheet().colCount()) return; // and one column
    sheet().removeColumns(r.left(), r.width());
    changed();
}

// Keeps the whole cells in m_clip and puts their formatted text on the system clipboard, with tabs
// between cells and line breaks between rows.
void ChinaExcel::Copy() {
    const QRect r = selRange();
    if (r.isEmpty()) return;
    RptSheet clip(r.height(), r.width());
    QStringList lines;
    for (int row = r.top(); row <= r.bottom(); ++row) {
        QStringList texts;
        for (int col = r.left(); col <= r.right(); ++col) {
            // The clip counts from 1 as well: with a selection starting at row 4, row 4 goes to
            // row 1 of the clip.
            clip.at(row - r.top() + 1, col - r.left() + 1) = sheet().at(row, col);
            texts << FormattedText(sheet().at(row, col));
        }
        lines << texts.join('\t');
    }
    m_clip = std::move(clip);
    // Paste compares this with the clipboard to tell whether the last copy is still the one from
    // here.
    m_clipText = lines.join('\n');
    QGuiApplication::clipboard()->setText(m_clipText);
}

void ChinaExcel::Cut() {
    Copy();
    ClearSelection();
}

// Pastes at the selection's top left corner. If the clipboard still holds the text of the last
// Copy, whole cells with format and formula are used; otherwise its text is split into cells.
void ChinaExcel::Paste() {
    const int r0 = std::max(1, std::min(m_selR1, m_selR2)), c0 = std::max(1, std::min(m_selC1, m_selC2));
    const QString text = QGuiApplication::clipboard()->text();
    RptSheet from = m_clip;
    if (text != m_clipText || m_clip.rowCount() == 0) {
        // Text from another program: one cell per tab, one row per line.
        QStringList lines = text.split('\n');
        while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        if (lines.isEmpty()) return;
        int cols = 0;
        // The widest line sets the number of columns; shorter lines leave empty cells at their
        // end.
        for (const QString& l : lines) cols = std::max(cols, int(l.split('\t').size()));
        from = RptSheet(int(lines.size()), cols);
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList parts = lines[i].split('\t');
            for (int k = 0; k < parts.size(); ++k) from.at(i + 1, k + 1).text = parts[k].trimmed();
        }
    }
    // The sheet grows to hold what is pasted: 3 rows placed at row 9 of a 10-row sheet need 9 + 3
    // - 1 = 11. It never shrinks.
    if (r0 + from.rowCount() - 1 > sheet().rowCount() || c0 + from.colCount() - 1 > sheet().colCount())
        sheet().resize(std::max(sheet().rowCount(), r0 + from.rowCount() - 1), std::max(sheet().colCount(), c0 + from.colCount() - 1));
    // Whole cells are replaced, so empty ones clear what was there, and formulas are copied as
    // written, without moving their references.
    for (int r = 1; r <= from.rowCount(); ++r)
        for (int c = 1; c <= from.colCount(); ++c) sheet().at(r0 + r - 1, c0 + c - 1) = from.at(r, c);
    changed();
}

// Turning redrawing off around many changes keeps the view still; turning it on again draws at
// once if anything changed.
void ChinaExcel::SetRedraw(bool on) {
    m_redraw = on;
    if (on && m_viewStale && isVisible()) refreshView();
}

void ChinaExcel::SetTemplateFlag(bool on) {
    if (sheet().isTemplate == on) return;
    sheet().isTemplate = on;
    m_modified = true;
}

// Lays a picture over the sheet, sized to the range. The path is opened as a local file; web
// addresses are not fetched here as in LoadCellPicture.
bool ChinaExcel::LoadRangePicture(bool, const QString& path, int r1, int c1, int r2, int c2) {
    QImage img(path);
    if (img.isNull()) {
        ReportLog(QStringLiteral("LoadRangePicture"), QStringLiteral("图片无法载入：%1").arg(path));
        return false;
    }
    const QRect r = QRect(QPoint(c1, r1), QPoint(c2, r2)).normalized();
    if (!sheet().valid(r.top(), r.left())) return false;
    RptFloatPicture pic;
    pic.row = r.top();
    pic.col = r.left();
    // The size is the sum of the widths and heights at this moment: columns of 80 and 60 give 140.
    // Resizing them later does not change the picture's stored size.
    for (int c = r.left(); c <= r.right(); ++c) pic.width += sheet().colWidth(c);
    for (int row = r.top(); row <= r.bottom(); ++row) pic.height += sheet().rowHeight(row);
    pic.image = std::move(img);
    sheet().pictures.push_back(std::move(pic));
    changed();
    return true;
}

// The cell at the selection's first corner, or null outside the sheet. The pointer goes into the
// sheet, so do not keep it across a change of rows, columns or the sheet itself.
RptCell* ChinaExcel::selCell() { return sheet().valid(m_selR1, m_selC1) ? &sheet().at(m_selR1, m_selC1) : nullptr; }
const RptCell* ChinaExcel::selCell() const { return sheet().cell(m_selR1, m_selC1); }

// The selection's properties are read from its first corner only, while their setters write to the
// whole range.
bool ChinaExcel::AutoWrap() const { return selCell() && selCell()->wrap; }
void ChinaExcel::SetAutoWrap(bool v) { forRange(m_selR1, m_selC1, m_selR2, m_selC2, [=](RptCell& c) { c.wrap = v; }); }
bool ChinaExcel::SelBold() const { return selCell() && selCell()->bold; }
void ChinaExcel::SetSelBold(bool v) { forRange(m_selR1, m_selC1, m_selR2, m_selC2, [=](RptCell& c) { c.bold = v; }); }
bool ChinaExcel::SelItalic() const { return selCell() && selCell()->italic; }
void ChinaExcel::SetSelItalic(bool v) { forRange(m_selR1, m_selC1, m_selR2, m_selC2, [=](RptCell& c) { c.italic = v; }); }
bool ChinaExcel::SelUnderline() const { return selCell() && selCell()->underline; }
void ChinaExcel::SetSelUnderline(bool v) {
    forRange(m_selR1, m_selC1, m_selR2, m_selC2, [=](RptCell& c) { c.underline = v; });
}
int ChinaExcel::SelHorzAlign() const { return selCell() ? selCell()->hAlign : 0; }
void ChinaExcel::SetSelHorzAlign(int v) { forRange(m_selR1, m_selC1, m_selR2, m_selC2, [=](RptCell& c) { c.hAlign = v; }); }
int ChinaExcel::SelVertAlign() const { return selCell() ? selCell()->vAlign : 2; }
void ChinaExcel::SetSelVertAlign(int v) { forRange(m_selR1, m_selC1, m_selR2, m_selC2, [=](RptCell& c) { c.vAlign = v; }); }
// A cell without a font of its own shows the sheet's default, so setting an empty name returns the
// selection to it.
QString ChinaExcel::SelFontName() const {
    return selCell() && !selCell()->fontName.isEmpty() ? selCell()->fontName : sheet().defaultFont;
}
void ChinaExcel::SetSelFontName(const QString& v) {
    forRange(m_selR1, m_selC1, m_selR2, m_selC2, [&](RptCell& c) { c.fontName = v; });
}
// A size of 0 or less likewise stands for the sheet's default.
double ChinaExcel::SelFontSize() const {
    return selCell() && selCell()->fontSize > 0 ? selCell()->fontSize : sheet().defaultFontSize;
}
void ChinaExcel::SetSelFontSize(double v) {
    forRange(m_selR1, m_selC1, m_selR2, m_selC2, [=](RptCell& c) { c.fontSize = v; });
}

// Draws at once, without waiting for the queue and even while redrawing is turned off.
void ChinaExcel::Redraw() {
    m_viewStale = true;
    refreshView();
}

// Page settings act on printing and not on the table, so this and the two below mark the sheet
// modified without a refresh. Negative counts become 0.
void ChinaExcel::SetDetailRowsPerPage(int n) {
    sheet().page.detailRowsPerPage = std::max(0, n);
    m_modified = true;
}
void ChinaExcel::SetPageFooterRows(int n) {
    sheet().page.footerRows = std::max(0, n);
    m_modified = true;
}
void ChinaExcel::SetPagePreFooterRows(int n) {
    sheet().page.preFooterRows = std::max(0, n);
    m_modified = true;
}
bool ChinaExcel::SetFixedHeaderRows(int n) {
    if (n < 0 || n > sheet().rowCount()) return false;
    // Refused when a merge begins within the first n rows: one starting at row 3 allows n = 2 but
    // not n = 3. 0 always passes this test, as rows count from 1.
    for (const QRect& m : sheet().merges())
        if (m.top() <= n) return false;
    sheet().page.fixedHeaderRows = n;
    m_modified = true;
    return true;
}

// Counts from the computed rows when there are any, so asking for the number of pages does not
// fill the sheet.
int ChinaExcel::PageCount() const {
    return m_rows ? RptRenderer(*m_rows, m_detail.get()).pageCount() : RptRenderer(m_sheetData, m_detail.get()).pageCount();
}

// The one way out to paper, PDF and preview. It draws from m_rows if the report was only computed;
// without them m_sheetData is already settled and can be read directly.
bool ChinaExcel::PrintTo(QPagedPaintDevice& device) {
    if (m_refused) return false; // m_lastError says why
    const RptLog log = [](const QString& p, const QString& t) { ReportLog(p, t); };
    const bool printed = m_rows ? RptRenderer(*m_rows, m_detail.get(), log).print(device)
                                : RptRenderer(m_sheetData, m_detail.get(), log).print(device);
    if (!printed) {
        m_lastError = QStringLiteral("无法开始打印");
        ReportLog(QStringLiteral("PrintDirect"), m_lastError);
        return false;
    }
    return true;
}

bool ChinaExcel::PrintToPdf(const QString& path) {
    if (m_refused) return false; // no file either
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    pdf.setCreator(QStringLiteral("卓衡设备管理系统"));
    return PrintTo(pdf);
}

// Prints without a dialog, on the report's own printer if one is named, else the current one of
// the process, else the system's default.
bool ChinaExcel::PrintDirect() {
    if (m_refused) return false;
    QString name = m_printerName.isEmpty() ? CurrentPrinter() : m_printerName;
    QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    // A named printer that is not found also falls back to the default.
    if (info.isNull()) info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        // No printer on this computer: the report lands as a PDF in the output folder.
        const QString folder = PdfOutputFolder();
        QDir().mkpath(folder);
        QString path;
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
        // The time stamp goes down to milliseconds; if the name is taken all the same, _1, _2 and
        // so on are added until one is free, so no earlier report is overwritten.
        for (int i = 0;; ++i) {
            path = QDir(folder).filePath(QStringLiteral("报表_%1%2.pdf").arg(stamp, i ? QStringLiteral("_%1").arg(i) : QString()));
            if (!QFileInfo::exists(path)) break;
        }
        if (!PrintToPdf(path)) return false;
        // Set only once the file is written, so it names the last report that was really saved.
        m_lastPdf = path;
        ReportNotice(QStringLiteral("没有找到打印机，报表已保存为 PDF 文件：%1").arg(QDir::toNativeSeparators(path)));
        return true;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setCopyCount(m_copies);
    return PrintTo(printer);
}

void ChinaExcel::ShowPreview() {
    QPrintPreviewDialog dlg(this);
    dlg.setObjectName(QStringLiteral("dlgRptPreview"));
    // The dialog asks for painting again when its page setup or printer changes, so PrintTo must
    // be repeatable; it leaves the computed rows in place.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintTo(*printer); });
    dlg.exec();
}


// Besides the edit triggers, m_design decides whether edited items and dragged row and column
// sizes reach the sheet.
void ChinaExcel::SetDesignMode(bool design) {
    m_design = design;
    m_view->setEditTriggers(design ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
}

// Kind 3 adds a separator and ignores the rest, kind 2 an item with a check mark, any other kind a
// plain item.
void ChinaExcel::AddUserMenuItem(const QString& caption, const QString& command, int kind, bool checked) {
    if (kind == 3) {
        m_userMenu->addSeparator();
        return;
    }
    QAction* a = m_userMenu->addAction(caption);
    a->setObjectName(command);
    if (kind == 2) {
        a->setCheckable(true);
        a->setChecked(checked);
    }
    connect(a, &QAction::triggered, this, [this, command] {
        // A command this widget knows is run here; any other goes out as a signal for the program
        // to handle.
        if (!RunCommand(command)) emit UserMenuCommand(command);
    });
}

// Removes each item with this caption. actions() returns a list of its own, so removing while
// walking through it is fine.
void ChinaExcel::RemoveUserMenuItem(const QString& caption) {
    for (QAction* a : m_userMenu->actions())
        if (!a->isSeparator() && a->text() == caption) {
            m_userMenu->removeAction(a);
            // Deleted later, not now: the removal may come from this very action's triggered
            // signal, which is still running.
            a->deleteLater();
        }
}

// Runs a command written as text, "ChinaExcel." and a name. The prefix must match in case, the
// name need not. False means unknown, and the menu then emits UserMenuCommand.
bool ChinaExcel::RunCommand(const QString& command) {
    static const QLatin1String prefix("ChinaExcel.");
    QString name = command.trimmed();
    if (!name.startsWith(prefix)) return false;
    // Only the one prefix is cut off, so a command written with two dots keeps the second; the
    // table lists ".OnStatWizard" for that.
    name = name.mid(prefix.size());
    // The one assignment understood: it toggles wrapping. Extra blanks between its words do not
    // matter.
    if (name.simplified().compare(QLatin1String("AutoWrap = Not ChinaExcel.AutoWrap"), Qt::CaseInsensitive) == 0) {
        SetAutoWrap(!AutoWrap());
        return true;
    }
    // The commands the user menu and the designer's toolbars name, by their own names.
    static const std::pair<const char*, void (ChinaExcel::*)()> commands[] = {
        {"OnChooseFont", &ChinaExcel::OnChooseFont},
        {"OnSetCellExcelFormat", &ChinaExcel::OnSetCellExcelFormat},
        {"OnSetCellShowStyle", &ChinaExcel::OnSetCellShowStyle},
        {"OnSetCellUserValue", &ChinaExcel::OnSetCellUserValue},
        {"OnSetCellUserStringValue", &ChinaExcel::OnSetCellUserStringValue},
        {"OnStatWizard", &ChinaExcel::DataWizardDialog},
        {".OnStatWizard", &ChinaExcel::DataWizardDialog},
        {"DataWizardDialog", &ChinaExcel::DataWizardDialog},
        {"FunctionDialog", &ChinaExcel::FunctionDialog},
        {"CellFormatDialog", &ChinaExcel::CellFormatDialog},
        {"LineStyleDialog", &ChinaExcel::LineStyleDialog},
        {"BackColorDialog", &ChinaExcel::BackColorDialog},
        {"TextColorDialog", &ChinaExcel::TextColorDialog},
        {"PageSetupDialog", &ChinaExcel::PageSetupDialog},
        {"PrintSetupDialog", &ChinaExcel::PrintSetupDialog},
        {"SlashLine", &ChinaExcel::SlashLine},
        {"ChartWizard", &ChinaExcel::ChartWizard},
        {"Cut", &ChinaExcel::Cut},
        {"Copy", &ChinaExcel::Copy},
        {"Paste", &ChinaExcel::Paste},
    };
    for (const auto& [key, fn] : commands)
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) {
            (this->*fn)();
            return true;
        }
    return false;
}

void ChinaExcel::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Changes made while hidden are drawn now, in one go.
    if (m_viewStale) refreshView();
}

// Brings the table in line with the sheet: size, texts, fonts, colours and merges. The first
// sheet() call fills a computed report, so this is where showing one costs its time.
void ChinaExcel::refreshView() {
    // Set throughout, so that the item and header signals raised below are not taken for the
    // user's edits.
    m_filling = true;
    // Old spans go first; merges that no longer exist would otherwise stay in the table.
    m_view->clearSpans();
    m_view->setRowCount(sheet().rowCount());
    m_view->setColumnCount(sheet().colCount());
    for (int c = 1; c <= sheet().colCount(); ++c) m_view->setColumnWidth(c - 1, int(sheet().colWidth(c)));
    for (int r = 1; r <= sheet().rowCount(); ++r) {
        m_view->setRowHeight(r - 1, int(sheet().rowHeight(r)));
        for (int c = 1; c <= sheet().colCount(); ++c) {
            const RptCell& cell = sheet().at(r, c);
            QString shown = FormattedText(cell);
            if (!cell.dataField.isEmpty() && shown.isEmpty()) shown = QLatin1Char('#') + cell.dataField;
            // Items already there are used again, so each property must be set even when it
            // returns to its default; hence the empty brushes below.
            QTableWidgetItem* it = m_view->item(r - 1, c - 1);
            if (!it) {
                it = new QTableWidgetItem;
                m_view->setItem(r - 1, c - 1, it);
            }
            it->setText(shown);
            QFont f = m_view->font();
            f.setBold(cell.bold);
            f.setItalic(cell.italic);
            f.setUnderline(cell.underline);
            it->setFont(f);
            // Horizontal alignment 2 is centred, 3 is right, and anything else is left.
            it->setTextAlignment(Qt::Alignment((cell.hAlign == 2 ? Qt::AlignHCenter : cell.hAlign == 3 ? Qt::AlignRight : Qt::AlignLeft) |
                                               Qt::AlignVCenter));
            it->setBackground(cell.backColor.isValid() ? QBrush(cell.backColor) : QBrush());
            it->setForeground(cell.textColor.isValid() ? QBrush(cell.textColor) : QBrush());
            // The picture is scaled to the row's height less 4, but at least 8: a row of 24 gives
            // 20, a row of 10 gives 8.
            if (!cell.picture.isNull()) it->setData(Qt::DecorationRole, QPixmap::fromImage(cell.picture.scaledToHeight(
                                                        std::max(8, int(sheet().rowHeight(r)) - 4))));
        }
    }
    // Merges count from 1 and spans from 0, with the row before the column: a merge from row 2,
    // column 3 starts at (1, 2).
    for (const QRect& m : sheet().merges()) m_view->setSpan(m.top() - 1, m.left() - 1, m.height(), m.width());
    // The cells paint from the sheet: lines, slashes and money columns change no item, so repaint.
    m_view->viewport()->update();
    m_viewStale = false;
    m_filling = false;
}

} // namespace vrpt
