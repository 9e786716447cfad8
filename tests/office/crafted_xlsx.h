#pragma once
// Workbooks made by hand for the readers' tests: the parts of a zip container written as they are,
// so that a test can hold what no writer of ours would make (a part that inflates to gigabytes,
// broken XML, a formula's error value).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vrtest {

// One part of the container: head, body repeated, tail; written in pieces, never held whole.
struct ZipPart {
    QString name;
    QByteArray head;
    QByteArray body = {};
    qint64 repeat = 0;
    QByteArray tail = {};
    qint64 stated = -1; // the inflated size the container states, when it is to lie
};

bool WriteZip(const QString& path, const QList<ZipPart>& parts);

// The parts of a one-sheet workbook ("Sheet1") whose <sheetData> holds rowsXml, with these shared
// texts; more parts (or replacements of these, by name) may follow.
QList<ZipPart> XlsxParts(const QByteArray& rowsXml, const QStringList& shared = {});
// The workbook written to path; the path, empty when it could not be written.
QString CraftedXlsx(const QString& path, const QByteArray& rowsXml, const QStringList& shared = {});

} // namespace vrtest
