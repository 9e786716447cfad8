// The direct XML reader of sheets and shared texts against Qt's: the same elements, attributes and
// texts where it reads a part, and a refusal (the part then read by Qt's) where it does not.
#include "platform/office/xml_pull.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <random>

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
        // Declarations, comments, instructions and names as the XML rules allow them.
        "<?xml version = '1.0' encoding=\"utf-8\" standalone='no' ?>\n<!----><?p?><a/>",
        "<?xml version=\"1.0\"\n?><?xml-sheet x?><!-- - --><!---a--><a_1.b-c/><?p\tq?>",
        "<\xE4\xB8\xAD\xE6\x96\x87 \xE5\xB1\x9E=\"1\"><\xC3\x80\xC2\xB7/><_\xEA\xB0\x80/></\xE4\xB8\xAD\xE6\x96\x87>",
        "<a xmlns:p=\"u\" p:y=\"1\" y=\"2\" xml:lang=\"zh\"><p:b><p:c xmlns:q=\"u\" q:z=\"3\"/></p:b></a>",
        // A leading U+FEFF is a character of the text, written or referred to.
        "<a><t>&#xFEFF;2</t><c r=\"&#xFEFF;2\" s=\"\xEF\xBB\xBF" "7\"/><v>\xEF\xBB\xBF</v><t>]]&gt;</t><c r=\"]]>\"/></a>",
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

// What is not well formed stops ours; Qt's reader, reading the part again, refuses it.
TEST(XmlPull, FaultsOfFormAreLeftToQtsReaderWhichRefusesThem) {
    const QByteArray faults[] = {
        // Names.
        "<r><c\x01 r=\"B3\"><v>1</v></c></r>",
        "<r><# r=\"B3\"/></r>",
        "<r><v\">6</v\"></r>",
        "<r><1c/></r>",
        "<r><c =\"1\"/></r>",
        "<r></r\">",
        "<:a/>",
        "<a: xmlns:a=\"u\"/>",
        "<a:b:c xmlns:a=\"u\"/>",
        "<p:1 xmlns:p=\"u\"/>",
        "<a :b=\"1\"/>",
        "<\xC3\x80\xC3/>",
        // Namespaces: undeclared, declared only on a sibling, bound wrongly, one attribute twice.
        "<r><a xmlns:p=\"u\"/><p:b/></r>",
        "<r><a xmlns:p=\"u\"/><b p:x=\"1\"/></r>",
        "<xmlns:a/>",
        "<a xmlns:x=\"\"/>",
        "<a xmlns:xml=\"u\"/>",
        "<a xmlns:xmlns=\"u\"/>",
        "<a xmlns=\"http://www.w3.org/XML/1998/namespace\"/>",
        "<a xmlns:p=\"http://www.w3.org/2000/xmlns/\"/>",
        "<a xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:x=\"2\"/>",
        // Declarations.
        "<?xml?><a/>",
        "<?XML version='1.0'?><a/>",
        " <?xml version='1.0'?><a/>",
        "<a/><?xml version='1.0'?>",
        "<?xml version='1.0'?><?xml version='1.0'?><a/>",
        "<?xml version='1.1'?><a/>",
        "<?xml encoding='UTF-8'?><a/>",
        "<?xml version='1.0'encoding='UTF-8'?><a/>",
        "<?xml version='1.0' standalone='yes' encoding='UTF-8'?><a/>",
        "<?xml version='1.0' encoding='UTF-8' standalone='YES'?><a/>",
        "<?xml version='1.0' foo='x'?><a/>",
        "<?xml version=\"1.0'?><a/>",
        "<?xml version='1.0'",
        // Instructions and comments.
        "<?p:q x?><a/>",
        "<?1p?><a/>",
        "<a/><?xMl x?>",
        "<?p x<a/>",
        "<!-- a --->\n<a/>",
        "<a><!-- a -- b --></a>",
        "<!--\x01--><a/>",
        "<a/><!-- never closed",
        // Text.
        "<a>]]></a>",
        "<a><t>x]]>y</t></a>",
        "<a><t>\xEF\xBF\xBE</t></a>",
    };
    for (const QByteArray& xml : faults) {
        XmlPull ours(xml);
        Walk(ours);
        EXPECT_FALSE(ours.ok()) << xml.constData();
        QXmlStreamReader qt(xml);
        Walk(qt);
        EXPECT_TRUE(qt.hasError()) << xml.constData();
    }
}

// Documents made from well-formed ones by random edits, read by both: whatever ours reads, Qt's
// reads alike. Seeded, so that a finding comes again.
TEST(XmlPull, RandomEditsFindNothingOursReadsAndQtsRefuses) {
    const QByteArray seeds[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet xmlns=\"urn:m\" "
        "xmlns:r=\"urn:r\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"2\">"
        "<v>2.5</v></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>a&amp;b</t></is></c></row>"
        "</sheetData></worksheet>",
        "<x:sst xmlns:x=\"urn:x\"><x:si><x:t>\xE8\xAE\xBE\xE5\xA4\x87</x:t></x:si><!-- c --><?p q?>"
        "<x:si><x:t xml:space=\"preserve\"> &#x4E2D;</x:t></x:si></x:sst>",
        "<a p='1'><t>l1\r\nl2</t><b xmlns:q='u' q:y='2'/><\xE4\xB8\xAD/></a>",
    };
    const QByteArray pieces[] = {"<", ">", "/", "=", "\"", "'", "?", "!", "-", ":", "&", ";", "#", "x", " ", "\t",
                                 "\r", "\n", "]", "a", "c", "1", "\x01", "\x7F", "\xC2\xB7", "\xC3\x80",
                                 "\xCC\x80", "\xE4\xB8\xAD", "\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xFF", "<!--",
                                 "-->", "<?", "?>", "]]>", "&#xFEFF;", "&#0;", "xmlns:", "xmlns:p='u' ", "p:", "xml",
                                 "<?xml version='1.0'?>", " encoding='UTF-8'", "<c r=\"B3\"/>", "</c>"};
    std::mt19937 random(20261217);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // A count of documents, not a time: the same ones on every machine, however busy.
    constexpr int kTries = 60000;
    int tried = 0, read = 0, refused = 0;
    for (; tried < kTries; ++tried) {
        QByteArray xml = seeds[pick(std::size(seeds))];
        for (int edits = 1 + pick(3); edits > 0; --edits) {
            const int at = pick(int(xml.size()) + 1);
            switch (pick(4)) {
            case 0: xml.insert(at, pieces[pick(std::size(pieces))]); break;
            case 1: xml.remove(at, 1 + pick(3)); break;
            case 2: xml.replace(at, 1, pieces[pick(std::size(pieces))]); break;
            default: xml.insert(at, xml.mid(pick(int(xml.size()) + 1), 1 + pick(12))); break;
            }
        }
        XmlPull ours(xml);
        QXmlStreamReader qt(xml);
        const QStringList mine = Walk(ours), theirs = Walk(qt);
        if (!ours.ok()) {
            refused += qt.hasError();
            continue;
        }
        ++read;
        ASSERT_FALSE(qt.hasError()) << "ours reads what Qt's refuses (" << qt.errorString().toStdString()
                                    << "):\n" << xml.toPercentEncoding(" <>/=\"'?!:;&#").constData();
        ASSERT_EQ(mine, theirs) << xml.toPercentEncoding(" <>/=\"'?!:;&#").constData();
    }
    // Both kinds came up often enough for the run to mean something.
    EXPECT_GT(read, tried / 50);
    EXPECT_GT(refused, tried / 2);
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
        "<a><c r\x01=\"1\"/></a>", // Qt's reader takes this attribute name, the XML rules do not
        "<a\xCC\x80/>",               // nor this one's character, left to it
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
