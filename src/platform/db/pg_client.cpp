/*
 * Opens libpq at run time and collects its functions' addresses in a table; PgClientLibrary keeps
 * one such table for the process, calling LoadPgClient until it succeeds.
 */
#include "pg_client.h"

#include <dlfcn.h>
#include <mutex>

namespace vdb {

bool LoadPgClient(const char* file, PgClient* out, QString* error) {
    // RTLD_NOW makes an unresolved symbol fail here rather than in a later query.
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        if (error)
            *error = QStringLiteral("找不到 PostgreSQL 客户端库（%1），网络版无法连接数据库服务器。请安装 "
                                    "PostgreSQL 客户端（libpq）后再试。")
                         .arg(QString::fromLocal8Bit(file));
        return false;
    }
    // Filled apart from *out, so a failed load leaves the caller's table untouched.
    PgClient loaded;
    const char* missing = nullptr;
#define VR_PG_CLIENT_LOAD(name)                                                                          \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(lib, #name));                           \
    if (!loaded.name && !missing) missing = #name;
    VR_PG_CLIENT_FUNCTIONS(VR_PG_CLIENT_LOAD)
#undef VR_PG_CLIENT_LOAD
    if (missing) {
        // missing points to a literal made by #name, not into the library, so the message can
        // still use it.
        dlclose(lib);
        if (error)
            *error = QStringLiteral("PostgreSQL 客户端库（%1）版本过旧，缺少函数 %2。请安装较新的 PostgreSQL "
                                    "客户端（libpq）后再试。")
                         .arg(QString::fromLocal8Bit(file), QLatin1String(missing));
        return false;
    }
    *out = loaded;
    // lib stays open, since the pointers in *out lead into it.
    return true;
}

const PgClient* PgClientLibrary(QString* error) {
    static std::mutex m;
    static PgClient lib;
    static bool loaded = false;
    std::lock_guard<std::mutex> lock(m);
    if (!loaded) {
        QString why;
        loaded = LoadPgClient("libpq.so.5", &lib, &why);
        if (!loaded) { // tried again at the next connection: the library may be installed meanwhile
            if (error) *error = why;
            return nullptr;
        }
    }
    // Usable after the lock is released: once loaded is true, lib is not written again.
    return &lib;
}

} // namespace vdb
