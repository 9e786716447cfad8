#include "platform/office/xml_pull.h"

#include "platform/vb/plain_number.h"

#include <QStringDecoder>

#include <array>
#include <cstring>

namespace voffice {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr qsizetype kMaxName = 1024; // longer names, and deeper nesting, are left to Qt's reader
constexpr size_t kMaxDepth = 256;

// The ASCII characters of a name: 1 may begin it, 2 only follow (the colon is read apart); 0 for
// any other byte.
constexpr std::array<unsigned char, 256> kNameClass = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[size_t(c)] = t[size_t(c - 'a' + 'A')] = 1;
    t['_'] = 1;
    for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = 2;
    t['-'] = t['.'] = 2;
    return t;
}();

// The bytes a run of text takes as they stand: ASCII, no control character, nothing to look at.
constexpr std::array<bool, 256> kPlainByte = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x80; ++c) t[size_t(c)] = c != '&' && c != '<' && c != '>';
    return t;
}();

// The other characters a name may hold: those of the XML rules that Qt's reader also takes (it
// keeps the older, narrower tables), so that a name it would refuse is left to it.
bool IsWideNameChar(uint c, bool first) {
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF) ||
           (c >= 0x4E00 && c <= 0x9FA5) || (c >= 0xAC00 && c <= 0xD7A3) || (!first && c == 0xB7);
}

// The XML characters a reference may name.
bool IsXmlChar(uint c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The entity at p (after '&') up to its ';': the character it stands for, 0 when none this reader takes.
uint EntityAt(const char* p, const char* end, const char** past) {
    const char* semi = static_cast<const char*>(std::memchr(p, ';', size_t(std::min<qsizetype>(end - p, 12))));
    if (!semi) return 0;
    *past = semi + 1;
    const qsizetype n = semi - p;
    if (n >= 2 && p[0] == '#') {
        uint v = 0;
        const bool hex = p[1] == 'x';
        const char* d = p + (hex ? 2 : 1);
        if (d == semi) return 0;
        for (; d < semi; ++d) {
            const char c = *d;
            int digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else return 0;
            v = v * (hex ? 16 : 10) + uint(digit);
            if (v > 0x10FFFF) return 0;
        }
        return IsXmlChar(v) ? v : 0;
    }
    const QLatin1StringView name(p, n);
    if (name == QLatin1StringView("lt")) return '<';
    if (name == QLatin1StringView("gt")) return '>';
    if (name == QLatin1StringView("amp")) return '&';
    if (name == QLatin1StringView("quot")) return '"';
    if (name == QLatin1StringView("apos")) return '\'';
    return 0;
}

// The length of the UTF-8 sequence at p (a non-ASCII lead byte), 0 when it is none; *value its character.
int Utf8At(const unsigned char* p, const unsigned char* end, uint* value) {
    const unsigned char c = p[0];
    int n;
    uint v;
    if (c >= 0xC2 && c <= 0xDF) n = 2, v = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, v = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, v = c & 0x07;
    else return 0;
    if (end - p < n) return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (p[i] & 0x3F);
    }
    // No overlong form, no surrogate, nothing past the last character, no non-character XML refuses.
    if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF) ||
        v == 0xFFFE || v == 0xFFFF)
        return 0;
    *value = v;
    return n;
}

int Utf8Length(const unsigned char* p, const unsigned char* end) {
    uint v;
    return Utf8At(p, end, &v);
}

void AppendUtf8(QByteArray& out, uint v) {
    if (v < 0x80) {
        out += char(v);
    } else if (v < 0x800) {
        out += char(0xC0 | (v >> 6));
        out += char(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        out += char(0xE0 | (v >> 12));
        out += char(0x80 | ((v >> 6) & 0x3F));
        out += char(0x80 | (v & 0x3F));
    } else {
        out += char(0xF0 | (v >> 18));
        out += char(0x80 | ((v >> 12) & 0x3F));
        out += char(0x80 | ((v >> 6) & 0x3F));
        out += char(0x80 | (v & 0x3F));
    }
}

// The names these two spaces are bound to; neither may be declared again.
const QLatin1StringView kXmlUri("http://www.w3.org/XML/1998/namespace");
const QLatin1StringView kXmlnsUri("http://www.w3.org/2000/xmlns/");

} // namespace

QString XmlValue::toString() const {
    return m_plain ? QString::fromLatin1(m_data, m_size) : XmlDecode(m_data, m_size, true);
}

int XmlValue::toInt() const {
    if (m_plain && m_size > 0 && m_size <= 9) {
        qsizetype i = m_data[0] == '-' ? 1 : 0;
        int v = 0;
        if (i < m_size) {
            for (; i < m_size && m_data[i] >= '0' && m_data[i] <= '9'; ++i)
                v = v * 10 + (m_data[i] - '0');
            if (i == m_size) return m_data[0] == '-' ? -v : v;
        }
    }
    return toString().toInt();
}

double XmlValue::toDouble() const { return vb::ToDouble(toString()); }

bool XmlAttributes::hasAttribute(QLatin1StringView qualifiedName) const {
    for (const XmlPull::Attr& a : m_r->m_attrs)
        if (QLatin1StringView(m_r->m_p + a.name, a.nameSize) == qualifiedName) return true;
    return false;
}

XmlValue XmlAttributes::value(QLatin1StringView qualifiedName) const {
    for (const XmlPull::Attr& a : m_r->m_attrs)
        if (QLatin1StringView(m_r->m_p + a.name, a.nameSize) == qualifiedName)
            return XmlValue(m_r->m_p + a.value, a.valueSize, a.plain);
    return XmlValue();
}

XmlPull::XmlPull(const QByteArray& xml) : m_xml(xml), m_p(m_xml.constData()), m_size(m_xml.size()) {
    // A UTF-8 mark is passed over; a UTF-16 one (or none of the declared encoding) is Qt's to read.
    if (m_size >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0) m_pos = 3;
    else if (m_size >= 2 && (uchar(m_p[0]) == 0xFE || uchar(m_p[0]) == 0xFF || !m_p[0] || !m_p[1])) m_failed = true;
    if (m_size - m_pos >= 6 && std::memcmp(m_p + m_pos, "<?xml", 5) == 0 && IsSpace(m_p[m_pos + 5]) &&
        !readDeclaration())
        m_failed = true;
    m_attrs.reserve(8);
    m_open.reserve(16);
}

bool XmlPull::readDeclaration() {
    // At "<?xml ": the version 1.0, then an encoding (UTF-8 only here) and standalone when given, in
    // that order, each after a blank.
    qsizetype i = m_pos + 5;
    // 1 read, 0 not there, -1 a fault.
    const auto pseudo = [&](QByteArrayView name, const auto& accept) {
        qsizetype j = i;
        while (j < m_size && IsSpace(m_p[j])) ++j;
        if (j == i || !QByteArrayView(m_p + j, m_size - j).startsWith(name)) return 0;
        j += name.size();
        while (j < m_size && IsSpace(m_p[j])) ++j;
        if (j >= m_size || m_p[j] != '=') return -1;
        ++j;
        while (j < m_size && IsSpace(m_p[j])) ++j;
        if (j >= m_size || (m_p[j] != '"' && m_p[j] != '\'')) return -1;
        const char* close = static_cast<const char*>(std::memchr(m_p + j + 1, m_p[j], size_t(m_size - j - 1)));
        if (!close || !accept(QByteArrayView(m_p + j + 1, close))) return -1;
        i = close + 1 - m_p;
        return 1;
    };
    if (pseudo("version", [](QByteArrayView v) { return v == "1.0"; }) != 1) return false;
    if (pseudo("encoding", [](QByteArrayView v) { return v.compare("utf-8", Qt::CaseInsensitive) == 0; }) < 0)
        return false;
    if (pseudo("standalone", [](QByteArrayView v) { return v == "yes" || v == "no"; }) < 0) return false;
    while (i < m_size && IsSpace(m_p[i])) ++i;
    if (m_size - i < 2 || m_p[i] != '?' || m_p[i + 1] != '>') return false;
    m_pos = i + 2;
    return true;
}

XmlPull::Token XmlPull::fail() {
    m_failed = true;
    return m_tok = EndDocument;
}

bool XmlPull::skipSpace() {
    while (m_pos < m_size && IsSpace(m_p[m_pos]))
        ++m_pos;
    return m_pos < m_size;
}

void XmlPull::setName(qsizetype at, qsizetype size) {
    const char* colon = static_cast<const char*>(std::memchr(m_p + at, ':', size_t(size)));
    const qsizetype local = colon ? colon + 1 - (m_p + at) : 0;
    m_name = m_p + at + local;
    m_nameSize = size - local;
}

inline qsizetype XmlPull::scanName(qsizetype at, qsizetype* colon) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_p);
    qsizetype i = at;
    *colon = -1;
    // Most names are ASCII without a prefix.
    if (i < m_size && kNameClass[p[i]] == 1) {
        ++i;
        while (i < m_size && kNameClass[p[i]])
            ++i;
        if (i - at <= kMaxName && (i == m_size || (p[i] < 0x80 && p[i] != ':'))) return i;
    }
    return scanWideName(at, colon);
}

qsizetype XmlPull::scanWideName(qsizetype at, qsizetype* colon) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_p);
    const unsigned char* end = p + m_size;
    qsizetype i = at;
    for (;;) {
        // A part's first character, then the rest.
        if (i >= m_size) return -1;
        uint v = p[i];
        if (v < 0x80) {
            if (kNameClass[v] != 1) return -1;
            ++i;
        } else {
            const int n = Utf8At(p + i, end, &v);
            if (n == 0 || !IsWideNameChar(v, true)) return -1;
            i += n;
        }
        while (i < m_size) {
            v = p[i];
            if (v < 0x80) {
                if (!kNameClass[v]) break;
                ++i;
            } else {
                const int n = Utf8At(p + i, end, &v);
                if (n == 0 || !IsWideNameChar(v, false)) return -1;
                i += n;
            }
        }
        if (i < m_size && p[i] == ':' && *colon < 0) {
            *colon = i++;
            continue;
        }
        return i - at > kMaxName ? -1 : i;
    }
}

bool XmlPull::checkChars(qsizetype from, qsizetype to) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_p) + from;
    const unsigned char* end = reinterpret_cast<const unsigned char*>(m_p) + to;
    while (p < end) {
        const unsigned char c = *p;
        if (c >= 0x20 && c < 0x80) {
            ++p;
        } else if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\r') return false;
            ++p;
        } else {
            const int n = Utf8Length(p, end);
            if (n == 0) return false;
            p += n;
        }
    }
    return true;
}

bool XmlPull::skipComment() {
    // At "<!--": no "--" before the closing "-->".
    const qsizetype from = m_pos + 4;
    const qsizetype dashes = QByteArrayView(m_p + from, m_size - from).indexOf("--");
    if (dashes < 0) return false;
    const qsizetype end = from + dashes;
    if (end + 2 >= m_size || m_p[end + 2] != '>' || !checkChars(from, end)) return false;
    m_pos = end + 3;
    return true;
}

bool XmlPull::skipInstruction() {
    // At "<?": a target named without a colon and not "xml" (the declaration stands only first),
    // then a blank and its text, or its end at once.
    const qsizetype at = m_pos + 2;
    qsizetype colon;
    const qsizetype end = scanName(at, &colon);
    if (end < 0 || colon >= 0) return false;
    if (end - at == 3 && QByteArrayView(m_p + at, 3).compare("xml", Qt::CaseInsensitive) == 0) return false;
    const qsizetype close = QByteArrayView(m_p + end, m_size - end).indexOf("?>");
    if (close < 0 || (close > 0 && !IsSpace(m_p[end])) || !checkChars(end, end + close)) return false;
    m_pos = end + close + 2;
    return true;
}

bool XmlPull::checkRun(qsizetype from, qsizetype to, bool attribute, bool* plain) const {
    bool simple = true;
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(m_p) + from;
    const unsigned char* p = begin;
    const unsigned char* end = reinterpret_cast<const unsigned char*>(m_p) + to;
    while (p < end) {
        const unsigned char c = *p;
        if (kPlainByte[c]) {
            ++p;
            continue;
        }
        if (c == '<') return false;
        if (c == '>') {
            // "]]>" ends a section no text may close.
            if (!attribute && p - begin >= 2 && p[-1] == ']' && p[-2] == ']') return false;
            ++p;
            continue;
        }
        if (c == '&') {
            const char* past = nullptr;
            if (!EntityAt(reinterpret_cast<const char*>(p) + 1, reinterpret_cast<const char*>(end), &past)) return false;
            p = reinterpret_cast<const unsigned char*>(past);
        } else if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\r') return false;
            // An attribute's tab or line end reads as a space, a text's CR as a line end.
            if (!attribute && c != '\r') {
                ++p;
                continue;
            }
            ++p;
        } else {
            const int n = Utf8Length(p, end);
            if (n == 0) return false;
            p += n;
        }
        simple = false;
    }
    if (plain) *plain = simple;
    return true;
}

void XmlPull::popOpen() {
    m_prefixes.resize(m_open.back().prefixes);
    m_open.pop_back();
    if (m_open.empty()) m_rootDone = true;
    m_attrs.clear();
}

bool XmlPull::readEndTag() {
    // At "</": the open element's name (read and checked with it), then a blank or the end.
    if (m_open.empty()) return false;
    const Open top = m_open.back();
    const qsizetype at = m_pos + 2, size = top.size;
    if (m_size - at <= size || std::memcmp(m_p + top.at, m_p + at, size_t(size)) != 0) return false;
    m_pos = at + size;
    if (!IsSpace(m_p[m_pos]) && m_p[m_pos] != '>') return false;
    if (!skipSpace() || m_p[m_pos] != '>') return false;
    ++m_pos;
    popOpen();
    setName(at, size);
    return true;
}

bool XmlPull::readStartTag() {
    // At '<' of a start tag.
    if (m_rootDone || m_open.size() >= kMaxDepth) return false; // a second root, or deeper than a workbook goes
    const qsizetype at = m_pos + 1;
    qsizetype colon;
    const qsizetype i = scanName(at, &colon);
    if (i < 0) return false;
    const qsizetype size = i - at;
    m_pos = i;
    m_attrs.clear();
    bool spaces = colon >= 0; // a prefix or a declaration to look at
    for (;;) {
        const qsizetype before = m_pos;
        if (!skipSpace()) return false;
        const char c = m_p[m_pos];
        if (c == '>') {
            ++m_pos;
            break;
        }
        if (c == '/') {
            if (m_pos + 1 >= m_size || m_p[m_pos + 1] != '>') return false;
            m_pos += 2;
            m_pendingEnd = true;
            break;
        }
        if (m_pos == before) return false; // attributes stand apart
        const qsizetype name = m_pos;
        qsizetype nameColon;
        m_pos = scanName(name, &nameColon);
        if (m_pos < 0) return false;
        const qsizetype nameSize = m_pos - name;
        if (!skipSpace() || m_p[m_pos] != '=') return false;
        ++m_pos;
        if (!skipSpace()) return false;
        const char quote = m_p[m_pos];
        if (quote != '"' && quote != '\'') return false;
        const char* close = static_cast<const char*>(std::memchr(m_p + m_pos + 1, quote, size_t(m_size - m_pos - 1)));
        if (!close) return false;
        const qsizetype value = m_pos + 1, valueSize = close - (m_p + value);
        bool plain = true;
        if (!checkRun(value, value + valueSize, true, &plain)) return false;
        // A repeated name is a fault, and so is one local name under two prefixes (they may name one
        // space); the search stays short, as more attributes than a workbook's elements carry are
        // left to Qt's reader.
        if (m_attrs.size() >= 64) return false;
        const qsizetype local = nameColon < 0 ? 0 : nameColon + 1 - name;
        const bool declares = local == 6 && std::memcmp(m_p + name, "xmlns:", 6) == 0;
        for (const Attr& a : m_attrs) {
            if (a.nameSize == nameSize && std::memcmp(m_p + a.name, m_p + name, size_t(nameSize)) == 0) return false;
            if (local && a.local && !declares && !a.declares && a.nameSize - a.local == nameSize - local &&
                std::memcmp(m_p + a.name + a.local, m_p + name + local, size_t(nameSize - local)) == 0)
                return false;
        }
        m_attrs.push_back({name, nameSize, local, value, valueSize, plain, declares});
        spaces = spaces || local || (nameSize == 5 && std::memcmp(m_p + name, "xmlns", 5) == 0);
        m_pos = value + valueSize + 1;
    }
    const size_t outer = m_prefixes.size();
    if (spaces && !readPrefixes(at, colon)) return false;
    m_open.push_back({at, size, outer});
    setName(at, size);
    return true;
}

bool XmlPull::readPrefixes(qsizetype at, qsizetype colon) {
    // Prefixes must be declared on the element or one around it, as Qt's reader asks; the spaces of
    // "xml" and "xmlns" are never declared anew.
    for (const Attr& a : m_attrs) {
        const XmlValue v(m_p + a.value, a.valueSize, a.plain);
        if (a.declares) {
            const QByteArrayView prefix(m_p + a.name + 6, a.nameSize - 6);
            if (prefix == "xml" || prefix == "xmlns" || v.isEmpty()) return false;
            m_prefixes.push_back(prefix.toByteArray());
        } else if (a.local || QByteArrayView(m_p + a.name, a.nameSize) != "xmlns") {
            continue;
        }
        if (v == kXmlUri || v == kXmlnsUri) return false;
    }
    const auto declared = [&](qsizetype from, qsizetype local, bool element) {
        if (!local) return true;
        const QByteArrayView prefix(m_p + from, local - 1);
        if (prefix == "xml") return true;
        if (prefix == "xmlns") return !element;
        for (const QByteArray& known : m_prefixes)
            if (known == prefix) return true;
        return false;
    };
    if (!declared(at, colon < 0 ? 0 : colon + 1 - at, true)) return false;
    for (const Attr& a : m_attrs)
        if (!declared(a.name, a.local, false)) return false;
    return true;
}

XmlPull::Token XmlPull::readNext() {
    if (m_tok == EndDocument) return m_tok;
    if (m_failed) return fail();
    if (m_pendingEnd) {
        m_pendingEnd = false;
        popOpen();
        return m_tok = EndElement;
    }
    for (;;) {
        const char* lt = static_cast<const char*>(std::memchr(m_p + m_pos, '<', size_t(m_size - m_pos)));
        const qsizetype next = lt ? lt - m_p : m_size;
        // Text between elements: passed over inside the root (checked as Qt would refuse it);
        // outside it only blanks.
        if (m_open.empty()) {
            for (qsizetype i = m_pos; i < next; ++i)
                if (!IsSpace(m_p[i])) return fail();
        } else if (!checkRun(m_pos, next, false, nullptr)) {
            return fail();
        }
        m_pos = next;
        if (!lt) {
            if (!m_open.empty() || !m_rootDone) return fail();
            return m_tok = EndDocument;
        }
        const qsizetype rest = m_size - m_pos;
        if (rest >= 2 && m_p[m_pos + 1] == '?') {
            if (!skipInstruction()) return fail();
            continue;
        }
        if (rest >= 4 && std::memcmp(m_p + m_pos, "<!--", 4) == 0) {
            if (!skipComment()) return fail();
            continue;
        }
        if (rest >= 2 && m_p[m_pos + 1] == '!') return fail(); // a document type or CDATA
        if (rest >= 2 && m_p[m_pos + 1] == '/') {
            if (!readEndTag()) return fail();
            return m_tok = EndElement;
        }
        if (!readStartTag()) return fail();
        return m_tok = StartElement;
    }
}

QString XmlPull::readElementText() {
    if (m_tok != StartElement) return QString();
    if (m_pendingEnd) {
        readNext();
        return QString();
    }
    const char* lt = static_cast<const char*>(std::memchr(m_p + m_pos, '<', size_t(m_size - m_pos)));
    if (!lt || lt + 1 >= m_p + m_size || lt[1] != '/') {
        fail();
        return QString();
    }
    const qsizetype from = m_pos, to = lt - m_p;
    bool plain = true;
    if (!checkRun(from, to, false, &plain)) {
        fail();
        return QString();
    }
    m_pos = to;
    if (!readEndTag()) {
        fail();
        return QString();
    }
    m_tok = EndElement;
    return plain ? QString::fromLatin1(m_p + from, to - from) : XmlDecode(m_p + from, to - from, false);
}

QString XmlDecode(const char* data, qsizetype size, bool attribute) {
    QByteArray out;
    out.reserve(size);
    const char* end = data + size;
    for (const char* p = data; p < end;) {
        const char c = *p;
        if (c == '&') {
            const char* past = p + 1;
            AppendUtf8(out, EntityAt(p + 1, end, &past));
            p = past;
        } else if (c == '\r') {
            // A line end written CR LF or CR alone reads as LF; in an attribute as a space.
            out += attribute ? ' ' : '\n';
            p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
        } else if (attribute && (c == '\t' || c == '\n')) {
            out += ' ';
            ++p;
        } else {
            out += c;
            ++p;
        }
    }
    // A leading U+FEFF is the text's own, not a mark to drop (as QString::fromUtf8 would).
    if (out.startsWith("\xEF\xBB\xBF")) return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)(out);
    return QString::fromUtf8(out);
}

} // namespace voffice
