#include "crafted_xlsx.h"

#include <quazip.h>
#include <quazipfile.h>
#include <zlib.h>

namespace vrtest {

namespace {

// Raw deflate blocks of data from a fresh stream, ended byte-aligned (more may follow) or as the
// stream's last block. With no back-reference leaving it, a piece's blocks can be repeated as they are.
QByteArray Deflated(const QByteArray& data, bool last) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    const bool ok = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    out.truncate(int(z.total_out));
    deflateEnd(&z);
    return ok ? out : QByteArray();
}

quint32 Crc(const QByteArray& data) {
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

// The CRC of n copies of a piece whose own CRC and length are given, by doubling.
quint32 RepeatedCrc(quint32 crc, qint64 length, qint64 n) {
    quint32 all = 0;
    for (; n > 0; n >>= 1) {
        if (n & 1) all = quint32(crc32_combine(all, crc, length));
        crc = quint32(crc32_combine(crc, crc, length));
        length *= 2;
    }
    return all;
}

} // namespace

bool WriteZip(const QString& path, const QList<ZipPart>& parts) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate)) return false;
    for (const ZipPart& p : parts) {
        // The body is deflated once, in copies of at least 64 KB, and those blocks are written over
        // and over: a bomb of hundreds of megabytes costs what one copy does, and the reader still
        // inflates every byte of it.
        const qint64 perChunk = p.body.isEmpty() ? 1 : qMax<qint64>(1, (64 << 10) / p.body.size());
        const qint64 chunks = p.repeat / perChunk;
        const QByteArray chunk = p.body.repeated(int(qMin(perChunk, p.repeat)));
        const QByteArray rest = p.body.repeated(int(p.repeat % perChunk)) + p.tail;
        const QByteArray head = Deflated(p.head, false);
        const QByteArray deflatedChunk = chunks > 0 ? Deflated(chunk, false) : QByteArray();
        const QByteArray deflatedRest = Deflated(rest, true);
        if (head.isEmpty() || (chunks > 0 && deflatedChunk.isEmpty()) || deflatedRest.isEmpty()) return false;
        quint32 crc = quint32(crc32_combine(Crc(p.head), RepeatedCrc(Crc(chunk), chunk.size(), chunks),
                                            chunk.size() * chunks));
        crc = quint32(crc32_combine(crc, Crc(rest), rest.size()));
        QuaZipNewInfo info(p.name);
        info.uncompressedSize =
            ulong(p.stated >= 0 ? p.stated : p.head.size() + p.body.size() * p.repeat + p.tail.size());
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info, nullptr, crc, Z_DEFLATED, 1, true)) return false;
        bool ok = file.write(head) == head.size();
        for (qint64 i = 0; ok && i < chunks; ++i)
            ok = file.write(deflatedChunk) == deflatedChunk.size();
        ok = ok && file.write(deflatedRest) == deflatedRest.size();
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
