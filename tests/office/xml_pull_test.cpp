// The direct XML reader of sheets and shared texts against Qt's: the same elements, attributes and
// texts where it reads a part, and a refusal (the part then read by Qt's) where it does not.
#include "platform/office/xml_pull.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

using voffice::XmlPull;

// What a reader gives: elements with some attributes (text and whole number), the texts of <t> and <v>.
template <typename Reader> QStringList Walk(Reader& r) {
    QStringList out;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            QString line = QStringLiteral("<") + r.name().toString();
            const auto a = r.attributes();
            for (const char* name : {"r", "t", "s", "x:y"}) {
                const QLatin1StringView n(name);
                if (a.hasAttribute(n))
                    line += QStringLiteral(" %1=[%2]/%3").arg(n, a.value(n).toString()).arg(a.value(n).toInt());
            }
            out << line;
            if (r.name() == QLatin1StringView("t") || r.name() == QLatin1StringView("v"))
                out << QStringLiteral("text[") + r.readElementText() + QLatin1Char(']');
        } else if (r.isEndElement()) {
            out << QStringLiteral("</") + r.name().toString();
        }
    }
    return out;
}

TEST(XmlPull, ReadsWhatQtsReaderReads) {
    const QByteArray read[] = {
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2.5</v></c></row>"
        "</sheetData></worksheet>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<x:worksheet xmlns:x=\"urn:x\">"
        "<x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\" x:y=\"7\"><x:is><x:t>a</x:t></x:is></x:c></x:row>"
        "</x:sheetData></x:worksheet>",
        "<a><t>1 &lt; 2 &amp; &#x4E2D;&#25991; &quot;q&quot; &apos;&gt;</t><t>l1\r\nl2\rl3\n\tend</t></a>",
        "<a><c r='A&amp;1' t=\"x&#9;y\nz\r\nw\" s=\"12\"/><c s=\"-5\"/><c s=\"abc\"/><c s=\"\"/><c s=\"99999999999\"/>"
        "<c s=\" 7\"/><c s=\"-\"/></a>",
        "<a>\n  <!-- note --><?pi x?><b/><c></c> \t </a>\n<!-- after -->\n",
        "<a><t>设备一 ＡＢ 😀</t><t></t><t/><v>12</v></a>",
        "<a x = \"1\" ><t  >x</t  ></a >",
    };
    for (const QByteArray& xml : read) {
        XmlPull ours(xml);
        QXmlStreamReader qt(xml);
        const QStringList mine = Walk(ours), theirs = Walk(qt);
        ASSERT_FALSE(qt.hasError()) << xml.constData() << " " << qt.errorString().toStdString();
        EXPECT_TRUE(ours.ok()) << xml.constData();
        EXPECT_EQ(mine, theirs) << xml.constData();
    }
}

TEST(XmlPull, LeavesToQtWhatItDoesNotRead) {
    const QByteArray declined[] = {
        "<!DOCTYPE a><a/>",
        "<a><t><![CDATA[x<y]]></t></a>",
        "<a><t>&nbsp;</t></a>",
        "<a><t>&#0;</t></a>",
        "<a><t>a<!--c-->b</t></a>",
        "<a><t>a<b/>c</t></a>",
        "<a><t>\xC3\x28</t></a>",
        "<a><t>\xED\xA0\x80</t></a>",
        QByteArray("<a><t>a\0b</t></a>", 17),
        "<a><b></a>",
        "<a><b>",
        "<a/><b/>",
        "<a/>text",
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
        "\xFF\xFE<\0a\0/\0>\0",
        "<a x=\"1\" x=\"2\"/>",
        "<a x=\"<\"/>",
        "<a x=\"1\"y=\"2\"/>",
        "<a><t>a &amp b</t></a>",
        "<x:a/>",
        "<a q:b=\"1\"/>",
        "",
    };
    // More attributes than a workbook's elements carry: the search for a repeated name stays short.
    QByteArray many = "<a";
    for (int i = 0; i < 100; ++i) many += " x" + QByteArray::number(i) + "=\"1\"";
    XmlPull crowded(many + "/>");
    Walk(crowded);
    EXPECT_FALSE(crowded.ok());
    for (const QByteArray& xml : declined) {
        XmlPull ours(xml);
        Walk(ours);
        EXPECT_FALSE(ours.ok()) << xml.constData();
    }
}

} // namespace
