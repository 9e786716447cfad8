/*
 * Fills a workbook from an old .xls file through a library that is looked up at run time, so the
 * program starts and runs without it. ReadXls gets the function table, opens the file, then walks
 * each sheet's grid cell by cell and turns the library's cell types into the variants a Cell
 * holds. The first failure stops both loops; the handle is closed in one place after them, and a
 * failed read leaves the book empty.
 */
#include "platform/office/xls_reader.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <freexl.h>

namespace voffice {
namespace {

// One list of the functions, expanded twice: into the struct's members and into the lookups. A
// function added here gets both.
#define VR_FREEXL_FUNCTIONS(X)                                                                           \
    X(freexl_open) X(freexl_close) X(freexl_get_info) X(freexl_get_worksheet_name)                      \
    X(freexl_select_active_worksheet) X(freexl_worksheet_dimensions) X(freexl_get_cell_value)

struct FreeXlApi {
// decltype takes the pointer's type from the header without referring to the symbol itself, so
// nothing has to be linked.
#define VR_FREEXL_MEMBER(name) decltype(&::name) name = nullptr;
    VR_FREEXL_FUNCTIONS(VR_FREEXL_MEMBER)
#undef VR_FREEXL_MEMBER
};

// The .xls reader's library, loaded with the first such workbook: it stays out of the start.
const FreeXlApi* freeXl() {
    // Run once, on the first call, even with several threads. A failure is remembered too: a
    // library installed later is found only after a restart.
    static const FreeXlApi* api = []() -> const FreeXlApi* {
        void* lib = nullptr;
        for (const char* name : {"libfreexl.so.1", "libfreexl.so"})
            if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
        if (!lib) return nullptr;
        static FreeXlApi loaded;
        // One missing function makes the whole table unusable, so callers need not test single
        // pointers.
        bool complete = true;
#define VR_FREEXL_LOAD(name)                                                      \
    loaded.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));         \
    complete = complete && loaded.name != nullptr;
        VR_FREEXL_FUNCTIONS(VR_FREEXL_LOAD)
#undef VR_FREEXL_LOAD
        return complete ? &loaded : nullptr;
    }();
    return api;
}

} // namespace

bool ReadXls(const QString& path, Workbook& book, QString* error) {
    book.clear();
    const FreeXlApi* x = freeXl();
    if (!x) {
        if (error) *error = QStringLiteral("未安装 Excel 97-2003 工作簿读取库(libfreexl)");
        return false;
    }
    // The whole file goes into the library's memory: refused first when it is beyond any real one.
    if (QFileInfo(path).size() > ReadLimits::kFileBytes) {
        if (error)
            *error = TooBigText(
                QStringLiteral("Excel 97-2003 工作簿超过 %1 MB").arg(ReadLimits::kFileBytes >> 20));
        return false;
    }
    const void* handle = nullptr;
    if (x->freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        // The library may have set the handle before it failed; it is closed here since this
        // return skips the common close below.
        if (handle) x->freexl_close(handle);
        if (error) *error = QStringLiteral("无法读取 Excel 97-2003 工作簿：") + path;
        return false;
    }
    unsigned int sheets = 0;
    x->freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    bool ok = true;
    QString why;
    qint64 cells = 0;
    for (unsigned short i = 0; ok && i < sheets; ++i) {
        const char* name = nullptr;
        x->freexl_get_worksheet_name(handle, i, &name);
        // A sheet whose name cannot be had gets a free "SheetN". The sheets are held by pointer,
        // so s stays valid as the list grows.
        Worksheet& s = book.addSheet(name ? QString::fromUtf8(name) : QString());
        unsigned int rows = 0;
        unsigned short cols = 0;
        // The library reads cells from the active sheet, so it is selected before its size and
        // cells are asked for. A failure leaves why empty, which picks the general message at the
        // end.
        if (x->freexl_select_active_worksheet(handle, i) != FREEXL_OK ||
            x->freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) {
            ok = false;
            break;
        }
        for (unsigned int r = 0; ok && r < rows; ++r)
            for (unsigned short c = 0; ok && c < cols; ++c) {
                FreeXL_CellValue v;
                // A single unreadable cell is skipped, not taken as a failure of the file.
                if (x->freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) continue;
                QVariant value;
                switch (v.type) {
                // Whole numbers become doubles as well, so callers meet one numeric type.
                case FREEXL_CELL_INT: value = double(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: value = v.value.double_value; break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT: value = QString::fromUtf8(v.value.text_value); break;
                case FREEXL_CELL_DATE:
                    value = QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate);
                    break;
                case FREEXL_CELL_DATETIME:
                    value = QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    break;
                // A time without a date stays text.
                case FREEXL_CELL_TIME: value = QString::fromLatin1(v.value.text_value); break;
                default: break;
                }
                // Empty cells and unknown types stop here: they neither make a cell nor count
                // towards the limit.
                if (!value.isValid()) continue;
                if (value.typeId() == QMetaType::QString && value.toString().size() > ReadLimits::kCellText) {
                    why = TooBigText(QStringLiteral("工作表[%1]单元格 %2%3 的文字超过 %4 个字符")
                                         .arg(s.name, ColumnName(int(c) + 1))
                                         .arg(r + 1)
                                         .arg(ReadLimits::kCellText));
                } else if (++cells > ReadLimits::kCells) {
                    why = TooBigText(QStringLiteral("单元格超过 %1 个").arg(ReadLimits::kCells));
                }
                // Judged before the value is stored, so the book never holds more than the limit.
                if (!why.isEmpty())
                    ok = false;
                else
                    s.setValue(int(r) + 1, int(c) + 1, value);
            }
    }
    // Every path out of the loops comes through here. The texts were already copied into QStrings,
    // so nothing kept points into the library's memory.
    x->freexl_close(handle);
    if (!ok) {
        book.clear();
        if (error) *error = why.isEmpty() ? QStringLiteral("工作簿内容无法读取：") + path : why;
    }
    return ok;
}

} // namespace voffice
