#pragma once
// A file of typed values grouped into named sections: a 1024-byte header (magic, file type,
// versions, two scrambled passwords), the values section after section, then an index of section
// names and start positions. Values carry no type marks: the reader must know what each section
// holds. Positions the class speaks of are 1-based byte positions (offset + 1).
// Texts are stored in code page 936. Opening for writing over an existing file first keeps the old
// one under the name with its last character replaced by "$".
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <vector>

class clsBinaryFile {
public:
    clsBinaryFile() = default;
    // A file still open for writing is finished as CloseFile would, so it stays readable.
    ~clsBinaryFile();
    clsBinaryFile(const clsBinaryFile&) = delete;
    clsBinaryFile& operator=(const clsBinaryFile&) = delete;

    // Set before closing a written file; filled when a file is opened for reading. Texts too long
    // for their fixed places (FileType 15 bytes, passwords 255 bytes in code page 936) are written
    // shortened at a character boundary.
    QString FileType;
    int VerMajor = 0;
    int VerMinor = 0;
    QString PwdReadOnly;
    QString PwdAccessAll;

    // 0, or the failure's number (also left as the current error with its description); no file
    // stays open after a failure. A file still open for writing is finished first.
    int OpenFileForWrite(const QString& sFileName);
    // 1101 "文件类型错误" for a wrong magic; 62 when the header ends before the passwords.
    int OpenFileForRead(const QString& sFileName);
    // Written mode: writes the index and the header. Ignores failures.
    void CloseFile();

    // Starts a section at sSectPosi (1-based; 0 for the current position, else the file moves there).
    // A name longer than 11 bytes in code page 936 does not fit the index: refused with error 5.
    void AddSect(const QString& sSectName, int sSectPosi = 0);
    bool GotoSect(const QString& sSectName);
    bool IndexBlock(int iBlock);
    QString SectName(int iBlock) const;
    int SectCount() const { return int(m_sects.size()); }
    QString FileName() const { return m_fileName; }
    bool IsOpening() const { return m_file.isOpen(); }
    bool IsLoading() const { return m_loading; }

    // Failed writes are ignored; failed reads give false, 0, the empty text or an empty array.
    void WriteBool(bool blnValue);
    void WriteLong(int lngValue);
    void WriteDouble(double dblValue);
    void WriteString(const QString& strValue);
    void WriteBinary(const QByteArray& binValue);
    bool ReadBool();
    // Passes its failure on: 52 with no file open, 62 past the end of the file.
    int ReadLong();
    double ReadDouble();
    QString ReadString();
    QByteArray ReadBinary();
    // A picture travels as the bytes of its image file (PNG when written here); a value that is no
    // picture reads as a null image.
    void WritePicture(const QImage& pic);
    QImage ReadPicture();

    // The password transform: exclusive-or of the code-page-936 bytes with the fixed key of the
    // format; applied twice it gives the bytes back.
    static QByteArray Scramble(const QByteArray& bytes);

private:
    struct Sect {
        QString name;
        int start = 0; // 1-based
    };
    int fail(int number, const QString& description);
    void closeQuietly();
    bool writeRaw(const QByteArray& bytes);
    bool readRaw(qint64 n, QByteArray& out);
    bool seekPos(int position); // 1-based

    QFile m_file;
    QString m_fileName;
    std::vector<Sect> m_sects;
    int m_indexPos = 0;
    bool m_loading = false;
};
