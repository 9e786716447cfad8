#include "print_info.h"

#include <QPrinterInfo>

clsPrint gPrint;

QString clsPrint::GetDftPrintName() {
    if (m_source) {
        m_driverName.clear();
        m_portName.clear();
        return m_source();
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        m_driverName.clear();
        m_portName.clear();
        return QString();
    }
    // The print system names no port; the make and model stand for the driver.
    m_driverName = info.makeAndModel();
    m_portName.clear();
    return info.printerName();
}
