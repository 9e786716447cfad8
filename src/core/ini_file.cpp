#include "ini_file.h"

#include "platform/vb/codepage.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>
#include <ctime>
#include <sys/stat.h>

namespace iniDoc {
namespace {

using Lines = std::vector<QByteArray>;

// The file's lines without their line ends; nothing when it cannot be read.
std::optional<Lines> load(const QString& file) {
    if (file.isEmpty()) return std::nullopt;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray data = f.readAll();
    // A file saved by an editor as UTF-8 with a byte-order mark: without it the first line would
    // not read as its section. Its text is kept in the file's usual code page from here on.
    if (data.startsWith("\xEF\xBB\xBF")) data = vb::ToCP936(QString::fromUtf8(data.mid(3)));
    Lines lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) end = data.size();
        QByteArray line = data.mid(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool save(const QString& file, const Lines& lines) {
    if (file.isEmpty()) return false;
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // Settings files may hold a password: readable by their owner only, whatever the old file had.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray data;
    for (const QByteArray& line : lines) {
        data += line;
        data += "\r\n";
    }
    if (f.write(data) != data.size()) return false;
    return f.commit();
}

bool sameName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The section named by a "[name]" line. Parsed as text: ']' and '=' can be the second byte of a
// code-page-936 character.
std::optional<QString> sectionOf(const QString& text) {
    const QString t = text.trimmed();
    if (!t.startsWith(u'[')) return std::nullopt;
    qsizetype close = t.indexOf(u']', 1);
    if (close < 0) close = t.size();
    return t.mid(1, close - 1).trimmed();
}

struct KeyLine {
    QString key;
    QString value;
};

std::optional<KeyLine> keyOf(const QString& text) {
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    return KeyLine{text.left(eq).trimmed(), text.mid(eq + 1)};
}

struct Found {
    qsizetype header = -1;   // the section line
    qsizetype keyLine = -1;  // the key's line within it
    qsizetype lastUsed = -1; // the last non-blank line of the section
    QString value;
};

// Lines are read through textOf(i), the line decoded.
template <class TextOf> Found findIn(qsizetype count, TextOf textOf, const QString& section, const QString& key) {
    Found found;
    bool inside = false;
    for (qsizetype i = 0; i < count; ++i) {
        const QString text = textOf(i);
        if (const auto name = sectionOf(text)) {
            if (inside) break; // only the first section of that name counts
            if (sameName(*name, section)) {
                inside = true;
                found.header = found.lastUsed = i;
            }
            continue;
        }
        if (!inside) continue;
        if (!text.trimmed().isEmpty()) found.lastUsed = i;
        if (found.keyLine < 0 && !key.isNull()) {
            const auto kl = keyOf(text);
            if (kl && sameName(kl->key, key)) {
                found.keyLine = i;
                found.value = kl->value;
            }
        }
    }
    return found;
}

Found find(const Lines& lines, const QString& section, const QString& key) {
    return findIn(qsizetype(lines.size()), [&](qsizetype i) { return vb::FromCP936(lines[size_t(i)]); }, section,
                  key);
}

// Reading a value decodes the whole file, and start-up alone reads the run-information file some
// thirty times: the decoded lines are kept per file for as long as the file stays as it was (the
// same file, size and change times, which a write moves on).
struct FileState {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    bool operator==(const FileState& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

std::optional<FileState> stateOf(const QString& file) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return std::nullopt;
    return FileState{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

std::atomic<int> gClockAhead{0}; // test hook

std::optional<QStringList> decodedLines(const QString& file) {
    struct Kept {
        FileState state;
        QStringList texts;
    };
    // Never destroyed: a reader may still run while the process ends.
    static QMutex& lock = *new QMutex;
    static QHash<QString, Kept>& kept = *new QHash<QString, Kept>;
    const auto state = stateOf(file);
    if (state) {
        QMutexLocker guard(&lock);
        if (const auto it = kept.constFind(file); it != kept.cend() && it->state == *state) return it->texts;
    }
    const auto lines = load(file);
    if (!lines) return std::nullopt;
    QStringList texts;
    texts.reserve(qsizetype(lines->size()));
    for (const QByteArray& line : *lines)
        texts << vb::FromCP936(line);
    // A file changed within the last seconds could change again without its times moving (they
    // advance in coarse steps): it is read afresh until it has been still for a while.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec += gClockAhead.load();
    if (state && now.tv_sec - std::max(state->mtime.tv_sec, state->ctime.tv_sec) >= 2) {
        QMutexLocker guard(&lock);
        if (kept.size() > 64) kept.clear();
        kept.insert(file, Kept{*state, texts});
    }
    return texts;
}

bool hasLineBreak(const QString& s) {
    return s.contains(u'\r') || s.contains(u'\n');
}

std::optional<QByteArray> encode(const QString& text) {
    bool lossless = true;
    QByteArray bytes = vb::ToCP936(text, &lossless);
    if (!lossless) return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QString> ReadValue(const QString& file, const QString& section, const QString& key) {
    if (file.isEmpty()) return std::nullopt;
    const auto texts = decodedLines(file);
    if (!texts) return std::nullopt;
    const Found found = findIn(texts->size(), [&](qsizetype i) { return texts->at(i); }, section, key);
    if (found.keyLine < 0) return std::nullopt;
    return found.value;
}

bool WriteValue(const QString& file, const QString& section, const QString& key, const QString& value) {
    const QString sec = section.trimmed();
    const QString k = key.trimmed();
    // A line break or a misplaced bracket or "=" would make the file say something else on reading.
    if (sec.isEmpty() || k.isEmpty() || hasLineBreak(sec) || sec.contains(u']') || hasLineBreak(k) ||
        k.contains(u'=') || k.startsWith(u'[') || hasLineBreak(value))
        return false;
    const auto headerBytes = encode(u'[' + sec + u']');
    const auto lineBytes = encode(k + u'=' + value);
    if (!headerBytes || !lineBytes) return false;
    Lines lines = load(file).value_or(Lines{});
    const Found found = find(lines, sec, k);
    if (found.header < 0) {
        lines.push_back(*headerBytes);
        lines.push_back(*lineBytes);
    } else if (found.keyLine >= 0) {
        // A value stored as it stands is not written again: windows store their settings as they
        // close, mostly unchanged, and each write replaces the whole file and syncs it.
        if (lines[size_t(found.keyLine)] == *lineBytes) return true;
        lines[size_t(found.keyLine)] = *lineBytes;
    } else {
        lines.insert(lines.begin() + found.lastUsed + 1, *lineBytes);
    }
    return save(file, lines);
}

bool EnsureSection(const QString& file, const QString& section) {
    const QString sec = section.trimmed();
    if (sec.isEmpty() || hasLineBreak(sec) || sec.contains(u']')) return false;
    const auto headerBytes = encode(u'[' + sec + u']');
    if (!headerBytes) return false;
    Lines lines = load(file).value_or(Lines{});
    if (find(lines, sec, QString()).header >= 0) return true;
    lines.push_back(*headerBytes);
    return save(file, lines);
}

bool DeleteValue(const QString& file, const QString& section, const QString& key) {
    auto lines = load(file);
    if (!lines) return true;
    const Found found = find(*lines, section, key);
    if (found.keyLine < 0) return true;
    lines->erase(lines->begin() + found.keyLine);
    return save(file, *lines);
}

QStringList SectionNames(const QString& file) {
    QStringList names;
    if (const auto lines = load(file))
        for (const QByteArray& line : *lines)
            if (const auto name = sectionOf(vb::FromCP936(line))) names << *name;
    return names;
}

void SetClockAhead(int seconds) {
    gClockAhead = seconds;
}

bool DeleteSections(const QString& file, const QStringList& sections) {
    auto lines = load(file);
    if (!lines || sections.isEmpty()) return true;
    Lines kept;
    bool dropping = false;
    bool changed = false;
    for (QByteArray& line : *lines) {
        if (const auto name = sectionOf(vb::FromCP936(line))) {
            dropping = false;
            for (const QString& s : sections)
                if (sameName(*name, s)) dropping = true;
        }
        if (dropping)
            changed = true;
        else
            kept.push_back(std::move(line));
    }
    return !changed || save(file, kept);
}

} // namespace iniDoc

namespace {

// The first maxBytes code-page-936 bytes of the text, never splitting a two-byte character.
QString cutToBytes(const QString& text, qsizetype maxBytes) {
    const QByteArray bytes = vb::ToCP936(text);
    if (bytes.size() <= maxBytes) return text;
    qsizetype i = 0;
    while (i < maxBytes) {
        const qsizetype step = quint8(bytes[i]) >= 0x81 ? 2 : 1;
        if (i + step > maxBytes) break;
        i += step;
    }
    return vb::FromCP936(bytes.left(i));
}

QString trimSpaces(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

// Leading decimal digits with an optional sign, as an integer reading of a profile value does.
int leadingInt(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    qint64 n = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        n = n * 10 + (t[i].unicode() - u'0');
        if (n > qint64(std::numeric_limits<int>::max()) + 1) n = qint64(std::numeric_limits<int>::max()) + 1;
    }
    n = negative ? -n : n;
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

void clsIniFile::SpecifyIni(const QString& FilePathName, bool bForce) {
    m_file = trimSpaces(FilePathName);
    m_force = bForce;
}

bool clsIniFile::NoIniFile() {
    if (m_file.isEmpty()) {
        ErrorMsg = QStringLiteral("没有指定 INI 文件");
        return true;
    }
    ErrorMsg.clear();
    return false;
}

bool clsIniFile::WriteString(const QString& Section, const QString& key, const QString& Value) {
    if (NoIniFile() && !m_force) return false;
    if (iniDoc::WriteValue(m_file, Section, key, Value)) return true;
    ErrorMsg = QStringLiteral("写入失败");
    return false;
}

QString clsIniFile::ReadString(const QString& Section, const QString& key) {
    if (NoIniFile()) return QString();
    return cutToBytes(iniDoc::ReadValue(m_file, Section, key).value_or(QString()), 255);
}

QVariant clsIniFile::ReadStringEx(const QString& Section, const QString& key, const QVariant& Default) {
    if (NoIniFile()) return QString();
    const QString value =
        trimSpaces(cutToBytes(iniDoc::ReadValue(m_file, Section, key).value_or(QString()), 511));
    if (value.isEmpty()) return Default;
    return value;
}

int clsIniFile::ReadInt(const QString& Section, const QString& key) {
    const auto value = iniDoc::ReadValue(m_file, Section, key);
    // An empty value reads as the default, so it counts as missing.
    if (!value || value->trimmed().isEmpty()) {
        ErrorMsg = QStringLiteral("不能读取");
        return 0;
    }
    return leadingInt(*value);
}
