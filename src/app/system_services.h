#pragma once
// Small services that ask the platform something or fill a standard list: the system's version,
// the font-name and Chinese font-size lists, pictures loaded from a path, and a picture file stored
// in a binary field.
#include <QImage>
#include <QPixmap>
#include <QString>

class QComboBox;

namespace vdb {
class Field;
}

namespace mdlSystem {

// 1 for the old family, the major version number of the system, or 0 (what the kernel reports).
long GetWinVersion();
// Every font family of the system in its order, then "宋体" shown.
void LoadFontList(QComboBox* combo);
// The 30 Chinese and numeric font sizes with four times their points as item data; "小五" shown.
void LoadFontSizeList(QComboBox* combo);
// The picture of a file (or nothing when it cannot be read: *ok stays true); *ok false only when
// the load itself failed.
QPixmap LoadPicByPath(const QString& path, bool* ok);
// The picture at a web address (a picture field kept on the attachment server), fetched through the
// program's web fetch with a time-out and a bound on its size. *loaded false (and an error-log line
// naming the address and the cause) when the server is not reached or the answer is no picture.
QImage LoadPicByUrl(const QString& url, bool* loaded);
// Stores the bytes of a file in a binary field, read in chunks of 1024 bytes. An empty or missing
// file: the path with " 无 内 容 或 不 存 在 !" (true, the field unchanged) when it is empty, false
// with an error-log line when it cannot be read or the field is not binary.
bool SavePicToField(vdb::Field field, const QString& path);

} // namespace mdlSystem
