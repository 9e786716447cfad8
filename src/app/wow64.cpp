#include "wow64.h"

#include <QString>
#include <QSysInfo>

namespace mdlSystem {

bool IsWow64() {
    if (QSysInfo::WordSize != 32) return false;
    // The machine's architecture, not the one the program was built for.
    const QString machine = QSysInfo::currentCpuArchitecture();
    return machine.contains(QLatin1String("64"));
}

} // namespace mdlSystem
