/*
 * Tracks the printer this program prints to and the one to go back to. GetDftPrintName records the
 * starting printer in m_restore and m_current, SetPrinterAsDefault moves m_current together with
 * the report module's printer, and Release returns to m_restore. GetDftPrintName therefore has to
 * run before a temporary switch; calling it again before Release overwrites the name to restore.
 */
#include "print_info.h"

#include "platform/report/china_excel.h"

#include <QComboBox>
#include <QPrinterInfo>

clsPrint gPrint;

QStringList clsPrint::printerNames() const {
    return m_listSource ? m_listSource() : QPrinterInfo::availablePrinterNames();
}

QString clsPrint::systemDefault() {
    if (m_source) {
        // The source gives a name only, so the driver and port of an earlier read must not linger
        // beside it.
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

bool clsPrint::SetDefaultPrinter(const QString& deviceName, const QString& driverName, const QString& printerPort) {
    // The name is compared exactly, including case, and before anything is changed.
    if (deviceName.isEmpty() || !printerNames().contains(deviceName)) return false;
    vrpt::SetCurrentPrinter(deviceName);
    m_current = deviceName;
    m_driverName = driverName;
    m_portName = printerPort;
    return true;
}

void clsPrint::GetDriverAndPort(const QString& buffer, QString& driverName, QString& printerPort) {
    driverName.clear();
    printerPort.clear();
    // "winspool,Ne01:,15,45" gives the driver winspool and the port Ne01:, while "winspool,Ne01:"
    // gives the driver but no port.
    const int first = buffer.indexOf(QLatin1Char(','));
    if (first < 0) return;
    driverName = buffer.left(first);
    const int second = buffer.indexOf(QLatin1Char(','), first + 1);
    if (second < 0) return;
    printerPort = buffer.mid(first + 1, second - first - 1);
}

bool clsPrint::SetPrinterAsDefault(const QString& deviceName) {
    if (deviceName == m_current) return true;
    return SetDefaultPrinter(deviceName, m_driverName, m_portName);
}

QString clsPrint::GetDftPrintName() {
    const QString own = vrpt::CurrentPrinter();
    m_restore = own.isEmpty() ? systemDefault() : own;
    m_current = m_restore;
    return m_restore;
}

void clsPrint::LoadCmbPrint(QComboBox* cmbBox) {
    const QString buffer = printerNames().join(QChar(0)) + QChar(0) + QChar(0);
    // Must run before the fill, since ParseComboxEx selects the entry equal to m_current.
    GetDftPrintName();
    ParseComboxEx(cmbBox, buffer);
}

QString clsPrint::GetCmbListString() {
    QStringList names;
    // Blank names are dropped so that the list has no empty entries between its bars.
    for (const QString& n : printerNames())
        if (!n.trimmed().isEmpty()) names << n;
    return names.join(QLatin1Char('|'));
}

void clsPrint::ParseComboxEx(QComboBox* cmbBox, const QString& buffer) {
    if (!cmbBox) return;
    cmbBox->clear();
    for (const QString& piece : buffer.split(QChar(0)))
        if (!piece.trimmed().isEmpty()) cmbBox->addItem(piece);
    for (int i = 0; i < cmbBox->count(); ++i)
        if (cmbBox->itemText(i) == m_current) {
            cmbBox->setCurrentIndex(i);
            break;
        }
}

void clsPrint::Release() {
    // Equal names mean there is nothing to undo; this also holds before the first GetDftPrintName,
    // when both are empty.
    if (m_restore == m_current) return;
    if (m_restore.isEmpty()) {
        // Nothing was chosen before: printing follows the system's default again.
        vrpt::SetCurrentPrinter(QString());
        m_current.clear();
        return;
    }
    // Goes through the check for installed printers, so a printer removed in the meantime is
    // refused and the current one stays.
    SetPrinterAsDefault(m_restore);
}
