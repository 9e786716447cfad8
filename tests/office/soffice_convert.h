#pragma once
// LibreOffice's headless conversion with a private profile, for tests that check what another
// program reads from our files.
#include "platform/db/sql_translate.h"

#include <QString>

namespace vrtest {

// The soffice program, empty when it is not installed.
QString SofficePath();
// Whether a test run per engine has LibreOffice open its file on this engine: the file comes from
// the same writer on every engine, so the SQLite run does it and the server run leaves the file to
// our own reader (starting LibreOffice costs seconds each time).
inline bool SofficeReadsOn(vdb::Engine engine) {
    return engine == vdb::Engine::SQLite && !SofficePath().isEmpty();
}
// Converts file to the filter ("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"
// for every sheet, "txt:Text" for a document) into outDir; the converted file's path, empty on failure.
QString SofficeConvert(const QString& file, const QString& filter, const QString& outDir,
                       const QString& outExt);

} // namespace vrtest

#define VR_SKIP_WITHOUT_SOFFICE()                                                          \
    do {                                                                                   \
        if (vrtest::SofficePath().isEmpty()) GTEST_SKIP() << "LibreOffice is not installed"; \
    } while (0)
