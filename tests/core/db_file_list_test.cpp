/*
 * Exercises clsDbLists, an ordered and keyed collection of shared clsDbList entries, together with
 * the file name and connection of a single entry. Entries are found by position, counted from 1,
 * or by a text key made of the ID followed by K. A clone is a separate container over the same
 * entries. An entry opens its connection at the first DbTool call and hands out that same object
 * until SetDbTool replaces it.
 */
#include "core/db_file_list.h"
#include "platform/vb/vb_error.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {
clsDbListPtr Entry(int id) {
    auto e = std::make_shared<clsDbList>();
    e->ID = id;
    return e;
}
} // namespace

TEST(DbFileList, KeysPositionsAndDuplicates) {
    clsDbLists list;
    list.Add(Entry(1));
    list.Add(Entry(12));
    // A string is looked up as a key and an integer as a position: 12K is the entry with ID 12,
    // which stands at position 2.
    EXPECT_EQ(list.Item(QStringLiteral("12K")), list.Item(2));
    EXPECT_EQ(list.Item(QVariant(QStringLiteral("1K"))), list.Item(QVariant(1)));
    EXPECT_EQ(list.Item(1)->ID, 1);

    // ID 1 gives the key 1K, which is taken, so Add must throw 457, the Visual Basic number for a
    // duplicate key, and leave the count at 2.
    try {
        list.Add(Entry(1));
        ADD_FAILURE() << "a second entry with ID 1 was added";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number(), 457);
    }
    EXPECT_EQ(list.Count(), 2);

    // With two entries the valid positions are 1 and 2, so both 3 and 0 must throw.
    EXPECT_THROW(list.Item(3), vb::VbError);
    EXPECT_THROW(list.Item(0), vb::VbError);
    EXPECT_THROW(list.Item(QStringLiteral("2K")), vb::VbError);
    EXPECT_THROW(list.Remove(QStringLiteral("2K")), vb::VbError);

    // The key is taken when adding: a later ID change does not move the entry.
    list.Item(1)->ID = 5;
    EXPECT_EQ(list.Item(QStringLiteral("1K"))->ID, 5);

    // The old key still removes the entry whose ID is now 5; the entry with ID 12 then moves up to
    // position 1.
    list.Remove(QStringLiteral("1K"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(1)->ID, 12);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(DbFileList, CloneSharesTheEntries) {
    clsDbLists list;
    list.Add(Entry(1));
    list.Add(Entry(2));
    const auto copy = list.Clone();
    ASSERT_EQ(copy->Count(), 2);
    copy->Item(QStringLiteral("2K"))->ProfName = QStringLiteral("shared");
    EXPECT_EQ(list.Item(2)->ProfName, QStringLiteral("shared"));
    copy->Remove(1);
    EXPECT_EQ(list.Count(), 2);
    int ids = 0;
    // Each ID is appended as a digit, so the order shows: 0 * 10 + 1 = 1, then 1 * 10 + 2 = 12.
    // The reverse order would give 21.
    for (const clsDbListPtr& e : list)
        ids = ids * 10 + e->ID;
    EXPECT_EQ(ids, 12);
}

TEST(DbFileList, FileNameFromProvinceAndBaseName) {
    struct Case {
        const char* province;
        const char* name;
        const char* fileName;
    };
    // Only the last extension is replaced, so 定额.2024.sys keeps its .2024. An empty province still
    // leaves the backslash in front.
    const Case cases[] = {
        {"P", "C:\\x\\abc.mdb", "P\\abc.cfg"},
        {"", "D:\\a\\b.mdb", "\\b.cfg"},
        {"广东", "/data/定额.2024.sys", "广东\\定额.2024.cfg"},
        {"P", "noext", "P\\noext.cfg"},
    };
    for (const Case& c : cases) {
        clsDbList e;
        e.Province = QString::fromUtf8(c.province);
        e.name = QString::fromUtf8(c.name);
        EXPECT_EQ(e.FileName(), QString::fromUtf8(c.fileName)) << c.name;
    }
}

TEST(DbFileList, ConnectionOpensOnceOnFirstUse) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.sys"));
    {
        Vollex11Conn maker;
        maker.DataSource = file;
        maker.CreateIfMissing = true;
        ASSERT_TRUE(maker.Open());
        ASSERT_TRUE(maker.Execute(QStringLiteral("Create Table T (ID int)")));
    }
    clsDbList e;
    e.Connect = file;
    const auto conn = e.DbTool();
    ASSERT_TRUE(conn);
    EXPECT_TRUE(conn->IsOpen());
    EXPECT_EQ(conn->DBType, 0);
    EXPECT_EQ(conn->DataSource, file);
    EXPECT_TRUE(conn->IsExistTable(QStringLiteral("T")));
    // The same pointer shows that a second call reuses the connection instead of opening another.
    EXPECT_EQ(e.DbTool(), conn);

    // A file that cannot be opened still gives its connection, which tells why.
    clsDbList missing;
    missing.Connect = dir.filePath(QStringLiteral("nowhere.sys"));
    const auto broken = missing.DbTool();
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->IsOpen());
    EXPECT_FALSE(broken->LastError().isEmpty());
    EXPECT_EQ(missing.DbTool(), broken);

    auto other = std::make_shared<Vollex11Conn>();
    missing.SetDbTool(other);
    EXPECT_EQ(missing.DbTool(), other);
}
