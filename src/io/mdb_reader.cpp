/*
 * Reads Access files through a library that is bound at run time, so the program can start on a
 * machine without it. The library's functions are looked up once into a table of pointers, and the
 * code here calls the library through that table. Each listing or read opens the file anew, loads
 * its catalog, copies what it needs into Qt strings and closes the file on return. Failures come
 * back as false with an optional message. Without VR_HAVE_MDB the same three functions exist but
 * only report that the feature is absent.
 */
#include "io/mdb_reader.h"

#include <QFile>

#ifdef VR_HAVE_MDB
#include <dlfcn.h>
#include <mdbtools.h>
#endif

namespace mdlIO {

namespace {

// Returns false in all cases, so a caller can set the message and leave in one statement; error
// may be null.
bool MdbFail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

#ifdef VR_HAVE_MDB
// The one list of library functions used here. It is expanded twice, for the pointer members and
// for the lookups, so a new call needs its name added here only.
#define VR_MDB_FUNCTIONS(X)                                                                              \
    X(mdb_open) X(mdb_close) X(mdb_set_date_fmt) X(mdb_set_boolean_fmt_numbers) X(mdb_read_catalog)     \
    X(mdb_is_system_table) X(mdb_read_table_by_name) X(mdb_read_columns) X(mdb_rewind_table)            \
    X(mdb_bind_column) X(mdb_fetch_row) X(mdb_free_tabledef)

struct MdbApi {
#define VR_MDB_MEMBER(name) decltype(&::name) name = nullptr;
    VR_MDB_FUNCTIONS(VR_MDB_MEMBER)
#undef VR_MDB_MEMBER
};

// The Access reader's library, loaded with the first Access file: it stays out of the start.
const MdbApi* mdb() {
    // The lambda runs once, on the first call, and its result is kept. A failed load is kept too,
    // so a library installed later is found only after a restart.
    static const MdbApi* api = []() -> const MdbApi* {
        void* lib = nullptr;
        for (const char* name : {"libmdb.so.3", "libmdb.so"})
            if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
        if (!lib) return nullptr;
        static MdbApi loaded;
        // One missing symbol makes the whole table unusable, so callers test a single pointer and
        // not each function.
        bool complete = true;
#define VR_MDB_LOAD(name)                                                          \
    loaded.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));          \
    complete = complete && loaded.name != nullptr;
        VR_MDB_FUNCTIONS(VR_MDB_LOAD)
#undef VR_MDB_LOAD
        return complete ? &loaded : nullptr;
    }();
    return api;
}

// The open file, closed when it goes.
struct MdbFile {
    // Without the library the handle is null, just as for a file that does not open. A non-null
    // handle therefore proves that mdb() may be dereferenced. Keep the object a local: a copy
    // would close the same handle twice.
    explicit MdbFile(const QString& path)
        : handle(mdb() ? mdb()->mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS) : nullptr) {
        // Dates as the import reads them, whatever the locale; yes/no as 1 and 0.
        if (handle) {
            mdb()->mdb_set_date_fmt(handle, "%Y-%m-%d %H:%M:%S");
            mdb()->mdb_set_boolean_fmt_numbers(handle);
        }
    }
    ~MdbFile() {
        if (handle) mdb()->mdb_close(handle);
    }
    MdbHandle* handle;
};

QString MdbText(const char* text) { return QString::fromUtf8(text ? text : ""); }
#endif

} // namespace

#ifdef VR_HAVE_MDB
bool MdbReaderAvailable() { return mdb() != nullptr; }

bool MdbListTables(const QString& path, QStringList& names, QString* error) {
    names.clear();
    MdbFile f(path);
    // The handle is tested first because mdb() may be null when it is.
    if (!f.handle || !mdb()->mdb_read_catalog(f.handle, MDB_TABLE))
        return MdbFail(error, QStringLiteral("无法打开Access数据库文件"));
    for (unsigned i = 0; i < f.handle->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(f.handle->catalog, i));
        // User tables only: the system tables carry the system flag, linked tables are not MDB_TABLE.
        if (entry->object_type != MDB_TABLE || mdb()->mdb_is_system_table(entry)) continue;
        names << MdbText(entry->object_name);
    }
    return true;
}

bool MdbReadTable(const QString& path, const QString& table, QList<QStringList>& rows, QString* error) {
    rows.clear();
    MdbFile f(path);
    if (!f.handle || !mdb()->mdb_read_catalog(f.handle, MDB_TABLE))
        return MdbFail(error, QStringLiteral("无法打开Access数据库文件"));
    MdbTableDef* t = mdb()->mdb_read_table_by_name(f.handle, table.toUtf8().data(), MDB_TABLE);
    if (!t) return MdbFail(error, QStringLiteral("数据表不存在：") + table);
    mdb()->mdb_read_columns(t);
    mdb()->mdb_rewind_table(t);
    const int cols = int(t->num_cols);
    // The list starts with copies sharing one block. The non-const data() call at the binding
    // detaches each, so every column gets its own memory.
    QList<QByteArray> buffers(cols, QByteArray(MDB_BIND_SIZE, '\0'));
    QList<int> lengths(cols, 0);
    QStringList titles;
    for (int c = 0; c < cols; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
        titles << MdbText(col->name);
        // Columns are numbered from 1 here but from 0 in the column array. The library keeps both
        // addresses, so neither list may be resized while rows are fetched.
        mdb()->mdb_bind_column(t, c + 1, buffers[c].data(), &lengths[c]);
    }
    rows << titles;
    // Each fetch overwrites the bound buffers, so the cells are copied into strings before the
    // next one.
    while (mdb()->mdb_fetch_row(t)) {
        QStringList cells;
        for (int c = 0; c < cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
            if (col->col_type == MDB_MEMO && lengths[c] > 0) {
                // Long texts come through the memo reader, not the bound buffer's limit.
                cells << MdbText(buffers[c].constData());
            } else {
                QString text = lengths[c] > 0 ? QString::fromUtf8(buffers[c].constData(), lengths[c]) : QString();
                // A date without a time reads as the system's own files give it.
                if (col->col_type == MDB_DATETIME && text.endsWith(QLatin1String(" 00:00:00"))) text.chop(9);
                cells << text;
            }
        }
        rows << cells;
    }
    // The table goes before the MdbFile destructor closes the file it was read from.
    mdb()->mdb_free_tabledef(t);
    return true;
}
#else
bool MdbReaderAvailable() { return false; }

bool MdbListTables(const QString&, QStringList& names, QString* error) {
    names.clear();
    return MdbFail(error, QStringLiteral("本程序未带Access数据库读取功能"));
}

bool MdbReadTable(const QString&, const QString&, QList<QStringList>& rows, QString* error) {
    rows.clear();
    return MdbFail(error, QStringLiteral("本程序未带Access数据库读取功能"));
}
#endif

} // namespace mdlIO
