// The equipment ledger (设备台账, the shipped kind over the view v_EquipMent) through the real windows,
// at 100,000 and 1,000,000 records on SQLite and PostgreSQL, each against a bare program doing the
// same visible work on the same database, the two timed in turn in one run (wall time, medians):
//   list window  the window opened as the main window opens it (a tab of a main window's child-window
//                area), until a paint of its grid showing the first page is done (bare: the rows the window reads
//                first, through the view's meaning, a LEFT JOIN of the group, shown in a window of the list
//                window's size by a plain table where its grid lies, with the grid's columns, captions,
//                widths, row height and texts, checked cell by cell untimed, shown as a tab of the same
//                main window, until a paint of its rows is done); the record count shown in the window, timed from
//                the same start (bare: a program showing the same page with the count under it: Count(*) on a
//                second connection, opened beforehand as the list's worker keeps one, in a thread
//                started first, while the page is read and its window shown and painted; then the
//                count put in the window's label and painted); the count statement alone (the list's
//                statement counted as its counter counts it, against a bare Count(*)); "末页"
//                clicked at once and the last records painted (bare: the window's last page, of its page
//                size, read from the end and shown the same way, in the list's order), and
//                apart, the program's time until that page's number is shown; the longest turn of
//                the window's event loop over all of it, in ms and in frames of 16.7 ms; then a
//                group clicked in the tree and the root again (each page and count shown, their
//                turns counted too), a search with Enter in the value box and a refresh (the same);
//                apart, the first opening in the session (the one the others are warmed by), its
//                first page and its longest turn, as a user meets it each day: after the login was
//                shown and its idle turns had prepared the lists' first use while the user typed,
//                and a plain window standing for the main window was shown and painted;
//   input window one record of the list opened for editing until its fields are filled and the
//                window painted, and saved with OK (bare: that row read by its key into a dialog of
//                as many plain editors in a scrolling pane, of the window's size, painted; the editors
//                read back and written in one transaction, the row read back, the dialog hidden).
// VR_BENCH_LEDGER_ROWS sets the sizes (default 100000,1000000); VR_BENCH_INPUT_RUNS the input
// window's openings and saves per size (default 30).
#include "bench_bare_view.h"
#include "accounts/account_set_open.h"
#include "app/toolbar_keys.h"
#include "bench_ledger_support.h"
#include "core/core_links.h"
#include "core/msg_box.h"
#include "data/grid_source.h"
#include "forms/control_item.h"
#include "forms/control_items.h"
#include "forms/field_widgets.h"
#include "platform/grid/flex_grid.h"
#include "records/input/dlg_input_ex.h"
#include "records/input/doc_open.h"
#include "records/list/frm_document.h"
#include "records/list/list_opener.h"
#include "program_links.h"
#include "records/records_links.h"
#include "security/frm_login.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QHeaderView>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollArea>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace {

// The ledger's windows as the program installs them at start.
const bool kProgramLinks = (vrbench::InstallLinks = InstallProgramLinks, true);

using vdb::Engine;
using vrbench::Ledger;

constexpr double kFrameMs = 1000.0 / 60;

// The main window's stand-in: its child windows' area set as the program's main window sets it (tabs,
// each child filling the area). The list opens in it as the program opens its lists, and the bare
// program shows its page in it the same way; both draw into the main window's existing buffer.
QMdiArea* gChildArea = nullptr;

// Shows a window as a child of the main window's stand-in (on its own when there is none).
void showAsChild(QWidget& w) {
    if (gChildArea) {
        QMdiSubWindow* sub = gChildArea->addSubWindow(&w);
        w.show();
        gChildArea->setActiveSubWindow(sub);
    } else {
        w.show();
    }
}

// Closes a window shown by showAsChild, with its frame.
void closeChild(QWidget* w) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        sub->setWidget(nullptr);
        delete sub;
    }
}

// The view's meaning read the way an index serves it; the list's default order is the code, empty
// codes first as the program orders them (on PostgreSQL its indexes are made NULLS FIRST for that).
QString bareList(bool pg, bool backwards, int limit) {
    const QString order =
        !pg         ? QStringLiteral("M.Code%1").arg(backwards ? QStringLiteral(" DESC") : QString())
        : backwards ? QStringLiteral("M.Code DESC NULLS LAST")
                    : QStringLiteral("M.Code NULLS FIRST");
    return QStringLiteral("SELECT M.*, G.Name AS GroupName, G.Code AS GroupCode FROM EquipMent AS M LEFT "
                          "JOIN Equip_Group "
                          "AS G ON G.ID=M.GroupID ORDER BY %1, M.ID%2 LIMIT %3")
        .arg(order, backwards ? QStringLiteral(" DESC") : QString())
        .arg(limit);
}
// The row by its key, the columns the input window writes first.
const QString kBareRow = QStringLiteral(
    "SELECT M.Code, M.Name, M.GroupID, M.Price, M.OriginValue, M.UseState, M.BuyDate, M.Department, "
    "M.UseDepartment, M.XHType, M.BillMan, M.Factory, M.EquipType, M.BeginDate, M.*, G.Name AS GroupName, "
    "G.Code AS GroupCode FROM EquipMent AS M LEFT JOIN Equip_Group AS G ON G.ID=M.GroupID WHERE M.ID=%1");

QString codeAt(vgrid::FlexGrid* g, int row) {
    const int c = g->ColIndex(QStringLiteral("Code"));
    return c >= 0 && row >= g->FixedRows() && row < g->Rows() ? g->TextMatrix(row, c) : QString();
}

// Shows a window and returns once the window system exposed it, which paints it, and what changed
// meanwhile is painted: before that a repaint() paints nothing, so a side that only called it would
// skip the paint the other side pays.
void showPainted(QWidget& w) {
    w.show();
    QElapsedTimer t;
    t.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && t.elapsed() < 5000)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents(); // what changed since is painted
}

// The moment the window's paint pass that paints a widget showing what is looked for is done, on the
// clock given: stamped at the first event other than a paint delivered after that widget's paint
// began (a pass paints its widgets one after another), or else when the loop is next looked at.
// Work the window does after that pass is not counted in it, on either side.
class PaintStamp : public QObject {
public:
    PaintStamp(QWidget* painted, std::function<bool()> shows, const QElapsedTimer& clock)
        : m_painted(painted), m_shows(std::move(shows)), m_clock(clock) {
        qApp->installEventFilter(this);
    }
    ~PaintStamp() override { qApp->removeEventFilter(this); }
    // Milliseconds on the clock, once the paint was done; -1 until then.
    double look() {
        if (m_stamp < 0 && m_armed) m_stamp = now();
        return m_stamp;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (m_stamp >= 0) return false;
        if (m_armed) {
            if (e->type() != QEvent::Paint) m_stamp = now();
        } else if (o == m_painted && e->type() == QEvent::Paint && m_shows()) {
            m_armed = true;
        }
        return false;
    }

private:
    double now() const { return m_clock.nsecsElapsed() / 1e6; }
    QWidget* m_painted;
    std::function<bool()> m_shows;
    const QElapsedTimer& m_clock;
    bool m_armed = false;
    double m_stamp = -1;
};

// What the list window shows of a page: its size, its grid's and page label's places in it, the
// grid's row height and the columns it shows, left to right, with their captions, widths and formats
// (field: the column's place in the bare statement's result).
struct ListLook {
    QSize window;
    QRect grid, label;
    int rowPx = 0, pageSize = 0;
    struct Column {
        QString key, caption, format;
        int widthPx = 0, field = -1;
    };
    QList<Column> columns;
    bool ok() const { return window.isValid() && !columns.isEmpty(); }
};

// The page as the window's grid shows it: its columns' captions and each row's texts.
struct ShownPage {
    QStringList captions;
    QList<QStringList> rows;
};

ListLook lookOf(frmDocument& w) {
    ListLook look;
    vgrid::FlexGrid* g = w.grdPage;
    look.window = w.size();
    look.grid = QRect(g->mapTo(&w, QPoint()), g->size());
    look.label = QRect(w.lblPageInfo->mapTo(&w, QPoint()), w.lblPageInfo->size());
    look.rowPx = g->verticalHeader()->defaultSectionSize();
    look.pageSize = w.PageSize();
    for (int c = g->FixedCols(); c < g->Cols(); ++c)
        if (!g->ColHidden(c))
            look.columns.push_back({g->ColKey(c), g->TextMatrix(0, c), g->ColFormat(c), g->columnWidth(c)});
    return look;
}

ShownPage shownOf(vgrid::FlexGrid* g) {
    ShownPage page;
    QList<int> cols;
    for (int c = g->FixedCols(); c < g->Cols(); ++c)
        if (!g->ColHidden(c)) {
            cols << c;
            page.captions << g->TextMatrix(0, c);
        }
    for (int r = g->FixedRows(); r < g->Rows(); ++r) {
        QStringList texts;
        for (int c : cols)
            texts << g->Cell(vgrid::CellSetting::TextDisplay, r, c).toString();
        page.rows << texts;
    }
    return page;
}

// A stored value as a column of that format shows it: dates by their day (yyyy-mm-dd), numbers
// with the format's decimals and thousands commas, the rest as stored.
QString bareText(const QByteArray& v, const QString& format) {
    if (v.isEmpty() || format.isEmpty()) return QString::fromUtf8(v);
    if (format.compare(QLatin1String("yyyy-mm-dd"), Qt::CaseInsensitive) == 0) {
        const QDate d = QDate::fromString(QString::fromLatin1(v.left(10)), Qt::ISODate);
        return d.isValid() ? d.toString(Qt::ISODate) : QString::fromUtf8(v);
    }
    bool ok = false;
    const double x = v.toDouble(&ok);
    if (!ok) return QString::fromUtf8(v);
    const int dot = int(format.indexOf(QLatin1Char('.')));
    const QString frac = dot < 0 ? QString() : format.mid(dot + 1);
    const int minFrac = int(frac.count(QLatin1Char('0'))), maxFrac = minFrac + int(frac.count(QLatin1Char('#')));
    QString digits = QString::number(std::fabs(x), 'f', maxFrac);
    if (maxFrac > minFrac) {
        while (digits.endsWith(QLatin1Char('0')) && digits.size() - digits.indexOf(QLatin1Char('.')) - 1 > minFrac)
            digits.chop(1);
        if (digits.endsWith(QLatin1Char('.'))) digits.chop(1);
    }
    if (format.left(dot < 0 ? format.size() : dot).contains(QLatin1Char(',')))
        for (int i = int(digits.contains(QLatin1Char('.')) ? digits.indexOf(QLatin1Char('.')) : digits.size()) - 3;
             i > 0; i -= 3)
            digits.insert(i, QLatin1Char(','));
    return x < 0 ? QLatin1Char('-') + digits : digits;
}

// The bare program's page: the rows read, shown by the window's columns as the window shows them.
class BarePageModel final : public QAbstractTableModel {
public:
    explicit BarePageModel(const ListLook& look) : m_look(look) {}
    QList<QList<QByteArray>> rows;
    int rowCount(const QModelIndex& = {}) const override { return int(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return int(m_look.columns.size()); }
    QVariant data(const QModelIndex& i, int role) const override {
        const ListLook::Column& col = m_look.columns[i.column()];
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignVCenter | (col.format.contains(QLatin1Char('#')) ? Qt::AlignRight : Qt::AlignLeft));
        if (role != Qt::DisplayRole) return {};
        return bareText(rows[i.row()][col.field], col.format);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return m_look.columns[section].caption;
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    const ListLook& m_look;
};

// The bare window: of the list window's size, a plain table where its grid lies, with the grid's
// column widths and row height (and, given one, a label where its page label lies).
QTableView* bareWindow(QWidget& window, BarePageModel& model, const ListLook& look, QLabel* label = nullptr) {
    auto* table = new QTableView(&window);
    table->setModel(&model);
    table->setGeometry(look.grid);
    table->verticalHeader()->setDefaultSectionSize(look.rowPx);
    for (int c = 0; c < look.columns.size(); ++c)
        table->setColumnWidth(c, look.columns[c].widthPx);
    if (label) {
        label->setParent(&window);
        label->setGeometry(look.label);
    }
    window.resize(look.window);
    return table;
}

// The rows of a page statement; one read backwards is turned round, to show in the list's order.
void readPage(vrbench::Bare& bare, const QString& sql, bool backwards, BarePageModel& model) {
    bare.rows(sql, {}, [&](const QList<QByteArray>& fields) { model.rows << fields; });
    if (backwards) std::reverse(model.rows.begin(), model.rows.end());
}

// The first difference between the bare program's page and the window's, cell by cell; empty when
// they show the same. part: the bare page is the first part of the window's (the rows the window
// reads first, and paints before the rest of its page comes).
QString pageDiffers(vrbench::Bare& bare, const QString& sql, bool backwards, const ListLook& look,
                    const ShownPage& shown, bool part = false) {
    BarePageModel model(look);
    readPage(bare, sql, backwards, model);
    if (part ? model.rowCount() > shown.rows.size() : model.rowCount() != shown.rows.size())
        return QStringLiteral("%1 rows against the window's %2").arg(model.rowCount()).arg(shown.rows.size());
    for (int c = 0; c < model.columnCount(); ++c)
        if (c >= shown.captions.size() ||
            model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() != shown.captions[c])
            return QStringLiteral("caption of column %1").arg(c);
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c) {
            const QString window = shown.rows[r].value(c);
            const QString bareShown = model.data(model.index(r, c), Qt::DisplayRole).toString();
            if (window != bareShown)
                return QStringLiteral("row %1, %2: window '%3', bare '%4'")
                    .arg(r)
                    .arg(look.columns[c].key, window, bareShown);
        }
    return QString();
}

// The bare program's window: the page read, shown as above until its rows are painted.
// Milliseconds from the read to that.
double barePagePainted(vrbench::Bare& bare, const QString& sql, bool backwards, const ListLook& look) {
    QElapsedTimer t;
    t.start();
    BarePageModel model(look);
    readPage(bare, sql, backwards, model);
    QWidget window;
    QTableView* table = bareWindow(window, model, look);
    PaintStamp painted(
        table->viewport(), [] { return true; }, t);
    showAsChild(window);
    while (painted.look() < 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents();
    closeChild(&window);
    return painted.look();
}

// The bare program's list with its count: the count on a connection of its own in a thread started
// first, the page read and shown as above with a label where the window's page label lies, exposed
// and painted; then the count written into the label and painted. Milliseconds from the start to the
// count painted.
double bareCountShown(vrbench::Bare& bare, vrbench::Bare& counter, const QString& sql, const ListLook& look) {
    QElapsedTimer t;
    t.start();
    QByteArray count;
    std::thread counting([&] { count = counter.scalar(QStringLiteral("SELECT Count(*) FROM EquipMent")); });
    BarePageModel model(look);
    readPage(bare, sql, false, model);
    QWidget window;
    auto* label = new QLabel(QStringLiteral("共[…]条记录"));
    QTableView* table = bareWindow(window, model, look, label);
    {
        PaintStamp painted(
            table->viewport(), [] { return true; }, t);
        showAsChild(window);
        while (painted.look() < 0 && t.elapsed() < 5000)
            QCoreApplication::processEvents();
    }
    counting.join();
    label->setText(QStringLiteral("共[%1]条记录").arg(QString::fromLatin1(count)));
    label->repaint();
    const double ms = t.nsecsElapsed() / 1e6;
    closeChild(&window);
    return ms;
}

// The bare program's input window: a dialog of `fields` plain editors with their captions, filled from
// the row read by its key, shown and painted; saved by reading the editors back and writing them in
// one transaction, the row read back as stored and the dialog hidden, as the program's window is
// (it is deleted after the timing, as the program's goes in a later turn).
struct BareInput {
    BareInput(vrbench::Bare& b, int n) : bare(b), fields(n) {}
    vrbench::Bare& bare;
    int fields = 0;
    QSize size; // the program's window's: the same area painted
    std::unique_ptr<QDialog> dialog;
    QList<QLineEdit*> edits;

    double open(const QString& sql, const QByteArray& id) {
        QElapsedTimer t;
        t.start();
        QList<QByteArray> row;
        bare.rows(sql, {id}, [&](const QList<QByteArray>& f) { row = f; });
        dialog = std::make_unique<QDialog>();
        // The fields in a scrolling pane, as the window's own field pane holds them, so that the
        // dialog takes the window's size whatever the number of fields.
        auto* scroll = new QScrollArea;
        auto* pane = new QWidget;
        auto* form = new QFormLayout(pane);
        edits.clear();
        for (int i = 0; i < fields; ++i) {
            auto* e = new QLineEdit(i < row.size() ? QString::fromUtf8(row[i]) : QString());
            form->addRow(QStringLiteral("字段%1").arg(i + 1), e);
            edits << e;
        }
        scroll->setWidget(pane);
        (new QVBoxLayout(dialog.get()))->addWidget(scroll);
        if (size.isValid()) dialog->resize(size);
        const double restyle = vrbench::StockLookMs(*dialog);
        showPainted(*dialog);
        return t.nsecsElapsed() / 1e6 - restyle;
    }
    // Writes the editors' first `params` values as the statement's parameters, and the key last;
    // then reads the row back by `readBack`.
    double save(const QString& sql, const QList<int>& columns, const QByteArray& id, const QString& readBack) {
        QElapsedTimer t;
        t.start();
        QVector<QByteArray> values;
        for (int c : columns)
            values << (c < edits.size() ? edits[c]->text().toUtf8() : QByteArray());
        values << id;
        bare.run(QStringLiteral("BEGIN"));
        bare.run(sql, values);
        bare.run(QStringLiteral("COMMIT"));
        QList<QByteArray> stored;
        bare.rows(readBack, {id}, [&](const QList<QByteArray>& f) { stored = f; });
        dialog->hide();
        const double ms = t.nsecsElapsed() / 1e6;
        dialog.reset();
        return ms;
    }
};

struct ListTimes {
    double first = -1, count = -1, last = -1, lastNumbered = -1, group = -1, all = -1, search = -1, refresh = -1;
    QString firstCode, lastCode;
    QString sql; // the window's list statement
    ListLook look; // what the window showed, taken when asked for (untimed)
    ShownPage firstShown, lastShown;
};

// Waits (untimed) until the program's idle turns have made the list window it keeps for the next
// list, as they have when a user opens lists at a human pace: neither side is timed while the
// program makes it.
void waitForSpareWindow() {
    QElapsedTimer t;
    t.start();
    while (!mdlDoc::SpareListWindowReady() && t.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

// A closed list's worker ends before the next measure, which it would otherwise share the engine with.
void closeList(std::unique_ptr<frmDocument>& w) {
    closeChild(w.get());
    w.reset();
    QElapsedTimer t;
    t.start();
    while (mdlGridEx::QueryRows::LiveWorkers() > 0 && t.elapsed() < 120000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// Whether the rows in sight show their records (read through the page source or stored).
bool rowsInSight(vgrid::FlexGrid* g) {
    if (g->Rows() <= g->FixedRows()) return false;
    const int top = std::max(g->TopRow(), g->FixedRows()), bottom = std::min(g->BottomRow(), g->Rows() - 1);
    for (int r = top; r <= bottom; ++r)
        if (codeAt(g, r).isEmpty()) return false;
    return true;
}

// The ledger opened as the main window opens it, then "末页" clicked as soon as the first page shows
// (unless toEnd is false). A page counts as painted when the paint pass that paints the rows in sight
// with their records is done; the count, when the one that paints it in the label is; the last page
// when its rows in sight show their records and its last row is the last record (lastCode); its
// number when the window shows it. The codes of the first and last rows are read once it settled
// (the loop's turns still counted).
ListTimes openLedger(vrbench::Turns& turns, bool printSql, const QString& lastCode, bool toEnd = true,
                     bool capture = false) {
    ListTimes out;
    QElapsedTimer t;
    t.start();
    std::unique_ptr<frmDocument> w;
    std::unique_ptr<PaintStamp> painted, countPainted;
    vgrid::FlexGrid* g = nullptr;
    // Until the window system exposed the window nothing of it is painted.
    auto exposed = [&] {
        const QWindow* shown = w->window()->windowHandle();
        return w->isVisible() && shown && shown->isExposed();
    };
    turns.step([&] {
        w.reset(mdlDoc::NewDocument(106));
        g = w->grdPage;
        painted = std::make_unique<PaintStamp>(
            g->viewport(), [&] { return exposed() && rowsInSight(g); }, t);
        countPainted = std::make_unique<PaintStamp>(
            w->lblPageInfo, [&] { return exposed() && w->RecordCount() >= 0; }, t);
        if (!gChildArea) w->resize(1200, 800);
        showAsChild(*w);
    });
    auto settled = [&] { return !g->DataSource() && g->Rows() > g->FixedRows(); };
    // The count may come before the first page is painted: it is looked for from the start, until
    // the paint pass that paints it in the label is done.
    auto counted = [&] {
        if (out.count < 0 && countPainted) out.count = countPainted->look();
        if (out.count >= 0) countPainted.reset();
        return out.count >= 0;
    };
    if (!turns.spinUntil([&] {
            counted();
            return painted->look() >= 0;
        }))
        return out;
    out.first = painted->look();
    painted.reset();
    counted(); // a count that came with those rows is in the label they painted
    out.firstCode = codeAt(g, g->FixedRows());
    out.sql = w->MainListStatement({}, 0).sql;
    if (capture) {
        out.look = lookOf(*w);
        out.firstShown = shownOf(g);
    }
    if (printSql) std::fprintf(stderr, "the ledger's list statement: %s\n", qPrintable(out.sql));
    if (!toEnd) {
        closeList(w);
        return out;
    }

    QAction* last = frmDocument::Button(w->tbrPage, QStringLiteral("Last"));
    if (!last) return out;
    QElapsedTimer tl;
    tl.start();
    vrbench::TraceMark(QStringLiteral("末页 clicked"));
    turns.step([&] { last->trigger(); });
    auto atEnd = [&] {
        counted();
        return settled() && codeAt(g, g->Rows() - 1) == lastCode && rowsInSight(g);
    };
    if (!turns.spinUntil(atEnd)) return out;
    turns.step([&] { g->repaint(); });
    out.last = tl.nsecsElapsed() / 1e6;
    auto numbered = [&] {
        return counted() && w->PageCount() > 0 && w->CurPageNo() == w->PageCount() && settled() && rowsInSight(g);
    };
    if (!turns.spinUntil(numbered)) return out;
    turns.step([&] { w->lblPageInfo->repaint(); });
    out.lastNumbered = tl.nsecsElapsed() / 1e6;
    if (capture) out.lastShown = shownOf(g);
    out.lastCode = codeAt(g, g->Rows() - 1);
    // A group clicked in the tree, then the root again: each list read anew, its page and count. The
    // tree takes clicks once the window's set-up is done (the last page may be there sooner).
    if (!turns.spinUntil([&] { return w->treeGroup->isEnabled(); })) return out;
    QTreeWidgetItem* all = w->treeGroup->topLevelItemCount() ? w->treeGroup->topLevelItem(0) : nullptr;
    QTreeWidgetItem* group = all && all->childCount() > 1 ? all->child(1) : nullptr;
    if (!group) return out;
    for (QTreeWidgetItem* node : {group, all}) {
        QElapsedTimer tg;
        tg.start();
        turns.step([&] { emit w->treeGroup->itemClicked(node, 0); });
        if (!turns.spinUntil([&] { return counted() && w->RecordCount() >= 0 && settled() && rowsInSight(g); }))
            return out;
        (node == group ? out.group : out.all) = tg.nsecsElapsed() / 1e6;
    }
    // A search (Enter in the value box; "所有" lists every record) and a refresh (the menu's
    // command), each until its page and count are shown, their turns counted too.
    QLineEdit* value = w->cmbValue->lineEdit();
    if (!value) return out;
    const std::pair<double*, std::function<void()>> asked[] = {
        {&out.search,
         [&] {
             value->setText(QStringLiteral("所有"));
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QCoreApplication::sendEvent(value, &press);
         }},
        {&out.refresh, [&] { w->WinCmdMsg(1216); }},
    };
    for (const auto& [ms, ask] : asked) {
        QElapsedTimer ts;
        ts.start();
        turns.step(ask);
        if (!turns.spinUntil([&] { return counted() && w->RecordCount() >= 0 && settled() && rowsInSight(g); }))
            return out;
        *ms = ts.nsecsElapsed() / 1e6;
    }
    closeList(w);
    return out;
}

void listWindow(benchmark::State& state, Engine e) {
    const int rows = int(state.range(0));
    Ledger ledger(e, rows);
    if (!ledger.ok()) {
        state.SkipWithError(qPrintable(ledger.error));
        return;
    }
    mdlSystem::PrepareListConnections(); // as the login does, before the main window is made
    MsgBoxCapture boxes;
    const std::unique_ptr<vrbench::Bare> bare = ledger.bare();
    // The first page as the window reads it first (the rows it paints; the rest of its page follows).
    const QString firstPage = bareList(ledger.isPg(), false, mdlGridEx::QueryRows::kPageSize);
    QString lastPage; // the window's last page, of its page size
    const QString codeOf = QStringLiteral("SELECT Code FROM (%1) AS P");
    const QString firstCode = QString::fromUtf8(bare->scalar(codeOf.arg(bareList(ledger.isPg(), false, 1))));
    const QString lastCode = QString::fromUtf8(bare->scalar(codeOf.arg(bareList(ledger.isPg(), true, 1))));
    QString listSql;
    ListLook look;
    double firstOpenLongest = -1, firstOpenLongestCpu = -1, firstOpenMs = -1;
    {
        // The login stands before the main window: while the user types the password, its idle
        // turns prepare the lists' first use, as the program's login does.
        frmLogin login;
        showPainted(login);
        QElapsedTimer typing;
        typing.start();
        while (!mdlDoc::ListWindowsPrepared() && typing.elapsed() < 10000)
            QCoreApplication::processEvents();
        login.reject();
    }
    QMainWindow main;
    {
        // The main window is up before any list opens: the process's first window and its text
        // are not the list's. The program opens the module's list in it right after it is made.
        auto* area = new QMdiArea(&main);
        area->setViewMode(QMdiArea::TabbedView);
        area->setTabsClosable(true);
        area->setDocumentMode(true);
        main.setCentralWidget(area);
        // Its command bars show the program's pictures (the first one loads their format's reader).
        main.addToolBar(QStringLiteral("commands"))
            ->addAction(mdlSystem::ResourceIcon(QStringLiteral("view-list-tree")), QStringLiteral("导航"));
        main.resize(1200, 830);
        showPainted(main);
        gChildArea = area;
    }
    struct Unset {
        ~Unset() { gChildArea = nullptr; }
    } unset;
    {
        vrbench::Turns warm; // the engine's caches, the fonts and glyphs of the first paint
        vrbench::TraceMark(QStringLiteral("first opening"));
        const ListTimes w = openLedger(warm, true, lastCode, rows < 1000000, true);
        // The first opening in a session is the one a user meets each day: its turns are kept.
        firstOpenLongest = warm.longest;
        firstOpenLongestCpu = warm.longestCpu;
        firstOpenMs = w.first;
        listSql = w.sql;
        look = w.look;
        if (!look.ok() || look.pageSize <= 0) {
            state.SkipWithError("the list window did not show its first page");
            return;
        }
        // The bare page shows the window's columns from the fields of its own statement.
        const QStringList fields = bare->columnNames(firstPage);
        for (ListLook::Column& c : look.columns) {
            for (int f = 0; f < fields.size() && c.field < 0; ++f)
                if (fields[f].compare(c.key, Qt::CaseInsensitive) == 0) c.field = f;
            if (c.field < 0) {
                state.SkipWithError(qPrintable(QStringLiteral("the bare page has no field %1").arg(c.key)));
                return;
            }
        }
        const int lastPageRows = rows % look.pageSize ? rows % look.pageSize : look.pageSize;
        lastPage = bareList(ledger.isPg(), true, lastPageRows);
        // The bare program shows what the window shows, cell by cell (untimed).
        const QString differs = pageDiffers(*bare, firstPage, false, look, w.firstShown, true);
        if (!differs.isEmpty()) {
            std::fprintf(stderr, "first page: %s\n", qPrintable(differs));
            state.SkipWithError("the bare page does not show what the window shows");
            return;
        }
    }
    // The count statement alone: the window's statement counted as the list's counter counts it (on
    // a server without parallel workers).
    vrbench::Paired countStatement;
    const bool countsOk = vrbench::Interleave(
        countStatement, 9,
        [&] {
            QElapsedTimer t;
            t.start();
            if (ledger.isPg()) ledger.conn->Execute(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
            const int n = ledger.conn->CountRows(listSql);
            if (ledger.isPg()) ledger.conn->Execute(QStringLiteral("RESET max_parallel_workers_per_gather"));
            const double ms = t.nsecsElapsed() / 1e6;
            return n == rows ? ms : -1;
        },
        [&] {
            QElapsedTimer t;
            t.start();
            bare->scalar(QStringLiteral("SELECT Count(*) FROM EquipMent"));
            return t.nsecsElapsed() / 1e6;
        });
    if (!countsOk) {
        state.SkipWithError("the list's record set counted other rows");
        return;
    }
    const int runs = 5;
    const std::unique_ptr<vrbench::Bare> bareCounter = ledger.bare(); // as the list's kept worker connection
    vrbench::Paired first, count, last;
    std::vector<double> lastNumbered, groupShown, allShown, searchShown, refreshShown;
    std::vector<double> longest, longestCpu;
    for (auto _ : state) {
        for (int i = 0; i < runs; ++i) {
            auto bareSide = [&] {
                waitForSpareWindow();
                first.bare.push_back(barePagePainted(*bare, firstPage, false, look));
                count.bare.push_back(bareCountShown(*bare, *bareCounter, firstPage, look));
                last.bare.push_back(barePagePainted(*bare, lastPage, true, look));
            };
            if (i % 2) bareSide(); // which side goes first alternates
            waitForSpareWindow();
            vrbench::Turns turns;
            vrbench::TraceMark(QStringLiteral("opening %1").arg(i));
            const ListTimes w = openLedger(turns, false, lastCode, true, i == 0);
            if (w.first < 0 || w.count < 0 || w.last < 0 || w.lastNumbered < 0 || w.all < 0 || w.refresh < 0) {
                std::fprintf(stderr, "first %.1f count %.1f last %.1f numbered %.1f; message: %s\n", w.first,
                             w.count, w.last, w.lastNumbered, qPrintable(boxes.LastPrompt()));
                state.SkipWithError("the list window did not show its pages");
                return;
            }
            if (w.firstCode != firstCode || w.lastCode != lastCode) {
                std::fprintf(stderr, "window %s..%s, bare %s..%s\n", qPrintable(w.firstCode),
                             qPrintable(w.lastCode), qPrintable(firstCode), qPrintable(lastCode));
                state.SkipWithError("the window's pages are not the bare program's pages");
                return;
            }
            if (i == 0) {
                // The last page too shows the same, cell by cell (untimed).
                const QString differs = pageDiffers(*bare, lastPage, true, look, w.lastShown);
                if (!differs.isEmpty()) {
                    std::fprintf(stderr, "last page: %s\n", qPrintable(differs));
                    state.SkipWithError("the bare page does not show what the window shows");
                    return;
                }
            }
            longest.push_back(turns.longest);
            longestCpu.push_back(turns.longestCpu);
            first.ours.push_back(w.first);
            count.ours.push_back(w.count);
            last.ours.push_back(w.last);
            lastNumbered.push_back(w.lastNumbered);
            groupShown.push_back(w.group);
            allShown.push_back(w.all);
            searchShown.push_back(w.search);
            refreshShown.push_back(w.refresh);
            if (i % 2 == 0) bareSide();
        }
    }
    const QString where = QStringLiteral("%1, %2 rows").arg(QLatin1String(vrbench::EngineName(e))).arg(rows);
    first.Report(state, "first",
                 qPrintable(QStringLiteral("ledger list, first page painted (%1)").arg(where)));
    count.Report(state, "count",
                 qPrintable(QStringLiteral("ledger list, record count shown in the window (%1)").arg(where)));
    last.Report(state, "last", qPrintable(QStringLiteral("ledger list, 末页 painted (%1)").arg(where)));
    const double numberedMs = vrbench::Median(lastNumbered);
    state.counters["last_numbered_ms"] = numberedMs;
    std::printf("| ledger list, 末页's page number shown (%s) | %.1f ms | | |\n", qPrintable(where), numberedMs);
    countStatement.Report(state, "count_statement",
                          qPrintable(QStringLiteral("ledger list, count statement (%1)").arg(where)));
    const double block = vrbench::Median(longest), blockCpu = vrbench::Median(longestCpu);
    state.counters["block_ms"] = block;
    state.counters["block_frames"] = block / kFrameMs;
    state.counters["block_cpu_ms"] = blockCpu;
    std::printf(
        "| ledger list, longest event-loop turn (%s) | %.1f ms (%.1f frames; %.1f ms processor) | | |\n",
        qPrintable(where), block, block / kFrameMs, blockCpu);
    state.counters["first_open_ms"] = firstOpenMs;
    state.counters["first_open_block_ms"] = firstOpenLongest;
    state.counters["first_open_block_cpu_ms"] = firstOpenLongestCpu;
    std::printf("| ledger list, first opening in the session: first page painted / longest event-loop turn (%s) "
                "| %.1f ms / %.1f ms (%.1f ms processor) | | |\n",
                qPrintable(where), firstOpenMs, firstOpenLongest, firstOpenLongestCpu);
    std::printf("| ledger list, a group clicked / the root again, page and count shown (%s) | %.1f ms / %.1f ms | | |\n",
                qPrintable(where), vrbench::Median(groupShown), vrbench::Median(allShown));
    std::printf("| ledger list, a search with Enter / a refresh, page and count shown (%s) | %.1f ms / %.1f ms | | |\n",
                qPrintable(where), vrbench::Median(searchShown), vrbench::Median(refreshShown));
    std::fflush(stdout);
}

// One record of the ledger's first page opened for editing, its name changed and saved with OK.
void inputWindow(benchmark::State& state, Engine e) {
    const int rows = int(state.range(0));
    Ledger ledger(e, rows);
    if (!ledger.ok()) {
        state.SkipWithError(qPrintable(ledger.error));
        return;
    }
    MsgBoxCapture boxes(vbYes);
    const std::unique_ptr<vrbench::Bare> bare = ledger.bare();
    std::unique_ptr<frmDocument> list(mdlDoc::NewDocument(106));
    list->resize(1200, 800);
    list->show();
    vrbench::Turns turns;
    if (!turns.spinUntil([&] { return list->RecordCount() >= 0 && !list->grdPage->DataSource(); })) {
        state.SkipWithError("the list window did not show its first page");
        return;
    }
    vgrid::FlexGrid* g = list->grdPage;
    const int row = std::min(g->Rows() - 1, g->FixedRows() + 150);
    const QByteArray id = g->TextMatrix(row, g->ColIndex(QStringLiteral("ID"))).toUtf8();

    mdlLinks::KeepLinks<RecordsLinks> keep(mdlLinks::Records());
    QElapsedTimer t;
    double openMs = -1, saveMs = -1;
    int n = 0;
    bool named = false;
    QString name;
    int fields = 0;
    QSize windowSize;
    QPointer<QDialog> shown;
    mdlLinks::Records().runModal = [&](QDialog& d) {
        shown = &d;
        showPainted(d); // as its modal loop would show it
        openMs = t.nsecsElapsed() / 1e6;
        windowSize = d.size();
        auto& w = dynamic_cast<dlgInputEx&>(d);
        fields = w.mCtrlItems ? w.mCtrlItems->Count() : 0;
        ControlItem* field = w.mCtrlItems ? w.mCtrlItems->GetItem(QStringLiteral("Name")) : nullptr;
        QAction* ok = w.TopButton(QStringLiteral("OK"));
        if (!field || !ok) return;
        name = QStringLiteral("设备改%1").arg(++n);
        field->SetText(name);
        named = true;
        t.start();
        ok->trigger();
    };
    auto ours = [&] {
        openMs = saveMs = -1;
        named = false;
        t.start();
        g->SetRow(row);
        const long ret = mdlDoc::ObjectAddEdit(3, 0, g, 6020, QStringLiteral("EquipMent"), QString(), nullptr,
                                               QStringLiteral("Equip_Group"), 16020);
        saveMs = t.nsecsElapsed() / 1e6;
        // The closed window is taken down in a later turn (untimed; the bare side's goes at once):
        // gone before the next measure, which it would otherwise share the thread with.
        const bool gone = turns.spinUntil([&] { return !shown; }, 10000);
        const bool saved = ret == 1 && named && gone &&
                           ledger.conn
                                   ->Scalar(QStringLiteral("Select Name From EquipMent Where ID=?"),
                                            {QString::fromUtf8(id).toLongLong()})
                                   .toString() == name;
        return saved;
    };
    ours(); // warm: the window's first build, the configuration's caches
    const QString readRow = kBareRow.arg(bare->placeholder(1));
    const QString write =
        QStringLiteral("UPDATE EquipMent SET Code=%1, Name=%2, GroupID=%3, Price=%4, OriginValue=%5, "
                       "UseState=%6, BuyDate=%7, Department=%8, UseDepartment=%9, XHType=%10, "
                       "BillMan=%11, Factory=%12, EquipType=%13, BeginDate=%14 WHERE ID=%15")
            .arg(bare->placeholder(1), bare->placeholder(2), bare->placeholder(3), bare->placeholder(4),
                 bare->placeholder(5), bare->placeholder(6), bare->placeholder(7), bare->placeholder(8),
                 bare->placeholder(9))
            .arg(bare->placeholder(10), bare->placeholder(11), bare->placeholder(12), bare->placeholder(13),
                 bare->placeholder(14), bare->placeholder(15));
    BareInput input(*bare, std::max(fields, 16));
    input.size = windowSize;
    QList<int> written;
    for (int c = 0; c < 14; ++c)
        written << c;
    vrbench::Paired open, save;
    // More runs steady the medians on a busy machine (and give a profile something to sample).
    const int asked = qEnvironmentVariableIntValue("VR_BENCH_INPUT_RUNS");
    const int runs = asked > 0 ? asked : 30;
    for (auto _ : state) {
        for (int i = 0; i < runs; ++i) {
            auto bareSide = [&] {
                open.bare.push_back(input.open(readRow, id));
                input.edits[1]->setText(QStringLiteral("设备改%1").arg(i));
                save.bare.push_back(input.save(write, written, id, readRow));
            };
            if (i % 2) bareSide(); // which side goes first alternates
            if (!ours()) {
                std::fprintf(stderr, "opened %.1f, saved %.1f, message: %s\n", openMs, saveMs,
                             qPrintable(boxes.LastPrompt()));
                state.SkipWithError("the input window did not save the record");
                return;
            }
            open.ours.push_back(openMs);
            save.ours.push_back(saveMs);
            if (i % 2 == 0) bareSide();
        }
    }
    const QString where = QStringLiteral("%1, %2 rows").arg(QLatin1String(vrbench::EngineName(e))).arg(rows);
    open.Report(state, "open", qPrintable(QStringLiteral("input window, one record opened (%1)").arg(where)));
    save.Report(state, "save", qPrintable(QStringLiteral("input window, saved with OK (%1)").arg(where)));
}

void registerAll() {
    for (const Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const std::string name = vrbench::EngineName(e);
        for (int rows : vrbench::LedgerSizes()) {
            benchmark::RegisterBenchmark(("BM_LedgerList_" + name).c_str(),
                                         [e](benchmark::State& s) { listWindow(s, e); })
                ->Arg(rows)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_LedgerInput_" + name).c_str(),
                                         [e](benchmark::State& s) { inputWindow(s, e); })
                ->Arg(rows)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

const bool registered = (registerAll(), true);

} // namespace
