#pragma once
// A pull reader of XML read straight from its UTF-8 bytes, for the workbook parts read cell by cell
// (a sheet's data, the shared texts): Qt's stream reader took three quarters of reading a workbook.
// It answers the questions those readers ask the way Qt's reader does (local names, attributes by
// their written name, an element's text). What it does not take (a document type, CDATA, an entity
// other than the five and character references, a comment or element inside a text, another
// encoding, bytes that are no UTF-8, a name, comment, instruction or declaration not as the XML rules
// have it, any other fault of form) stops it with ok() false; the part is then read again by Qt's
// reader, which also names a fault. Whatever this reader takes, Qt's takes alike.
#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <vector>

namespace voffice {

// An attribute's value as written, decoded when asked.
class XmlValue {
public:
    XmlValue() = default;
    XmlValue(const char* data, qsizetype size, bool plain) : m_data(data), m_size(size), m_plain(plain) {}
    bool isEmpty() const { return m_size == 0; }
    QString toString() const;
    int toInt() const; // as QString::toInt: 0 when no whole number
    double toDouble() const;
    // The written text when it holds nothing to decode (plain ASCII); else empty.
    QLatin1StringView plain() const { return m_plain ? QLatin1StringView(m_data, m_size) : QLatin1StringView(); }
    bool isPlain() const { return m_plain; }
    friend bool operator==(const XmlValue& v, QLatin1StringView s) {
        return v.m_plain ? QLatin1StringView(v.m_data, v.m_size) == s : v.toString() == s;
    }
    friend bool operator!=(const XmlValue& v, QLatin1StringView s) { return !(v == s); }

private:
    const char* m_data = nullptr;
    qsizetype m_size = 0;
    bool m_plain = true;
};

// A local name as written (UTF-8), with the view's comparisons against ASCII names and toString() as
// Qt's readers give.
struct XmlName : QLatin1StringView {
    using QLatin1StringView::QLatin1StringView;
    QString toString() const { return QString::fromUtf8(data(), size()); }
};

class XmlPull;

// The current start element's attributes; valid until the reader moves on.
class XmlAttributes {
public:
    explicit XmlAttributes(const XmlPull& r) : m_r(&r) {}
    bool hasAttribute(QLatin1StringView qualifiedName) const;
    XmlValue value(QLatin1StringView qualifiedName) const;

private:
    const XmlPull* m_r;
};

class XmlPull {
public:
    enum Token { NoToken, StartElement, EndElement, EndDocument };

    explicit XmlPull(const QByteArray& xml);
    Token readNext();
    bool atEnd() const { return m_tok == EndDocument; }
    bool isStartElement() const { return m_tok == StartElement; }
    bool isEndElement() const { return m_tok == EndElement; }
    XmlName name() const { return XmlName(m_name, m_nameSize); }
    XmlAttributes attributes() const { return XmlAttributes(*this); }
    // At a start element: its text, the reader left at its end element.
    QString readElementText();
    // False when the reader stopped at what it leaves to Qt's.
    bool ok() const { return !m_failed; }

private:
    friend class XmlAttributes;
    struct Attr {
        qsizetype name, nameSize, local, value, valueSize; // local: where the local name starts, 0 without a prefix
        bool plain, declares; // declares: an "xmlns:" prefix
    };
    struct Open {
        qsizetype at, size; // the written name
        size_t prefixes;    // the prefixes declared outside it
    };

    Token fail();
    bool skipSpace();
    bool readEndTag();
    bool readStartTag();
    bool readDeclaration();
    // The namespace declarations of the start tag just read, and its prefixes declared.
    bool readPrefixes(qsizetype at, qsizetype colon);
    bool skipComment();
    bool skipInstruction();
    void popOpen();
    // The end of the qualified name at `at` (an XML name, at most one colon, not first or last), -1
    // when there is none; colon: where it stands, -1 when there is none.
    qsizetype scanName(qsizetype at, qsizetype* colon) const;
    qsizetype scanWideName(qsizetype at, qsizetype* colon) const;
    // Only XML characters, valid UTF-8.
    bool checkChars(qsizetype from, qsizetype to) const;
    // Checks a run of text or an attribute's value: entities well formed, no forbidden control
    // character, valid UTF-8. plain: nothing in it to decode.
    bool checkRun(qsizetype from, qsizetype to, bool attribute, bool* plain) const;
    void setName(qsizetype at, qsizetype size);

    QByteArray m_xml;
    const char* m_p;
    qsizetype m_size, m_pos = 0;
    Token m_tok = NoToken;
    const char* m_name = nullptr;
    qsizetype m_nameSize = 0;
    std::vector<Attr> m_attrs;
    std::vector<Open> m_open;
    std::vector<QByteArray> m_prefixes; // the namespace prefixes declared by the open elements
    bool m_pendingEnd = false, m_rootDone = false, m_failed = false;
};

// The decoded text of a run checked by the reader (entities, line ends, UTF-8).
QString XmlDecode(const char* data, qsizetype size, bool attribute);

} // namespace voffice
