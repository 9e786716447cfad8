#pragma once
// The shared printer object: the default printer of this computer, as order printing, the system
// options and the settings loader ask for it.
#include <QString>
#include <functional>

class clsPrint {
public:
    // The default printer's name, "" when there is none. Also keeps its driver and port.
    QString GetDftPrintName();

    QString DriverName() const { return m_driverName; }
    QString PortName() const { return m_portName; }

    // Tests give their own default printer; an empty function goes back to the system's.
    void SetDftPrinterSourceForTest(std::function<QString()> source) { m_source = std::move(source); }

private:
    QString m_driverName;
    QString m_portName;
    std::function<QString()> m_source;
};

// Kept for the run; it asks the system only when a caller asks it.
extern clsPrint gPrint;
