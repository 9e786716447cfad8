/*
 * Checks the JSON reader and writer together with the Decimal and cStringBuilder types.
 * JSON::Parse turns lenient text into trees of Dictionary and Collection and leaves its complaints
 * in ParseErrorText, which the next Parse replaces, so the tests read it before they parse again.
 * Dump turns a tree into one line of text that the tables can compare. JSON::ToString is tested
 * mainly by parsing its output again and comparing the values.
 */
#include "core/json.h"
#include "core/string_builder.h"
#include "platform/vb/vb_error.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

namespace {

// A compact picture of a tree: {k:v,...} [v,...], texts in double quotes, decimals as digits,
// ~ for the empty value.
QString Dump(const QVariant& v) {
    // Null is an invalid QVariant and the empty value is a valid one, so the two can be told apart
    // here although the writer gives null for both.
    if (!v.isValid()) return QStringLiteral("null");
    if (vbv::IsEmpty(v)) return QStringLiteral("~");
    if (const DictionaryPtr d = vbv::AsDictionary(v)) {
        QStringList parts;
        // Entries are shown in their stored order, so a comparison of two pictures also checks the
        // order of the keys.
        for (int i = 0; i < d->Count(); ++i)
            parts << d->KeyAt(i) + u':' + Dump(d->ValueAt(i));
        return u'{' + parts.join(u',') + u'}';
    }
    if (const CollectionPtr c = vbv::AsCollection(v)) {
        QStringList parts;
        for (const QVariant& item : *c)
            parts << Dump(item);
        return u'[' + parts.join(u',') + u']';
    }
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Parsed numbers have to arrive as Decimal. An int or a double would reach the last line and
    // show as "?" with its type name, which matches no expected tree.
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().ToString();
    // Quotes inside the text are not escaped, so the text "q" with its own quotes shows as ""q"".
    if (v.typeId() == QMetaType::QString) return u'"' + v.toString() + u'"';
    return QStringLiteral("?") + QString::fromLatin1(v.typeName());
}

const QString kDupKey = QStringLiteral("This key is already associated with an element of this collection");

// `errors` is compared with the whole error text, so an empty one demands a parse without
// complaints. Reported problems end in CR LF each, while "Invalid JSON" stands alone without a
// line end.
struct ParseCase {
    const char* input;
    const char* tree; // nullptr: no result
    const char* errors;
};

} // namespace

TEST(JsonParse, LenientInputsGiveTheirTreesAndLines) {
    const QString dup = kDupKey + QStringLiteral(": a\r\n");
    // Positions in the messages count from 1: in {'a' 1} the 1 that stands where a colon belongs
    // is at 6. Commas in the expected trees need care, since Dump also joins entries with them:
    // {a:1,,b:2} is two entries, the second with the key ",b", and {a:1,}:~} has a second key "}"
    // with the empty value.
    const ParseCase cases[] = {
        {" [1, 2 ,3] trailing", "[1,2,3]", ""},
        {"{'a':1 'b':2}", "{a:1,b:2}", ""},
        {"[1 2]", "[1,2]", ""},
        {"{'a' : 'x\\'y', b:2, 'c d':true}", "{a:\"x'y\",b:2,cd:true}", ""},
        {"{'first name':1}", "{firstname:1}", ""},
        {"{'a':1,}", "{a:1,}:~}", "Missing '}': {'a':1,}\r\n"},
        {"{'a':1,,'b':2}", "{a:1,,b:2}", ""},
        {"[1,,2]", "[1]", "Type mismatch: ,2]\r\n"},
        {"[,1]", "[1]", ""},
        {"[12", "[~]", "Missing ']': [12\r\n"},
        {"{'a' 1}", "{a:1}", "Invalid Key at position 6 : a\r\n"},
        {"{a:tru}", "{a:false,tru}:~}", "Invalid Boolean at position 4 : tru}\r\nMissing '}': {a:tru}\r\n"},
        {"[\"\\u4e2d\\u6587\"]", "[\"中文\"]", ""},
        {"[\"a\\qb\"]", "[\"aqb\"]", ""},
        // A short \u escape takes the digits it has and still passes four characters.
        {"[\"\\u4e\"]x\"]", "[\"Nx\"]", ""},
        {"[\"ab\\u12G4\"]", "[\"ab\x12\"]", ""},
        {"[\"\\u41", "[\"A\"]", "Missing ']': [\"\\u41\r\n"},
        {"{\"k\\u41ZZ\":1}", "{kA:1}", ""},
        {"[\"abc", "[\"abc\"]", "Missing ']': [\"abc\r\n"},
        {"// c\n[1]", "[1]", ""},
        {"/* c */ [1]", "[1]", ""},
        {"[(1),(2)]", "[1,2]", ""},
        {"[1, / 2]", "[1,2]", ""},
        {"[1 /* x ** y */ ,2]", "[1,2]", ""},
        {"// x/y\n[1]", nullptr, "Invalid JSON"},
        {"/* a * b */ [1]", nullptr, "Invalid JSON"},
        {"x", nullptr, "Invalid JSON"},
        {"", nullptr, "Invalid JSON"},
        {"{\"k\":[1,{\"n\":null}],\"t\":'\"q\"'}", "{k:[1,{n:null}],t:\"\"q\"\"}", ""},
        {"[-1.50, +2e3, .5, 0.0000000000000000000000000001]",
         "[-1.5,2000,0.5,0.0000000000000000000000000001]", ""},
        {"[1e400]", "[]", "Overflow: ]\r\n"},
        {"[1.2.3]", "[]", "Type mismatch: ]\r\n"},
        // A broken literal in an array stops the array instead of being read again and again.
        {"[tru]", "[false]", "Invalid Boolean at position 2 : tru]\r\n"},
        {"[1, nul, 2]", "[1,~]", "Invalid null value at position 5 : nul, 2]\r\n"},
        {"[[tru],1]", "[[false],false]",
         "Invalid Boolean at position 3 : tru],1]\r\nInvalid Boolean at position 3 : tru],1]\r\n"},
    };
    for (const ParseCase& c : cases) {
        const QString input = QString::fromUtf8(c.input);
        SCOPED_TRACE(c.input);
        const QVariant tree = JSON::Parse(input);
        if (c.tree)
            EXPECT_EQ(Dump(tree), QString::fromUtf8(c.tree));
        else
            EXPECT_FALSE(tree.isValid());
        // Read before the next row is parsed, because that parse starts a new error text.
        EXPECT_EQ(JSON::ParseErrorText(), QString::fromUtf8(c.errors));
    }
    // The repeated key keeps the first value and names the key.
    EXPECT_EQ(Dump(JSON::Parse(QStringLiteral("{'a':1,'a':2}"))), QStringLiteral("{a:1}"));
    // Checked outside the table because the expected line is put together from kDupKey at run
    // time.
    EXPECT_EQ(JSON::ParseErrorText(), dup);
}

TEST(JsonParse, NextParseClearsTheErrorText) {
    JSON::Parse(QStringLiteral("x"));
    ASSERT_EQ(JSON::ParseErrorText(), QStringLiteral("Invalid JSON"));
    JSON::Parse(QStringLiteral("[1]"));
    EXPECT_EQ(JSON::ParseErrorText(), QString());
}

TEST(JsonParse, DeepNestingStopsWithALineInsteadOfCrashing) {
    // Deep enough that a reader with unlimited recursion would exhaust the stack. The part read
    // before the cap still has to come back as a collection.
    const QString deep = QString(200000, u'[') + QString(200000, u']');
    const QVariant tree = JSON::Parse(deep);
    ASSERT_TRUE(vbv::AsCollection(tree));
    EXPECT_TRUE(JSON::ParseErrorText().contains(QStringLiteral("Out of stack space")));
    // A nesting within the cap reads cleanly.
    const QString fine = QString(500, u'[') + QString(500, u']');
    JSON::Parse(fine);
    EXPECT_EQ(JSON::ParseErrorText(), QString());
}

TEST(JsonWrite, RoundTripsTrickyTextsAndKeys) {
    const QString texts[] = {
        QStringLiteral("plain"),
        QString(),
        QStringLiteral("quote \" inside"),
        QStringLiteral("apostrophe ' inside"),
        QStringLiteral("back\\slash and \\\" both"),
        QStringLiteral("C:\\path\\to\\file.mdb"),
        QStringLiteral("中文字符，全角标点"),
        QStringLiteral("tab\tcr\rlf\nbs\bff\f"),
        QString(QChar(1)) + QChar(0x1F) + QChar(0),
        QStringLiteral("slash / and /* not a comment */ // nor this"),
        QStringLiteral("emoji 😀 pair"),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("\\u4e2d looks like an escape"),
    };
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        auto d = std::make_shared<Dictionary>();
        // The same text serves as key, value and list item, as keys are read by rules of their
        // own: {'first name':1} loses its space, yet a written key with leading spaces must return
        // unchanged. The count of 2 below relies on no text being "list".
        d->Add(t, t);
        d->Add(QStringLiteral("list"), vbv::FromObject([&] {
                   auto c = std::make_shared<Collection>();
                   c->Add(t);
                   return c;
               }()));
        const QString written = JSON::ToString(vbv::FromObject(d));
        // Line breaks inside a text have to be written as escapes, so the output stays on one
        // line.
        EXPECT_FALSE(written.contains(u'\n'));
        const QVariant back = JSON::Parse(written);
        ASSERT_EQ(JSON::ParseErrorText(), QString()) << written.toStdString();
        const DictionaryPtr r = vbv::AsDictionary(back);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->Count(), 2);
        EXPECT_EQ(r->KeyAt(0), t);
        EXPECT_EQ(r->ValueAt(0).toString(), t);
        // Collection items count from 1, while KeyAt and ValueAt count from 0.
        EXPECT_EQ(vbv::AsCollection(r->ValueAt(1))->Item(1).toString(), t);
    }
}

TEST(JsonWrite, NumbersReadBackEqual) {
    // The first two are the limits of a 96-bit Decimal, 2^96 - 1 and its negative, and the third
    // is the smallest step, 28 places after the point. All must be written digit for digit,
    // without an exponent.
    const char* decimals[] = {"79228162514264337593543950335",
                              "-79228162514264337593543950335",
                              "0.0000000000000000000000000001",
                              "-0.5",
                              "123456789.987654321",
                              "0"};
    for (const char* text : decimals) {
        SCOPED_TRACE(text);
        const Decimal d = Decimal::FromString(QString::fromLatin1(text));
        auto c = std::make_shared<Collection>();
        c->Add(QVariant::fromValue(d));
        const QString written = JSON::ToString(vbv::FromObject(c));
        EXPECT_EQ(written, u'[' + QString::fromLatin1(text) + u']');
        const CollectionPtr back = vbv::AsCollection(JSON::Parse(written));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Item(1).value<Decimal>(), d);
    }
    // Values that lose their last bits if too few digits are written: 0.1 + 0.2 is
    // 0.30000000000000004 and needs 17 digits, and 4503599627370497 is 2^52 + 1. The comparison
    // below is exact, with no tolerance.
    const double doubles[] = {1.5, 0.1 + 0.2, 1e20, 1.25e-7, -987654.321, 4503599627370497.0};
    for (double x : doubles) {
        SCOPED_TRACE(x);
        const QString written = JSON::ToString(QVariantList{x});
        const CollectionPtr back = vbv::AsCollection(JSON::Parse(written));
        ASSERT_EQ(JSON::ParseErrorText(), QString()) << written.toStdString();
        EXPECT_EQ(back->Item(1).value<Decimal>().ToDouble(), x) << written.toStdString();
    }
}

TEST(JsonWrite, ShapesAndKinds) {
    auto rows = std::make_shared<Collection>();
    for (int i = 1; i <= 2; ++i) {
        auto row = std::make_shared<Dictionary>();
        row->Add(QStringLiteral("Code"), QStringLiteral("A%1").arg(i));
        row->Add(QStringLiteral("Qty"), i);
        rows->Add(vbv::FromObject(row));
    }
    EXPECT_EQ(JSON::ToString(vbv::FromObject(rows)),
              QStringLiteral("[{\"Code\":\"A1\",\"Qty\":1},{\"Code\":\"A2\",\"Qty\":2}]"));
    EXPECT_EQ(JSON::ToString(vbv::FromObject(std::make_shared<Collection>())), QStringLiteral("[]"));
    EXPECT_EQ(JSON::ToString(vbv::FromObject(std::make_shared<Dictionary>())), QStringLiteral("{}"));

    const QVariantList grid{QVariantList{"a", "b", "c"}, QVariantList{"d", "e", "f"}};
    EXPECT_EQ(JSON::ToString(grid), QStringLiteral("[[\"a\",\"b\",\"c\"],[\"d\",\"e\",\"f\"]]"));

    // The large integer lies just past 2^53, so a detour through double would turn its final 3
    // into a 2. NaN has no form in JSON and is written as null.
    const QVariantList kinds{QVariant(),
                             vbv::Empty(),
                             true,
                             false,
                             QDate(2024, 3, 5),
                             QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)),
                             qint64(-9007199254740993LL),
                             std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(JSON::ToString(kinds),
              QStringLiteral(
                  "[null,null,true,false,\"2024-03-05\",\"2024-03-05 08:09:10\",-9007199254740993,null]"));

    const QLocale saved;
    // German writes a decimal comma, and [1,5] would read back as two items. The default locale
    // belongs to the whole process, so it is put back right after the check.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(JSON::ToString(QVariantList{1.5}), QStringLiteral("[1.5]"));
    QLocale::setDefault(saved);

    try {
        // A QVariantList is written as an array, but a QStringList is refused with a type
        // mismatch.
        JSON::ToString(QStringList{QStringLiteral("x")});
        ADD_FAILURE() << "a typed array was written";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number(), vb::ErrNo::TypeMismatch);
    }
}

TEST(JsonDecimal, ConversionsAndLimits) {
    struct Case {
        const char* in;
        const char* out; // nullptr: fails with the number
        int err;
    };
    // A Decimal holds 96 bits of digits and up to 28 places. Rounding .46 to .5 gives the digits
    // 79228162514264337593543950335, exactly the limit. Rounding .56 to .6 would end in 336, one
    // too many, so that place is given up and the value becomes ...034. Without a place left to
    // give up, a value past the limit overflows.
    const Case cases[] = {
        {"1.50", "1.5", 0},
        {"-0", "0", 0},
        {"1E3", "1000", 0},
        {"12.5e-1", "1.25", 0},
        {"0.00000000000000000000000000005", "0", 0}, // half to even at 28 places
        {"0.00000000000000000000000000015", "0.0000000000000000000000000002", 0},
        {"7922816251426433759354395033.46", "7922816251426433759354395033.5", 0},
        {"7922816251426433759354395033.56", "7922816251426433759354395034", 0}, // .6 would pass 96 bits
        {"79228162514264337593543950336", nullptr, vb::ErrNo::Overflow},
        {"1e29", nullptr, vb::ErrNo::Overflow},
        {"", nullptr, vb::ErrNo::TypeMismatch},
        {"-", nullptr, vb::ErrNo::TypeMismatch},
        {"1.2.3", nullptr, vb::ErrNo::TypeMismatch},
        {"1e", nullptr, vb::ErrNo::TypeMismatch},
        {"1-2", nullptr, vb::ErrNo::TypeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        try {
            const QString got = Decimal::FromString(QString::fromLatin1(c.in)).ToString();
            if (c.out)
                EXPECT_EQ(got, QString::fromLatin1(c.out));
            else
                ADD_FAILURE() << "converted to " << got.toStdString();
        } catch (const vb::VbError& e) {
            // A row that expects a text but throws fails here, and what() tells the reason.
            EXPECT_EQ(c.out, nullptr) << e.what();
            EXPECT_EQ(e.Number(), c.err);
        }
    }
}

TEST(StringBuilder, GrowsByChunksAndGivesBackRoom) {
    cStringBuilder sb;
    EXPECT_EQ(sb.Capacity(), 0);
    EXPECT_EQ(sb.toString(), QString());
    sb.Append(QString(10000, u'x'));
    // Room grows in whole chunks of 8192: 10000 characters need two, which makes 16384.
    EXPECT_EQ(sb.Capacity(), 16384);
    EXPECT_EQ(sb.Length(), 10000);
    sb.Remove(0, 9000);
    sb.HeapMinimize();
    // The 1000 characters left fit in one chunk, so the second is given back.
    EXPECT_EQ(sb.Capacity(), 8192);
    EXPECT_EQ(sb.toString(), QString(1000, u'x'));
    sb.SetTheString(QStringLiteral("abc"));
    EXPECT_EQ(sb.Capacity(), 8192); // a larger capacity stays
    EXPECT_EQ(sb.toString(), QStringLiteral("abc"));
    sb.SetTheString(QString());
    // Setting an empty text frees the room altogether, unlike setting a short one.
    EXPECT_EQ(sb.Capacity(), 0);
}

TEST(StringBuilder, EditsFindsAndRefuses) {
    cStringBuilder sb;
    sb.Append(QStringLiteral("abc"));
    // Find counts from 1 and gives 0 for no match, while Insert and Remove count from 0. Its
    // second argument is the start, where a value below 1 means the beginning, and 1 as the third
    // ignores case.
    EXPECT_EQ(sb.Find(QStringLiteral("c")), 3);
    EXPECT_EQ(sb.Find(QStringLiteral("cd")), 0); // the spare room holds spaces, never matched
    EXPECT_EQ(sb.Find(QStringLiteral("c ")), 0);
    EXPECT_EQ(sb.Find(QStringLiteral("B"), 1, 0), 0);
    EXPECT_EQ(sb.Find(QStringLiteral("B"), 1, 1), 2);
    EXPECT_EQ(sb.Find(QStringLiteral("a"), 2), 0);
    EXPECT_EQ(sb.Find(QStringLiteral("a"), -5), 1);

    sb.Insert(3, QStringLiteral("d")); // at the used length: appends
    sb.Insert(0, QStringLiteral(">"));
    EXPECT_EQ(sb.toString(), QStringLiteral(">abcd"));
    // The position may equal the used length, here 5, as long as nothing is to be removed.
    sb.Remove(5, 0);
    sb.Remove(1, 2);
    EXPECT_EQ(sb.toString(), QStringLiteral(">cd"));
    sb.AppendNL(QStringLiteral("!"));
    EXPECT_EQ(sb.toString(), QStringLiteral(">cd!\r\n"));

    // Runs an edit that must be refused with a subscript error and checks that the text is the
    // same afterwards, so a refusal may not leave half an edit.
    auto expectError9 = [&](auto&& op) {
        const QString before = sb.toString();
        try {
            op();
            ADD_FAILURE() << "no error";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number(), vb::ErrNo::SubscriptOutOfRange);
        }
        EXPECT_EQ(sb.toString(), before);
    };
    expectError9([&] { sb.Insert(sb.Length() + 1, QStringLiteral("x")); });
    expectError9([&] { sb.Remove(sb.Length() + 1, 0); });
    // The start is valid, but the text has 6 characters and 2 + 6 runs past its end. The count is
    // not cut to fit.
    expectError9([&] { sb.Remove(2, sb.Length()); });
    expectError9([&] { sb.Insert(-1, QStringLiteral("x")); });

    EXPECT_THROW(sb.SetChunkSize(0), vb::VbError);
    EXPECT_EQ(sb.ChunkSize(), 8192);
    sb.SetChunkSize(4);
    // Clear has to drop the old room of 8192, since a larger capacity would otherwise stay. Five
    // characters in chunks of 4 then take two chunks, 8.
    sb.Clear();
    sb.Append(QStringLiteral("12345"));
    EXPECT_EQ(sb.Capacity(), 8);
}
