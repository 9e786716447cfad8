#include "platform/office/xml_pull.h"

#include "platform/vb/plain_number.h"

#include <cstring>

namespace voffice {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsNameEnd(char c) { return IsSpace(c) || c == '/' || c == '>' || c == '='; }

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

// The length of the UTF-8 sequence at p (a non-ASCII lead byte), 0 when it is none.
int Utf8Length(const unsigned char* p, const unsigned char* end) {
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
    return n;
}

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
    if (m_size - m_pos >= 5 && std::memcmp(m_p + m_pos, "<?xml", 5) == 0) {
        const char* end = static_cast<const char*>(std::memchr(m_p + m_pos, '>', size_t(m_size - m_pos)));
        const QByteArray decl = QByteArray(m_p + m_pos, end ? end - (m_p + m_pos) : 0).toLower();
        const qsizetype enc = decl.indexOf("encoding");
        if (!end || (enc >= 0 && !decl.mid(enc).contains("utf-8"))) m_failed = true;
    }
    m_attrs.reserve(8);
    m_open.reserve(16);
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

bool XmlPull::checkRun(qsizetype from, qsizetype to, bool attribute, bool* plain) const {
    bool simple = true;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_p) + from;
    const unsigned char* end = reinterpret_cast<const unsigned char*>(m_p) + to;
    while (p < end) {
        const unsigned char c = *p;
        if (c >= 0x20 && c < 0x80 && c != '&' && c != '<') {
            ++p;
            continue;
        }
        if (c == '<') return false;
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

bool XmlPull::readEndTag() {
    // At "</".
    const qsizetype at = m_pos + 2;
    qsizetype i = at;
    while (i < m_size && !IsNameEnd(m_p[i]))
        ++i;
    const qsizetype size = i - at;
    m_pos = i;
    if (!skipSpace() || m_p[m_pos] != '>' || m_open.empty()) return false;
    const Open top = m_open.back();
    if (top.size != size || std::memcmp(m_p + top.at, m_p + at, size_t(size)) != 0) return false;
    ++m_pos;
    m_open.pop_back();
    if (m_open.empty()) m_rootDone = true;
    setName(at, size);
    m_attrs.clear();
    return true;
}

bool XmlPull::readStartTag() {
    // At '<' of a start tag.
    if (m_rootDone) return false; // a second root
    const qsizetype at = m_pos + 1;
    qsizetype i = at;
    while (i < m_size && !IsNameEnd(m_p[i]))
        ++i;
    const qsizetype size = i - at;
    if (size == 0) return false;
    m_pos = i;
    m_attrs.clear();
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
        while (m_pos < m_size && !IsNameEnd(m_p[m_pos]))
            ++m_pos;
        const qsizetype nameSize = m_pos - name;
        if (nameSize == 0 || !skipSpace() || m_p[m_pos] != '=') return false;
        ++m_pos;
        if (!skipSpace()) return false;
        const char quote = m_p[m_pos];
        if (quote != '"' && quote != '\'') return false;
        const char* close = static_cast<const char*>(std::memchr(m_p + m_pos + 1, quote, size_t(m_size - m_pos - 1)));
        if (!close) return false;
        const qsizetype value = m_pos + 1, valueSize = close - (m_p + value);
        bool plain = true;
        if (!checkRun(value, value + valueSize, true, &plain)) return false;
        // A repeated name is a fault; the search stays short, as more attributes than a workbook's
        // elements carry are left to Qt's reader.
        if (m_attrs.size() >= 64) return false;
        for (const Attr& a : m_attrs)
            if (a.nameSize == nameSize && std::memcmp(m_p + a.name, m_p + name, size_t(nameSize)) == 0) return false;
        m_attrs.push_back({name, nameSize, value, valueSize, plain});
        m_pos = value + valueSize + 1;
    }
    // Prefixes must have been declared, as Qt's reader asks (where is not followed: a prefix
    // declared once counts from there on).
    const auto prefixOf = [&](qsizetype from, qsizetype n) {
        const char* colon = static_cast<const char*>(std::memchr(m_p + from, ':', size_t(n)));
        return colon ? QByteArrayView(m_p + from, colon - (m_p + from)) : QByteArrayView();
    };
    for (const Attr& a : m_attrs)
        if (prefixOf(a.name, a.nameSize) == "xmlns") m_prefixes.push_back(QByteArray(m_p + a.name + 6, a.nameSize - 6));
    const auto declared = [&](QByteArrayView prefix) {
        if (prefix.isNull() || prefix == "xml" || prefix == "xmlns") return true;
        for (const QByteArray& known : m_prefixes)
            if (known == prefix) return true;
        return false;
    };
    if (!declared(prefixOf(at, size))) return false;
    for (const Attr& a : m_attrs)
        if (!declared(prefixOf(a.name, a.nameSize))) return false;
    m_open.push_back({at, size});
    setName(at, size);
    return true;
}

XmlPull::Token XmlPull::readNext() {
    if (m_tok == EndDocument) return m_tok;
    if (m_failed) return fail();
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_open.pop_back();
        if (m_open.empty()) m_rootDone = true;
        m_attrs.clear();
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
            const QByteArrayView tail(m_p + m_pos, rest);
            const qsizetype end = tail.indexOf("?>");
            if (end < 0) return fail();
            m_pos += end + 2;
            continue;
        }
        if (rest >= 4 && std::memcmp(m_p + m_pos, "<!--", 4) == 0) {
            const QByteArrayView tail(m_p + m_pos + 4, rest - 4);
            const qsizetype end = tail.indexOf("-->");
            if (end < 0) return fail();
            m_pos += 4 + end + 3;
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
            const uint v = EntityAt(p + 1, end, &past);
            char32_t u = v;
            out += QString::fromUcs4(&u, 1).toUtf8();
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
    return QString::fromUtf8(out);
}

} // namespace voffice
