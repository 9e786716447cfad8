/*
 * Runs long work on a thread of its own while the caller waits in a local event loop, with a
 * progress dialog on request.
 */
#include "app/long_work.h"

#include "app/main_window_link.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

namespace mdlLongWork {

// The work runs outside the calling thread, so it must not touch widgets. Its exception is carried
// over and thrown again here, since none may leave a thread's function.
void RunBeside(const std::function<void()>& work) {
    QEventLoop loop;
    std::exception_ptr failure;
    QThread* thread = QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // The loop lives in the calling thread, so the quit is queued: work that ends before exec
    // still stops it.
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    delete thread;
    if (failure) std::rethrow_exception(failure);
}

QString Run(const QString& caption, const std::function<QString()>& work) {
    QProgressDialog progress(mdlMainWnd::Owner());
    progress.setObjectName(QStringLiteral("dlgLongWork"));
    progress.setWindowTitle(caption);
    progress.setLabelText(caption);
    progress.setCancelButton(nullptr);
    progress.setRange(0, 0); // a moving bar: the server tells no share done
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.hide();
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(250);
    // The first tick comes after 250 ms, so shorter work shows no dialog.
    QObject::connect(&tick, &QTimer::timeout, &progress, [&] {
        if (!progress.isVisible()) progress.show();
        progress.setLabelText(caption + QStringLiteral("（已用 %1 秒）").arg(clock.elapsed() / 1000));
    });
    tick.start();
    QString result;
    try {
        RunBeside([&] { result = work(); });
    } catch (const std::exception& e) {
        // A standard exception becomes the result text; other types pass on to the caller.
        result = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace mdlLongWork
