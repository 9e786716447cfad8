/*
 * Checks clsBinaryFile by writing section files to a temporary directory, comparing raw bytes at
 * fixed offsets and reading the values back. A file is a 1024-byte header, the section data and
 * then an index of names and start positions, which the header points to. A writer opens the file,
 * sets the header fields, adds a section before writing its values, and closes. A reader picks a
 * section by name or number and must read values in the order they were written, because they
 * carry no type marks. Failed opens return an error number instead of throwing.
 */
#include "core/section_file.h"
#include "core/settings_store.h"
#include "support/user_store.h"
#include "platform/vb/codepage.h"
#include "platform/vb/vb_error.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Gives each test its own directory and settings store. The mdlReg state is reached without an
// object, so it is reset both before and after a test to keep settings from passing between tests.
class SectionFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        userStore.Use(dir.filePath(QStringLiteral("user/UserSettings.ini")));
        mdlReg::ResetForTest();
        mdlReg::InitRegPath(QStringLiteral("SOFTWARE\\Test\\prog"), QStringLiteral("Postion"),
                            QStringLiteral("Setting"));
    }
    void TearDown() override {
        mdlReg::ResetForTest();
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // A file that cannot be opened gives an empty array, so the size check in a test fails before
    // offsets are used.
    static QByteArray bytesOf(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The offset is not checked against the size; callers need four bytes from there on.
    static qint32 le32At(const QByteArray& b, int offset) {
        return qFromLittleEndian<qint32>(b.constData() + offset);
    }
    // Declared before userStore and so destroyed after it: the directory outlasts the store whose
    // file lies in it.
    QTemporaryDir dir;
    vrtest::UserStore userStore;
};

} // namespace

TEST_F(SectionFile, SmallExampleHasTheDocumentedLayout) {
    const QString file = path("small.dat");
    {
        clsBinaryFile bf;
        ASSERT_EQ(bf.OpenFileForWrite(file), 0);
        // Header fields may be set after opening; they still reach the file.
        bf.FileType = QStringLiteral("X");
        bf.VerMajor = 2;
        bf.VerMinor = 5;
        bf.AddSect(QStringLiteral("A"));
        bf.WriteLong(7);
        bf.CloseFile();
        EXPECT_FALSE(bf.IsOpening());
        EXPECT_EQ(bf.FileName(), QString());
    }
    const QByteArray b = bytesOf(file);
    // Header, one four-byte long, 16 filler bytes and one 16-byte index entry: 1060 bytes.
    ASSERT_EQ(b.size(), 1024 + 4 + 16 + 16);
    EXPECT_EQ(b.left(16), QByteArray("Tavenk DATA\0\0\0\0\0", 16));
    // A text field is a length byte followed by the text, padded with zeros to 16 bytes.
    EXPECT_EQ(b.mid(16, 16), QByteArray("\x01X", 2) + QByteArray(14, '\0'));
    EXPECT_EQ(le32At(b, 32), 2);
    EXPECT_EQ(le32At(b, 36), 5);
    EXPECT_EQ(b.mid(40, 24), QByteArray(24, '\0'));
    // The number of sections.
    EXPECT_EQ(le32At(b, 64), 1);
    // The index position counts from 1: the index starts at offset 1024 + 4 + 16 = 1044, stored as
    // 1045.
    EXPECT_EQ(le32At(b, 68), 1045);
    EXPECT_EQ(b.mid(72, 120), QByteArray(120, '\0'));
    EXPECT_EQ(b.mid(192, 2), QByteArray(2, '\0')); // two empty passwords
    EXPECT_EQ(b.mid(194, 1024 - 194), QByteArray(1024 - 194, '\0'));
    EXPECT_EQ(le32At(b, 1024), 7);
    EXPECT_EQ(b.mid(1028, 16), QByteArray(16, char(0xFF)));
    // An index entry starts with 12 bytes for the name: a length byte and up to 11 text bytes. The
    // literal is split because "\x01A" would be read as the single byte 0x1A.
    EXPECT_EQ(b.mid(1044, 12), QByteArray("\x01"
                                          "A",
                                          2) +
                                   QByteArray(10, '\0'));
    // The last four bytes of the entry hold the section's start, again counted from 1: offset 1024
    // is stored as 1025.
    EXPECT_EQ(le32At(b, 1056), 1025);

    clsBinaryFile rd;
    ASSERT_EQ(rd.OpenFileForRead(file), 0);
    EXPECT_TRUE(rd.IsLoading());
    EXPECT_EQ(rd.FileType, QStringLiteral("X"));
    EXPECT_EQ(rd.VerMajor, 2);
    EXPECT_EQ(rd.VerMinor, 5);
    EXPECT_EQ(rd.SectCount(), 1);
    EXPECT_EQ(rd.SectName(1), QStringLiteral("A"));
    // Sections are numbered from 1; a number out of range gives an empty name or false, not an
    // exception.
    EXPECT_EQ(rd.SectName(0), QString());
    EXPECT_FALSE(rd.IndexBlock(0));
    EXPECT_FALSE(rd.IndexBlock(2));
    EXPECT_FALSE(rd.GotoSect(QStringLiteral("a"))); // names compare exactly
    ASSERT_TRUE(rd.GotoSect(QStringLiteral("A")));
    EXPECT_EQ(rd.ReadLong(), 7);
    rd.CloseFile();
    EXPECT_THROW(rd.ReadLong(), vb::VbError); // unlike the other reads, its failure goes to the caller
    EXPECT_EQ(rd.ReadString(), QString());
}

TEST_F(SectionFile, ValuesAndPasswordsRoundTrip) {
    const QString file = path("values.dat");
    // The length is given because the data starts with a zero byte, which would end a C string at
    // once.
    const QByteArray blob("\x00\x01\xFE\xFF", 4);
    {
        clsBinaryFile bf;
        ASSERT_EQ(bf.OpenFileForWrite(file), 0);
        bf.PwdAccessAll = QStringLiteral("mirhul4726!"); // equal to the key at first: scrambled bytes 0
        bf.PwdReadOnly = QStringLiteral("只读ro");
        bf.AddSect(QStringLiteral("first"));
        bf.WriteBool(true);
        bf.WriteBool(false);
        bf.WriteDouble(-1.25e-300);
        bf.WriteString(QStringLiteral("设备 ABC"));
        bf.WriteString(QString());
        bf.WriteBinary(blob);
        bf.WriteBinary(QByteArray());
        bf.AddSect(QStringLiteral("第二段"));
        bf.WriteLong(-42);
        bf.CloseFile();
    }
    const QByteArray b = bytesOf(file);
    // Scrambled, not stored as they stand; the first 10 bytes equal the key and give zeros.
    EXPECT_EQ(quint8(b[192]), 11);
    // Offset 192 holds the length, so the text starts at 193. The key has ten bytes; the eleventh
    // character meets the first key byte again and is not checked here.
    EXPECT_EQ(b.mid(193, 10), QByteArray(10, '\0'));
    // The plain ASCII end of the second password would be found here if it were stored
    // unscrambled.
    EXPECT_FALSE(b.contains("ro"));

    clsBinaryFile rd;
    ASSERT_EQ(rd.OpenFileForRead(file), 0);
    EXPECT_EQ(rd.PwdAccessAll, QStringLiteral("mirhul4726!"));
    EXPECT_EQ(rd.PwdReadOnly, QStringLiteral("只读ro"));
    // The later section is read first: the index lets a reader jump in any order.
    ASSERT_TRUE(rd.GotoSect(QStringLiteral("第二段")));
    EXPECT_EQ(rd.ReadLong(), -42);
    ASSERT_TRUE(rd.IndexBlock(1));
    EXPECT_TRUE(rd.ReadBool());
    EXPECT_FALSE(rd.ReadBool());
    EXPECT_EQ(rd.ReadDouble(), -1.25e-300);
    EXPECT_EQ(rd.ReadString(), QStringLiteral("设备 ABC"));
    EXPECT_EQ(rd.ReadString(), QString());
    EXPECT_EQ(rd.ReadBinary(), blob);
    EXPECT_EQ(rd.ReadBinary(), QByteArray());
    rd.CloseFile();

    // An empty text and an empty byte array are four zero bytes each.
    const qsizetype stringAt = 1024 + 2 + 2 + 8;
    // The length prefix counts code page 936 bytes, not characters: two Chinese characters take 4,
    // the blank and three letters another 4, so 8. With the text at 1036, the empty text's length
    // stands at 1036 + 4 + 8 = 1048.
    const int textLen = int(vb::ToCP936(QStringLiteral("设备 ABC")).size());
    EXPECT_EQ(b.mid(stringAt + 4 + textLen, 4), QByteArray(4, '\0'));
    // Skips the empty text's length, then the blob's length and its four bytes: 1048 + 12 = 1060.
    EXPECT_EQ(b.mid(stringAt + 4 + textLen + 4 + 4 + 4, 4), QByteArray(4, '\0'));
}

TEST_F(SectionFile, KeyIsFixedAndRepeatsEveryTenBytes) {
    const QByteArray plain("abc");
    // Each byte is combined with the key byte at its place by exclusive or.
    EXPECT_EQ(clsBinaryFile::Scramble(plain), QByteArray("\x0c\x0b\x11"));
    // A setting of the same name as an old option changes nothing.
    mdlReg::SaveRegSetting(QStringLiteral("BinaryFilePwdKey"), QStringLiteral("zz"));
    EXPECT_EQ(clsBinaryFile::Scramble(plain), QByteArray("\x0c\x0b\x11"));
    // Ten key bytes followed by the first two again cancel to zeros, which shows where the key
    // starts over.
    EXPECT_EQ(clsBinaryFile::Scramble("mirhul4726mi"), QByteArray(12, '\0'));
    // Exclusive or undoes itself, so the same call scrambles and restores.
    EXPECT_EQ(clsBinaryFile::Scramble(clsBinaryFile::Scramble(plain)), plain);
}

TEST_F(SectionFile, OverlongTextsNeverReachTheNeighbouringFields) {
    const QString file = path("long.dat");
    clsBinaryFile bf;
    ASSERT_EQ(bf.OpenFileForWrite(file), 0);
    // The 16-byte field has 15 bytes left after its length. Seven characters take 14, and the
    // eighth is dropped whole rather than split.
    bf.FileType = QStringLiteral("一二三四五六七八九"); // 18 bytes: 7 characters fit
    // This number directly follows the file type, and its four bytes all differ, so an overrun
    // would change it.
    bf.VerMajor = 0x01020304;
    // The length is a single byte, so 300 characters are cut to 255, and the second password must
    // still start right after them.
    bf.PwdAccessAll = QString(300, u'p');
    bf.PwdReadOnly = QStringLiteral("r");
    // Section names are refused rather than cut. Twelve bytes are one too many, and so are six
    // Chinese characters of two bytes each.
    EXPECT_THROW(bf.AddSect(QStringLiteral("twelve bytes")), vb::VbError);
    EXPECT_THROW(bf.AddSect(QStringLiteral("六个汉字名称")), vb::VbError);
    // A refused name leaves no half-made section behind, and the file can still be written.
    EXPECT_EQ(bf.SectCount(), 0);
    bf.AddSect(QStringLiteral("elevenbytes"));
    bf.WriteLong(1);
    bf.AddSect(QStringLiteral("next"));
    bf.WriteLong(2);
    bf.CloseFile();

    const QByteArray b = bytesOf(file);
    EXPECT_EQ(le32At(b, 32), 0x01020304);
    clsBinaryFile rd;
    ASSERT_EQ(rd.OpenFileForRead(file), 0);
    EXPECT_EQ(rd.FileType, QStringLiteral("一二三四五六七"));
    EXPECT_EQ(rd.PwdAccessAll, QString(255, u'p'));
    EXPECT_EQ(rd.PwdReadOnly, QStringLiteral("r"));
    ASSERT_EQ(rd.SectCount(), 2);
    EXPECT_EQ(rd.SectName(1), QStringLiteral("elevenbytes"));
    ASSERT_TRUE(rd.GotoSect(QStringLiteral("next")));
    EXPECT_EQ(rd.ReadLong(), 2);
}

TEST_F(SectionFile, RewritingKeepsTheOldFileAsDollarBackup) {
    const QString file = path("keep.bin");
    // The backup name replaces the last character of the extension with a dollar sign.
    const QString backup = path("keep.bi$");
    // Three rounds make the third write replace a backup that already exists: the file then holds
    // 3, the backup 2, and round 1 is gone.
    for (int round = 1; round <= 3; ++round) {
        clsBinaryFile bf;
        ASSERT_EQ(bf.OpenFileForWrite(file), 0);
        bf.VerMajor = round;
        bf.CloseFile();
    }
    clsBinaryFile rd;
    ASSERT_EQ(rd.OpenFileForRead(file), 0);
    EXPECT_EQ(rd.VerMajor, 3);
    // The same reader opens the next file without a CloseFile in between.
    ASSERT_EQ(rd.OpenFileForRead(backup), 0);
    EXPECT_EQ(rd.VerMajor, 2);
}

TEST_F(SectionFile, CorruptOrMissingFilesAreRefused) {
    struct Case {
        const char* name;
        QByteArray content;
    };
    QByteArray valid;
    {
        clsBinaryFile bf;
        ASSERT_EQ(bf.OpenFileForWrite(path("valid.dat")), 0);
        bf.AddSect(QStringLiteral("A"));
        bf.CloseFile();
        valid = bytesOf(path("valid.dat"));
    }
    QByteArray wrongMagic = valid;
    wrongMagic[3] = 'X';
    const Case cases[] = {
        {"magic.dat", wrongMagic},
        {"empty.dat", QByteArray()},
        {"short.dat", QByteArray("Tavenk DA")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(path(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        clsBinaryFile rd;
        // The error object is shared, so it is cleared to make sure the description comes from
        // this open.
        vb::Err().Clear();
        EXPECT_EQ(rd.OpenFileForRead(path(c.name)), 1101);
        EXPECT_EQ(vb::Err().Description, QStringLiteral("文件类型错误"));
        EXPECT_FALSE(rd.IsOpening());
        EXPECT_FALSE(rd.IsLoading());
    }
    clsBinaryFile rd;
    // A missing file gives 53, the Visual Basic number for a file not found, and not the
    // wrong-type error 1101.
    EXPECT_EQ(rd.OpenFileForRead(path("missing.dat")), 53);
    EXPECT_FALSE(rd.IsOpening());

    // The right magic with a header cut before the passwords fails as a read past the end; cut
    // after them the file opens, its index out of reach.
    for (const auto& [cut, number] : {std::pair{100, 62}, std::pair{500, 0}}) {
        SCOPED_TRACE(cut);
        QFile cutFile(path("cut.dat"));
        ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The passwords start at offset 192, so 100 bytes end before them, while 500 bytes include
        // them but not the index beyond the header.
        cutFile.write(valid.left(cut));
        cutFile.close();
        clsBinaryFile cutRd;
        EXPECT_EQ(cutRd.OpenFileForRead(path("cut.dat")), number);
        EXPECT_EQ(cutRd.IsOpening(), number == 0);
        EXPECT_EQ(cutRd.SectCount(), 0);
    }

    // A damaged index (huge section count) gives the sections that lie inside the file.
    QByteArray badIndex = valid;
    // Offset 64 holds the section count. The reader must stop at the end of the file instead of
    // trusting it.
    qToLittleEndian<qint32>(1000000, badIndex.data() + 64);
    QFile f(path("index.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(badIndex);
    f.close();
    ASSERT_EQ(rd.OpenFileForRead(path("index.dat")), 0);
    EXPECT_EQ(rd.SectCount(), 1);
}

// The index stands after the last data, so it has to be written when the file is finished. Opening
// another file or destroying the object must do that just as CloseFile does, or the sections could
// not be found.
TEST_F(SectionFile, UnfinishedWrittenFileIsCompletedNotLost) {
    const QString first = path("first.dat");
    {
        clsBinaryFile bf;
        ASSERT_EQ(bf.OpenFileForWrite(first), 0);
        bf.AddSect(QStringLiteral("S"));
        bf.WriteLong(11);
        ASSERT_EQ(bf.OpenFileForWrite(path("second.dat")), 0); // the first is finished, not dropped
        bf.AddSect(QStringLiteral("T"));
        bf.WriteLong(22);
    } // destroyed while writing
    for (auto [file, sect, value] : {std::tuple{"first.dat", "S", 11}, std::tuple{"second.dat", "T", 22}}) {
        clsBinaryFile rd;
        ASSERT_EQ(rd.OpenFileForRead(path(file)), 0) << file;
        ASSERT_TRUE(rd.GotoSect(QString::fromLatin1(sect)));
        EXPECT_EQ(rd.ReadLong(), value);
    }
}

TEST_F(SectionFile, PicturesRoundTripAndNonPicturesReadAsNull) {
    const QString file = path("pictures.dat");
    // The sides differ, so swapped width and height would show.
    QImage pic(7, 5, QImage::Format_ARGB32);
    pic.fill(QColor(200, 30, 40));
    pic.setPixel(3, 2, qRgb(0, 255, 0));
    {
        clsBinaryFile bf;
        ASSERT_EQ(bf.OpenFileForWrite(file), 0);
        bf.AddSect(QStringLiteral("pics"));
        bf.WritePicture(pic);
        // Goes in through WriteBinary but is read with ReadPicture: bytes that are no image must
        // give a null image, not an exception.
        bf.WriteBinary(QByteArray("not a picture"));
        bf.WritePicture(QImage());
        bf.CloseFile();
    }
    clsBinaryFile rd;
    ASSERT_EQ(rd.OpenFileForRead(file), 0);
    ASSERT_TRUE(rd.GotoSect(QStringLiteral("pics")));
    const QImage back = rd.ReadPicture();
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), pic.size());
    // Colours are compared exactly, so the stored form has to keep pixels without loss.
    EXPECT_EQ(back.pixel(3, 2), qRgb(0, 255, 0));
    EXPECT_EQ(back.pixel(0, 0), pic.pixel(0, 0));
    EXPECT_TRUE(rd.ReadPicture().isNull());
    // The null image written last comes back as null too.
    EXPECT_TRUE(rd.ReadPicture().isNull());
}
