// Every command a user can give on the shipped configuration leads somewhere: the main window and
// every window its menus, toolbars and navigation open are walked, each entry of their menus,
// toolbars and context menus is chosen as a click would, and the windows and dialogs those open are
// walked in turn. None may answer that its function is not there yet, nor let an error escape.
// Questions are answered with the answer that changes least; dialogs are walked once and closed.
#include "records/list/list_fixture.h"

#include "app/sys_parms.h"
#include "app/user_settings.h"
#include "shell/extern_programs.h"
#include "shell/frm_main.h"
#include "shell/nav_dispatch.h"
#include "shell/nav_recipe.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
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

// One entry to choose: an action of a bar or menu, or an entry of a pane's context menu (its path of
// captions from the menu down).
struct Entry {
    QString label;
    QPointer<QAction> action;
    QPointer<QWidget> pane;
    QStringList path;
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

// Entries that close the window being walked (it is closed when its walk ends), and the main
// window's commands that end the session.
bool closesWindow(const QAction* a) {
    const QString key = a->objectName().toLower();
    if (key.startsWith(QLatin1String("cmd")) && sessionEnding(key.mid(3).toLong())) return true;
    QString text = a->text();
    text.remove(QLatin1Char('&'));
    return key == QLatin1String("exit") || key == QLatin1String("close") || text == QStringLiteral("退出") ||
           text == QStringLiteral("关闭");
}

class Sweep {
public:
    QStringList fallbacks, raised, stuck;
    QStringList walked;
    int chosen = 0;

    explicit Sweep(QWidget* mainWindow) : m_main(mainWindow) {
        mdlLinks::Core().msgBox = [this](const MsgBoxRequest& r) {
            if (r.prompt.contains(QStringLiteral("暂未提供")))
                fallbacks << m_where + QStringLiteral(": ") + r.prompt;
            return leastAnswer(r);
        };
        for (const char* scheme : {"file", "mailto", "http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_urls, "setSource");
        mdlSystem::Extern().startProgram = [](const QString&, const QStringList&) { return true; };
        mdlSystem::Extern().openTarget = [](const QString&) { return true; };
        QObject::connect(&m_closer, &QTimer::timeout, [this] { closeStrays(); });
        QObject::connect(&m_walker, &QTimer::timeout, [this] { walkModal(); });
        m_closer.start(5);
        m_walker.start(5);
        m_clock.start();
    }
    ~Sweep() {
        m_closer.stop();
        m_walker.stop();
        for (const char* scheme : {"file", "mailto", "http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        mdlSystem::Extern() = {};
    }

    bool TimeLeft() const { return m_clock.elapsed() < kBudgetMs; }

    // Walks a window once per kind of window and set of commands: each of its entries is chosen, and
    // what each opens is walked in turn.
    void Walk(QWidget* w, int depth = 0) {
        if (!w || !TimeLeft()) return;
        const QString name = signature(w);
        if (!m_seen.insert(name).second) return;
        QPointer<QWidget> guard(w);
        m_protected.push_back(guard);
        const std::vector<Entry> entries = collect(w);
        QStringList labels;
        for (const Entry& e : entries)
            labels << e.label;
        labels.sort();
        if (m_walkedSets.insert(QLatin1String(w->metaObject()->className()) + labels.join(u'|')).second) {
            walked << name + QStringLiteral(" (%1)").arg(entries.size());
            std::set<QString> done;
            chooseAll(w, entries, done, depth);
            // Panes the entries showed, and the pages behind each tab, bring entries of their own.
            if (guard && guard->isVisible()) chooseAll(w, collect(w), done, depth);
            QList<QPointer<QTabBar>> bars;
            if (guard)
                for (QTabBar* bar : w->findChildren<QTabBar*>())
                    bars << bar;
            for (const QPointer<QTabBar>& bar : bars) {
                if (!guard || !guard->isVisible() || !TimeLeft()) break;
                if (!bar || bar->window() != w || !bar->isVisible()) continue;
                for (int i = 0; bar && i < bar->count(); ++i) {
                    if (!guard || !guard->isVisible() || !bar->isVisible()) break;
                    if (!bar->isTabVisible(i) || !bar->isTabEnabled(i) || i == bar->currentIndex()) continue;
                    bar->setCurrentIndex(i);
                    QApplication::processEvents();
                    if (guard && guard->isVisible()) chooseAll(w, collect(w), done, depth);
                }
            }
        }
        m_protected.removeAll(guard);
    }

    // Chooses each entry not chosen yet in this window.
    void chooseAll(QWidget* w, const std::vector<Entry>& entries, std::set<QString>& done, int depth) {
        QPointer<QWidget> guard(w);
        for (const Entry& e : entries) {
            if (!guard || !guard->isVisible() || !TimeLeft()) return;
            if (done.insert(e.label).second) choose(w, e, depth);
        }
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
        std::vector<QPointer<QWidget>> opened;
        for (const auto& [widget, name] : openWindows()) {
            const auto it = before.find(widget);
            if (widget != m_main && (it == before.end() || it->second != name)) opened.emplace_back(widget);
        }
        for (const QPointer<QWidget>& widget : opened) {
            if (!widget) continue;
            if (depth < kMaxDepth) Walk(widget, depth + 1);
            close(widget);
        }
        m_where = outer;
    }

private:
    static constexpr qint64 kBudgetMs = 150000;
    static constexpr int kMaxDepth = 3;

    static QString signature(QWidget* w) {
        return QLatin1String(w->metaObject()->className()) + QLatin1Char('/') + w->objectName() +
               QLatin1Char('/') + w->windowTitle();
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

    // The entries of a window: its bars' actions and their drop-downs, its menu bar, and the context
    // menus of its panes.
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
                    out.push_back({prefix + actionLabel(a), a, nullptr, {}});
            }
        };
        if (auto* main = qobject_cast<QMainWindow*>(w); main && main->menuWidget())
            if (auto* bar = qobject_cast<QMenuBar*>(main->menuWidget()))
                for (QAction* top : bar->actions())
                    if (top->menu() && top->isVisible())
                        fromMenu(top->menu(), actionLabel(top) + QStringLiteral(" › "));
        for (QToolBar* bar : w->findChildren<QToolBar*>()) {
            if (bar->window() != w || !bar->isVisibleTo(w)) continue;
            for (QAction* a : bar->actions()) {
                if (a->isSeparator() || !a->isVisible() || !taken.insert(a).second) continue;
                if (a->menu()) fromMenu(a->menu(), actionLabel(a) + QStringLiteral(" › "));
                if (a->isEnabled() && !closesWindow(a)) out.push_back({actionLabel(a), a, nullptr, {}});
            }
        }
        std::set<QString> menus;
        for (QWidget* pane : panes(w)) {
            const std::vector<QStringList> paths = contextEntries(pane);
            QStringList all;
            for (const QStringList& p : paths)
                all << p.join(u'>');
            if (paths.empty() || !menus.insert(all.join(u'|')).second) continue;
            for (const QStringList& p : paths)
                out.push_back({QStringLiteral("[") + pane->objectName() + QStringLiteral("] ") +
                                   p.join(QStringLiteral(" › ")),
                               nullptr, pane, p});
        }
        return out;
    }

    // The panes of a window a right click may open a menu on.
    static QList<QWidget*> panes(QWidget* w) {
        QList<QWidget*> out;
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (c->window() != w || !c->isVisible()) continue;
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
    std::vector<QStringList> contextEntries(QWidget* pane) {
        std::vector<QStringList> out;
        rightClick(pane, [&](QMenu& menu) {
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

    // A right click on the pane; while its menu shows, the step acts on it.
    void rightClick(QWidget* pane, const std::function<void(QMenu&)>& onMenu) {
        if (!pane) return;
        auto armed = std::make_shared<bool>(true);
        m_menuArmed = true;
        QTimer::singleShot(0, [armed, onMenu] {
            if (!*armed) return;
            *armed = false;
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) onMenu(*menu);
        });
        const QPoint at(4, 4);
        QContextMenuEvent press(QContextMenuEvent::Mouse, at, pane->mapToGlobal(at));
        QApplication::sendEvent(pane, &press);
        *armed = false;
        m_menuArmed = false;
        QApplication::processEvents();
    }

    // Chooses the entry as a user would: a click on the action, or the right click and the keys that
    // lead down the menu to it.
    void choose(QWidget* w, const Entry& e, int depth) {
        const QString where = signature(w) + QStringLiteral(" › ") + e.label;
        if (qEnvironmentVariableIsSet("VR_SWEEP_LIST")) std::cout << "  " << where.toStdString() << "\n";
        if (e.action) {
            QPointer<QAction> a = e.action;
            Run(
                where,
                [a] {
                    if (a && a->isEnabled()) a->trigger();
                },
                depth);
            return;
        }
        Run(
            where,
            [&] {
                rightClick(e.pane, [&](QMenu& top) {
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
                            QTest::keyClick(menu, Qt::Key_Return);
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
        if (m_stepStarted.isValid() && m_stepStarted.elapsed() > 8000) {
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
    QElapsedTimer m_clock, m_stepStarted;
    std::set<QString> m_seen, m_walkedSets;
    std::set<QWidget*> m_handled;
    QList<QPointer<QWidget>> m_protected;
    QPointer<QWidget> m_current;
    bool m_walking = false;
    bool m_menuArmed = false;
};

class CommandSweepTest : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(equipment(3));
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gParms = parms;
        gSettings = settings;
        listtest::ListTest::TearDown();
    }
    listtest::ProgramLinksForTest links;
    const ParmsRecord parms = gParms;
    const UserSettingsRecord settings = gSettings;
};

TEST_P(CommandSweepTest, NoCommandOfTheShippedConfigurationIsMissingOrRaises) {
    QElapsedTimer clock;
    clock.start();
    frmMain w;
    w.show();
    Sweep sweep(&w);
    // The main window's menus and toolbars, then every window the navigation opens.
    sweep.Walk(&w);
    for (long id : mdlNav::KnownIds()) {
        if (sessionEnding(id) || !sweep.TimeLeft()) continue;
        const mdlNav::NavRecipe r = mdlNav::RecipeOf(id);
        if (r.kind == mdlNav::NavRecipe::SysLock || r.kind == mdlNav::NavRecipe::BackRestore) continue;
        sweep.Run(QStringLiteral("导航 %1").arg(id), [id] { mdlNav::WinCmdMsg(id); });
    }
    EXPECT_TRUE(sweep.TimeLeft()) << "the walk ran out of time";
    EXPECT_TRUE(sweep.fallbacks.isEmpty()) << sweep.fallbacks.join(u'\n').toStdString();
    EXPECT_TRUE(sweep.raised.isEmpty()) << sweep.raised.join(u'\n').toStdString();
    EXPECT_TRUE(sweep.stuck.isEmpty()) << sweep.stuck.join(u'\n').toStdString();
    std::cout << "walked " << sweep.walked.size() << " windows, " << sweep.chosen << " entries in "
              << clock.elapsed() / 1000 << " s\n";
    if (qEnvironmentVariableIsSet("VR_SWEEP_LIST"))
        std::cout << sweep.walked.join(u'\n').toStdString() << "\n";
}

// The walk hears a command that answers with the fallback: here the list's import, its window unlinked.
TEST_P(CommandSweepTest, TheWalkNoticesAFunctionThatIsNotThere) {
    mdlLinks::Records().importRecords = nullptr;
    frmMain w;
    w.show();
    Sweep sweep(&w);
    sweep.Run(QStringLiteral("导航 1244"), [] { mdlNav::WinCmdMsg(1244); });
    EXPECT_TRUE(sweep.fallbacks.join(u'\n').contains(QStringLiteral("【导入】功能暂未提供。")))
        << sweep.fallbacks.join(u'\n').toStdString();
}

VR_INSTANTIATE_DB_TEST(CommandSweepTest);

} // namespace sweeptest
