// The picture store: names of copies, hostile names kept inside the root, ContB byte for byte,
// restoring a missing file, refusing runnable files, and multi-row writes that land whole or not
// at all.
#include "media_fixture.h"

#include "app/sys_db.h"
#include "app/sys_parms.h"
#include "core/msg_box.h"
#include "media/draw_attach.h"
#include "media/draw_pics.h"
#include "media/draw_store.h"
#include "media/media_links.h"
#include "platform/db/recordset.h"
#include "platform/grid/flex_grid.h"
#include "records/records_links.h"
#include "support/fail_each_statement.h"

#include <QFileInfo>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives back the marker "<unreadable>" when the file cannot be opened, so a missing file compares
// as different from an empty one instead of passing for it.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// WriteOnly empties an existing file first, so this also replaces contents. The result is true
// only when every byte was taken, and zero bytes count as success. QFile makes no folders, so the
// parent folder has to exist beforehand.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Takes its copy of the global picture root when constructed, so it must be declared before a test
// assigns DftPathPhoto. Putting it back in the destructor also covers an ASSERT that leaves the
// test early. Declared after the QTemporaryDir, it is destroyed first, so the setting stops
// pointing at the folder before the folder is deleted.
struct RootGuard {
    QString saved = gSettings.DftPathPhoto;
    ~RootGuard() { gSettings.DftPathPhoto = saved; }
};

TEST(PictureStore, CopiesTakeTheFirstFreeNumberedNameAndNeverOverwrite) {
    QTemporaryDir dir;
    RootGuard guard;
    const QString root = dir.filePath(QStringLiteral("Image"));
    QDir().mkpath(root);
    QDir().mkpath(dir.filePath(QStringLiteral("src")));
    // The root ends in a slash here and has none in the next test. The expected paths hold exactly
    // one slash in both, so either form of the setting has to work.
    gSettings.DftPathPhoto = root + QStringLiteral("/");
    ASSERT_TRUE(writeBytes(root + QStringLiteral("/a.jpg"), "old a"));
    ASSERT_TRUE(writeBytes(root + QStringLiteral("/a_1.jpg"), "old a_1"));
    const QString source = dir.filePath(QStringLiteral("src/a.jpg"));
    ASSERT_TRUE(writeBytes(source, "new"));

    // a.jpg and a_1.jpg are both taken, so the copy gets the next number, 2. The three reads that
    // follow show that the new bytes went only into a_2.jpg.
    EXPECT_EQ(mdlDraw::CopyToPicRoot(source, true), root + QStringLiteral("/a_2.jpg"));
    EXPECT_EQ(fileBytes(root + QStringLiteral("/a_2.jpg")), QByteArray("new"));
    EXPECT_EQ(fileBytes(root + QStringLiteral("/a.jpg")), QByteArray("old a"));
    EXPECT_EQ(fileBytes(root + QStringLiteral("/a_1.jpg")), QByteArray("old a_1"));
    // A file already at its place is used as it is with keep in place, copied again without.
    EXPECT_EQ(mdlDraw::CopyToPicRoot(root + QStringLiteral("/a.jpg"), true), root + QStringLiteral("/a.jpg"));
    // With keep in place off, the file counts as a name already taken, even by itself: a, a_1 and
    // a_2 exist by now, so the copy becomes a_3.jpg.
    EXPECT_EQ(mdlDraw::CopyToPicRoot(root + QStringLiteral("/a.jpg"), false),
              root + QStringLiteral("/a_3.jpg"));
    // Names without an extension, and with several dots.
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("src/notes")), "n"));
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("src/x.tar.gz")), "t"));
    EXPECT_EQ(QFileInfo(mdlDraw::CopyToPicRoot(dir.filePath(QStringLiteral("src/notes")), true)).fileName(),
              QStringLiteral("notes"));
    // The copy just before took the plain name, so this one needs a number. Without an extension
    // the number simply goes at the end.
    EXPECT_EQ(QFileInfo(mdlDraw::CopyToPicRoot(dir.filePath(QStringLiteral("src/notes")), true)).fileName(),
              QStringLiteral("notes_1"));
    // The result is not needed: this copy only occupies x.tar.gz, so that the next one has to be
    // numbered. The number goes before the last dot, which gives x.tar_1.gz and not x_1.tar.gz.
    mdlDraw::CopyToPicRoot(dir.filePath(QStringLiteral("src/x.tar.gz")), true);
    EXPECT_EQ(
        QFileInfo(mdlDraw::CopyToPicRoot(dir.filePath(QStringLiteral("src/x.tar.gz")), true)).fileName(),
        QStringLiteral("x.tar_1.gz"));
    // A source that cannot be read raises and writes nothing.
    const QStringList before = QDir(root).entryList(QDir::Files);
    EXPECT_THROW(mdlDraw::CopyToPicRoot(dir.filePath(QStringLiteral("src/missing.jpg")), true), vb::VbError);
    // Comparing the whole listing also catches an empty or partly written file left behind under
    // some other name.
    EXPECT_EQ(QDir(root).entryList(QDir::Files), before);
}

TEST(PictureStore, HostileNamesAndPathsStayInsideThePictureRoot) {
    QTemporaryDir dir;
    RootGuard guard;
    const QString root = dir.filePath(QStringLiteral("Image"));
    gSettings.DftPathPhoto = root;
    // Each row holds the three arguments of RestorePath: folder, name and extension. Between them
    // they try parent steps with both kinds of slash, absolute paths, drive letters, an empty
    // folder, bare ".." parts and line breaks inside a name.
    struct Case {
        const char* rel;
        const char* name;
        const char* ext;
    } cases[] = {{"../../etc", "passwd", ""},           {"..\\..\\Windows\\System32", "..\\..\\evil", "dll"},
                 {"/abs/olute", "/tmp/x", "txt"},       {"docs/../../..", "../y", "pdf"},
                 {"C:\\Users\\p", "C:evil", "exe"},     {"", "..", ".."},
                 {"a/./b", "name\nwith\rbreaks", "jpg"}};
    for (const Case& c : cases) {
        const QString path = mdlDraw::RestorePath(QString::fromLatin1(c.rel), QString::fromLatin1(c.name),
                                                  QString::fromLatin1(c.ext));
        EXPECT_TRUE(mdlDraw::IsInsideFolder(root, path)) << path.toStdString();
        // This is stricter than the check before it: a path such as docs/../x resolves to a place
        // inside the root and would still be refused here. Only a whole segment equal to ".."
        // counts, so dots within a longer name are allowed.
        EXPECT_FALSE(path.split(u'/').contains(QStringLiteral(".."))) << path.toStdString();
        EXPECT_FALSE(path.contains(u'\\') || path.contains(u'\n')) << path.toStdString();
    }
    // An ordinary folder has to survive the cleaning: the backslash in docs\2015 becomes a level
    // of its own, and the extension is joined to the name with a dot.
    EXPECT_EQ(mdlDraw::RestorePath(QStringLiteral("docs\\2015"), QStringLiteral("a"), QStringLiteral("pdf")),
              root + QStringLiteral("/docs/2015/a.pdf"));
    EXPECT_EQ(mdlDraw::FreeStoreName(root, QStringLiteral("C:\\pics\\..\\pump.jpg")),
              QStringLiteral("pump.jpg"));
    EXPECT_FALSE(mdlDraw::IsInsideFolder(root, root + QStringLiteral("/../x")));
    // This path is .../Imagex/y, a neighbour whose name merely begins like the root. A plain text
    // prefix test would accept it, so the comparison must stop at a folder boundary.
    EXPECT_FALSE(mdlDraw::IsInsideFolder(root, root + QStringLiteral("x/y")));
}

// The last argument selects the mode: 0 gives the third argument alone, 1 puts the first argument
// above it as a folder, 2 gives the first argument with an underscore, and 5 gives an empty path.
// The second argument is empty in all four calls, so only that case is pinned.
TEST(PictureStore, AttachmentFolderByPathMode) {
    const QString t = QStringLiteral("T");
    EXPECT_EQ(mdlDraw::GetAttachPath(QStringLiteral("P3"), QString(), t, 0), QStringLiteral("T"));
    EXPECT_EQ(mdlDraw::GetAttachPath(QStringLiteral("P3"), QString(), t, 1), QStringLiteral("P3/T"));
    EXPECT_EQ(mdlDraw::GetAttachPath(QStringLiteral("P3"), QString(), t, 2), QStringLiteral("P3_"));
    EXPECT_TRUE(mdlDraw::GetAttachPath(QStringLiteral("P3"), QString(), t, 5).isEmpty());
}

TEST(PictureStore, FilesThatWouldRunAreRefusedNotOpened) {
    QTemporaryDir dir;
    // The executable field says whether the owner's execute bit is set on the file, and runnable
    // is the answer expected. Either the name, the first bytes or the bit can decide: run.sh has
    // no "#!" line, script and tool have no extension, and picture.jpg differs only by its bit.
    // The ELF literal is split in two because E is a hex digit and would otherwise be read as part
    // of the \x7f escape.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool executable;
        bool runnable;
    } cases[] = {{"photo.png", "\x89PNG", false, false},
                 {"notes.txt", "plain text", false, false},
                 {"run.sh", "echo hi", false, true},
                 {"setup.EXE", "MZ..", false, true},
                 {"app.desktop", "[Desktop Entry]", false, true},
                 {"script", "#!/bin/sh\nrm -rf ~", false, true},
                 {"tool",
                  "\x7f"
                  "ELF....",
                  false, true},
                 {"picture.jpg", "jpeg bytes", true, true}};
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeBytes(path, c.bytes));
        // setPermissions replaces the whole set, so the present permissions are read and the bit
        // is added to them; otherwise the file would lose its read permission.
        if (c.executable) QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        EXPECT_EQ(mdlDraw::IsRunnableFile(path), c.runnable) << c.name;
    }
    QStringList opened;
    // The hook stands in for the desktop's opener and records each target. It holds a reference to
    // the local list, so it must be cleared before the test returns, or a later call would write
    // into a destroyed object. The checks up to that point are EXPECT and not ASSERT, so a failed
    // one cannot skip the clearing.
    mdlSystem::Extern().openTarget = [&](const QString& t) {
        opened << t;
        return true;
    };
    MsgBoxCapture boxes;
    EXPECT_FALSE(mdlDraw::OpenStoredFile(dir.filePath(QStringLiteral("run.sh"))));
    EXPECT_TRUE(boxes.LastPrompt().contains(QStringLiteral("不予打开")));
    EXPECT_TRUE(mdlDraw::OpenStoredFile(dir.filePath(QStringLiteral("photo.png"))));
    // A file that is gone is not opened, and nothing is said.
    boxes.Clear();
    EXPECT_FALSE(mdlDraw::OpenStoredFile(dir.filePath(QStringLiteral("gone.png"))));
    EXPECT_EQ(boxes.Count(), 0);
    mdlSystem::Extern().openTarget = nullptr;
    // One entry in the list shows that the refused script and the missing file never got as far as
    // the opener.
    EXPECT_EQ(opened, QStringList{dir.filePath(QStringLiteral("photo.png"))});
}

TEST(PictureStore, TheSharedStoreIsFoundByRelPathOrTheCallersFolder) {
    QTemporaryDir dir;
    // Copies the whole parameter record, since the test changes more than one field of it, and
    // puts it back on every way out of the test.
    struct Keep {
        ParmsRecord saved = gParms;
        ~Keep() { gParms = saved; }
    } keep;
    const QString share = dir.filePath(QStringLiteral("share"));
    QDir().mkpath(share);
    gParms.ServerSharePath = share;
    gParms.UseServerShare = QStringLiteral("1");
    // Only the file name of the first argument is used. The second argument is empty here, so the
    // folder comes from the third, its backslash turned into a folder level. Asking for the
    // location also creates that folder, as the next check shows. When the second argument is
    // given, as in the call after that, it wins over the third: docs and not Pumps.
    EXPECT_EQ(
        mdlDraw::AttachFileLocation(QStringLiteral("C:\\x\\a.pdf"), QString(), QStringLiteral("Pumps\\P-01")),
        share + QStringLiteral("/Pumps/P-01/a.pdf"));
    EXPECT_TRUE(QFileInfo(share + QStringLiteral("/Pumps/P-01")).isDir());
    EXPECT_EQ(mdlDraw::AttachFileLocation(QStringLiteral("/x/b.doc"), QStringLiteral("docs"),
                                          QStringLiteral("Pumps")),
              share + QStringLiteral("/docs/b.doc"));
    // Nothing in a row leads out of the share.
    const QString hostile = mdlDraw::AttachFileLocation(QStringLiteral("../../../etc/passwd"),
                                                        QStringLiteral("../../.."), QString());
    EXPECT_TRUE(mdlDraw::IsInsideFolder(share, hostile)) << hostile.toStdString();
    // The check before this judges the returned path, while this one looks at the disk: no folder
    // was made beside the share while the location was worked out.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"share"});
    // Without the share the row's own path is used.
    gParms.UseServerShare = QStringLiteral("0");
    EXPECT_EQ(mdlDraw::AttachFileLocation(QStringLiteral("/x/b.doc"), QStringLiteral("docs"), QString()),
              QStringLiteral("/x/b.doc"));
}

// Each TEST_P below runs once for each database the suite is instantiated with. The connection,
// the picture root, the captured message boxes and the list of opened files come from MediaTest,
// and isPg() separates the expectations where the databases differ.
class PictureStoreDb : public mediatest::MediaTest {
protected:
    // The condition is appended to the statement as it stands, so it must bring its own leading
    // space and the word Where, as in " Where ObjID=4". Without one, every row of Equip_Img is
    // counted.
    int rowCount(const QString& where = QString()) {
        return conn().Scalar(QStringLiteral("Select Count(*) From Equip_Img") + where).toInt();
    }
};

TEST_P(PictureStoreDb, ContBHoldsTheFileByteForByteOnTheNetworkEditionOnly) {
    int id = 0;
    // The sizes sit around multiples of 4,096: empty, one byte, one below, exact, one above,
    // exactly two, and 12,289, which is three pieces and one byte. An error at the end of a piece
    // would show as a lost or doubled byte.
    for (int size : {0, 1, 4095, 4096, 4097, 8192, 10000, 12289}) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 131 + size) & 0xFF);
        const QString name = QStringLiteral("f%1.bin").arg(size);
        const QString source = sourceFile(name, QByteArray());
        ASSERT_TRUE(writeBytes(source, bytes));
        ++id;
        mdlDraw::AddPicRow(conn(), QStringLiteral("Equip_Img"), id, root + u'/' + name, source, name,
                           QStringLiteral("ContB"), QStringLiteral("ObjID"), 7);
        vdb::RecordsetPtr rs =
            conn().OpenRecordsetP(QStringLiteral("Select * From Equip_Img Where ID=?"), {id});
        ASSERT_TRUE(rs && !rs->EOF_());
        // The length is recorded on both databases, even where the bytes themselves are not kept.
        EXPECT_EQ(rs->Value(QStringLiteral("FileLength")).toLongLong(), size);
        EXPECT_EQ(rs->Value(QStringLiteral("ObjID")).toInt(), 7);
        EXPECT_EQ(rs->Value(QStringLiteral("FileExt")).toString(), QStringLiteral("bin"));
        const QVariant stored = rs->Value(QStringLiteral("ContB"));
        // Bytes are expected only on PostgreSQL and only for a file that has some. In the other
        // cases the column may be null or empty, and both are accepted.
        if (isPg() && size > 0)
            EXPECT_EQ(stored.toByteArray(), bytes) << size;
        else
            EXPECT_TRUE(stored.isNull() || stored.toByteArray().isEmpty()) << size;
    }
}

// The peak of the process's resident memory since the last reset, in kB; -1 when it cannot be read.
long peakResidentKb(bool reset) {
    // On Linux, writing 5 to clear_refs sets the recorded peak back to the present resident size.
    // Where the file is missing or cannot be written the result is -1, and the caller then leaves
    // out its memory check.
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) return -1;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // A line such as "VmHWM:   20480 kB" loses its six-character label, is trimmed and split at
    // the space, which leaves 20480. The file is read in one go because files under /proc report a
    // size of zero, which makes a loop on atEnd() stop at once.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

TEST_P(PictureStoreDb, AFileGoesIntoItsRowInPiecesByteForByteWithoutBeingHeldWhole) {
    // The marker "<no row>" keeps a missing row apart from a row whose column is empty or null,
    // which comes back as an empty array.
    const auto stored = [&](int id) {
        vdb::RecordsetPtr rs = conn().OpenRecordsetP(QStringLiteral("Select ContB From Equip_Img Where ID=?"), {id});
        return rs && !rs->EOF_() ? rs->Value(0).toByteArray() : QByteArray("<no row>");
    };
    // Sizes around the pieces of 4,096 bytes and over several network blocks of a megabyte.
    int id = 0;
    for (int size : {1, 4095, 4096, 10000, 3 * 1024 * 1024 + 17}) {
        QByteArray bytes(size, '\0');
        // 131 * i repeats every 256 bytes, so by itself it would make all pieces of 4,096 bytes
        // alike. Adding i / 4096 shifts each piece by one more than the last, so a piece that is
        // repeated, dropped or out of order changes the result.
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 131 + i / 4096) & 0xFF);
        const QString source = sourceFile(QStringLiteral("s%1.bin").arg(size), QByteArray("x"));
        ASSERT_TRUE(writeBytes(source, bytes));
        // The column starts with other bytes, so the save has to replace them; appending to them
        // would fail the comparison.
        ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Equip_Img (ID, ObjID, ContB) Values (?, 1, ?)"),
                                    {++id, QByteArray("old")}));
        mdlDraw::SaveFileToField(conn(), QStringLiteral("Equip_Img"), QStringLiteral("ContB"), QStringLiteral("ID"),
                                 id, source);
        // Compared inside EXPECT_TRUE so that a failure prints the size and not megabytes of
        // bytes.
        EXPECT_TRUE(stored(id) == bytes) << size;
    }
    // An empty file leaves the column as it is; a row that is not there is a failure, told.
    const QString empty = sourceFile(QStringLiteral("empty.bin"), QByteArray("x"));
    ASSERT_TRUE(writeBytes(empty, QByteArray()));
    mdlDraw::SaveFileToField(conn(), QStringLiteral("Equip_Img"), QStringLiteral("ContB"), QStringLiteral("ID"), 1,
                             empty);
    // Row 1 received the one-byte file in the first round of the loop, so one byte must still be
    // there.
    EXPECT_EQ(stored(1).size(), 1);
    // Cutting the nine characters of "empty.bin" leaves the source folder, and s1.bin in it was
    // written by the loop. The file can therefore be read, and the exception has to come from row
    // 999 not existing.
    EXPECT_THROW(mdlDraw::SaveFileToField(conn(), QStringLiteral("Equip_Img"), QStringLiteral("ContB"),
                                          QStringLiteral("ID"), 999, empty.left(empty.size() - 9) +
                                                                        QStringLiteral("s1.bin")),
                 std::exception);

    // A large file passes through a small buffer: the process's peak memory hardly moves.
    const int large = 32 * 1024 * 1024;
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    {
        // The inner scope closes the file, which flushes it to disk before it is read for saving,
        // and frees the block before memory is measured.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray block(1024 * 1024, '\0');
        // Each megabyte is filled with its own number, from 1 to 32. That is why the first byte
        // read back is 1, the last is 32, and the value 17 occurs exactly 1,048,576 times.
        for (int m = 0; m < large / block.size(); ++m) {
            block.fill(char(m + 1));
            ASSERT_EQ(f.write(block), block.size());
        }
    }
    ASSERT_TRUE(conn().ExecuteP(QStringLiteral("Insert Into Equip_Img (ID, ObjID) Values (100, 1)"), {}));
    // Resetting first makes the peak equal to the present use, which serves as the baseline. The
    // second reading must not reset, and it has to come before the row is read back, because that
    // holds all 32 MB in memory.
    const long before = peakResidentKb(true);
    mdlDraw::SaveFileToField(conn(), QStringLiteral("Equip_Img"), QStringLiteral("ContB"), QStringLiteral("ID"), 100,
                             big);
    const long after = peakResidentKb(false);
    // Either reading can be -1 where the system does not offer these figures; the memory check is
    // then left out while the byte checks still run.
    if (before > 0 && after > 0) {
        // The limit is 12,288 kB, while the file is 32,768 kB, so there is room for buffers and
        // ordinary allocations but not for the whole file.
        EXPECT_LT(after - before, 12 * 1024) << "kB more at the peak";
    }
    const QByteArray back = stored(100);
    ASSERT_EQ(back.size(), large);
    EXPECT_EQ(back.at(0), char(1));
    EXPECT_EQ(back.at(large - 1), char(32));
    EXPECT_EQ(back.count(char(17)), 1024 * 1024);
}

TEST_P(PictureStoreDb, AMissingFileIsRestoredInsideTheRootWithoutAnExecuteBit) {
    struct Keep {
        int save = gParms.FileSaveToDB;
        ~Keep() { gParms.FileSaveToDB = save; }
    } keep;
    gParms.FileSaveToDB = 1;
    const QByteArray bytes = pictureBytes();
    const QString source = sourceFile(QStringLiteral("a.pdf"), bytes);
    // The source carries the execute bit so that its absence on the restored file means something.
    QFile::setPermissions(source, QFile::permissions(source) | QFile::ExeOwner);
    // The recorded path lies in a folder that does not exist, so the file cannot be found there
    // and has to be rebuilt from the bytes in ContB.
    mdlDraw::AddPicRow(conn(), QStringLiteral("Equip_Img"), 1, QStringLiteral("/gone/elsewhere/a.pdf"),
                       source, QStringLiteral("a"), QStringLiteral("ContB"), QStringLiteral("ObjID"), 1);
    // A hostile folder and name in the row.
    mdlDraw::AddPicRow(conn(), QStringLiteral("Equip_Img"), 2, QStringLiteral("/gone/b.pdf"), source,
                       QStringLiteral("../../b"), QStringLiteral("ContB"), QStringLiteral("ObjID"), 1);
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Equip_Img Set RelPath='docs' Where ID=1")));
    ASSERT_TRUE(conn().Execute(QStringLiteral("Update Equip_Img Set RelPath='../../..' Where ID=2")));
    // Through the link the input window's attachment button calls.
    mdlDraw::InstallMediaLinks();
    ASSERT_TRUE(mdlLinks::Records().openAttachFileByRs);
    // The order matters: row 1 has to become opened[0] and row 2 opened[1] for the checks further
    // down.
    for (int id : {1, 2}) {
        vdb::RecordsetPtr rs =
            conn().OpenRecordsetP(QStringLiteral("Select * From Equip_Img Where ID=?"), {id});
        ASSERT_TRUE(rs && !rs->EOF_());
        mdlLinks::Records().openAttachFileByRs(rs.get(), QStringLiteral("Equip_Img"));
    }
    const QString restored = root + QStringLiteral("/docs/a.pdf");
    if (!isPg()) {
        // The file edition keeps no bytes: nothing opens, and nothing is said.
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(boxes.Count(), 0);
        EXPECT_FALSE(QFileInfo::exists(restored));
        return;
    }
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], restored);
    EXPECT_EQ(fileBytes(restored), bytes);
    EXPECT_FALSE(QFileInfo(restored).isExecutable());
    EXPECT_TRUE(mdlDraw::IsInsideFolder(root, opened[1])) << opened[1].toStdString();
    EXPECT_EQ(fileBytes(opened[1]), bytes);
    // The grid finds the local copy the second time; a changed copy is not written over.
    ASSERT_TRUE(writeBytes(restored, "edited"));
    // Row 0 is the heading and row 1 the data. FilePath still names the vanished folder, so the
    // copy has to be found through RelPath, FileName and FileExt. Its contents now differ from the
    // stored bytes, so restoring it again would be noticed.
    vgrid::FlexGrid grid;
    grid.SetCols(5);
    grid.SetRows(2);
    const char* keys[] = {"ID", "FilePath", "FileName", "FileExt", "RelPath"};
    const char* cells[] = {"1", "/gone/elsewhere/a.pdf", "a", "pdf", "docs"};
    for (int c = 0; c < 5; ++c) {
        grid.SetColKey(c, QString::fromLatin1(keys[c]));
        grid.SetTextMatrix(1, c, QString::fromLatin1(cells[c]));
    }
    grid.SetRow(1);
    mdlDraw::OpenAttachFile(&grid, QString(), QStringLiteral("Equip_Img"));
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2], restored);
    EXPECT_EQ(fileBytes(restored), QByteArray("edited"));
}

TEST_P(PictureStoreDb, AddingSeveralFilesLandsWholeOrNotAtAll) {
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into HTB (ID, Code, GDFlag) Values (5, 'HT-5', 0)")))
        << conn().LastError().toStdString();
    const QString a = sourceFile(QStringLiteral("a.png")), b = sourceFile(QStringLiteral("b.png"));
    // The choice is one string: the folder, then each file name, separated by null characters, the
    // way the Windows file dialog returns several files. The nulls are added as QChar so that they
    // become part of the string.
    const QString chosen =
        src + QChar(u'\0') + QStringLiteral("a.png") + QChar(u'\0') + QStringLiteral("b.png");
    QListWidget list;
    list.setProperty("Tag", QStringLiteral("9"));
    bool landed = false;
    // The checks after each failure cover everything the call touches: the picture rows, the
    // owner's flag, the files in the root, the list and the message boxes. Message boxes are
    // cleared before each attempt, so the count belongs to that attempt alone.
    const int failures = vrtest::FailEachStatementInTurn(
        conn(),
        {.prepare = [&] { boxes.Clear(); },
         .op =
             [&] {
                 // The assignment both hands the result to the helper and keeps it, so landed
                 // holds the outcome of the last attempt when the loop is over.
                 return landed = mdlDraw::ListViewAddPicFiles(&list, chosen, conn(), QStringLiteral("HT_IMG"),
                                                              QStringLiteral("ContB"),
                                                              QStringLiteral("ObjID"), 5, 3);
             },
         .afterFailure =
             [&](int) {
                 EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From HT_IMG")).toInt(), 0);
                 EXPECT_EQ(conn().Scalar(QStringLiteral("Select GDFlag From HTB Where ID=5")).toInt(), 0);
                 // A database rollback does not reach the disk, so the files already copied have
                 // to be removed separately.
                 EXPECT_TRUE(rootFiles().isEmpty()) << rootFiles().join(u',').toStdString();
                 EXPECT_EQ(list.count(), 0);
                 EXPECT_EQ(boxes.Count(), 0); // logged only
             }});
    ASSERT_TRUE(landed);
    // A lower bound on the failures shows that the checks above really ran, and more than once.
    EXPECT_GE(failures, 3);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From HT_IMG")).toInt(), 2);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select GDFlag From HTB Where ID=5")).toInt(), 1);
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select GDState From HTB Where ID=5")).toString(),
              QStringLiteral("已归档"));
    EXPECT_EQ(
        conn().Scalar(QStringLiteral("Select Count(*) From HT_IMG Where GroupID=3 And ObjID=5")).toInt(), 2);
    // The plain names also prove the clean-up after the failed attempts: a copy left behind would
    // have pushed this one to a_1.png.
    EXPECT_EQ(rootFiles(), (QStringList{"a.png", "b.png"}));
    ASSERT_EQ(list.count(), 2);
    // The key is the row's ID, the letter K and the list's Tag: ID 1 with Tag 9 gives 1K9.
    EXPECT_EQ(list.item(0)->data(mdlDraw::kPicKeyRole).toString(), QStringLiteral("1K9"));
    EXPECT_EQ(list.item(1)->data(mdlDraw::kPicKeyRole).toString(), QStringLiteral("2K9"));
    // An ID freed by a delete is not given again under a key issued this session.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Delete From HT_IMG Where ID=2")));
    ASSERT_TRUE(mdlDraw::ListViewAddPicFiles(&list, a, conn(), QStringLiteral("HT_IMG"),
                                             QStringLiteral("ContB"), QStringLiteral("ObjID"), 5, 0));
    // After the delete the highest ID left is 1, so counting on from the table alone would give 2
    // again. The row was deleted directly in the database and the list still holds an item with
    // the key 2K9, so the new row has to take 3.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Max(ID) From HT_IMG")).toInt(), 3);
    // No owner: nothing is added.
    boxes.Clear();
    EXPECT_FALSE(mdlDraw::ListViewAddPicFiles(&list, b, conn(), QStringLiteral("HT_IMG"),
                                              QStringLiteral("ContB"), QStringLiteral("ObjID"), 0, 0));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("无主项目或者主属性，无法增加图片"));
}

// The mode without a file dialog adds nothing and says nothing.
TEST_P(PictureStoreDb, TheModeWithoutDialogAddsNothing) {
    QListWidget list;
    boxes.Clear();
    EXPECT_FALSE(mdlDraw::ListViewAddPic(&list, conn(), QStringLiteral("Equip_Img"), QStringLiteral("ContB"),
                                         QStringLiteral("ObjID"), 1, 0, 1));
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(list.count(), 0);
}

TEST_P(PictureStoreDb, ReplacingTheOnePictureKeepsTheOldOneUntilTheNewOneIsStored) {
    // Owner 4 starts with two pictures, to show that replacing removes all of them and not just
    // one. The row of owner 8 must come through untouched.
    for (int id : {1, 2})
        ASSERT_TRUE(conn().ExecuteP(
            QStringLiteral("Insert Into Equip_Img (ID, ObjID, FileName) Values (?, 4, 'old')"), {id}));
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Insert Into Equip_Img (ID, ObjID, FileName) Values (3, 8, 'other')")));
    const QString pick = sourceFile(QStringLiteral("new.png"));
    QLabel box;
    box.resize(90, 45);
    bool stored = false;
    vrtest::FailEachStatementInTurn(
        conn(),
        [&] {
            return stored = mdlDraw::SetObjPicFile(&box, pick, conn(), QStringLiteral("Equip_Img"),
                                                   QStringLiteral("ContB"), QStringLiteral("ObjID"), 4);
        },
        [&](int) {
            EXPECT_EQ(rowCount(QStringLiteral(" Where ObjID=4 And FileName='old'")), 2);
            // Three rows in total means that the new picture's row was undone as well, not only
            // that the old ones are still there.
            EXPECT_EQ(rowCount(), 3);
            EXPECT_TRUE(rootFiles().isEmpty());
        });
    ASSERT_TRUE(stored);
    EXPECT_EQ(rowCount(QStringLiteral(" Where ObjID=4")), 1);
    // ID 3, which belongs to owner 8, is the highest in use, so the new row becomes 4 and does not
    // take over 1 or 2 from the rows it replaces.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select ID From Equip_Img Where ObjID=4")).toInt(), 4);
    EXPECT_EQ(rowCount(QStringLiteral(" Where ObjID=8")), 1);
    // The Tag keeps the path of the file that was picked, not that of its copy in the picture
    // root.
    EXPECT_EQ(box.property("Tag").toString(), pick);
    // Stretched over the whole box, its proportions not kept (the picture is 40 x 30).
    EXPECT_EQ(box.pixmap().size(), QSize(90, 45));
}

TEST_P(PictureStoreDb, DeletingSelectedFileRowsIsOneTransactionWithItsLogEntry) {
    for (int id : {7, 8, 9})
        ASSERT_TRUE(
            conn().ExecuteP(QStringLiteral("Insert Into Equip_Img (ID, ObjID, FileName) Values (?, 1, ?)"),
                            {id, QStringLiteral("f%1").arg(id)}));
    vgrid::FlexGrid grid;
    // Grid row r carries ID 6 + r, so rows 1 to 3 match the records 7, 8 and 9. Rows 1 and 3 are
    // selected and row 2 is not, so the deletion has to cope with a gap. The grid is built anew
    // before each attempt, so none depends on what the one before left.
    auto fill = [&] {
        grid.SetCols(2);
        grid.SetRows(4);
        grid.SetColKey(0, QStringLiteral("ID"));
        grid.SetColKey(1, QStringLiteral("FileName"));
        for (int r = 1; r <= 3; ++r) {
            grid.SetTextMatrix(r, 0, QString::number(6 + r));
            grid.SetTextMatrix(r, 1, QStringLiteral("f%1").arg(6 + r));
        }
        grid.SetRow(1);
        for (int r = 1; r <= 3; ++r)
            grid.SetIsSelected(r, r != 2);
    };
    const int logsBefore = conn().Scalar(QStringLiteral("Select Count(*) From Sys_Log")).toInt();
    bool deleted = false;
    const int failures = vrtest::FailEachStatementInTurn(
        conn(),
        {.prepare =
             [&] {
                 fill();
                 // Each attempt asks for confirmation, so one answer is queued for each.
                 boxes.Queue({vbYes});
             },
         .op = [&] { return deleted = mdlDraw::DelFileRows(&grid, conn(), QStringLiteral("Equip_Img")); },
         .afterFailure =
             [&](int) {
                 EXPECT_EQ(rowCount(), 3);
                 EXPECT_EQ(grid.Rows(), 4);
                 // The log entry has to vanish together with the deletion. The count is compared
                 // with the one taken beforehand because the table need not start out empty.
                 EXPECT_EQ(conn().Scalar(QStringLiteral("Select Count(*) From Sys_Log")).toInt(), logsBefore);
             }});
    ASSERT_TRUE(deleted);
    EXPECT_GE(failures, 2);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(rowCount(QStringLiteral(" Where ID=8")), 1);
    // Two rows are the heading and the one record that was not selected, which has moved up to row
    // 1.
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("8"));
    // 9 stands before 7 because the selected rows are taken from the bottom up. Removing a row
    // moves only the rows below it, so in that order the numbers of the rows still to come stay
    // valid.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select Action From Sys_Log Where Operation='删除'")).toString(),
              QStringLiteral("删除,9,7"));
    // One selected row is deleted like several.
    grid.SetRow(1);
    grid.SetIsSelected(1, true);
    boxes.Queue({vbYes});
    EXPECT_TRUE(mdlDraw::DelFileRows(&grid, conn(), QStringLiteral("Equip_Img")));
    EXPECT_EQ(rowCount(), 0);
    // No current row: the user is told.
    boxes.Clear();
    EXPECT_FALSE(mdlDraw::DelFileRows(&grid, conn(), QStringLiteral("Equip_Img")));
    EXPECT_EQ(boxes.LastPrompt(), QStringLiteral("请选定要删除的行！"));
}

TEST_P(PictureStoreDb, AnEarlierAccountSetGainsThePictureColumnsWhenOpened) {
    // The equipment pictures as the earlier text left them: no folder, group or bytes.
    for (const char* column : {"RelPath", "GroupID", "ContB"})
        ASSERT_TRUE(conn().Execute(QStringLiteral("Alter Table Equip_Img Drop Column ") +
                                   QString::fromLatin1(column)))
            << conn().LastError().toStdString();
    // Records the versions of the older account set, which the upgrade starts from. The columns
    // are dropped first, so the tables match those versions when it runs.
    ASSERT_TRUE(conn().Execute(QStringLiteral("Insert Into Sys_DBInfo (DBVer, SchemaVer) Values (25, 12)")));
    ASSERT_TRUE(
        conn().Execute(QStringLiteral("Insert Into Equip_Img (ID, ObjID, FileName) Values (1, 1, 'kept')")));
    // The schema folder is a global setting: it points to the scripts in the source tree for this
    // one call and is cleared right after, so later tests do not inherit it.
    mdlSystem::SetSchemaDir(vrtest::SourcePath("/schema"));
    EXPECT_TRUE(mdlSystem::UpgradeDataDb(conn(), QStringLiteral("tmpvr")));
    mdlSystem::SetSchemaDir(QString());
    const auto columns = conn().ColumnKinds(QStringLiteral("Equip_Img"));
    for (const char* column : {"relpath", "groupid", "contb"})
        EXPECT_TRUE(columns.contains(QString::fromLatin1(column))) << column;
    // The columns have to be added to the existing table; dropping it and making it again would
    // lose this row.
    EXPECT_EQ(conn().Scalar(QStringLiteral("Select FileName From Equip_Img Where ID=1")).toString(),
              QStringLiteral("kept"));
}

// The TEST_P bodies above run only through this instantiation, which supplies the databases as
// their parameter.
VR_INSTANTIATE_DB_TEST(PictureStoreDb);

} // namespace
