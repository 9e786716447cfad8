#include "app/window_placement.h"

#include "app/app_links.h"
#include "app/place_rows.h"
#include "app/session.h"
#include "app/user_settings.h"
#include "core/combo_list.h"
#include "core/error_log.h"
#include "core/event_pacer.h"
#include "core/item_roles.h"
#include "core/settings_store.h"
#include "core/text_convert.h"
#include "platform/cmdbars/command_bars.h"
#include "platform/db/vollex11_conn.h"
#include "platform/grid/flex_grid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <exception>

namespace mdlReg {
namespace {

struct Placement {
    int State = 0, Left = 0, Top = 0, Width = 0, Height = 0;
};

QPointF Dpi(const QWidget& w) {
    QScreen* s = w.screen();
    if (!s) s = QGuiApplication::primaryScreen();
    if (!s) return {96, 96};
    return {s->logicalDotsPerInchX(), s->logicalDotsPerInchY()};
}

int ToTwips(double px, double dpi) {
    return int(qRound64(px * 1440.0 / dpi));
}
int ToPixels(int twips, double dpi) {
    return int(qRound64(twips * dpi / 1440.0));
}

int StateOf(const QWidget& w) {
    const Qt::WindowStates s = w.windowState();
    if (s & Qt::WindowMinimized) return 1;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) return 2;
    return 0;
}

// The window's current values, in twips: the position of its frame and the size inside the frame.
// The inside size is what a restore sets, so a save and a restore give back the same window: the
// frame's size is the window manager's and is known only once a window shows.
Placement Current(const QWidget& w) {
    const QPointF dpi = Dpi(w);
    const QPoint f = w.frameGeometry().topLeft();
    return {StateOf(w), ToTwips(f.x(), dpi.x()), ToTwips(f.y(), dpi.y()), ToTwips(w.width(), dpi.x()),
            ToTwips(w.height(), dpi.y())};
}

bool FrameKnown(const QWidget& w) {
    return w.frameGeometry() != w.geometry();
}

// The window whose frame stands for this one's: its own once the window manager has framed it,
// until then the main window's, which the window manager decorates alike.
const QWidget& FrameModel(const QWidget& w) {
    if (FrameKnown(w)) return w;
    auto* link = mdlLinks::App().mainWindow;
    const QWidget* main = link ? link->Window() : nullptr;
    if (!main || main == &w || !main->isVisible() || !FrameKnown(*main)) return w;
    return *main;
}

bool Framed(const QWidget& w) {
    return w.isWindow() && !(w.windowFlags() & Qt::FramelessWindowHint);
}

// What the frame adds to a window.
QSize FrameExtra(const QWidget& w) {
    if (!Framed(w)) return {};
    const QWidget& m = FrameModel(w);
    return (m.frameGeometry().size() - m.size()).expandedTo(QSize(0, 0));
}

// Once the window manager has framed a window placed before its frame was known, the frame goes
// where it was meant to be: the guess taken from another window's frame can be a border off. It is
// no child of the window: a main window still being built takes no child removed.
class FrameCorrection : public QObject {
public:
    // The one pending for the window, made when there is none.
    static FrameCorrection& For(QWidget& w) {
        if (auto* c = dynamic_cast<FrameCorrection*>(w.property(kKey).value<QObject*>())) return *c;
        auto* c = new FrameCorrection(w);
        w.setProperty(kKey, QVariant::fromValue<QObject*>(c));
        return *c;
    }
    void Aim(QPoint framePos) { m_framePos = framePos; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (watched != m_window || (t != QEvent::Move && t != QEvent::Resize && t != QEvent::Paint &&
                                    t != QEvent::WindowActivate))
            return false;
        QWindow* handle = m_window->windowHandle();
        if (!handle || !handle->handle() || handle->frameMargins().isNull()) return false;
        const bool normal = !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
        Done();
        if (normal && handle->framePosition() != m_framePos) handle->setFramePosition(m_framePos);
        return false;
    }

private:
    static constexpr const char* kKey = "vrFrameCorrection";
    explicit FrameCorrection(QWidget& w) : m_window(&w) {
        w.installEventFilter(this);
        connect(&w, &QObject::destroyed, this, &QObject::deleteLater);
    }
    void Done() {
        if (m_window) {
            m_window->removeEventFilter(this);
            m_window->setProperty(kKey, QVariant());
        }
        deleteLater();
    }
    QPointer<QWidget> m_window;
    QPoint m_framePos;
};

// Puts the window's frame at a point. A native window whose frame is not known yet (made but not
// framed, as while it shows) takes a move as the place of its inside, and the window manager
// would then put the title bar above that point: the inside goes where the frame leaves it.
void MoveFrameTo(QWidget& w, QPoint framePos) {
    if (Framed(w) && w.testAttribute(Qt::WA_WState_Created) && !FrameKnown(w)) {
        const QWidget& m = FrameModel(w);
        FrameCorrection::For(w).Aim(framePos);
        w.move(framePos + m.geometry().topLeft() - m.frameGeometry().topLeft());
        return;
    }
    w.move(framePos);
}

// A place that leaves the whole window, title bar first, on the screen that holds most of it: the
// size inside the frame shrinks to what the screen's free area holds, then the frame moves in.
void KeepOnScreen(const QWidget& w, QPoint& framePos, QSize& inner) {
    const QSize extra = FrameExtra(w);
    const QRect wanted(framePos, inner + extra);
    QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen) screen = QGuiApplication::screenAt(wanted.topLeft());
    if (!screen) screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    inner = inner.boundedTo(area.size() - extra).expandedTo(QSize(0, 0));
    const QSize outer = inner + extra;
    framePos.setX(qBound(area.left(), framePos.x(), qMax(area.left(), area.right() + 1 - outer.width())));
    framePos.setY(qBound(area.top(), framePos.y(), qMax(area.top(), area.bottom() + 1 - outer.height())));
}

// A window of its own without a parent is kept above the window it was opened from (the active
// one, else the main window), and the focus goes back there when it closes.
void KeepAboveOwner(QWidget& w) {
    // The main window owns the others and is owned by none (a splash still showing included).
    if (!w.isWindow() || w.parentWidget() || qobject_cast<QMainWindow*>(&w)) return;
    QWidget* owner = QApplication::activeWindow();
    if (!owner || owner == &w || !owner->isVisible()) {
        auto* link = mdlLinks::App().mainWindow;
        owner = link ? link->Window() : nullptr;
    }
    if (!owner || owner == &w || !owner->isVisible() || !owner->windowHandle()) return;
    if (QWindow* handle = w.windowHandle()) handle->setTransientParent(owner->windowHandle());
}

// A window's frame is known only once its native window exists; outer sizes need it.
void EnsureFrame(QWidget& w) {
    if (w.isWindow() && !w.testAttribute(Qt::WA_WState_Created)) w.winId();
}

// The top-left corner that centres the window's frame over the owner's window or the screen,
// kept on that screen.
QPoint CentredCorner(const QWidget& w, bool onScreen) {
    const QWidget* owner = onScreen || !w.parentWidget() ? nullptr : w.parentWidget()->window();
    if (owner && !owner->isVisible()) owner = nullptr;
    QScreen* screen = owner ? owner->screen() : w.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect over = owner ? owner->frameGeometry() : area;
    QSize size = w.frameGeometry().size();
    if (size.width() < w.sizeHint().width() || size.height() < w.sizeHint().height())
        size = size.expandedTo(w.sizeHint());
    QPoint p = over.center() - QPoint(size.width() / 2, size.height() / 2);
    p.setX(qBound(area.left(), p.x(), qMax(area.left(), area.right() - size.width())));
    p.setY(qBound(area.top(), p.y(), qMax(area.top(), area.bottom() - size.height())));
    return p;
}

// A window never moved on purpose has no place of its own yet (a dialog's own centring on show
// does not count as one).
bool NotPlaced(const QWidget& w) {
    return !w.testAttribute(Qt::WA_Moved);
}

Placement Defaults(QWidget& w, int left, int top, int width, int height, int state) {
    if (NotPlaced(w) && !left && !top) CentreWindow(w);
    const Placement cur = Current(w);
    return {state ? state : cur.State, left ? left : cur.Left, top ? top : cur.Top, width ? width : cur.Width,
            height ? height : cur.Height};
}

// A restored place is checked again once the window shows and the window manager has framed it:
// what the window did to itself after its place was set (widened for its columns, grown to its
// least size) and the frame added around it may leave part of it off the screen. The check ends
// soon after the window shows, so that a window the user moves later is left where it is put.
class OnScreenCheck : public QObject {
public:
    static void For(QWidget& w) {
        if (!w.isWindow() || w.property(kKey).isValid()) return;
        auto* c = new OnScreenCheck(w);
        w.setProperty(kKey, QVariant::fromValue<QObject*>(c));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != m_window) return false;
        const QEvent::Type t = e->type();
        if (t == QEvent::Show && !m_shown) {
            m_shown = true;
            QTimer::singleShot(0, this, [this] { check(); });
            QTimer::singleShot(2000, this, [this] { Done(); });
        } else if (m_shown && !m_framed && (t == QEvent::Move || t == QEvent::Resize) && FrameKnown(*m_window)) {
            check();
        }
        return false;
    }

private:
    static constexpr const char* kKey = "vrOnScreenCheck";
    explicit OnScreenCheck(QWidget& w) : m_window(&w) {
        w.installEventFilter(this);
        connect(&w, &QObject::destroyed, this, &QObject::deleteLater);
    }
    // Moved, not shrunk: its size is the window's own doing now (a size asked for in code stays).
    void check() {
        if (!m_window || !m_window->isVisible()) return;
        QWidget& w = *m_window;
        m_framed = FrameKnown(w) || !Framed(w);
        if (!(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
            QPoint pos = w.frameGeometry().topLeft();
            QSize inner = w.size();
            KeepOnScreen(w, pos, inner); // wider or taller than the screen: at its left or top
            if (pos != w.frameGeometry().topLeft()) MoveFrameTo(w, pos);
        }
        if (m_framed) Done();
    }
    void Done() {
        if (m_window) {
            m_window->removeEventFilter(this);
            m_window->setProperty(kKey, QVariant());
        }
        m_window = nullptr;
        deleteLater();
    }
    QPointer<QWidget> m_window;
    bool m_shown = false;
    bool m_framed = false;
};

void MoveAndSize(QWidget& w, const Placement& p, bool keepPosition) {
    const QPointF dpi = Dpi(w);
    QPoint pos = keepPosition ? w.frameGeometry().topLeft()
                              : QPoint(ToPixels(p.Left, dpi.x()), ToPixels(p.Top, dpi.y()));
    QSize inner(qMax(0, ToPixels(p.Width, dpi.x())), qMax(0, ToPixels(p.Height, dpi.y())));
    if (w.isWindow()) KeepOnScreen(w, pos, inner);
    if (!keepPosition || pos != w.frameGeometry().topLeft()) MoveFrameTo(w, pos);
    w.resize(inner);
    if (w.isWindow() && !w.isVisible()) OnScreenCheck::For(w);
}

// A child window on a tab of the main window fills its tab whatever state it was stored in: its
// state passes to its frame, and a normal one would float inside the tab area.
bool OnTab(const QWidget& w) {
    auto* frame = qobject_cast<QMdiSubWindow*>(w.parentWidget());
    return frame && frame->mdiArea() && frame->mdiArea()->viewMode() == QMdiArea::TabbedView;
}

void SetState(QWidget& w, int state) {
    if (OnTab(w)) return;
    Qt::WindowStates s =
        w.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state == 2) s |= Qt::WindowMaximized; // a stored 1 (minimised) opens normal
    w.setWindowState(s);
}

QString PostionKey(const QString& key) {
    return RegPostionPath() + u'\\' + key;
}

int LeadingWhole(const QVariant& v) {
    return int(mdlConvert::LeadingValue(v.isNull() ? QString() : v.toString()));
}

bool SwitchOn(const QVariant& v) {
    return v.toString().trimmed() == QLatin1String("1");
}

// Writes a window's row of RegPostion (its state, and its place when withPlace), kept as written.
void WritePlaceRow(vdb::Vollex11Conn& db, vdb::Recordset& rs, const QString& key, const Placement& p, bool withPlace) {
    rs.SetValue(QStringLiteral("Name"), key);
    rs.SetValue(QStringLiteral("State"), p.State);
    if (withPlace) {
        rs.SetValue(QStringLiteral("Left"), p.Left);
        rs.SetValue(QStringLiteral("Top"), p.Top);
        rs.SetValue(QStringLiteral("Width"), p.Width);
        rs.SetValue(QStringLiteral("Height"), p.Height);
    }
    if (rs.Update())
        KeepPlaceRow(db, key, rs);
    else
        ForgetPlaceRow(key);
}

// A window's first place, unless a row for it was stored meanwhile (the window closed at once) or
// the settings have gone to another database since.
void StoreFirstPlace(const std::weak_ptr<vdb::Vollex11Conn>& to, const QString& key, const Placement& p) {
    vdb::SkipFailure([&] {
        auto db = RegDB();
        if (!db || db != to.lock()) return;
        auto rs = db->OpenRecordsetP(QStringLiteral("Select * From RegPostion Where Name =?"), {key});
        if (!rs || !rs->IsEmpty()) return;
        rs->AddNew();
        WritePlaceRow(*db, *rs, key, p, true);
    });
}

} // namespace

void KeepWindowOnScreen(QWidget& window) {
    if (!window.isWindow() ||
        (window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    QPoint pos = window.frameGeometry().topLeft();
    QSize inner = window.size();
    const QPoint wasPos = pos;
    const QSize wasInner = inner;
    KeepOnScreen(window, pos, inner);
    if (inner != wasInner) window.resize(inner);
    if (pos != wasPos) MoveFrameTo(window, pos);
}

void CentreWindow(QWidget& window, bool onScreen) {
    MoveFrameTo(window, CentredCorner(window, onScreen));
}

QString FormName(const QWidget& window) {
    const QString name = window.objectName();
    return name.isEmpty() ? QString::fromLatin1(window.metaObject()->className()) : name;
}

void LoadFormPos(QWidget& window, bool keepPosition, int dftLeft, int dftTop, int dftWidth, int dftHeight,
                 int dftState) {
    LoadFormPosEx(window, QString(), keepPosition, dftLeft, dftTop, dftWidth, dftHeight, dftState);
}

void LoadFormPosEx(QWidget& window, const QString& suffix, bool keepPosition, int dftLeft, int dftTop,
                   int dftWidth, int dftHeight, int dftState) {
    if (RegUseDB()) {
        // In the table the window's own place serves as the default: the caller's are left aside.
        LoadFormPosDB(window, suffix, false, 0, 0, 0, 0, 0);
        return;
    }
    const QString key = FormName(window) + suffix;
    EnsureFrame(window);
    Placement p = Defaults(window, dftLeft, dftTop, dftWidth, dftHeight, dftState);
    if (auto k = OpenRegKey(HKEY_CURRENT_USER, PostionKey(key))) {
        p.State = ReadRegDword(*k, QStringLiteral("State"), p.State);
        p.Left = ReadRegDword(*k, QStringLiteral("Left"), p.Left);
        p.Top = ReadRegDword(*k, QStringLiteral("Top"), p.Top);
        p.Width = ReadRegDword(*k, QStringLiteral("Width"), p.Width);
        p.Height = ReadRegDword(*k, QStringLiteral("Height"), p.Height);
    }
    MoveAndSize(window, p, keepPosition);
    SetState(window, p.State == 1 ? 0 : p.State);
    KeepAboveOwner(window);
    ApplyFormLan(window, key, window.windowTitle());
}

void LoadFormPosDB(QWidget& window, const QString& suffix, bool keepPosition, int dftLeft, int dftTop,
                   int dftWidth, int dftHeight, int dftState) {
    vdb::SkipFailure([&] { EnsureFrame(window); });
    Placement p = Defaults(window, dftLeft, dftTop, dftWidth, dftHeight, dftState);
    const QString key = FormName(window) + suffix;
    vdb::SkipFailure([&] {
        auto db = RegDB();
        if (!db) return;
        const std::optional<PlaceRow> row = ReadPlaceRow(*db, key);
        if (!row) return;
        if (row->found) {
            p.State = LeadingWhole(row->Value(QStringLiteral("State")));
            p.Left = LeadingWhole(row->Value(QStringLiteral("Left")));
            p.Top = LeadingWhole(row->Value(QStringLiteral("Top")));
            p.Width = LeadingWhole(row->Value(QStringLiteral("Width")));
            p.Height = LeadingWhole(row->Value(QStringLiteral("Height")));
        } else {
            // The design-time place is stored for the next load (a window closed maximised keeps
            // it as its normal place), in a turn of its own once the window has painted: not a
            // write of the configuration database in the turn that shows it.
            mdlSystem::AfterPendingPaint(QCoreApplication::instance(),
                                         [key, p, to = std::weak_ptr(db)] { StoreFirstPlace(to, key, p); });
        }
    });
    if (p.Width < 500) p.Width = 3000;
    if (p.Height < 500) p.Height = 3000;
    vdb::SkipFailure([&] { MoveAndSize(window, p, keepPosition); });
    vdb::SkipFailure([&] { SetState(window, p.State == 1 ? 0 : p.State); });
    vdb::SkipFailure([&] { KeepAboveOwner(window); });
    vdb::SkipFailure([&] { ApplyFormLan(window, key, window.windowTitle()); });
    vdb::SkipFailure([&] { LoadCtrlFont(window); });
}

void SaveFormPos(QWidget& window) {
    SaveFormPosEx(window, QString());
}

void SaveFormPosEx(QWidget& window, const QString& suffix) {
    if (RegUseDB()) {
        SaveFormPosDB(window, suffix);
        return;
    }
    const QString path = PostionKey(FormName(window) + suffix);
    const Placement p = Current(window);
    WriteRegValue(HKEY_CURRENT_USER, path, QStringLiteral("State"), p.State, true);
    if (p.State != 0) return; // a maximised window keeps its last normal place
    WriteRegValue(HKEY_CURRENT_USER, path, QStringLiteral("Left"), p.Left, true);
    WriteRegValue(HKEY_CURRENT_USER, path, QStringLiteral("Top"), p.Top, true);
    WriteRegValue(HKEY_CURRENT_USER, path, QStringLiteral("Width"), p.Width, true);
    WriteRegValue(HKEY_CURRENT_USER, path, QStringLiteral("Height"), p.Height, true);
}

void SaveFormPosDB(QWidget& window, const QString& suffix) {
    vdb::SkipFailure([&] {
        const Placement p = Current(window);
        const QString key = FormName(window) + suffix;
        auto db = RegDB();
        if (!db) return;
        const std::optional<PlaceRow> row = ReadPlaceRow(*db, key);
        if (!row) return;
        if (row->found) {
            // Windows store their place as they close, mostly where it was: an unchanged row is
            // not written again (a write is a transaction of the configuration database).
            const auto same = [&](const char* column, int value) {
                const QVariant v = row->Value(QString::fromLatin1(column));
                return !v.isNull() && LeadingWhole(v) == value;
            };
            if (same("State", p.State) &&
                (p.State != 0 || (same("Left", p.Left) && same("Top", p.Top) && same("Width", p.Width) &&
                                  same("Height", p.Height))))
                return;
        }
        auto rs = db->OpenRecordsetP(QStringLiteral("Select * From RegPostion Where Name =?"), {key});
        if (!rs) return;
        if (rs->IsEmpty())
            rs->AddNew();
        else
            rs->MoveFirst();
        // A maximised window keeps its last normal place.
        WritePlaceRow(*db, *rs, key, p, p.State == 0);
    });
}

void SaveComboList(QWidget& window, QComboBox& combo) {
    QString text;
    for (int i = 0; i < combo.count(); ++i)
        text += combo.itemText(i) + u'\r';
    WriteRegValue(HKEY_CURRENT_USER, PostionKey(FormName(window)), combo.objectName(), text, true);
}

void LoadComboList(QWidget& window, QComboBox& combo) {
    vdb::SkipFailure([&] {
        const QString text =
            ReadRegValue(HKEY_CURRENT_USER, PostionKey(FormName(window)), combo.objectName(), 0, true)
                .toString();
        int from = 0;
        for (int cr; (cr = text.indexOf(u'\r', from)) >= 0; from = cr + 1)
            combo.addItem(text.mid(from, cr - from));
    });
}

void ClearComboList(QWidget& window, QComboBox& combo) {
    WriteRegValue(HKEY_CURRENT_USER, PostionKey(FormName(window)), combo.objectName(), QString(), true);
}

void RestoreComboPos(QComboBox& combo, QString& sRegName) {
    if (sRegName.isEmpty()) {
        const QWidget* form = combo.window();
        sRegName = (form ? FormName(*form) : QString()) + combo.objectName();
    }
    const double stored = mdlConvert::LeadingValue(mdlReg::GetRegSetting(sRegName, 0).toString());
    if (combo.count() == 0) return;
    const int last = combo.count() - 1;
    combo.setCurrentIndex(stored < 0 ? 0 : stored > last ? last : int(stored));
}

void ApplyFormLan(QObject& target, const QString& key, const QString& caption) {
    if (!SwitchOn(gSession.LanKind)) return;
    if (SwitchOn(gSession.LanDebug)) SerialLan(target, key, caption, false);
    if (SwitchOn(gSession.LanMul)) SerialLan(target, key, caption, true);
}

namespace {

// A caption-bearing element: code, current text, default title, setter, and the mark its applied
// text carries while captions are being collected (the owner's number, or its own code).
struct LanElement {
    enum Mark { None, Owner, Code };
    QString code, text, title;
    std::function<void(const QString&)> set;
    Mark mark = None;
};

QString StripAll(QString s, std::initializer_list<const char*> parts) {
    for (const char* p : parts)
        s.remove(QLatin1String(p), Qt::CaseSensitive);
    return s;
}

// A toolbar button's key: its data, else its object name.
QString ActionKey(const QAction* a) {
    const QString key = a->data().toString();
    return key.isEmpty() ? a->objectName() : key;
}

// Each keyed button; a drop-down button's menu items first, coded by the button's key and theirs.
QList<LanElement> ToolbarElements(QToolBar& bar) {
    QList<LanElement> out;
    for (QAction* a : bar.actions()) {
        const QString key = ActionKey(a);
        if (a->isSeparator() || key.isEmpty()) continue;
        if (QMenu* menu = a->menu())
            for (QAction* item : menu->actions()) {
                if (item->isSeparator()) continue;
                const QString code = key + ActionKey(item);
                out.append({code, item->text(), code, [item](const QString& t) { item->setText(t); }});
            }
        out.append({key, a->text(), key, [a](const QString& t) { a->setText(t); }});
    }
    return out;
}

void SetControlCaption(CommandBarControl* c, const QString& t) {
    c->Caption = t;
    if (QAction* a = c->Action()) a->setText(t);
}

// Each control of each bar, coded by its id and position; after a control whose first namesake on
// the bar is a submenu, that submenu's controls coded by their ids (one level).
QList<LanElement> CommandBarElements(CommandBars& bars) {
    QList<LanElement> out;
    for (int b = 1; b <= bars.Count(); ++b) {
        CommandBar* bar = bars.Item(b);
        for (int p = 1; bar && p <= bar->Count(); ++p) {
            CommandBarControl* c = bar->Item(p);
            const QString code = QString::number(c->Id) + QString::number(p);
            out.append({code, c->Caption, code + c->Caption, [c](const QString& t) { SetControlCaption(c, t); },
                        LanElement::Code});
            CommandBarControl* found = bar->FindControl(c->Id);
            if (!found || found->Type == xtpControlButton || !found->SubBar()) continue;
            CommandBar* sub = found->SubBar();
            for (int q = 1; q <= sub->Count(); ++q) {
                CommandBarControl* s = sub->Item(q);
                const QString subCode = QString::number(s->Id);
                out.append({subCode, s->Caption, subCode + s->Caption,
                            [s](const QString& t) { SetControlCaption(s, t); }});
            }
        }
    }
    return out;
}

// Each tab, coded by the number it carries as data, else by its index, followed by "K".
QList<LanElement> TabElements(QTabBar& tabs) {
    QList<LanElement> out;
    for (int i = 0; i < tabs.count(); ++i) {
        const int n = tabs.tabData(i).toInt();
        const QString code = QString::number(n > 0 ? n : i) + QLatin1Char('K');
        const QString text = tabs.tabText(i);
        out.append({code, text, code + QLatin1Char('_') + text,
                    [&tabs, i](const QString& t) { tabs.setTabText(i, t); }, LanElement::Owner});
    }
    return out;
}

// Every keyed node, parents before their children.
QList<LanElement> TreeElements(QTreeWidget& tree) {
    QList<LanElement> out;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        QTreeWidgetItem* node = *it;
        const QString key = node->data(0, vb::kNodeKeyRole).toString();
        if (key.isEmpty()) continue; // a placeholder of a branch not loaded yet
        out.append({key, node->text(0), key, [node](const QString& t) { node->setText(0, t); },
                    LanElement::Owner});
    }
    return out;
}

// Each column after the fixed ones, by key, with its top heading; applied to every fixed heading
// row of the column.
QList<LanElement> GridElements(vgrid::FlexGrid& grid) {
    QList<LanElement> out;
    for (int c = grid.FixedCols(); c < grid.Cols(); ++c) {
        const QString key = grid.ColKey(c);
        if (key.isEmpty()) continue;
        out.append({key, grid.TextMatrix(0, c), key, [&grid, c](const QString& t) {
                        for (int r = 0; r < std::max(1, grid.FixedRows()); ++r)
                            grid.SetTextMatrix(r, c, t);
                    }});
    }
    return out;
}

// Every keyed item of a list; the default title keeps the text after the key.
QList<LanElement> ListElements(QListWidget& list) {
    QList<LanElement> out;
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem* item = list.item(i);
        const QString key = item->data(vb::kListKeyRole).toString();
        if (key.isEmpty()) continue;
        out.append({key, item->text(), key + QLatin1Char('|') + item->text(),
                    [item](const QString& t) { item->setText(t); }, LanElement::Owner});
    }
    return out;
}

// The window and its labels (module-pane captions among them), check boxes, buttons and frames.
// Controls sharing a name share a code: the first gives the row, all take its text.
QList<LanElement> WindowElements(QWidget& window) {
    QList<LanElement> out;
    const QString name = FormName(window);
    out.append({name, window.windowTitle(), StripAll(name, {"frm"}),
                [&window](const QString& t) { window.setWindowTitle(t); }});
    const auto children = window.findChildren<QWidget*>();
    for (QWidget* c : children) {
        const QString code = c->objectName();
        if (code.isEmpty() || code.startsWith(QLatin1String("qt_"))) continue;
        const QString title = StripAll(code, {"lblframeParent", "lbl", "chk", "cmd"});
        if (auto* l = qobject_cast<QLabel*>(c))
            out.append({code, l->text(), title, [l](const QString& t) { l->setText(t); }});
        else if (auto* b = qobject_cast<QCheckBox*>(c))
            out.append({code, b->text(), title, [b](const QString& t) { b->setText(t); }});
        else if (auto* p = qobject_cast<QPushButton*>(c))
            out.append({code, p->text(), title, [p](const QString& t) { p->setText(t); }});
        else if (auto* g = qobject_cast<QGroupBox*>(c))
            out.append({code, g->title(), title, [g](const QString& t) { g->setTitle(t); }});
    }
    return out;
}

// The elements of the registered target by its kind: a command-bar set, a toolbar, a grid, a tree,
// a list, a tab strip, else a window; anything else has none.
QList<LanElement> LanElements(QObject& target) {
    if (auto* bars = qobject_cast<CommandBars*>(&target)) return CommandBarElements(*bars);
    if (auto* bar = qobject_cast<QToolBar*>(&target)) return ToolbarElements(*bar);
    if (auto* grid = qobject_cast<vgrid::FlexGrid*>(&target)) return GridElements(*grid);
    if (auto* tree = qobject_cast<QTreeWidget*>(&target)) return TreeElements(*tree);
    if (auto* list = qobject_cast<QListWidget*>(&target)) return ListElements(*list);
    if (auto* tabs = qobject_cast<QTabWidget*>(&target)) return TabElements(*tabs->tabBar());
    if (auto* tabs = qobject_cast<QTabBar*>(&target)) return TabElements(*tabs);
    if (auto* window = qobject_cast<QWidget*>(&target)) return WindowElements(*window);
    return {};
}

int NewID(vdb::Vollex11Conn& db, const QString& table) {
    return db.Scalar(QStringLiteral("Select Max(ID) From ") + table).toInt() + 1;
}

} // namespace

void SerialLan(QObject& target, const QString& key, const QString& caption, bool apply) {
    auto db = gDbLan;
    if (!db || !db->IsOpen()) return;
    auto fail = [&](const QString& message) {
        mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("SerialLan"), QString(), message);
    };
    try {
        auto owner = db->OpenRecordsetP(QStringLiteral("Select * From FrmList Where Code=?"), {key});
        if (!owner) return fail(db->LastError());
        int ownerId = 0;
        if (owner->IsEmpty()) {
            if (apply) return;
            ownerId = NewID(*db, QStringLiteral("FrmList"));
            if (!db->ExecuteP(
                    QStringLiteral("Insert Into FrmList (ID, OrderNo, Code, Name) Values (?,?,?,?)"),
                    {ownerId, ownerId, key, caption}))
                return fail(db->LastError());
        } else {
            ownerId = int(mdlConvert::LeadingValue(owner->Value(QStringLiteral("ID")).toString()));
            // An order window registers once per order kind; its row's name follows its caption.
            if (!apply && SwitchOn(gSession.LanDebug) &&
                (QLatin1String(target.metaObject()->className()) == QLatin1String("dlgOrder") ||
                 target.objectName() == QLatin1String("dlgOrder")) &&
                !db->ExecuteP(QStringLiteral("Update FrmList Set Name=? Where ID=?"), {caption, ownerId}))
                fail(db->LastError());
        }
        const QList<LanElement> elements = LanElements(target);
        if (apply) {
            auto rows = db->OpenRecordsetP(
                QStringLiteral("Select * From FrmDetail Where ObjID=? Order By ID"), {ownerId});
            if (!rows) return fail(db->LastError());
            QHash<QString, QString> titles;
            for (; !rows->EOF_(); rows->MoveNext()) {
                const QString code = rows->Value(QStringLiteral("Code")).toString();
                if (!titles.contains(code))
                    titles.insert(code, rows->Value(QStringLiteral("Title")).toString());
            }
            const bool marking = SwitchOn(gSession.LanDebug);
            for (const LanElement& e : elements) {
                if (!titles.contains(e.code)) continue;
                QString title = titles.value(e.code);
                if (marking && e.mark == LanElement::Owner) title += QStringLiteral("[%1]").arg(ownerId);
                if (marking && e.mark == LanElement::Code) title += u'[' + e.code + u']';
                e.set(title);
            }
            return;
        }
        QSet<QString> seen; // a control array's later members find their code's row
        for (const LanElement& e : elements) {
            if (seen.contains(e.code)) continue;
            seen.insert(e.code);
            const QString query = QStringLiteral("Select * From FrmDetail Where Code='") + e.code +
                                  QStringLiteral("' And ObjID=") + QString::number(ownerId);
            const QVariant have = db->Scalar(
                QStringLiteral("Select Count(*) From FrmDetail Where Code=? And ObjID=?"), {e.code, ownerId});
            if (!have.isValid()) {
                mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("SetLanCtrlCaption"), query,
                                       db->LastError());
                continue;
            }
            if (have.toInt() > 0) continue;
            const int id = NewID(*db, QStringLiteral("FrmDetail"));
            if (!db->ExecuteP(
                    QStringLiteral("Insert Into FrmDetail (ID, OrderNo, ObjID, Code, Name, Caption, Title) "
                                   "Values (?,?,?,?,?,?,?)"),
                    {id, id, ownerId, e.code, e.text, e.text, e.title}))
                mdlFile::WriteErrorLog("mdlSystem", QStringLiteral("SetLanCtrlCaption"), query,
                                       db->LastError());
        }
    } catch (const std::exception& ex) {
        fail(QString::fromUtf8(ex.what()));
    }
}

namespace {

// Sets a control's point size, leaving the rest of its font.
void SetPointSizeOf(QWidget* c, int size) {
    QFont f = c->font();
    f.setPointSize(size);
    c->setFont(f);
}

// Each control of each bar, and the controls of a submenu it finds by its id (one level).
void CommandBarFonts(CommandBars& bars, int size) {
    auto set = [size](CommandBarControl* c) {
        c->FontSize = size;
        if (QAction* a = c->Action()) {
            QFont f = a->font();
            f.setPointSize(size);
            a->setFont(f);
        }
    };
    for (int b = 1; b <= bars.Count(); ++b) {
        CommandBar* bar = bars.Item(b);
        for (int p = 1; bar && p <= bar->Count(); ++p) {
            CommandBarControl* c = bar->Item(p);
            set(c);
            CommandBarControl* found = bar->FindControl(c->Id);
            if (!found || found->Type == xtpControlButton || !found->SubBar()) continue;
            for (int q = 1; q <= found->SubBar()->Count(); ++q)
                set(found->SubBar()->Item(q));
        }
    }
}

bool IsShortcutCaption(const QWidget* c) {
    return c->property(kShortcutCaption).toBool();
}

// Controls whose font follows the size class: lists, labels, check boxes, buttons, frames, option
// buttons, grids, trees and tab strips. Module-pane captions and toolbars keep theirs.
bool TakesSizeClass(QWidget* c) {
    if (IsShortcutCaption(c) || qobject_cast<QToolBar*>(c->parentWidget())) return false;
    return qobject_cast<QComboBox*>(c) || qobject_cast<QLabel*>(c) || qobject_cast<QCheckBox*>(c) ||
           qobject_cast<QPushButton*>(c) || qobject_cast<QGroupBox*>(c) || qobject_cast<QRadioButton*>(c) ||
           qobject_cast<QAbstractItemView*>(c) || qobject_cast<QTabWidget*>(c) || qobject_cast<QTabBar*>(c);
}

} // namespace

int SizeOfClass(const QString& cls) {
    if (cls == QLatin1String("MiddleSize")) return 11;
    if (cls == QLatin1String("LargeSize")) return 13;
    return 0;
}

void LoadCtrlFont(QObject& target) {
    const int size = SizeOfClass(gSettings.SysFontSize);
    if (size == 0) return;
    if (auto* bars = qobject_cast<CommandBars*>(&target)) return CommandBarFonts(*bars, size);
    auto* window = qobject_cast<QWidget*>(&target);
    if (!window) return;
    // One control of a window: only its own font.
    if (TakesSizeClass(window)) {
        SetPointSizeOf(window, size);
        return;
    }
    const auto children = window->findChildren<QWidget*>();
    // Qt hands a font down to children: pin the others first so a group box's size stays its own.
    for (QWidget* c : children) {
        if (TakesSizeClass(c)) continue;
        QFont f = c->font();
        f.setPointSizeF(f.pointSizeF());
        c->setFont(f);
    }
    for (QWidget* c : children)
        if (TakesSizeClass(c)) SetPointSizeOf(c, size);
    // The window's menus and pop-ups are command bars, kept as data beside the widgets.
    for (CommandBars* bars : window->findChildren<CommandBars*>())
        CommandBarFonts(*bars, size);
}

} // namespace mdlReg

namespace mdlControl {

int AddToComboBoxList(QComboBox& combo, const QString& text) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    const QStringList before = items;
    const int index = AddToComboBoxList(items, text);
    if (items != before) {
        // The rule only ever puts the text first and cuts the tail.
        combo.insertItem(0, text);
        while (combo.count() > items.size())
            combo.removeItem(combo.count() - 1);
    }
    return index;
}

} // namespace mdlControl
