#include "records/list/list_opener.h"

#include "core/error_log.h"
#include "records/list/frm_document.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <limits>
#include <utility>
#include <vector>

namespace mdlDoc {
namespace {

long num(const QVariant& v) {
    return long(v.toLongLong());
}

QWidget* formArg(const QVariant& v) {
    return v.isValid() ? v.value<QWidget*>() : nullptr;
}

} // namespace

bool RunListCall(frmDocument& w, const mdlNav::NavCall& c, QString* error) {
    const QVariantList& a = c.args;
    const auto arg = [&](int i) { return i < a.size() ? a[i] : QVariant(); };
    const QString& n = c.name;
    if (n == QLatin1String("Init"))
        w.Init(num(arg(0)), formArg(arg(1)));
    else if (n == QLatin1String("InitEx"))
        w.InitEx(num(arg(0)), arg(1).toString(), formArg(arg(2)));
    else if (n == QLatin1String("SetSqlCont"))
        w.SetSqlCont(arg(0).toString(), arg(1).toList());
    else if (n == QLatin1String("SetMsgID"))
        w.SetMsgID(num(arg(0)));
    else if (n == QLatin1String("SetShowProp"))
        w.SetShowProp(arg(0).toBool());
    else if (n == QLatin1String("SetShowNav"))
        w.SetShowNav(arg(0).toBool());
    else if (n == QLatin1String("SetShowTree"))
        w.SetShowTree(num(arg(0)));
    else if (n == QLatin1String("SetAuthState"))
        w.SetAuthState(num(arg(0)));
    else if (n == QLatin1String("SetAuthStateZH"))
        w.SetAuthStateZH(num(arg(0)));
    else if (n == QLatin1String("SetAuthAuthBatch"))
        w.SetAuthAuthBatch(num(arg(0)));
    else if (n == QLatin1String("SetBrowState"))
        w.SetBrowState(num(arg(0)));
    else if (n == QLatin1String("SetSelState"))
        w.SetSelState(num(arg(0)));
    else if (n == QLatin1String("SetNeedAuth"))
        w.SetNeedAuth(num(arg(0)));
    else if (n == QLatin1String("SetHideToolBar"))
        w.SetHideToolBar(num(arg(0)));
    else if (n == QLatin1String("SetHideTreeGroup"))
        w.SetHideTreeGroup(num(arg(0)));
    else if (n == QLatin1String("SetShowSelObj"))
        w.SetShowSelObj(num(arg(0)));
    else if (n == QLatin1String("SetPropID"))
        w.SetPropID(num(arg(0)));
    else if (n == QLatin1String("SetShowToolBar"))
        w.SetShowToolBar(num(arg(0)));
    else if (n == QLatin1String("SetParm"))
        w.SetParm(arg(0).toString());
    else if (n == QLatin1String("SetCaption"))
        w.SetCaption(arg(0).toString());
    else if (n == QLatin1String("SetLoadAll"))
        w.SetLoadAll(num(arg(0)));
    else if (n == QLatin1String("SetMulInsert"))
        w.SetMulInsert(num(arg(0)));
    else {
        if (error) *error = QStringLiteral("列表窗口没有成员 ") + n;
        return false;
    }
    return true;
}

QString OpenListByRecipe(const mdlNav::NavRecipe& recipe, QWidget* owner) {
    frmDocument* w = nullptr;
    if (recipe.newInstance) {
        // One more window each time: several worklists or customer lists can be open at once.
        w = new dlgCustomer(owner);
    } else {
        // The shared window is made again: a loaded list does not set itself up a second time.
        if (frmDocument* old = SharedCustomer(nullptr, false)) {
            old->close();
            delete old;
        }
        w = SharedCustomer(owner, true);
    }
    w->setWindowFlag(Qt::Window, true);
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    QString last;
    for (const mdlNav::NavCall& c : recipe.calls) {
        QString error;
        if (!RunListCall(*w, c, &error)) last = error;
    }
    if (recipe.modal) {
        QPointer<frmDocument> alive = w;
        w->setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
        w->show();
        if (alive) loop.exec();
    } else {
        w->show();
        w->raise();
        w->activateWindow();
    }
    return last;
}

void ShowUserRecords(QWidget* owner) {
    mdlNav::NavRecipe r;
    r.kind = mdlNav::NavRecipe::Window;
    r.window = QStringLiteral("dlgCustomer");
    r.modal = true;
    r.calls = {{QStringLiteral("InitEx"), {534, QStringLiteral("DBTblList"), QVariant()}},
               {QStringLiteral("SetShowProp"), {false}},
               {QStringLiteral("SetShowNav"), {true}}};
    const QString failure = OpenListByRecipe(r, owner);
    if (!failure.isEmpty())
        mdlFile::WriteErrorLog("mdlDoc", QStringLiteral("ShowUserRecords"), QString(), failure);
}

namespace {
// The user's last key press or click, seen by the whole program: the preparation waits while the
// user types or clicks, so that its steps never stand before the user's input.
class InputWatch : public QObject {
public:
    static qint64 msSinceInput() {
        static QPointer<InputWatch> watch;
        if (!watch && qApp) {
            watch = new InputWatch(qApp);
            qApp->installEventFilter(watch);
        }
        return watch && watch->m_last.isValid() ? watch->m_last.elapsed() : std::numeric_limits<qint64>::max();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            m_last.start();
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;
    QElapsedTimer m_last;
};

constexpr int kQuietMs = 300; // without input this long, the user has paused

// Runs step in a later turn once the user has paused.
void whenQuiet(QObject* context, std::function<void()> step) {
    QTimer::singleShot(0, context, [context, step = std::move(step)]() mutable {
        const qint64 quiet = InputWatch::msSinceInput();
        if (quiet < kQuietMs) {
            QTimer::singleShot(int(kQuietMs - quiet), context,
                               [context, step = std::move(step)]() mutable { whenQuiet(context, std::move(step)); });
            return;
        }
        step();
    });
}

enum class Preparation { NotStarted, Running, Done };
Preparation gPreparation = Preparation::NotStarted;
std::vector<std::function<void()>> gPrepared; // who waits for the end

void finishPreparation() {
    gPreparation = Preparation::Done;
    const auto waiting = std::exchange(gPrepared, {});
    for (const auto& done : waiting)
        if (done) done();
}

// A list window with its controls made and painted once off screen, kept for the next list opened:
// making the controls is most of what opening a list costs its window's thread.
QPointer<frmDocument> gSpare;
bool gMakingSpare = false;

// The hidden parent of the windows made ahead: a window made as a top level and painted off screen
// would keep the native window it got, and take it into the main window as a native child.
QWidget* holder() {
    static QPointer<QWidget> held;
    if (!held) {
        held = new QWidget;
        held->setObjectName(QStringLiteral("ListWindowsAhead"));
        // Gone with the application, not left to its end.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, held, &QObject::deleteLater);
    }
    return held;
}

void keepSpare(frmDocument* w) {
    if (gSpare) {
        w->deleteLater();
        return;
    }
    gSpare = w;
}

// The window is painted off screen a band per turn: the whole paint at once took more than a frame,
// in the turns where the login or the main window wait for the user.
void PaintBand(frmDocument* w, int band, std::function<void(frmDocument*)> done) {
    constexpr int kBands = 4;
    const int h = (w->height() + kBands - 1) / kBands;
    QPixmap canvas(w->width(), h);
    w->render(&canvas, QPoint(), QRegion(0, band * h, w->width(), h));
    if (band + 1 < kBands) {
        whenQuiet(w, [w, band, done = std::move(done)]() mutable { PaintBand(w, band + 1, std::move(done)); });
        return;
    }
    done(w);
}

// Makes a list window's controls and paints them off screen, a step a turn once the user pauses.
void makeListWindow(std::function<void(frmDocument*)> done) {
    whenQuiet(qApp, [done = std::move(done)]() mutable {
        // A child window's frame reads its title bar pictures the first time one is made: here,
        // not in the turn that opens the first list.
        static bool framed = false;
        if (!std::exchange(framed, true)) delete new QMdiSubWindow;
        auto* w = new frmDocument(QStringLiteral("frmDocument"), frmDocument::ControlsLater{});
        w->setParent(holder());
        w->hide();
        whenQuiet(w, [w, done = std::move(done)]() mutable {
            w->BuildUi();
            w->resize(1000, 700);
            whenQuiet(w, [w, done = std::move(done)]() mutable { PaintBand(w, 0, std::move(done)); });
        });
    });
}

constexpr int kSpareAfterMs = 1000; // after a list opened, its set-up is let go first

void makeSpare() {
    if (gSpare || gMakingSpare) return;
    gMakingSpare = true;
    QTimer::singleShot(kSpareAfterMs, qApp, [] {
        makeListWindow([](frmDocument* w) {
            gMakingSpare = false;
            keepSpare(w);
        });
    });
}
} // namespace

void PrepareListWindows(std::function<void()> done) {
    if (gPreparation == Preparation::Done) {
        if (done) done();
        return;
    }
    gPrepared.push_back(std::move(done));
    if (gPreparation == Preparation::Running) return;
    gPreparation = Preparation::Running;
    makeListWindow([](frmDocument* w) {
        keepSpare(w);
        finishPreparation();
    });
}

frmDocument* TakeSpareListWindow() {
    frmDocument* w = gSpare;
    if (!w || w->parentWidget() != holder()) return nullptr;
    gSpare = nullptr;
    w->setParent(nullptr);
    makeSpare();
    return w;
}

bool SpareListWindowReady() {
    return gSpare != nullptr;
}

bool ListWindowsPrepared() {
    return gPreparation == Preparation::Done;
}

void ForgetListWindowsPreparedForTest() {
    if (gPreparation == Preparation::Done) gPreparation = Preparation::NotStarted;
}

} // namespace mdlDoc
