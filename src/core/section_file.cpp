/*
 * Keeps typed values in a file whose header can only be completed at the end. Opening for writing
 * skips the header area, the Write methods append at the current position, AddSect notes where a
 * section begins, and CloseFile adds the index and goes back to fill in the header. Opening for
 * reading loads header and index into memory, so GotoSect and IndexBlock are plain seeks. All
 * methods share the one file position, so values must be read in the order and with the types they
 * were written. m_loading blocks writing while a file is being read.
 */
#include "section_file.h"

#include <QBuffer>

#include "platform/vb/codepage.h"
#include "platform/vb/vb_error.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

namespace {

const QByteArray kMagic("Tavenk DATA");
constexpr int kHeaderSize = 1024;
// With its length byte the file type fills exactly the 16 bytes from offset 16 to the versions at
// offset 32.
constexpr int kFileTypeMax = 15;
constexpr int kSectNameMax = 11;
constexpr int kShortTextMax = 255;
// Length byte and name padded to 12 bytes, then a 4-byte start position.
constexpr int kIndexEntry = 16;
constexpr int kWrongType = 1101;
const QByteArray kPwdKey("mirhul4726");

// The longest leading part of the text whose code-page-936 form fits the limit, never splitting
// a double-byte character.
QByteArray fitBytes(const QString& text, int limit) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is converted as one unit; its halves alone are no characters.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = vb::ToCP936(text.mid(i, n));
        // With limit 11, five double-byte characters give 10 bytes; a sixth would make 12, so the
        // text ends at 10.
        if (out.size() + bytes.size() > limit) break;
        out += bytes;
        i += n - 1;
    }
    return out;
}

// One length byte, then the bytes. The caller must keep to 255 bytes, as a longer length would not
// fit the byte.
QByteArray shortText(const QByteArray& bytes) {
    return char(quint8(bytes.size())) + bytes;
}

QByteArray le32(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

} // namespace

clsBinaryFile::~clsBinaryFile() {
    if (m_file.isOpen()) CloseFile();
}

// Closes without writing index or header, so a file that failed to open properly is not altered,
// and hands the number back for the caller to return.
int clsBinaryFile::fail(int number, const QString& description) {
    closeQuietly();
    vb::Err().Set(number, description);
    return number;
}

void clsBinaryFile::closeQuietly() {
    m_file.close();
    m_fileName.clear();
    m_sects.clear();
}

bool clsBinaryFile::seekPos(int position) {
    return position >= 1 && m_file.isOpen() && m_file.seek(position - 1);
}

bool clsBinaryFile::writeRaw(const QByteArray& bytes) {
    return m_file.isOpen() && !m_loading && m_file.write(bytes) == bytes.size();
}

// The length is checked against what is left of the file before reading, so a damaged length
// neither allocates a huge buffer nor moves the position.
bool clsBinaryFile::readRaw(qint64 n, QByteArray& out) {
    if (!m_file.isOpen() || n < 0 || n > m_file.size() - m_file.pos()) return false;
    out = m_file.read(n);
    return out.size() == n;
}

// The length does not change, so a password cut to 255 bytes beforehand still fits its length
// byte.
QByteArray clsBinaryFile::Scramble(const QByteArray& bytes) {
    const QByteArray k = kPwdKey;
    QByteArray out = bytes;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(quint8(out[i]) ^ quint8(k[i % k.size()]));
    return out;
}

int clsBinaryFile::OpenFileForWrite(const QString& sFileName) {
    if (m_file.isOpen()) CloseFile();
    m_fileName = sFileName;
    if (sFileName.isEmpty()) return fail(52, QStringLiteral("Bad file name or number"));
    if (QFileInfo::exists(sFileName)) {
        // "a.dat" is kept as "a.da$".
        const QString backup = sFileName.left(sFileName.size() - 1) + u'$';
        // QFile::rename does not overwrite, so an older backup has to go first.
        if (QFileInfo::exists(backup) && !QFile::remove(backup))
            return fail(75, QStringLiteral("Path/File access error"));
        if (!QFile::rename(sFileName, backup)) return fail(75, QStringLiteral("Path/File access error"));
    }
    m_file.setFileName(sFileName);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const bool folder = QFileInfo(sFileName).absoluteDir().exists();
        return fail(folder ? 75 : 76,
                    folder ? QStringLiteral("Path/File access error") : QStringLiteral("Path not found"));
    }
    m_loading = false;
    m_sects.clear();
    m_indexPos = 0;
    // Values start at offset 1024, which is position 1025.
    if (!m_file.seek(kHeaderSize)) return fail(75, QStringLiteral("Path/File access error"));
    return 0;
}

void clsBinaryFile::CloseFile() {
    if (m_file.isOpen() && !m_loading) {
        // Each step on its own: a failed one does not stop the next.
        writeRaw(QByteArray(16, char(0xFF)));
        // The index follows 16 filler bytes after the current position, so that position must be
        // the end of the values. Values ending at offset 1100 put the index at position 1117.
        m_indexPos = int(m_file.pos()) + 1;
        if (m_file.seek(64)) writeRaw(le32(SectCount()));
        if (m_file.seek(68)) writeRaw(le32(m_indexPos));
        for (int j = 0; j < SectCount(); ++j) {
            QByteArray entry = shortText(fitBytes(m_sects[size_t(j)].name, kSectNameMax));
            entry.append(12 - entry.size(), '\0');
            entry += le32(m_sects[size_t(j)].start);
            if (seekPos(m_indexPos + kIndexEntry * j)) writeRaw(entry);
        }
        if (m_file.seek(0)) writeRaw(kMagic);
        if (m_file.seek(16)) writeRaw(shortText(fitBytes(FileType, kFileTypeMax)));
        if (m_file.seek(32)) writeRaw(le32(VerMajor) + le32(VerMinor));
        // The second password follows the first directly, without a fixed place; reading relies on
        // this order.
        if (m_file.seek(192))
            writeRaw(shortText(Scramble(fitBytes(PwdAccessAll, kShortTextMax))) +
                     shortText(Scramble(fitBytes(PwdReadOnly, kShortTextMax))));
    }
    closeQuietly();
}

int clsBinaryFile::OpenFileForRead(const QString& sFileName) {
    if (m_file.isOpen()) CloseFile();
    m_fileName = sFileName;
    m_file.setFileName(sFileName);
    if (!m_file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(sFileName)) return fail(53, QStringLiteral("File not found"));
        return fail(75, QStringLiteral("Path/File access error"));
    }
    const QByteArray head = m_file.read(16);
    if (!head.startsWith(kMagic)) return fail(kWrongType, QStringLiteral("文件类型错误"));

    auto readShort = [&](QByteArray& out) {
        QByteArray n;
        return readRaw(1, n) && readRaw(quint8(n[0]), out);
    };
    auto readLe32 = [&](qint32& out) {
        QByteArray b;
        if (!readRaw(4, b)) return false;
        out = qFromLittleEndian<qint32>(b.constData());
        return true;
    };
    QByteArray type, pwdAll, pwdRead;
    qint32 major = 0, minor = 0;
    // The public fields are set only after this whole chain succeeds, so a failed opening leaves
    // them as they were.
    if (!m_file.seek(16) || !readShort(type) || !m_file.seek(32) || !readLe32(major) || !readLe32(minor) ||
        !m_file.seek(192) || !readShort(pwdAll) || !readShort(pwdRead))
        return fail(62, QStringLiteral("Input past end of file"));
    FileType = vb::FromCP936(type);
    VerMajor = major;
    VerMinor = minor;
    PwdAccessAll = vb::FromCP936(Scramble(pwdAll));
    PwdReadOnly = vb::FromCP936(Scramble(pwdRead));

    // A damaged index gives fewer sections, never a read beyond the file.
    m_sects.clear();
    qint32 count = 0, indexPos = 0;
    if (m_file.seek(64) && readLe32(count) && readLe32(indexPos) && indexPos >= 1) {
        m_indexPos = indexPos;
        // 64-bit arithmetic keeps a damaged, very large count from overflowing before the size
        // check ends the loop.
        for (qint64 j = 0; j < count; ++j) {
            const qint64 at = qint64(indexPos) - 1 + kIndexEntry * j;
            if (at + kIndexEntry > m_file.size()) break;
            QByteArray name;
            qint32 start = 0;
            if (!m_file.seek(at) || !readShort(name) || !m_file.seek(at + 12) || !readLe32(start)) break;
            m_sects.push_back({vb::FromCP936(name), start});
        }
    }
    // Values can be read from the first one on without choosing a section.
    m_file.seek(kHeaderSize);
    m_loading = true;
    return 0;
}

// Names are not checked for duplicates; GotoSect finds the first, IndexBlock reaches each.
void clsBinaryFile::AddSect(const QString& sSectName, int sSectPosi) {
    if (vb::ToCP936(sSectName).size() > kSectNameMax)
        throw vb::VbError(vb::ErrNo::InvalidArgument,
                          QStringLiteral("段名过长（最多 %1 字节）：%2").arg(kSectNameMax).arg(sSectName));
    if (sSectPosi == 0) {
        m_sects.push_back({sSectName, int(m_file.pos()) + 1});
    } else {
        m_sects.push_back({sSectName, sSectPosi});
        seekPos(sSectPosi);
    }
}

bool clsBinaryFile::GotoSect(const QString& sSectName) {
    for (const Sect& s : m_sects)
        if (s.name == sSectName) return seekPos(s.start);
    return false;
}

bool clsBinaryFile::IndexBlock(int iBlock) {
    if (iBlock < 1 || iBlock > SectCount()) return false;
    return seekPos(m_sects[size_t(iBlock - 1)].start);
}

QString clsBinaryFile::SectName(int iBlock) const {
    if (iBlock < 1 || iBlock > SectCount()) return QString();
    return m_sects[size_t(iBlock - 1)].name;
}

// Two bytes, with true as -1 (all bits set); ReadBool takes any non-zero value as true.
void clsBinaryFile::WriteBool(bool blnValue) {
    QByteArray b(2, '\0');
    qToLittleEndian<qint16>(blnValue ? -1 : 0, b.data());
    writeRaw(b);
}

void clsBinaryFile::WriteLong(int lngValue) {
    writeRaw(le32(lngValue));
}

void clsBinaryFile::WriteDouble(double dblValue) {
    quint64 bits;
    std::memcpy(&bits, &dblValue, sizeof bits);
    QByteArray b(8, '\0');
    qToLittleEndian(bits, b.data());
    writeRaw(b);
}

void clsBinaryFile::WriteString(const QString& strValue) {
    WriteBinary(vb::ToCP936(strValue));
}

// The 4-byte length counts bytes, not characters: "月" is stored with length 2.
void clsBinaryFile::WriteBinary(const QByteArray& binValue) {
    writeRaw(le32(qint32(binValue.size())) + binValue);
}

bool clsBinaryFile::ReadBool() {
    QByteArray b;
    return readRaw(2, b) && qFromLittleEndian<qint16>(b.constData()) != 0;
}

// Throwing lets the caller tell a stored 0 from a failed read.
int clsBinaryFile::ReadLong() {
    if (!m_file.isOpen()) throw vb::VbError(52, QStringLiteral("Bad file name or number"));
    QByteArray b;
    if (!readRaw(4, b)) throw vb::VbError(62, QStringLiteral("Input past end of file"));
    return qFromLittleEndian<qint32>(b.constData());
}

double clsBinaryFile::ReadDouble() {
    QByteArray b;
    if (!readRaw(8, b)) return 0.0;
    const quint64 bits = qFromLittleEndian<quint64>(b.constData());
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

QString clsBinaryFile::ReadString() {
    return vb::FromCP936(ReadBinary());
}

// A null picture still writes a zero length, so the values after it stay in step.
void clsBinaryFile::WritePicture(const QImage& pic) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!pic.isNull() && buffer.open(QIODevice::WriteOnly)) pic.save(&buffer, "PNG");
    WriteBinary(bytes);
}

QImage clsBinaryFile::ReadPicture() {
    QImage pic;
    const QByteArray bytes = ReadBinary();
    if (!bytes.isEmpty()) pic.loadFromData(bytes);
    return pic;
}

// An empty value and a failed read look the same to the caller. After a bad length the position
// stands just behind the four length bytes.
QByteArray clsBinaryFile::ReadBinary() {
    QByteArray b, data;
    if (!readRaw(4, b)) return {};
    const qint32 n = qFromLittleEndian<qint32>(b.constData());
    if (n <= 0 || !readRaw(n, data)) return {};
    return data;
}
