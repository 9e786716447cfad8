#pragma once
// A program folder of the test's own: the error log and settings of the code under test land here.
#include "core/app_info.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vrtest {

class TestProgramDir : public QTemporaryDir {
public:
    TestProgramDir() {
        QDir(path()).mkpath(QStringLiteral("Log"));
        mdlApp::SetAppPath(path());
    }
    ~TestProgramDir() { mdlApp::SetAppPath(QString()); }
    // What the code under test wrote to the error log, empty when nothing.
    QByteArray ErrorLog() const {
        QFile f(filePath(QStringLiteral("Log/ErrorOper.log")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace vrtest
