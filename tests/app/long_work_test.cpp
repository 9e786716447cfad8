// Long work runs beside the window: the event loop keeps turning, a progress window shows, and the
// work's result (or the text of its failure) comes back.
#include "app/long_work.h"

#include <QApplication>
#include <QProgressDialog>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(LongWork, TheWindowGoesOnWhileTheWorkRunsAndItsResultComesBack) {
    int ticks = 0;
    bool progressShown = false;
    // The work lasts until the window has been seen turning and showing the progress; a window
    // that stood still would never let it go, and the wait runs out.
    QSemaphore seen;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("dlgLongWork") && w->isVisible()) progressShown = true;
        if (progressShown && ticks >= 10 && seen.available() == 0) seen.release();
    });
    timer.start();
    const QThread* gui = QThread::currentThread();
    const QThread* ranOn = nullptr;
    const QString result = mdlLongWork::Run(QStringLiteral("正在备份数据库"), [&] {
        ranOn = QThread::currentThread();
        (void)seen.tryAcquire(1, 10000);
        return QStringLiteral("done");
    });
    EXPECT_EQ(result, QStringLiteral("done"));
    EXPECT_NE(ranOn, gui);
    EXPECT_GE(ticks, 10); // the loop kept turning through the work
    EXPECT_TRUE(progressShown);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == QLatin1String("dlgLongWork") && w->isVisible());

    EXPECT_EQ(
        mdlLongWork::Run(QStringLiteral("x"), []() -> QString { throw std::runtime_error("磁盘已满"); }),
        QStringLiteral("磁盘已满"));
}
