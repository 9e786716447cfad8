#pragma once
// The shared printer object: the printers of this computer and the printer this program prints to.
// The system's default printer is never changed: SetPrinterAsDefault makes a printer this program's
// current one (used per job by direct and kitchen printing), and Release puts back only that.
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;

class clsPrint {
public:
    // Makes deviceName this program's current printer; false (nothing changed) for an empty name or
    // one that is not installed. The driver and port are what GetDriverAndPort read; they are kept.
    bool SetDefaultPrinter(const QString& deviceName, const QString& driverName, const QString& printerPort);
    // Splits a printer entry "driver,port,…": the driver before the first comma, the port between the
    // first and the second; both empty without a first comma, the port empty without a second.
    static void GetDriverAndPort(const QString& buffer, QString& driverName, QString& printerPort);
    // The entry point of direct and kitchen printing: a name equal to the current one gives true at
    // once; otherwise as SetDefaultPrinter.
    bool SetPrinterAsDefault(const QString& deviceName);
    // The printer this program prints to (its current one, else the system's default), "" when there
    // is none. It becomes the name Release puts back. Also keeps its driver and port.
    QString GetDftPrintName();
    // All printers into the combo box, the current one selected.
    void LoadCmbPrint(QComboBox* cmbBox);
    // All printer names joined by "|".
    QString GetCmbListString();
    // Fills a combo box from names separated by NUL characters: blank names skipped, names kept
    // untrimmed, the current printer selected.
    void ParseComboxEx(QComboBox* cmbBox, const QString& buffer);
    // Puts back the printer read by the last GetDftPrintName (this program's only).
    void Release();

    QString CurrentName() const { return m_current; }
    QString RestoreName() const { return m_restore; }
    QString DriverName() const { return m_driverName; }
    QString PortName() const { return m_portName; }

    // Tests give their own default printer and printer list; empty functions go back to the system's.
    void SetDftPrinterSourceForTest(std::function<QString()> source) { m_source = std::move(source); }
    void SetPrinterListSourceForTest(std::function<QStringList()> source) { m_listSource = std::move(source); }

private:
    QStringList printerNames() const;
    QString systemDefault();

    QString m_current, m_restore;
    QString m_driverName;
    QString m_portName;
    std::function<QString()> m_source;
    std::function<QStringList()> m_listSource;
};

// Kept for the run; it asks the system only when a caller asks it.
extern clsPrint gPrint;
