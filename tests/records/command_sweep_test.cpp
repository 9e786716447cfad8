// Every command a user can give on the shipped configuration leads somewhere: the main window and
// every window its menus, toolbars, module bar, command centre and navigation open are walked, each
// entry of their menus, toolbars, drop-downs and context menus (opened as each pane opens them: the
// context-menu event or the right button's press) and each of their push buttons is chosen as a click
// would, and the windows and dialogs those open are walked in turn. Lists are walked with a record
// chosen, so that their tabs show rows. None may answer, nor write to a log, that its function is not
// there yet, nor let an error escape. Questions are answered with the answer that changes least,
// file dialogs are cancelled; dialogs are walked once and closed.
#include "records/list/list_fixture.h"

#include "app/mdl_main.h"
#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "core/error_log.h"
#include "platform/vb/codepage.h"
#include "shell/cmd_centre.h"
#include "shell/extern_programs.h"
#include "shell/frm_main.h"
#include "shell/nav_dispatch.h"
#include "shell/nav_recipe.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <set>

namespace sweeptest {

// The answer that changes least: No, then Cancel, then Ignore, then the first button.
int leastAnswer(const MsgBoxRequest& r) {
    const std::vector<int> answers = r.Answers();
    for (int wanted : {vbNo, vbCancel, vbIgnore})
        for (int a : answers)
            if (a == wanted) return a;
    return answers.empty() ? vbOK : answers.front();
}

// How an entry is reached: an action of a bar or menu, a pane's menu opened by the context-menu event
// or by the right button's press (its path of captions from the menu down), a push button, or an item
// of the command centre's lists.
enum class Via { Action, ContextMenu, RightPress, Button, Item };

struct Entry {
    QString label;
    Via via = Via::Action;
    QPointer<QAction> action;
    QPointer<QWidget> target; // the pane, the button or the list
    QStringList path;
    int item = -1;
};

QString actionLabel(const QAction* a) {
    QString text = a->text();
    text.remove(QLatin1Char('&'));
    const QVariant id = a->data();
    if (id.isValid() && !id.toString().isEmpty()) return text + QLatin1Char('#') + id.toString();
    return a->objectName().isEmpty() ? text : text + QLatin1Char('#') + a->objectName();
}

// The main window's commands that end the session or the program, replace or compact the account set,
// or restore over it: not for a walk.
bool sessionEnding(long id) {
    static const std::set<long> ids{3, 1078, 1183, 1186, 1187, 1188, 1193, 57601, 57602, 57665};
    return ids.count(id) > 0;
}

bool closingCaption(QString text) {
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    return text == QStringLiteral("退出") || text == QStringLiteral("关闭") ||
           text == QStringLiteral("取消") || text.compare(QLatin1String("Close"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0;
}

// Entries that close the window being walked (it is closed when its walk ends), and the main
// window's commands that end the session.
bool closesWindow(const QAction* a) {
    const QString key = a->objectName().toLower();
    if (key.startsWith(QLatin1String("cmd")) && sessionEnding(key.mid(3).toLong())) return true;
    return key == QLatin1String("exit") || key == QLatin1String("close") || closingCaption(a->text());
}

bool closesWindow(const QAbstractButton* b) {
    const QString key = b->objectName().toLower();
    return closingCaption(b->text()) || key == QLatin1String("cmdcancel") ||
           key == QLatin1String("cmdclose") || key == QLatin1String("cmdexit");
}

// A button that ends its dialog with what it shows (saved, chosen): pressed after everything else.
bool acceptsWindow(const QAbstractButton* b) {
    QString text = b->text();
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    const auto* push = qobject_cast<const QPushButton*>(b);
    return (push && push->isDefault()) || text == QStringLiteral("确定") || text == QStringLiteral("保存") ||
           text.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0 ||
           b->objectName().compare(QLatin1String("cmdOK"), Qt::CaseInsensitive) == 0;
}

// The window a control belongs to: its top-level window, or the child window of the main window's
// work area it sits in.
QWidget* hostOf(QWidget* c) {
    for (QWidget* p = c; p; p = p->parentWidget()) {
        if (p->isWindow()) return p;
        if (qobject_cast<QMdiSubWindow*>(p->parentWidget())) return p;
    }
    return nullptr;
}

// Qt's own dialogs (file, colour, font, printing): their controls are not the program's.
bool qtOwn(const QWidget* w) {
    return QLatin1String(w->metaObject()->className()).startsWith(QLatin1Char('Q'));
}

// What a walk of one window chose, by the way each entry was reached.
struct Walked {
    QString window;
    int counts[5] = {0, 0, 0, 0, 0};
    int Total() const { return counts[0] + counts[1] + counts[2] + counts[3] + counts[4]; }
    QString Text() const {
        return window +
               QStringLiteral(": %1 (bar and menu %2, context menu %3, right press %4, button %5, item %6)")
                   .arg(Total())
                   .arg(counts[0])
                   .arg(counts[1])
                   .arg(counts[2])
                   .arg(counts[3])
                   .arg(counts[4]);
    }
};

class Sweep {
public:
    QStringList fallbacks, raised, stuck;
    std::vector<Walked> walked;
    int chosen = 0, opened = 0;

    explicit Sweep(QWidget* mainWindow) : m_main(mainWindow) {
        mdlLinks::Core().msgBox = [this](const MsgBoxRequest& r) {
            if (r.prompt.contains(QStringLiteral("暂未提供")))
                fallbacks << m_where + QStringLiteral(": ") + r.prompt;
            return leastAnswer(r);
        };
        mdlLinks::Core().fileDialogs = nullptr; // every file dialog is cancelled
        // A command that ends the program ends the test: it says where.
        mdlLinks::App().endProgram = [this](int code) {
            std::cerr << "the program ended (" << code << ") at " << m_where.toStdString() << std::endl;
        };
        for (const char* scheme : {"file", "mailto", "http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_urls, "setSource");
        mdlSystem::Extern().startProgram = [](const QString&, const QStringList&) { return true; };
        mdlSystem::Extern().openTarget = [](const QString&) { return true; };
        for (const char* log : kLogs)
            m_logRead[log] = QFileInfo(logPath(log)).size();
        QObject::connect(&m_closer, &QTimer::timeout, [this] { closeStrays(); });
        QObject::connect(&m_walker, &QTimer::timeout, [this] { walkModal(); });
        m_closer.start(5);
        m_walker.start(5);
    }
    ~Sweep() {
        mdlLinks::Core().msgBox = nullptr;
        mdlLinks::App().endProgram = nullptr;
        m_closer.stop();
        m_walker.stop();
        for (const char* scheme : {"file", "mailto", "http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        mdlSystem::Extern() = {};
    }

    // True when a window of that class (and object name, when given) was walked.
    bool WalkedWindow(const QString& className, const QString& objectName = {}) const {
        const QString prefix = className + QLatin1Char('/') + objectName;
        for (const Walked& w : walked)
            if (w.window.startsWith(prefix)) return true;
        return false;
    }
    int Sent(Via via) const {
        int n = 0;
        for (const Walked& w : walked)
            n += w.counts[int(via)];
        return n;
    }

    // Walks a window once per kind of window and set of commands: each of its entries is chosen, and
    // what each opens is walked in turn.
    void Walk(QWidget* w, int depth = 0) {
        if (!w) return;
        const QString name = signature(w);
        if (!m_seen.insert(name).second) return;
        QPointer<QWidget> guard(w);
        m_protected.push_back(guard);
        showRows(w);
        const std::vector<Entry> entries = guard ? collect(w) : std::vector<Entry>{};
        QStringList labels;
        for (const Entry& e : entries)
            labels << e.label;
        labels.sort();
        if (guard &&
            m_walkedSets.insert(QLatin1String(w->metaObject()->className()) + labels.join(u'|')).second) {
            const size_t at = walked.size();
            walked.push_back({name, {}});
            std::set<QString> done;
            chooseAll(w, entries, done, depth, at, false);
            // Panes the entries showed, and the pages behind each tab, bring entries of their own.
            if (guard && guard->isVisible()) chooseAll(w, collect(w), done, depth, at, false);
            QList<QPointer<QTabBar>> bars;
            if (guard)
                for (QTabBar* bar : w->findChildren<QTabBar*>())
                    bars << bar;
            for (const QPointer<QTabBar>& bar : bars) {
                if (!guard || !guard->isVisible()) break;
                if (!bar || hostOf(bar) != w || !bar->isVisible()) continue;
                for (int i = 0; bar && i < bar->count(); ++i) {
                    if (!guard || !guard->isVisible() || !bar->isVisible()) break;
                    if (!bar->isTabVisible(i) || !bar->isTabEnabled(i) || i == bar->currentIndex()) continue;
                    bar->setCurrentIndex(i);
                    QApplication::processEvents();
                    if (guard && guard->isVisible()) chooseAll(w, collect(w), done, depth, at, false);
                }
            }
            if (auto* centre = guard ? qobject_cast<dlgCommand*>(w) : nullptr)
                walkCentre(centre, done, depth, at);
            // Last, what ends the window with what it shows.
            if (guard && guard->isVisible()) chooseAll(w, collect(w), done, depth, at, true);
        }
        m_protected.removeAll(guard);
    }

    // Runs a step as one command: what escapes it is noted, and the windows it opened are walked
    // and closed.
    void Run(const QString& where, const std::function<void()>& step, int depth = 0) {
        const auto before = openWindows();
        const QString outer = std::exchange(m_where, where);
        m_stepStarted.restart();
        ++chosen;
        try {
            step();
        } catch (const std::exception& e) {
            raised << where + QStringLiteral(": ") + QString::fromUtf8(e.what());
        } catch (...) {
            raised << where + QStringLiteral(": (unknown)");
        }
        QApplication::processEvents();
        readLogs();
        std::vector<QPointer<QWidget>> fresh;
        for (const auto& [widget, name] : openWindows()) {
            const auto it = before.find(widget);
            if (widget != m_main && (it == before.end() || it->second != name)) fresh.emplace_back(widget);
        }
        for (const QPointer<QWidget>& widget : fresh) {
            if (!widget) continue;
            ++opened;
            if (depth < kMaxDepth) Walk(widget, depth + 1);
            close(widget);
        }
        readLogs();
        m_where = outer;
    }

private:
    static constexpr int kMaxDepth = 3;
    // A step that has not come back for this long waits for something that will not come (a window
    // nobody answers): far beyond what the slowest step takes on a loaded machine.
    static constexpr qint64 kStuckMs = 120000;
    static constexpr const char* kLogs[] = {"ErrorOper.log", "LogInfo.log"};

    static QString signature(QWidget* w) {
        return QLatin1String(w->metaObject()->className()) + QLatin1Char('/') + w->objectName() +
               QLatin1Char('/') + w->windowTitle();
    }

    static QString logPath(const char* name) {
        return QDir(mdlFile::LogFolder()).filePath(QString::fromLatin1(name));
    }

    // The lines the step added to the error and information logs: one saying a function is not there
    // is a fallback as much as the message.
    void readLogs() {
        for (const char* log : kLogs) {
            QFile f(logPath(log));
            qint64& read = m_logRead[log];
            if (!f.open(QIODevice::ReadOnly)) continue;
            if (f.size() < read) read = 0;
            f.seek(read);
            const QByteArray added = f.readAll();
            read += added.size();
            for (const QString& line : vb::FromCP936(added).split(QLatin1Char('\n')))
                if (line.contains(QStringLiteral("暂未提供")))
                    fallbacks << m_where + QStringLiteral(": ") + QLatin1String(log) + QStringLiteral(": ") +
                                     line.trimmed();
        }
    }

    // A list shows rows and has one chosen, as a user would have it before using its commands: a list
    // that waits for a group gets its tree's first group clicked, then its first row is clicked.
    static void showRows(QWidget* w) {
        auto* d = qobject_cast<frmDocument*>(w);
        if (!d || !d->grdPage) return;
        QPointer<frmDocument> guard(d);
        vgrid::FlexGrid* g = d->grdPage;
        // Its rows are read by a worker: look once they are on the grid.
        if (d->isVisible()) listtest::SettleList(*d);
        if (!guard) return;
        if (g->Rows() <= g->FixedRows() && d->treeGroup && d->treeGroup->isVisible() &&
            d->treeGroup->topLevelItemCount() > 0) {
            QTreeWidgetItem* top = d->treeGroup->topLevelItem(0);
            QTest::mouseClick(d->treeGroup->viewport(), Qt::LeftButton, {},
                              d->treeGroup->visualItemRect(top).center());
            if (guard) listtest::SettleList(*d);
        }
        if (!guard || g->Rows() <= g->FixedRows() || !g->isVisible()) return;
        const int code = g->ColIndex(QStringLiteral("Code"));
        const int col = code >= g->FixedCols() ? code : g->FixedCols();
        if (col >= g->Cols()) return;
        g->ShowCell(g->FixedRows(), col);
        const QRect cell = g->CellRect(g->FixedRows(), col);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->viewport()->mapFrom(g, cell.center()));
        QApplication::processEvents();
    }

    // Chooses each entry not chosen yet in this window: those that end the window only when last.
    void chooseAll(QWidget* w, const std::vector<Entry>& entries, std::set<QString>& done, int depth,
                   size_t at, bool last) {
        QPointer<QWidget> guard(w);
        for (const Entry& e : entries) {
            if (!guard || !guard->isVisible()) return;
            const auto* button = qobject_cast<QAbstractButton*>(e.target.data());
            if (e.via == Via::Button && button && acceptsWindow(button) != last) continue;
            if (!done.insert(e.label).second) continue;
            ++walked[at].counts[int(e.via)];
            choose(w, e, depth);
        }
    }

    // The command centre: each module tab is clicked, and each icon of its three lists.
    void walkCentre(dlgCommand* centre, std::set<QString>& done, int depth, size_t at) {
        QPointer<dlgCommand> guard(centre);
        for (int t = 0; guard && t < centre->TabMain->Count(); ++t) {
            if (QToolButton* tab = centre->TabMain->Button(t); tab && tab->isVisible())
                QTest::mouseClick(tab, Qt::LeftButton);
            QApplication::processEvents();
            for (QListWidget* list : {static_cast<QListWidget*>(centre->lstNav),
                                      static_cast<QListWidget*>(centre->lstRelFunc), centre->lstRpt}) {
                for (int i = 0; guard && i < list->count(); ++i) {
                    const QListWidgetItem* item = list->item(i);
                    const QString label = QStringLiteral("[") + list->objectName() + QStringLiteral("] ") +
                                          item->text() + QLatin1Char('#') +
                                          item->data(Qt::UserRole).toString() + QLatin1Char('/') +
                                          item->data(Qt::UserRole + 1).toString();
                    if (!done.insert(label).second) continue;
                    ++walked[at].counts[int(Via::Item)];
                    choose(centre, {label, Via::Item, nullptr, list, {}, i}, depth);
                }
            }
        }
    }

    // The windows on screen: top-level windows and the main window's document windows.
    std::map<QWidget*, QString> openWindows() const {
        std::map<QWidget*, QString> out;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->isWindow() && !qobject_cast<QMenu*>(top)) out[top] = signature(top);
        if (auto* main = qobject_cast<QMainWindow*>(m_main.data()))
            for (QMdiArea* area : main->findChildren<QMdiArea*>())
                for (QMdiSubWindow* sub : area->subWindowList())
                    if (sub->isVisible() && sub->widget()) out[sub->widget()] = signature(sub->widget());
        return out;
    }

    void close(QWidget* w) {
        if (!w || w == m_main) return;
        for (const auto& p : m_protected)
            if (p == w) return;
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isModal()) return; // its own run closes it
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QWidget* frame = sub ? static_cast<QWidget*>(sub) : w;
        frame->close();
        if (frame && frame->isVisible()) frame->hide();
    }

    // The entries of a window: its bars' actions and their drop-downs, its menu bar, the menus of its
    // panes and its push buttons (with their drop-downs).
    std::vector<Entry> collect(QWidget* w) {
        std::vector<Entry> out;
        std::set<QAction*> taken;
        std::function<void(QMenu*, const QString&)> fromMenu = [&](QMenu* menu, const QString& prefix) {
            emit menu->aboutToShow(); // menus fill and update their entries as they open
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible() || !taken.insert(a).second) continue;
                if (a->menu()) {
                    fromMenu(a->menu(), prefix + actionLabel(a) + QStringLiteral(" › "));
                    continue;
                }
                if (a->isEnabled() && !closesWindow(a))
                    out.push_back({prefix + actionLabel(a), Via::Action, a, nullptr, {}});
            }
        };
        if (auto* main = qobject_cast<QMainWindow*>(w); main && main->menuWidget())
            if (auto* bar = qobject_cast<QMenuBar*>(main->menuWidget()))
                for (QAction* top : bar->actions())
                    if (top->menu() && top->isVisible())
                        fromMenu(top->menu(), actionLabel(top) + QStringLiteral(" › "));
        for (QToolBar* bar : w->findChildren<QToolBar*>()) {
            if (hostOf(bar) != w || !bar->isVisibleTo(w)) continue;
            for (QAction* a : bar->actions()) {
                if (a->isSeparator() || !a->isVisible() || !taken.insert(a).second) continue;
                if (a->menu()) fromMenu(a->menu(), actionLabel(a) + QStringLiteral(" › "));
                if (a->isEnabled() && !closesWindow(a))
                    out.push_back({actionLabel(a), Via::Action, a, nullptr, {}});
            }
        }
        std::set<QString> menus;
        for (QWidget* pane : panes(w))
            for (Via via : {Via::ContextMenu, Via::RightPress}) {
                const std::vector<QStringList> paths = contextEntries(pane, via);
                QStringList all;
                for (const QStringList& p : paths)
                    all << p.join(u'>');
                if (paths.empty() || !menus.insert(all.join(u'|')).second) continue;
                const QString how = via == Via::RightPress ? QStringLiteral("] ⇩ ") : QStringLiteral("] ");
                for (const QStringList& p : paths)
                    out.push_back(
                        {QStringLiteral("[") + pane->objectName() + how + p.join(QStringLiteral(" › ")), via,
                         nullptr, pane, p});
            }
        if (!qtOwn(w)) {
            int n = 0;
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
                if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
                if (hostOf(b) != w || !b->isVisible() || !b->isEnabled() || closesWindow(b)) continue;
                // Bars' buttons are their actions; tab strips scroll, line edits clear.
                QWidget* parent = b->parentWidget();
                if (qobject_cast<QToolBar*>(parent) || qobject_cast<QTabBar*>(parent) ||
                    qobject_cast<QLineEdit*>(parent))
                    continue;
                QString text = b->text();
                text.remove(QLatin1Char('&'));
                const QString label = QStringLiteral("[按钮 ") +
                                      (b->objectName().isEmpty() ? QString::number(n++) : b->objectName()) +
                                      QStringLiteral("] ") + text;
                if (auto* tool = qobject_cast<QToolButton*>(b)) {
                    if (tool->defaultAction() && taken.count(tool->defaultAction())) continue;
                    if (tool->menu()) {
                        fromMenu(tool->menu(), label + QStringLiteral(" › "));
                        if (tool->popupMode() == QToolButton::InstantPopup) continue;
                    }
                }
                out.push_back({label, Via::Button, nullptr, b, {}});
            }
        }
        return out;
    }

    // The panes of a window a right click may open a menu on.
    static QList<QWidget*> panes(QWidget* w) {
        QList<QWidget*> out;
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (hostOf(c) != w || !c->isVisible()) continue;
            if (qobject_cast<QTextEdit*>(c) || qobject_cast<QPlainTextEdit*>(c))
                continue; // the editor's own menu
            if (auto* area = qobject_cast<QAbstractScrollArea*>(c))
                out << area->viewport();
            else if (qobject_cast<QTabBar*>(c))
                out << c;
        }
        return out;
    }

    // A right click on the pane; the menu's enabled entries as caption paths (none: no menu).
    std::vector<QStringList> contextEntries(QWidget* pane, Via via) {
        std::vector<QStringList> out;
        rightClick(pane, via, [&](QMenu& menu) {
            std::function<void(QMenu&, const QStringList&)> read = [&](QMenu& m, const QStringList& above) {
                for (QAction* a : m.actions()) {
                    if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
                    const QStringList path = above + QStringList{actionLabel(a)};
                    if (a->menu())
                        read(*a->menu(), path);
                    else
                        out.push_back(path);
                }
            };
            read(menu, {});
            menu.close();
        });
        return out;
    }

    // Where a right click lands on a pane: on the first row of a grid that has rows (its menus act on
    // the row under the pointer), else near the pane's corner.
    static QPoint clickPoint(QWidget* pane) {
        for (QWidget* p = pane; p && p != pane->window(); p = p->parentWidget())
            if (auto* g = qobject_cast<vgrid::FlexGrid*>(p)) {
                if (g->Rows() <= g->FixedRows() || g->Cols() <= g->FixedCols()) break;
                const QRect cell = g->CellRect(g->FixedRows(), g->FixedCols());
                const QPoint at = pane->mapFrom(g, cell.center());
                if (cell.isValid() && pane->rect().contains(at)) return at;
                break;
            }
        return {4, 4};
    }

    // A right click on the pane, as its kind of pane opens its menu; while the menu shows, the step
    // acts on it.
    void rightClick(QWidget* pane, Via via, const std::function<void(QMenu&)>& onMenu) {
        if (!pane) return;
        QPointer<QWidget> guard(pane);
        auto armed = std::make_shared<bool>(true);
        m_menuArmed = true;
        QTimer::singleShot(0, [armed, onMenu] {
            if (!*armed) return;
            *armed = false;
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) onMenu(*menu);
        });
        const QPoint at = clickPoint(pane);
        if (via == Via::RightPress) {
            QTest::mousePress(pane, Qt::RightButton, {}, at);
            if (guard) QTest::mouseRelease(pane, Qt::RightButton, {}, at);
        } else {
            QContextMenuEvent press(QContextMenuEvent::Mouse, at, pane->mapToGlobal(at));
            QApplication::sendEvent(pane, &press);
        }
        // A menu that pops up without waiting for its choice is open now.
        if (*armed) {
            *armed = false;
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) onMenu(*menu);
        }
        m_menuArmed = false;
        QApplication::processEvents();
    }

    // Chooses the entry as a user would: a click on the action, the button or the icon, or the right
    // click and the keys that lead down the menu to it.
    void choose(QWidget* w, const Entry& e, int depth) {
        const QString where = signature(w) + QStringLiteral(" › ") + e.label;
        if (qEnvironmentVariableIsSet("VR_SWEEP_LIST")) std::cout << "  " << where.toStdString() << "\n";
        if (e.via == Via::Action) {
            QPointer<QAction> a = e.action;
            Run(
                where,
                [a] {
                    if (a && a->isEnabled()) a->trigger();
                },
                depth);
            return;
        }
        if (e.via == Via::Button) {
            QPointer<QWidget> b = e.target;
            Run(
                where,
                [b] {
                    if (b && b->isVisible() && b->isEnabled()) QTest::mouseClick(b, Qt::LeftButton);
                },
                depth);
            return;
        }
        if (e.via == Via::Item) {
            auto* list = qobject_cast<QListWidget*>(e.target.data());
            QPointer<QListWidget> guard(list);
            const int i = e.item;
            Run(
                where,
                [guard, i] {
                    if (!guard || !guard->isVisible() || i >= guard->count()) return;
                    QListWidgetItem* item = guard->item(i);
                    guard->scrollToItem(item);
                    QTest::mouseClick(guard->viewport(), Qt::LeftButton, {},
                                      guard->visualItemRect(item).center());
                },
                depth);
            return;
        }
        Run(
            where,
            [&] {
                rightClick(e.target, e.via, [&](QMenu& top) {
                    QMenu* menu = &top;
                    for (int i = 0; i < e.path.size() && menu; ++i) {
                        QAction* found = nullptr;
                        for (QAction* a : menu->actions())
                            if (!a->isSeparator() && a->isVisible() && actionLabel(a) == e.path[i]) found = a;
                        if (!found) {
                            top.close();
                            return;
                        }
                        menu->setActiveAction(found);
                        if (i + 1 < e.path.size()) {
                            QTest::keyClick(menu, Qt::Key_Right);
                            menu = found->menu();
                        } else {
                            // The command may run (and the menu go) before the key is let go.
                            QPointer<QMenu> open(menu);
                            QTest::keyPress(menu, Qt::Key_Return);
                            if (open) QTest::keyRelease(open, Qt::Key_Return);
                        }
                    }
                });
            },
            depth);
    }

    // A modal dialog the walk met: walked once by its kind, then closed.
    void walkModal() {
        if (m_walking) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || m_handled.count(modal)) return;
        m_walking = true;
        m_handled.insert(modal);
        QPointer<QWidget> guard(modal);
        m_current = guard;
        Walk(modal, kMaxDepth - 1);
        m_current = nullptr;
        if (guard) shut(guard);
        m_walking = false;
    }

    static void shut(QWidget* w) {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
        if (w->isVisible()) w->hide();
    }

    // Menus left open and dialogs the walker is not at close; a step that hangs on longer than a
    // few seconds has every window it opened closed.
    void closeStrays() {
        if (!m_menuArmed)
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != m_current && (m_walking || m_handled.count(modal))) shut(modal);
        if (m_stepStarted.isValid() && m_stepStarted.elapsed() > kStuckMs) {
            stuck << m_where;
            m_stepStarted.restart();
            for (QWidget* top : QApplication::topLevelWidgets()) {
                bool keep = top == m_main;
                for (const auto& p : m_protected)
                    keep = keep || p == top;
                if (!keep && top->isVisible()) shut(top);
            }
        }
    }

    QPointer<QWidget> m_main;
    QString m_where;
    // Addresses and files the commands would open on the desktop land here, never shown.
    QTextBrowser m_urls;
    QTimer m_closer, m_walker;
    QElapsedTimer m_stepStarted;
    std::set<QString> m_seen, m_walkedSets;
    std::set<QWidget*> m_handled;
    QList<QPointer<QWidget>> m_protected;
    QPointer<QWidget> m_current;
    std::map<std::string, qint64> m_logRead;
    bool m_walking = false;
    bool m_menuArmed = false;
};

class CommandSweepTest : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(equipment(3));
        // A row of every kind the equipment's tabs list, for each record, so that the tabs' grids
        // show rows and their menus act on one.
        for (const char* table : {"Equip_WX", "Equip_WXJH", "Equip_JYJH", "Equip_JYJLD", "Equip_BY",
                                  "Equip_YX", "Equip_SG", "Equip_RY", "Equip_Days", "Equip_DBGL", "Equip_IO",
                                  "Equip_ZJDetail", "Equip_FY", "Equip_TJD", "Equip_CS", "Equip_MX"})
            for (int id = 1; id <= 3; ++id)
                ASSERT_TRUE(conn().ExecuteP(
                    QStringLiteral("Insert Into %1 (ID,ObjID) Values (?,?)").arg(QLatin1String(table)),
                    {id, id}))
                    << table << ": " << conn().LastError().toStdString();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gParms = parms;
        gSettings = settings;
        gSoftID = softID;
        listtest::ListTest::TearDown();
    }
    listtest::ProgramLinksForTest links;
    const ParmsRecord parms = gParms;
    const UserSettingsRecord settings = gSettings;
    const int softID = gSoftID;
};

// The walk is split into parts that run side by side, none of them long: the main window with
// everything it opens, and the navigation's commands in slices.
constexpr int kNavSlices = 3;

class CommandSweepRun {
public:
    explicit CommandSweepRun(const QTemporaryDir& dir) {
        // A switch of module opens the single-user account set again: its file is where the program
        // keeps it (the session stays on the test's account set).
        gSettings.DftPathWork = dir.filePath(QStringLiteral("work"));
        EXPECT_TRUE(QDir().mkpath(gSettings.DftPathWork));
        mdlReg::SaveRegSetting(QStringLiteral("DftPathWork"),
                               gSettings.DftPathWork); // as settings read again
        EXPECT_TRUE(QFile::copy(
            vrtest::BinaryPath("/Data/template/tmpvr.sys"),
            QDir(gSettings.DftPathWork).filePath(mdlMain::ExeName() + QStringLiteral("Data.sys"))));
        main.show();
        m_clock.start();
    }

    // What the walk met: nothing missing, nothing escaped, no step that never came back.
    void Check() {
        std::cout << "walked " << sweep.walked.size() << " windows (" << sweep.opened << " opened), "
                  << sweep.chosen << " entries in " << m_clock.elapsed() / 1000 << " s\n";
        for (const Walked& walked : sweep.walked)
            std::cout << "  " << walked.Text().toStdString() << "\n";
        EXPECT_TRUE(sweep.fallbacks.isEmpty()) << sweep.fallbacks.join(u'\n').toStdString();
        EXPECT_TRUE(sweep.raised.isEmpty()) << sweep.raised.join(u'\n').toStdString();
        EXPECT_TRUE(sweep.stuck.isEmpty()) << sweep.stuck.join(u'\n').toStdString();
    }

    frmMain main;
    Sweep sweep{&main};

private:
    QElapsedTimer m_clock;
};

// The main window's menus, toolbars and panes (the module bar opens the modules' lists, the command
// centre its icons) and every window they open.
TEST_P(CommandSweepTest, NoCommandOfTheMainWindowIsMissingOrRaises) {
    CommandSweepRun run(dir);
    run.sweep.Walk(&run.main);
    gSoftID = softID; // the module bar switched modules
    run.Check();
    // It got everywhere: the module's list in the main window, the command centre's icons, the menus
    // a grid opens on the right button's press and the panes' buttons.
    EXPECT_TRUE(run.sweep.WalkedWindow(QStringLiteral("frmDocument")));
    EXPECT_TRUE(run.sweep.WalkedWindow(QStringLiteral("dlgCommand")));
    EXPECT_GT(run.sweep.Sent(Via::Item), 0);
    EXPECT_GT(run.sweep.Sent(Via::RightPress), 0);
    EXPECT_GT(run.sweep.Sent(Via::Button), 0);
}

// Every window the navigation opens, a slice of its commands in each part.
class CommandSweepNavTest : public CommandSweepTest {
protected:
    void SweepSlice(int slice) {
        CommandSweepRun run(dir);
        const QList<long> ids = mdlNav::KnownIds();
        int sent = 0;
        for (int i = slice; i < ids.size(); i += kNavSlices) {
            const long id = ids[i];
            if (sessionEnding(id)) continue;
            const mdlNav::NavRecipe r = mdlNav::RecipeOf(id);
            if (r.kind == mdlNav::NavRecipe::SysLock || r.kind == mdlNav::NavRecipe::BackRestore) continue;
            run.sweep.Run(QStringLiteral("导航 %1").arg(id), [id] { mdlNav::WinCmdMsg(id); });
            ++sent;
        }
        gSoftID = softID;
        run.Check();
        EXPECT_GT(sent, 0);
        EXPECT_GT(run.sweep.opened, 0);
    }
};

TEST_P(CommandSweepNavTest, NoNavigationCommandIsMissingOrRaisesFirstSlice) {
    SweepSlice(0);
}
TEST_P(CommandSweepNavTest, NoNavigationCommandIsMissingOrRaisesSecondSlice) {
    SweepSlice(1);
}
TEST_P(CommandSweepNavTest, NoNavigationCommandIsMissingOrRaisesThirdSlice) {
    SweepSlice(2);
}

// The walk hears a command that answers with the fallback, or writes it to a log.
TEST_P(CommandSweepTest, TheWalkNoticesAFunctionThatIsNotThere) {
    frmMain w;
    w.show();
    const struct {
        const char* where;
        std::function<void()> step;
        QString said;
    } cases[] = {
        // The list's import, its window unlinked.
        {"导航 1244",
         [] {
             mdlLinks::Records().importRecords = nullptr;
             mdlNav::WinCmdMsg(1244);
         },
         QStringLiteral("【导入】功能暂未提供。")},
        {"错误日志",
         [] {
             mdlFile::WriteErrorLog("mdlTest", QStringLiteral("Send"), QString(),
                                    QStringLiteral("【群发】功能暂未提供。"));
         },
         QStringLiteral("【群发】功能暂未提供。")},
        {"信息日志",
         [] {
             mdlFile::WriteInfoLog("mdlTest", QStringLiteral("Send"), QString(),
                                   QStringLiteral("【传送】功能暂未提供。"));
         },
         QStringLiteral("【传送】功能暂未提供。")},
    };
    for (const auto& c : cases) {
        Sweep sweep(&w);
        sweep.Run(QString::fromUtf8(c.where), c.step);
        EXPECT_TRUE(sweep.fallbacks.join(u'\n').contains(c.said))
            << c.where << ": " << sweep.fallbacks.join(u'\n').toStdString();
    }
}

VR_INSTANTIATE_DB_TEST(CommandSweepTest);
VR_INSTANTIATE_DB_TEST(CommandSweepNavTest);

} // namespace sweeptest
