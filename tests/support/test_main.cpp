// Test entry: window tests get a QApplication (offscreen platform), the others a QCoreApplication.
#include "support/db_test_support.h"

#include <gtest/gtest.h>
#ifdef VR_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

#include <QDir>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    vrtest::SkipEngineFreeTests();
    // The logs of the program folder go to a folder of this run: tests never write into the
    // build's own Log. Tests with a program folder of their own keep theirs.
    QTemporaryDir logs;
    if (logs.isValid() && QDir(logs.path()).mkdir(QStringLiteral("Log")))
        qputenv("VR_LOG_DIR", QDir(logs.path()).filePath(QStringLiteral("Log")).toLocal8Bit());
    TestApp app(argc, argv);
    const int rc = RUN_ALL_TESTS();
    vrtest::DropPgTemplate();
    return rc;
}
