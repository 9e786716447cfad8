#pragma once
// The account set of the equipment variant with a picture root in the test's folder, the Open
// dialog answered with the files a test sets, and what would be handed to the desktop caught.
#include "app/user_settings.h"
#include "core/core_links.h"
#include "core/file_dialogs.h"
#include "media/draw_pics.h"
#include "records/list/list_fixture.h"
#include "shell/extern_programs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>

namespace mediatest {

// Answers the Open dialog with the files set (several: a multiple choice); empty: cancelled.
class PickedFiles : public mdlFile::FileDialogProvider {
public:
    QStringList files;
    int asked = 0;
    QStringList OpenFiles(const mdlFile::FileDialogRequest&) override {
        ++asked;
        return files;
    }
    QString SaveFile(const mdlFile::FileDialogRequest&) override { return QString(); }
    QString Folder(const mdlFile::FolderDialogRequest&) override { return QString(); }
};

class MediaTest : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        root = dir.filePath(QStringLiteral("Image"));
        src = dir.filePath(QStringLiteral("src"));
        QDir().mkpath(root);
        QDir().mkpath(src);
        savedPhoto = gSettings.DftPathPhoto;
        gSettings.DftPathPhoto = root;
        mdlDraw::ClearThumbnailsForTest();
        picker = std::make_shared<PickedFiles>();
        mdlLinks::Core().fileDialogs = picker;
        mdlSystem::Extern().openTarget = [this](const QString& target) {
            opened << target;
            return true;
        };
    }
    void TearDown() override {
        mdlSystem::Extern().openTarget = nullptr;
        gSettings.DftPathPhoto = savedPhoto;
        mdlDraw::ClearThumbnailsForTest();
        ListTest::TearDown();
    }
    // A file of the given bytes in the source folder (a small picture when none are given).
    QString sourceFile(const QString& name, const QByteArray& bytes = QByteArray()) {
        const QString path = QDir(src).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return QString();
        f.write(bytes.isEmpty() ? pictureBytes() : bytes);
        return path;
    }
    static QByteArray pictureBytes(QRgb colour = 0xff3366cc) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    QStringList rootFiles() const { return QDir(root).entryList(QDir::Files, QDir::Name); }

    mdlLinks::KeepLinks<CoreLinks> keepCore{mdlLinks::Core()};
    QString root, src, savedPhoto;
    std::shared_ptr<PickedFiles> picker;
    QStringList opened;
};

} // namespace mediatest
