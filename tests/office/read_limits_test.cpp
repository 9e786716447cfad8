// Crafted files against the readers: parts that inflate past any real workbook, too many cells,
// too long texts, broken XML, error values; and the modes files are written with.
#include "crafted_xlsx.h"
#include "platform/office/csv_file.h"
#include "platform/office/xlsx_reader.h"
#include "platform/office/xlsx_writer.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace voffice;

namespace {

// Crafts oversized, damaged or merely odd workbooks and CSV files in a temporary directory and
// checks that the readers refuse them with a stated reason or read exactly what they hold. The
// workbook tests take parts from XlsxParts, replace some by position (index 2 holds the shared
// texts, index 3 the sheet), write them with WriteZip and pass the path to refusal. That helper
// also checks that a refused read leaves no sheet behind. The last test checks file modes instead,
// and changes the umask of the whole process while it runs.
class ReadLimitsTest : public testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Reads the workbook expecting a refusal; the reason given.
    QString refusal(const QString& file) {
        // The book starts with a sheet and a value, so the sheet count of 0 below shows that a
        // refused read clears what was there.
        Workbook book;
        book.addSheet().setValue(1, 1, QStringLiteral("keep"));
        QString error;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning QString cannot do.
        EXPECT_FALSE(ReadXlsx(file, book, &error));
        EXPECT_EQ(book.sheetCount(), 0);
        return error;
    }
    QTemporaryDir dir;
};

TEST_F(ReadLimitsTest, PartsThatInflateBeyondTheLimitsAreRefused) {
    // One shared text of 130 MB of one letter: a few hundred kilobytes zipped.
    auto parts = vrtest::XlsxParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
    // 130 times 1,048,576 bytes is 136,314,880, just over 128 MB (134,217,728). The 1 MB body is
    // held once and only repeated on writing.
    parts[2] = {QStringLiteral("xl/sharedStrings.xml"), "<sst><si><t>", QByteArray(1 << 20, 'a'), 130,
                "</t></si></sst>"};
    ASSERT_TRUE(vrtest::WriteZip(path("bomb.xlsx"), parts));
    // The container itself stays under 2 MB, so the refusal below is about the inflated size and
    // not the size on disk.
    EXPECT_LT(QFileInfo(path("bomb.xlsx")).size(), 2 << 20);
    const QString part = refusal(path("bomb.xlsx"));
    EXPECT_TRUE(part.startsWith(QStringLiteral("文件太大"))) << part.toStdString();
    EXPECT_TRUE(part.contains(QStringLiteral("xl/sharedStrings.xml"))) << part.toStdString();
    EXPECT_TRUE(part.contains(QStringLiteral("128 MB"))) << part.toStdString();

    // Parts each within their limit, together beyond the total.
    QList<vrtest::ZipPart> many;
    // Each part is 100 MB, under the 128 MB for one part. Three make 300 MB and would pass; the
    // fourth brings 400 MB, over the total of 384 MB.
    for (int i = 0; i < 4; ++i)
        many << vrtest::ZipPart{QStringLiteral("part%1.xml").arg(i), "", QByteArray(1 << 20, ' '), 100};
    ASSERT_TRUE(vrtest::WriteZip(path("many.zip"), many));
    QHash<QString, QByteArray> read;
    QString total;
    EXPECT_FALSE(ReadZipEntries(path("many.zip"), {}, read, &total));
    // The parts read before the total was passed are not handed over either: a refusal leaves the
    // map empty.
    EXPECT_TRUE(read.isEmpty());
    EXPECT_TRUE(total.startsWith(QStringLiteral("文件太大"))) << total.toStdString();
    EXPECT_TRUE(total.contains(QStringLiteral("384 MB"))) << total.toStdString();
}

TEST_F(ReadLimitsTest, PartsStatingMoreThanTheyHoldAreReadAsTheyAre) {
    // Every part claims 100 MB: room is made for the claim within the limits, and what is read is
    // what the part holds.
    auto parts = vrtest::XlsxParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\"><v>7</v></c></row>",
                                   {QStringLiteral("甲"), QStringLiteral("乙")});
    // The claims of four such parts alone add up to 400 MB, over the 384 MB total, and the read
    // must still succeed: the total has to count what is inflated, not what is stated.
    for (auto& p : parts)
        p.stated = 100 << 20;
    ASSERT_TRUE(vrtest::WriteZip(path("lying.xlsx"), parts));
    QHash<QString, QByteArray> read;
    QString error;
    ASSERT_TRUE(ReadZipEntries(path("lying.xlsx"), {}, read, &error)) << error.toStdString();
    ASSERT_EQ(read.size(), parts.size());
    for (const auto& p : parts) {
        const QByteArray bytes = read.value(p.name);
        EXPECT_EQ(bytes, p.head + p.tail) << p.name.toStdString();
        // Room made for a 100 MB claim has to be given back; otherwise a part of a few hundred
        // bytes would go on holding it.
        EXPECT_EQ(bytes.capacity(), bytes.size()) << p.name.toStdString();
    }
    Workbook book;
    ASSERT_TRUE(ReadXlsx(path("lying.xlsx"), book, &error)) << error.toStdString();
    // The cell's <v>1</v> is an index counted from 0, so it picks the second shared text.
    EXPECT_EQ(book.sheet(1)->text(1, 1), QStringLiteral("乙"));
    EXPECT_EQ(book.sheet(1)->value(1, 2), QVariant(7.0));
}

TEST_F(ReadLimitsTest, TooManyCellsOrTooLongATextAreRefusedAndALoneFarCellIsOne) {
    // 3,000,001 cells named, none holding a value: counted as the file names them.
    QByteArray row = "<row>" + QByteArray("<c/>").repeated(1000) + "</row>";
    auto parts = vrtest::XlsxParts("");
    // 3000 rows of 1000 cells make exactly 3,000,000, which is not yet "more than" the limit; the
    // single cell in the tail is the one too many.
    parts[3] = {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData>", row, 3000,
                "<row><c/></row></sheetData></worksheet>"};
    ASSERT_TRUE(vrtest::WriteZip(path("cells.xlsx"), parts));
    const QString cells = refusal(path("cells.xlsx"));
    EXPECT_EQ(cells, QStringLiteral("文件太大，无法读取：单元格超过 3000000 个"));

    // Column ranges and formats are walked or kept one by one: more than a sheet can have are refused.
    auto cols = vrtest::XlsxParts("");
    // The part is under 2 MB, so the size limits do not stop it. Both the 50,000 ranges and the
    // columns they cover (16384 each) are past what a sheet can have.
    cols[3] = {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><cols>",
               "<col min=\"1\" max=\"16384\" width=\"9\"/>", 50000, "</cols><sheetData/></worksheet>"};
    ASSERT_TRUE(vrtest::WriteZip(path("cols.xlsx"), cols));
    EXPECT_EQ(refusal(path("cols.xlsx")),
              QStringLiteral("文件太大，无法读取：工作表[Sheet1]的列设置超过 16384 列"));
    auto styles = vrtest::XlsxParts("");
    // 65537 formats are one more than the limit, in a part of a few hundred kilobytes.
    styles << vrtest::ZipPart{QStringLiteral("xl/styles.xml"), "<styleSheet><cellXfs>", "<xf/>", 65537,
                              "</cellXfs></styleSheet>"};
    ASSERT_TRUE(vrtest::WriteZip(path("styles.xlsx"), styles));
    EXPECT_EQ(refusal(path("styles.xlsx")), QStringLiteral("文件太大，无法读取：样式超过 65536 个"));

    const QString longText(32768, u'长');
    const QString inlineText =
        refusal(vrtest::CraftedXlsx(path("inline.xlsx"), "<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>" +
                                                             longText.toUtf8() + "</t></is></c></row>"));
    EXPECT_EQ(inlineText,
              QStringLiteral("文件太大，无法读取：工作表[Sheet1]单元格 C2的文字超过 32767 个字符"));
    const QString shared =
        refusal(vrtest::CraftedXlsx(path("shared.xlsx"), "", {QStringLiteral("短"), longText}));
    // No cell uses the text, and it is refused all the same. The reason counts from 1, so the text
    // at index 1 is reported as number 2.
    EXPECT_EQ(shared, QStringLiteral("文件太大，无法读取：共享文字第 2 条的文字超过 32767 个字符"));

    // The last cell of a sheet, alone: one cell in memory, read at once.
    Workbook book;
    QString error;
    ASSERT_TRUE(ReadXlsx(
        vrtest::CraftedXlsx(path("far.xlsx"),
                            "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>末</t></is>"
                            "</c></row>"),
        book, &error))
        << error.toStdString();
    // A grid up to this cell would have about 17 billion places; a count of 1 shows that only
    // named cells are stored.
    EXPECT_EQ(book.sheet(1)->cells().size(), 1u);
    EXPECT_EQ(book.sheet(1)->text(1048576, 16384), QStringLiteral("末"));
}

TEST_F(ReadLimitsTest, DamagedWorkbooksAreRefusedWithTheReadersReason) {
    struct Case {
        const char* name;
        QList<vrtest::ZipPart> parts;
        const char* reason;
    };
    // The second row stops inside its cell, so the closing </sheetData> meets an open <c> and
    // <row>. The sound first row must not survive as a partial result.
    auto broken =
        vrtest::XlsxParts("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v>");
    // An array and not a pointer, so that sizeof counts past the NUL in the middle; minus 1 drops
    // the terminator. Built from a plain pointer, the QByteArray would end after "a".
    const char nulRow[] = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a\0b</t></is></c></row>";
    auto nul = vrtest::XlsxParts(QByteArray(nulRow, sizeof nulRow - 1));
    auto badRow = vrtest::XlsxParts("<row r=\"2000000\"><c><v>1</v></c></row>");
    // Rows without their number count on from the last: the one past the sheet's end is told by it.
    auto unnumbered = vrtest::XlsxParts("");
    // The sheet has 1048576 rows, so the last of these 1048577 is the first without a valid
    // number.
    unnumbered.last() = {
        QStringLiteral("xl/worksheets/sheet1.xml"),
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>",
        "<row/>", 1048577, "</sheetData></worksheet>"};
    auto noSheet = vrtest::XlsxParts("");
    // The sheet is the last part; the workbook still names it, which is why the reason can give
    // "Sheet1".
    noSheet.removeLast();
    auto badShared = vrtest::XlsxParts("");
    // Only the head changes: </si> closes an open <t>, and the parser stops there whatever the
    // tail holds.
    badShared[2].head = "<sst><si><t>a</si></sst>";
    const Case cases[] = {
        {"broken.xlsx", broken, "xl/worksheets/sheet1.xml 第1行"},
        {"nul.xlsx", nul, "xl/worksheets/sheet1.xml 第1行"},
        {"row.xlsx", badRow, "sheet1.xml 中的行号无效：2000000"},
        {"rows.xlsx", unnumbered, "sheet1.xml 中的行号无效：1048577"},
        {"nosheet.xlsx", noSheet, "缺少工作表[Sheet1]"},
        {"shared.xlsx", badShared, "xl/sharedStrings.xml"},
    };
    for (const Case& c : cases) {
        // The checks inside refusal carry no file name of their own; the trace adds the case to
        // their messages.
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vrtest::WriteZip(path(c.name), c.parts));
        const QString why = refusal(path(c.name));
        EXPECT_TRUE(why.startsWith(QStringLiteral("工作簿已损坏"))) << why.toStdString();
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << why.toStdString();
    }

    // An error value is read as its text and marked; a number cell holding none stays its text.
    Workbook book;
    ASSERT_TRUE(ReadXlsx(vrtest::CraftedXlsx(path("err.xlsx"),
                                             "<row r=\"1\"><c r=\"B1\" t=\"e\"><v>#DIV/0!</v></c>"
                                             "<c r=\"C1\"><v>NaN</v></c><c r=\"D1\"><v>2.5</v></c></row>"),
                         book));
    const Worksheet& s = *book.sheet(1);
    ASSERT_TRUE(s.cell(1, 2));
    EXPECT_TRUE(s.cell(1, 2)->error);
    EXPECT_EQ(s.value(1, 2), QVariant(QStringLiteral("#DIV/0!")));
    EXPECT_FALSE(s.cell(1, 4)->error);
    // A cell without a type is a number by default, but NaN is not a value a sheet can hold, so it
    // must not become a double.
    EXPECT_EQ(s.value(1, 3), QVariant(QStringLiteral("NaN")));
    EXPECT_EQ(s.value(1, 4), QVariant(2.5));
}

TEST_F(ReadLimitsTest, CsvFilesAreBoundedByFieldsAndTextLengthAndHoldNoNul) {
    // f is closed, and so flushed, when the lambda returns, which is before ReadCsv opens the
    // path.
    const auto put = [&](const char* name, const QByteArray& head, const QByteArray& body, int repeat) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        for (int i = 0; i < repeat; ++i)
            f.write(body);
        return f.fileName();
    };
    QList<QStringList> rows;
    QString error;
    // 3,000,001 empty fields: three million commas.
    EXPECT_FALSE(ReadCsv(put("commas.csv", "a", QByteArray(1000, ','), 3000), rows, &error));
    EXPECT_EQ(error, QStringLiteral("文件太大，无法读取：字段超过 3000000 个"));
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_FALSE(ReadCsv(put("long.csv", "a,b\r\n1,", QByteArray(32768, 'x'), 1), rows, &error));
    EXPECT_EQ(error, QStringLiteral("文件太大，无法读取：第 2 行有字段超过 32767 个字符"));
    // 129 MB of line breaks is refused for its size and not for its number of fields, so the size
    // has to be checked first.
    EXPECT_FALSE(ReadCsv(put("big.csv", "", QByteArray(1 << 20, '\n'), 129), rows, &error));
    EXPECT_EQ(error, QStringLiteral("文件太大，无法读取：CSV 文件超过 128 MB"));
    EXPECT_FALSE(ReadCsv(put("nul.csv", "a,b\r\n1,", QByteArray("x\0y", 3), 1), rows, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("文件已损坏或不是文本文件"))) << error.toStdString();
    ASSERT_TRUE(ReadCsv(put("ok.csv", "a,b\r\n", "1,2\r\n", 10), rows, &error)) << error.toStdString();
    // One header and ten rows: the line end after the last row does not start an empty twelfth
    // one.
    EXPECT_EQ(rows.size(), 11);
}

// A new file is left to the user's umask, as a plain create would be; a replaced one keeps its mode.
TEST_F(ReadLimitsTest, NewFilesFollowTheUmask) {
    // The umask belongs to the process, so the destructor puts it back even when an ASSERT leaves
    // the test early; otherwise later tests would create files under it.
    struct UmaskScope {
        mode_t old = ::umask(077);
        ~UmaskScope() { ::umask(old); }
    } scope;
    Workbook book;
    book.addSheet().setValue(1, 1, QStringLiteral("x"));
    ASSERT_TRUE(WriteXlsx(book, path("a.xlsx")));
    ASSERT_TRUE(WriteCsv(*book.sheet(1), path("a.csv")));
    CsvWriter csv(path("b.csv"));
    csv.writeRow({QStringLiteral("y")});
    ASSERT_TRUE(csv.close());
    // Only the permission bits are compared; -1 stands for a failed stat and can equal no mode.
    const auto mode = [](const QString& file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    // A plain create asks for 0666, and 0666 without the bits of 077 is 0600.
    for (const char* name : {"a.xlsx", "a.csv", "b.csv"})
        EXPECT_EQ(mode(path(name)), 0600) << name;

    ::umask(022);
    ASSERT_TRUE(WriteCsv(*book.sheet(1), path("c.csv")));
    EXPECT_EQ(mode(path("c.csv")), 0644);
    // 0640 is neither the 0644 a new file gets under this umask nor the 0600 of a private
    // temporary file, so finding it after the second write shows the mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(path("c.csv")).constData(), 0640), 0);
    ASSERT_TRUE(WriteCsv(*book.sheet(1), path("c.csv")));
    EXPECT_EQ(mode(path("c.csv")), 0640);
}

} // namespace
