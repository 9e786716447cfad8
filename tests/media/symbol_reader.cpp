/*
 * Saves symbol pictures as PNG files, has zbarimg decode them and compares its raw output with the
 * encoded bytes. ExpectReadBack appends to the file list and the expected bytes in the same order,
 * with no separator, so one Decode call can check all cases at once. Only a mismatch leads to a
 * second pass, file by file.
 */
#include "symbol_reader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace mediatest {

namespace {

// The bytes of every symbol found in the files, in file order (raw, not converted to text).
QByteArray Decode(const QStringList& files) {
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"),
               QStringList{QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary")} +
                   files);
    // This is also false when the process never started. After the kill, the second wait lets it
    // end before the QProcess is destroyed.
    if (!zbar.waitForFinished(60000)) {
        ADD_FAILURE() << "zbarimg did not finish";
        zbar.kill();
        zbar.waitForFinished();
    }
    return zbar.readAllStandardOutput();
}

QString Shown(const QByteArray& bytes) {
    return bytes.size() > 60
               ? QString::fromLatin1(bytes.left(60).toHex()) + QStringLiteral("…(%1 bytes)").arg(bytes.size())
               : QString::fromLatin1(bytes.toHex());
}

} // namespace

void ExpectReadBack(const QList<ReadCase>& cases, int scaleX, int scaleY) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        << "zbarimg is missing: scripts/deps.sh installs zbar-tools";
    // The directory is deleted with this object, so it must outlive both decoding passes.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    QByteArray expected;
    for (const ReadCase& c : cases) {
        ASSERT_FALSE(c.picture.isNull()) << c.label.toStdString();
        const QString file = dir.filePath(QStringLiteral("symbol%1.png").arg(files.size()));
        // Fast transformation repeats pixels without blending, which keeps module edges sharp.
        const QImage scaled = c.picture.scaled(c.picture.width() * scaleX, c.picture.height() * scaleY,
                                               Qt::IgnoreAspectRatio, Qt::FastTransformation);
        ASSERT_TRUE(scaled.save(file, "PNG")) << file.toStdString();
        files << file;
        expected += c.bytes;
    }
    if (Decode(files) == expected) return;
    for (int i = 0; i < cases.size(); ++i) {
        const QByteArray read = Decode({files.at(i)});
        EXPECT_TRUE(read == cases.at(i).bytes)
            << cases.at(i).label.toStdString() << ": read " << Shown(read).toStdString() << ", encoded "
            << Shown(cases.at(i).bytes).toStdString();
    }
}

} // namespace mediatest
