// The import readers: workbooks read as the cells they hold, CSV in code page 936 with
// quoted line breaks, the system's own database files, an .xls made by LibreOffice, damaged files.
#include "io/imp_readers.h"
#include "office/crafted_xlsx.h"
#include "office/soffice_convert.h"
#include "platform/db/vollex11_conn.h"
#include "platform/office/workbook.h"
#include "platform/office/xlsx_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using mdlIO::ReadImpRows;

class ImpReaderTest : public testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A sheet of titles and rows; "" leaves a cell empty.
    QString book(const QList<QStringList>& cells, const QString& name = QStringLiteral("b.xlsx")) {
        voffice::Workbook b;
        voffice::Worksheet& s = b.addSheet(QStringLiteral("设备"));
        b.addSheet(QStringLiteral("第二页")).setValue(1, 1, QStringLiteral("另一页"));
        for (int r = 0; r < cells.size(); ++r)
            for (int c = 0; c < cells[r].size(); ++c)
                if (!cells[r][c].isEmpty()) s.setValue(r + 1, c + 1, cells[r][c]);
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(voffice::WriteXlsx(b, path, &error)) << error.toStdString();
        return path;
    }
    QTemporaryDir dir;
};

// A whole sheet comes from A1 to its last row and column with a value, as the grid's workbook loader
// takes it; the table reader takes the same sheet's fields up to the eleventh one empty in the first
// record and its records up to the sixth empty one.
TEST_F(ImpReaderTest, AWholeSheetComesFromA1AndTheTableReaderStopsWhereItShould) {
    QStringList titles, first, gap(40, QString()), last;
    for (int c = 0; c < 40; ++c) {
        titles << (c == 21 ? QString() : QStringLiteral("列%1").arg(c));
        // Empty in the first record: columns 1, 2, 4, 5, … 14 are the ten taken, 16 the eleventh.
        first << (c % 3 == 0 ? QStringLiteral("v%1").arg(c) : QString());
        last << (c == 39 ? QStringLiteral("末") : QString());
    }
    QList<QStringList> cells{titles, first};
    for (int i = 0; i < 8; ++i) cells << gap; // more than six empty rows among the data
    cells << last;
    QList<QStringList> far(2000, QStringList());
    far[0] = QStringList{"编码"};
    far[1999] = QStringList(26, QString());
    far[1999][25] = QStringLiteral("远处");
    struct Case {
        QString path;
        int sheetRows, sheetCols; // the whole sheet
        int tableRows, tableCols; // as the table reader takes it, titles included
    } cases[] = {
        {book(cells), 11, 40, 8, 16},
        {book(far, QStringLiteral("far.xlsx")), 2000, 26, 7, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QStringList sheets;
        ASSERT_TRUE(mdlIO::ListImpSheets(mdlIO::ImpSheetFile, c.path, sheets));
        EXPECT_EQ(sheets, (QStringList{"设备", "第二页"}));
        QList<QStringList> rows;
        QString error;
        ASSERT_TRUE(ReadImpRows(mdlIO::ImpSheetFile, c.path, QStringLiteral("设备"), rows, &error)) << error.toStdString();
        ASSERT_EQ(rows.size(), c.sheetRows);
        for (const QStringList& r : rows) ASSERT_EQ(r.size(), c.sheetCols);
        ASSERT_TRUE(mdlIO::ReadImpTable(mdlIO::ImpSheetFile, c.path, QStringLiteral("设备"), rows, &error))
            << error.toStdString();
        ASSERT_EQ(rows.size(), c.tableRows);
        for (const QStringList& r : rows) ASSERT_EQ(r.size(), c.tableCols);
        for (int r = 2; r < rows.size(); ++r)
            EXPECT_TRUE(std::all_of(rows[r].begin(), rows[r].end(), [](const QString& t) { return t.isEmpty(); }));
    }
    QList<QStringList> rows;
    ASSERT_TRUE(ReadImpRows(mdlIO::ImpSheetFile, cases[0].path, QStringLiteral("设备"), rows));
    EXPECT_EQ(rows[1][39], QStringLiteral("v39"));
    EXPECT_TRUE(rows[0][21].isEmpty()); // a column with data but no title stays
    EXPECT_EQ(rows[10][39], QStringLiteral("末"));
    ASSERT_TRUE(ReadImpRows(mdlIO::ImpSheetFile, cases[1].path, QStringLiteral("设备"), rows));
    EXPECT_EQ(rows[1999][25], QStringLiteral("远处"));

    // Trailing empty rows and columns of other sources go, nothing else.
    QList<QStringList> t{{"a", "", "c", ""}, {"", "", "", ""}, {"", "b", "", ""}, {"", "", "", ""}};
    mdlIO::TrimImpRows(t);
    EXPECT_EQ(t, (QList<QStringList>{{"a", "", "c"}, {"", "", ""}, {"", "b", ""}}));
}

// A title in A1 and cells each in a row and a column of their own: the whole sheet grows as the square
// of the cells. A small file stays small in memory; past the cells a workbook may hold it is refused
// before the grid is built. The table reader stops at the sixth record empty in the columns it took.
TEST_F(ImpReaderTest, CellsEachInARowAndColumnOfTheirOwnReadAsAGridOrAreRefusedAsTooBig) {
    const auto diagonal = [&](int n) {
        QByteArray xml = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>标题</t></is></c></row>";
        for (int i = 2; i <= n; ++i) {
            const QByteArray r = QByteArray::number(i);
            xml += "<row r=\"" + r + "\"><c r=\"" + voffice::ColumnName(i).toLatin1() + r + "\"><v>" + r +
                   "</v></c></row>";
        }
        return vrtest::CraftedXlsx(dir.filePath(QStringLiteral("diagonal%1.xlsx").arg(n)), xml);
    };
    QList<QStringList> rows{{"keep"}};
    QString error;
    const QString big = diagonal(16384);
    EXPECT_FALSE(ReadImpRows(mdlIO::ImpSheetFile, big, QString(), rows, &error));
    EXPECT_EQ(error, QStringLiteral("文件太大，无法读取：工作表[Sheet1]用到的 16384 行 × 16384 列超过 3000000 个单元格"));
    EXPECT_TRUE(rows.isEmpty());
    // Columns A to K (L is the eleventh empty in the first record), records 2 to 11 and six empty.
    ASSERT_TRUE(mdlIO::ReadImpTable(mdlIO::ImpSheetFile, big, QString(), rows, &error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 17);
    EXPECT_EQ(rows[0].size(), 11);
    EXPECT_EQ(rows[10][10], QStringLiteral("11"));
    EXPECT_TRUE(rows[16][10].isEmpty());

    // A thousand of them are a grid of a million, read with each cell in its place.
    ASSERT_TRUE(ReadImpRows(mdlIO::ImpSheetFile, diagonal(1000), QString(), rows, &error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 1000);
    EXPECT_EQ(rows[0][0], QStringLiteral("标题"));
    EXPECT_EQ(rows[999].size(), 1000);
    EXPECT_EQ(rows[999][999], QStringLiteral("1000"));
    EXPECT_TRUE(rows[999][998].isEmpty());
}

TEST_F(ImpReaderTest, CsvInCodePage936WithQuotedLineBreaksAndEveryFieldAColumn) {
    // "编码,名称\r\n1,"设备\n甲",x\r\n" in code page 936.
    const QByteArray bytes = QByteArray::fromHex("B1E0C2EB2CC3FBB3C60D0A312C22C9E8B1B80A") + QByteArray("\xBC\xD7\",x\r\n");
    const QString path = write(QStringLiteral("a.csv"), bytes);
    QList<QStringList> rows;
    ASSERT_TRUE(ReadImpRows(mdlIO::ImpCsvFile, path, QString(), rows));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"编码", "名称", ""}));
    EXPECT_EQ(rows[1], (QStringList{"1", "设备\n甲", "x"}));
}

TEST_F(ImpReaderTest, DamagedAndMissingFilesSaySo) {
    struct Case {
        int kind;
        QString name;
        QByteArray bytes;
    } cases[] = {
        {mdlIO::ImpSheetFile, QStringLiteral("bad.xlsx"), QByteArray("PK\x03\x04 not a zip at all", 24)},
        {mdlIO::ImpSheetFile, QStringLiteral("text.xlsx"), QByteArray("名称,编码")},
        {mdlIO::ImpDatabaseFile, QStringLiteral("bad.db"), QByteArray("SQLite format 3\0garbage", 23)},
        {mdlIO::ImpDatabaseFile, QStringLiteral("none.db"), QByteArray()},
        {mdlIO::ImpCsvFile, QStringLiteral("open.csv"), QByteArray("a,\"b\r\n1,2\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = c.bytes.isEmpty() ? dir.filePath(c.name) : write(c.name, c.bytes);
        QList<QStringList> rows{{"keep"}};
        QStringList names{"keep"};
        QString error;
        const bool listed = mdlIO::ListImpSheets(c.kind, path, names, &error);
        const bool read = ReadImpRows(c.kind, path, QStringLiteral("T"), rows, &error);
        EXPECT_FALSE(listed && read);
        EXPECT_FALSE(read);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(rows.isEmpty());
    }
    // Files holding nothing say so, rather than giving a grid without columns.
    for (const auto& [kind, name, bytes] : {std::tuple{mdlIO::ImpCsvFile, "empty.csv", QByteArray()},
                                            {mdlIO::ImpCsvFile, "blank.csv", "\r\n,,\r\n"}}) {
        QList<QStringList> rows;
        QString error;
        EXPECT_FALSE(ReadImpRows(kind, write(QString::fromLatin1(name), bytes), QString(), rows, &error))
            << name;
        EXPECT_TRUE(error.startsWith(QStringLiteral("文件为空"))) << error.toStdString();
    }
}

TEST_F(ImpReaderTest, TheSystemsDatabaseFilesListTheirTablesAndRows) {
    const QString path = dir.filePath(QStringLiteral("e.db"));
    {
        Vollex11Conn c;
        c.DataSource = path;
        c.CreateIfMissing = true;
        ASSERT_TRUE(c.Open());
        ASSERT_TRUE(c.ExecuteScript(QStringLiteral("CREATE TABLE Rec (ID INTEGER, Name TEXT, Day TEXT);\n"
                                                   "INSERT INTO Rec VALUES (1, '甲', '2024-01-02 00:00:00');\n"
                                                   "CREATE TABLE Grp (ID INTEGER);\n")));
    }
    QStringList names;
    ASSERT_TRUE(mdlIO::ListImpSheets(mdlIO::ImpDatabaseFile, path, names));
    EXPECT_EQ(names, (QStringList{"Grp", "Rec"}));
    QList<QStringList> rows;
    ASSERT_TRUE(mdlIO::ReadImpTable(mdlIO::ImpDatabaseFile, path, QStringLiteral("Rec"), rows));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"ID", "Name", "Day"}));
    EXPECT_EQ(rows[1].mid(0, 2), (QStringList{"1", "甲"}));
    EXPECT_FALSE(mdlIO::ReadImpTable(mdlIO::ImpDatabaseFile, path, QStringLiteral("Rec; Drop Table Rec"), rows));
}

TEST_F(ImpReaderTest, AnXlsConvertedByLibreOfficeReads) {
    VR_SKIP_WITHOUT_SOFFICE();
    const QString xlsx = book({{"编码", "名称", "单价"}, {"E1", "车床", "12.5"}, {"", "", ""}, {"E2", "", "3"}});
    const QString xls = vrtest::SofficeConvert(xlsx, QStringLiteral("xls:MS Excel 97"), dir.path(), QStringLiteral("xls"));
    ASSERT_FALSE(xls.isEmpty());
    QStringList names;
    ASSERT_TRUE(mdlIO::ListImpSheets(mdlIO::ImpSheetFile, xls, names));
    EXPECT_EQ(names.value(0), QStringLiteral("设备"));
    QList<QStringList> rows;
    ASSERT_TRUE(ReadImpRows(mdlIO::ImpSheetFile, xls, QStringLiteral("设备"), rows));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1], (QStringList{"E1", "车床", "12.5"}));
    EXPECT_EQ(rows[2], (QStringList{"", "", ""}));
    EXPECT_EQ(rows[3][0], QStringLiteral("E2"));
}

} // namespace
