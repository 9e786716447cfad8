// Test entry: window tests get the program's application object (offscreen platform), the others a
// QCoreApplication.
#include "support/db_test_support.h"

#include <gtest/gtest.h>
#ifdef VR_TEST_GUI
#include "platform/cmdbars/command_application.h"
using TestApp = CommandApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <utility>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    vrtest::SkipEngineFreeTests();
    // The logs of the program folder go to a folder of this run: tests never write into the
    // build's own Log. Tests with a program folder of their own keep theirs. The home folder, the
    // user's configuration, cache, data and runtime folders and the temporary folder are this run's
    // too (the settings store's default file, the user folders made under the home folder, the
    // dialogs' own settings, lock files and the tests' own temporary folders), so a run leaves
    // nothing behind: all go with it.
    QTemporaryDir run(QDir::tempPath() + u'/' + QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() +
                      QStringLiteral("-run-XXXXXX"));
    if (run.isValid()) {
        const QDir root(run.path());
        const std::pair<const char*, const char*> folders[] = {{"VR_LOG_DIR", "Log"},
                                                               {"XDG_CONFIG_HOME", "config"},
                                                               {"XDG_CACHE_HOME", "cache"},
                                                               {"XDG_DATA_HOME", "data"},
                                                               {"XDG_STATE_HOME", "state"},
                                                               {"XDG_RUNTIME_DIR", "runtime"},
                                                               {"HOME", "home"},
                                                               {"TMPDIR", "tmp"}};
        for (const auto& [var, name] : folders) {
            const QString path = root.filePath(QLatin1String(name));
            // The runtime folder must be the user's alone, or Qt will not use it.
            if (root.mkdir(QLatin1String(name)) &&
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner))
                qputenv(var, path.toLocal8Bit());
        }
    }
    TestApp app(argc, argv);
    const int rc = RUN_ALL_TESTS();
    vrtest::DropPgTemplate();
    return rc;
}
