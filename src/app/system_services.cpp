/*
 * Answers small requests that need the platform, the file system or the network: a version number,
 * two combo box lists, pictures from a path or an address, and a file's bytes put into a field.
 * The functions keep no shared state, so they may be called in any order. The two list fillers
 * ignore a null combo box. A failed web picture or field store leaves an error-log line, while a
 * failed path load shows only as a null pixmap.
 */
#include "system_services.h"

#include "core/error_log.h"
#include "core/msg_box.h"
#include "platform/db/recordset.h"
#include "platform/report/web_fetch.h"
#include "web_view.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QSysInfo>
#include <future>

namespace mdlSystem {

// Takes the text before the first dot of the kernel version, so "10.0.19045" gives 10. Text that
// is not a number gives 0.
long GetWinVersion() {
    const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    bool ok = false;
    const long major = parts.isEmpty() ? 0 : parts[0].toLong(&ok);
    return ok ? major : 0;
}

void LoadFontList(QComboBox* combo) {
    if (!combo) return;
    combo->addItems(QFontDatabase::families());
    // On an editable box the name shows even when the system lacks the font; the index is moved
    // only when the list really holds it.
    combo->setEditText(QStringLiteral("宋体"));
    const int at = combo->findText(QStringLiteral("宋体"));
    if (at >= 0) combo->setCurrentIndex(at);
}

void LoadFontSizeList(QComboBox* combo) {
    if (!combo) return;
    // Quarter points keep the odd sizes whole: "五号" is 10.5 points, stored as 42. Values are not
    // unique, since "小五" and "9" both carry 36, so a search by data finds the named size first.
    const std::pair<const char16_t*, int> named[] = {
        {u"初号", 168}, {u"小初", 144}, {u"一号", 105}, {u"小一", 96}, {u"二号", 87},
        {u"小二", 72},  {u"三号", 63},  {u"小三", 60},  {u"四号", 57}, {u"小四", 48},
        {u"五号", 42},  {u"小五", 36},  {u"六号", 30},  {u"小六", 27},
    };
    for (const auto& [caption, data] : named)
        combo->addItem(QString::fromUtf16(caption), data);
    combo->addItem(QStringLiteral("8"), 32);
    combo->addItem(QStringLiteral("9"), 36);
    for (int n = 10; n <= 36; n += 2)
        combo->addItem(QString::number(n), 4 * n);
    // Index 11 is "小五" only if the box was empty on entry, as items are appended.
    combo->setCurrentIndex(11);
}

QPixmap LoadPicByPath(const QString& path, bool* ok) {
    if (ok) *ok = true;
    QImageReader reader(path);
    // Applies the orientation stored in the picture, without which many camera photos would appear
    // turned.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QImage LoadPicByUrl(const QString& url, bool* loaded) {
    if (loaded) *loaded = false;
    constexpr qint64 kMaxPicture = 20LL * 1024 * 1024;
    QByteArray data;
    QString why;
    // Fetched in a thread of its own: the window waits, but runs no events of its own meanwhile.
    const bool ok = std::async(std::launch::async, [&] {
                        // The lambda works on this function's locals by reference, which holds
                        // because get() waits for the thread to end before they are used or go
                        // away.
                        return vweb::Fetch(url, WebView::FetchTimeoutMs(), kMaxPicture, &data, &why);
                    }).get();
    QImage image;
    // The decoding reason is set only after a successful fetch, so a reason given by the fetch is
    // not overwritten.
    if (ok && !image.loadFromData(data)) why = QStringLiteral("不是可读的图片");
    if (image.isNull()) {
        mdlFile::WriteErrorLog(QStringLiteral("mdlSystem"), QStringLiteral("LoadPicByPath"), url,
                               QStringLiteral("无法从附件服务器取得图片：") + why);
        return QImage();
    }
    if (loaded) *loaded = true;
    return image;
}

bool SavePicToField(vdb::Field field, const QString& path) {
    try {
        QFile file(path);
        // Only an existing file of 0 bytes stops here; a missing path goes on and fails at the
        // open, giving false.
        if (QFileInfo(path).isFile() && QFileInfo(path).size() == 0) {
            MsgBox(path + QStringLiteral(" 无 内 容 或 不 存 在 !"), vbOKOnly);
            return true;
        }
        if (field.Type() != vdb::FieldType::LongVarBinary) throw std::runtime_error("不是二进制字段");
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
        QByteArray bytes;
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(1024);
            // An empty chunk with an error set ends the loop, which might otherwise never reach
            // the end of the file.
            if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
                throw std::runtime_error(file.errorString().toStdString());
            bytes += chunk;
        }
        // Reached only once the whole file is in memory, so a read error leaves the field's old
        // content in place.
        field.SetValue(QVariant());
        field.SetValue(bytes);
        return true;
    } catch (const std::exception& e) {
        mdlFile::WriteErrorLog(QStringLiteral("mdlSystem"), QStringLiteral("SavePicToField"), path,
                               QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace mdlSystem
