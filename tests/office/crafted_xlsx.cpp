#include "crafted_xlsx.h"

#include <quazip.h>
#include <quazipfile.h>
#include <zlib.h>

namespace vrtest {

bool WriteZip(const QString& path, const QList<ZipPart>& parts) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate)) return false;
    for (const ZipPart& p : parts) {
        QuaZipFile file(&zip);
        // The fastest deflate: the big parts are one byte over and over.
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(p.name), nullptr, 0, Z_DEFLATED, 1)) return false;
        bool ok = file.write(p.head) == p.head.size();
        for (qint64 i = 0; ok && i < p.repeat; ++i)
            ok = file.write(p.body) == p.body.size();
        ok = ok && file.write(p.tail) == p.tail.size();
        file.close();
        if (!ok || file.getZipError() != UNZ_OK) return false;
    }
    zip.close();
    return zip.getZipError() == UNZ_OK;
}

QList<ZipPart> XlsxParts(const QByteArray& rowsXml, const QStringList& shared) {
    QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (const QString& s : shared)
        sst += "<si><t>" + s.toHtmlEscaped().toUtf8() + "</t></si>";
    sst += "</sst>";
    return {
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/sharedStrings.xml"), sst},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
             rowsXml + "</sheetData></worksheet>"},
    };
}

QString CraftedXlsx(const QString& path, const QByteArray& rowsXml, const QStringList& shared) {
    return WriteZip(path, XlsxParts(rowsXml, shared)) ? path : QString();
}

} // namespace vrtest
