// Access files written page by page (tests/io/jet4_writer): the reader lists and reads them as
// mdb-export reads them, the import dialog's database route takes them, and 导入表 brings their
// groups, records and property rows after the account set's own, on both engines.
#include "core/core_links.h"
#include "core/error_log.h"
#include "io/imp_readers.h"
#include "io/jet4_writer.h"
#include "io/mdb_reader.h"
#include "io/mdl_io.h"
#include "records/list/list_fixture.h"
#include "support/fixed_file_dialog.h"
#include "support/wait.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using jet4::ColType;

// One column of each type the tests need, with 120 rows in all. Row 1 is full, row 2 is mostly
// null, and the rest are there for volume.
jet4::Table MdbEquipTable() {
    jet4::Table t{QStringLiteral("设备"),
                  {{QStringLiteral("ID"), ColType::Long},
                   {QStringLiteral("Code"), ColType::Text, 20},
                   {QStringLiteral("名称"), ColType::Text, 50},
                   {QStringLiteral("Price"), ColType::Double},
                   {QStringLiteral("BuyDate"), ColType::DateTime},
                   {QStringLiteral("Remark"), ColType::Memo}},
                  {}};
    // The remark holds quotes and a comma, which would break apart if a reader or an export
    // treated them as delimiters. The date has a time part, so that one must survive as well.
    t.rows << QVariantList{1, QStringLiteral("A-01"), QStringLiteral("车床"), 12.5,
                           QDateTime(QDate(2024, 2, 29), QTime(8, 30)), QStringLiteral("说明 '引号', 逗号")};
    // Nulls stand in a text, a number and a memo column, and the date is at midnight, which the
    // reader writes without a time.
    t.rows << QVariantList{2, QStringLiteral("A-02"), QVariant(), QVariant(), QDateTime(QDate(2023, 1, 1), QTime(0, 0)),
                           QVariant()};
    // Enough rows to spill onto a second data page.
    for (int i = 3; i <= 120; ++i)
        t.rows << QVariantList{i, QStringLiteral("B-%1").arg(i), QStringLiteral("设备%1").arg(i), i * 1.25, QVariant(),
                               QStringLiteral("备注").repeated(10)};
    return t;
}

// Only exit code 0 counts as present. QProcess::execute gives a negative value when the shell
// cannot be started, so that case reads as missing too.
bool HaveMdbExport() { return QProcess::execute(QStringLiteral("sh"), {"-c", "command -v mdb-export >/dev/null"}) == 0; }

TEST(ImpMdbReaderTest, AWrittenFileReadsAsMdbExportReadsIt) {
    if (!mdlIO::MdbReaderAvailable()) GTEST_SKIP() << "built without the Access reader";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mdb"));
    // A second small table shows that the listing returns more than the first one, and in the
    // order of writing.
    jet4::Table other{QStringLiteral("Prop"), {{QStringLiteral("ID"), ColType::Long}}, {QVariantList{7}}};
    QString error;
    ASSERT_TRUE(jet4::WriteFile(path, {MdbEquipTable(), other}, &error)) << error.toStdString();

    QStringList tables;
    ASSERT_TRUE(mdlIO::ListImpSheets(mdlIO::ImpDatabaseFile, path, tables, &error)) << error.toStdString();
    EXPECT_EQ(tables, (QStringList{"设备", "Prop"})); // the catalogue itself is no user table
    QList<QStringList> rows;
    ASSERT_TRUE(mdlIO::ReadImpTable(mdlIO::ImpDatabaseFile, path, QStringLiteral("设备"), rows, &error))
        << error.toStdString();
    // Row 0 holds the column names, so 120 records give 121 rows and a record's index equals its
    // ID.
    ASSERT_EQ(rows.size(), 121);
    EXPECT_EQ(rows[0], (QStringList{"ID", "Code", "名称", "Price", "BuyDate", "Remark"}));
    EXPECT_EQ(rows[1], (QStringList{"1", "A-01", "车床", "12.5", "2024-02-29 08:30:00", "说明 '引号', 逗号"}));
    // Nulls come back as empty strings, whatever the column type, and a date at midnight has no
    // time part.
    EXPECT_EQ(rows[2], (QStringList{"2", "A-02", "", "", "2023-01-01", ""}));
    EXPECT_EQ(rows[120][1], QStringLiteral("B-120"));
    // Record 120 has the price 120 * 1.25 = 150. It is compared as a number, so the way it is
    // written does not matter.
    EXPECT_EQ(rows[120][3].toDouble(), 150.0);

    // What people's tools read from the same file.
    if (!HaveMdbExport()) GTEST_SKIP() << "mdb-export missing";
    QProcess p;
    // The date format is given explicitly, because the line is compared as text further down.
    p.start(QStringLiteral("mdb-export"), {QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), path, QStringLiteral("设备")});
    ASSERT_TRUE(p.waitForFinished(vrtest::kWaitMs));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Counting lines works because no value in the table contains a line break. The empty piece
    // after the last newline is dropped by SkipEmptyParts.
    ASSERT_EQ(lines.size(), 121);
    EXPECT_EQ(lines[1].toStdString(), "1,\"A-01\",\"车床\",12.5,\"2024-02-29 08:30:00\",\"说明 '引号', 逗号\"");
    EXPECT_TRUE(lines[120].startsWith(QStringLiteral("120,\"B-120\",\"设备120\",150")));
}

TEST(ImpMdbReaderTest, ADamagedFileIsRefusedWithAMessage) {
    if (!mdlIO::MdbReaderAvailable()) GTEST_SKIP() << "built without the Access reader";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.mdb"));
    ASSERT_TRUE(jet4::WriteFile(path, {MdbEquipTable()}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The cut leaves 12288 bytes, three pages of 4096, so the file still opens as one of the right
    // kind and the damage shows only when its contents are looked up.
    ASSERT_TRUE(f.resize(4096 * 3)); // the definition pages are there, the catalogue's rows are not
    f.close();
    QList<QStringList> rows;
    QString error;
    EXPECT_FALSE(mdlIO::ReadImpTable(mdlIO::ImpDatabaseFile, path, QStringLiteral("设备"), rows, &error));
    EXPECT_FALSE(error.isEmpty());
    // A refused read must hand back no rows at all, so that a caller cannot mistake a part for the
    // whole.
    EXPECT_TRUE(rows.isEmpty());
}

// Price and BuyDate are added to the records so that a number, a date and their nulls are carried
// into typed columns.
const char* kMdbEntrySchema = "table IGrp\n    ID long key\n    ParentID long\n    Name text\n"
                           "table IRec\n    ID long key\n    GroupID long\n    ParentID long\n    Name text\n"
                           "    Price double\n    BuyDate date\n"
                           "table IProp\n    ID long key\n    ObjID long\n    Note text\n";

// The file holds groups 5 and 6 (6 under 5), records 10 (group 6) and 11 (under 10), two property rows.
QList<jet4::Table> MdbEntryFile(const QVariant& badGroup = {}) {
    // A valid badGroup turns the GroupID column into text, since a Long column could not hold a
    // word. Record 11 then carries its 0 as text too, to suit the column.
    const jet4::Column id{QStringLiteral("ID"), ColType::Long};
    // The child group 6 is written before its parent 5, so an import that followed the file's
    // order would meet a parent it has not yet numbered.
    jet4::Table groups{QStringLiteral("IGrp"),
                       {id, {QStringLiteral("ParentID"), ColType::Long}, {QStringLiteral("Name"), ColType::Text, 20}},
                       {{6, 5, QStringLiteral("丁")}, {5, 0, QStringLiteral("丙")}}};
    // The name f'10 contains a quote, so a value pasted unescaped into a statement would break the
    // insert.
    jet4::Table records{QStringLiteral("IRec"),
                        {id,
                         {QStringLiteral("GroupID"), badGroup.isValid() ? ColType::Text : ColType::Long},
                         {QStringLiteral("ParentID"), ColType::Long},
                         {QStringLiteral("Name"), ColType::Text, 20},
                         {QStringLiteral("Price"), ColType::Double},
                         {QStringLiteral("BuyDate"), ColType::DateTime}},
                        {{10, badGroup.isValid() ? badGroup : QVariant(6), 0, QStringLiteral("f'10"), 2.5,
                          QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
                         {11, badGroup.isValid() ? QVariant(QStringLiteral("0")) : QVariant(0), 10,
                          QStringLiteral("f11"), QVariant(), QVariant()}}};
    jet4::Table props{QStringLiteral("IProp"),
                      {id, {QStringLiteral("ObjID"), ColType::Long}, {QStringLiteral("Note"), ColType::Text, 20}},
                      {{3, 10, QStringLiteral("a")}, {4, 11, QStringLiteral("b")}}};
    return {groups, records, props};
}

class ImpMdbTablesTest : public vrtest::DbTest {
protected:
    void SetUp() override {
        vrtest::DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The skip is in SetUp, so the test bodies need no check of their own: a skipped SetUp
        // keeps them from running.
        if (!mdlIO::MdbReaderAvailable()) GTEST_SKIP() << "built without the Access reader";
        ASSERT_NO_FATAL_FAILURE(MakeSchema(kMdbEntrySchema));
        // The record columns are named because Price and BuyDate are left out and stay null. The
        // highest IDs are 2, 2 and 1, so new rows start at 3, 3 and 2.
        ASSERT_TRUE(conn().ExecuteScript(QStringLiteral(
            "INSERT INTO IGrp VALUES (1,0,'甲'),(2,1,'乙');\nINSERT INTO IRec (ID,GroupID,ParentID,Name) VALUES "
            "(1,1,0,'r1'),(2,2,0,'r2');\nINSERT INTO IProp VALUES (1,1,'p1');\n")));
    }
    QVariant at(const QString& sql) { return conn().Scalar(sql); }
    // Each call writes the file anew under the same name, with or without the bad group, and
    // returns its path. A failed write is only recorded, since a function with a return value
    // cannot use ASSERT.
    QString file(const QVariant& badGroup = {}) {
        const QString path = dir.filePath(QStringLiteral("f.mdb"));
        QString error;
        EXPECT_TRUE(jet4::WriteFile(path, MdbEntryFile(badGroup), &error)) << error.toStdString();
        return path;
    }
    QTemporaryDir dir;
};

TEST_P(ImpMdbTablesTest, AnAccessFileFollowsTheRowsThereWithTypedValues) {
    mdlIO::TableImportCounts n;
    QString error;
    // The source here is a row reader over the Access file and not a connection; target, table
    // names and counts are passed as for a database file.
    ASSERT_TRUE(mdlIO::ImportTables(mdlIO::MdbTableRows(file()), conn(), QStringLiteral("IGrp"), QStringLiteral("IRec"),
                                    QStringLiteral("IProp"), &n, &error))
        << error.toStdString();
    EXPECT_EQ(n.groups + n.records + n.propRows, 6);
    // Rows in the order of their IDs, whatever the file's order: 丙 (5) before 丁 (6).
    EXPECT_EQ(at(QStringLiteral("Select ID From IGrp Where Name='丙'")).toInt(), 3);
    // 丁 pointed at group 5, which became 3, although 丁 comes first in the file.
    EXPECT_EQ(at(QStringLiteral("Select ParentID From IGrp Where Name='丁'")).toInt(), 3);
    // The doubled quote is SQL's way of writing the one quote in f'10. Its group 6 became 4.
    EXPECT_EQ(at(QStringLiteral("Select GroupID From IRec Where Name='f''10'")).toInt(), 4);
    EXPECT_EQ(at(QStringLiteral("Select ParentID From IRec Where Name='f11'")).toInt(), 3);
    EXPECT_EQ(at(QStringLiteral("Select ObjID From IProp Where Note='b'")).toInt(), 4);
    EXPECT_DOUBLE_EQ(at(QStringLiteral("Select Price From IRec Where ID=3")).toDouble(), 2.5);
    EXPECT_EQ(at(QStringLiteral("Select BuyDate From IRec Where ID=3")).toDate(), QDate(2024, 2, 29));
    // ID 4 is f11, whose price is null in the file; it must stay null and not turn into 0.
    EXPECT_TRUE(at(QStringLiteral("Select Price From IRec Where ID=4")).isNull());
}

TEST_P(ImpMdbTablesTest, AValueThatDoesNotSuitItsColumnAddsNothing) {
    QString error;
    // 六 cannot become a number for the Long column GroupID, so the import has to refuse it.
    EXPECT_FALSE(mdlIO::ImportTables(mdlIO::MdbTableRows(file(QStringLiteral("六"))), conn(), QStringLiteral("IGrp"),
                                     QStringLiteral("IRec"), QStringLiteral("IProp"), nullptr, &error));
    // The message names table and column, so the user can find the value in the file.
    EXPECT_TRUE(error.contains(QStringLiteral("IRec.GroupID"))) << error.toStdString();
    // The group rows of the file are good in themselves. That there are still 2 shows they were
    // not kept when a record failed.
    EXPECT_EQ(at(QStringLiteral("Select Count(*) From IGrp")).toInt(), 2);
    EXPECT_EQ(at(QStringLiteral("Select Count(*) From IRec")).toInt(), 2);
    EXPECT_FALSE(conn().InTransaction());
}

VR_INSTANTIATE_DB_TEST(ImpMdbTablesTest);

class ImpMdbFileTest : public listtest::ListTest {
protected:
    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
};

// 导入表 takes an Access file as it takes the system's own: read from a copy, counted, listed.
TEST_P(ImpMdbFileTest, TheImportTableCommandTakesAnAccessFile) {
    if (!mdlIO::MdbReaderAvailable()) GTEST_SKIP() << "built without the Access reader";
    // The two existing records clash with IDs 1 and 2 of the file, so the import has to renumber.
    equipment(2);
    const QString path = dir.filePath(QStringLiteral("old.mdb"));
    // The table carries only some of EquipMent's fields, as an older file might; the import has to
    // manage with those present.
    jet4::Table t{QStringLiteral("EquipMent"),
                  {{QStringLiteral("ID"), ColType::Long},
                   {QStringLiteral("Code"), ColType::Text, 20},
                   {QStringLiteral("Name"), ColType::Text, 50},
                   {QStringLiteral("Amount"), ColType::Double},
                   {QStringLiteral("BuyDate"), ColType::DateTime}},
                  {{1, QStringLiteral("M1"), QStringLiteral("旧设备'1"), 3.0, QDateTime(QDate(2020, 5, 1), QTime(0, 0))},
                   {2, QStringLiteral("M2"), QStringLiteral("旧设备2"), QVariant(), QVariant()}}};
    ASSERT_TRUE(jet4::WriteFile(path, {t}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    f.close();
    auto files = std::make_shared<vrtest::FixedFileDialog>();
    mdlLinks::Core().fileDialogs = files;
    files->path = path;
    // No such table in the file: nothing changes, the failure is logged, nothing is said.
    boxes.Clear();
    EXPECT_FALSE(mdlIO::ProcImportTable(QString(), QStringLiteral("Equip_FS"), QString()));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    // With no message shown, the log is the only trace of the failure, so it is searched for the
    // procedure's name.
    QFile log(mdlFile::LogFolder() + QStringLiteral("/ErrorOper.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("ProcImportTable"));
    EXPECT_TRUE(mdlIO::ProcImportTable(QString(), QStringLiteral("EquipMent"), QString()));
    EXPECT_EQ(boxes.Count(), 0) << boxes.LastPrompt().toStdString();
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From EquipMent")).toInt(), 4);
    // The row is looked up by its code, because its ID in the account set is no longer the 1 it
    // had in the file.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select BuyDate From EquipMent Where Code='M1'")).toDate(), QDate(2020, 5, 1));
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Name From EquipMent Where Code='M1'")).toString(),
              QStringLiteral("旧设备'1"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Both calls, the failed and the successful one, lie between the two hashes, so neither may
    // have written to the file.
    EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before);
}

VR_INSTANTIATE_DB_TEST(ImpMdbFileTest);

} // namespace
