/*
 * Resolves the library's functions by name into one table shared by all callers.
 */
#include <QString>

#include "platform/office/xlsxwriter_api.h"

#include <dlfcn.h>

namespace voffice {

const LxwApi* Lxw(QString* error) {
    // Runs once, even when threads race here; a failure is kept too, so installing the library
    // later needs a restart.
    static const LxwApi* api = []() -> const LxwApi* {
        void* lib = nullptr;
        for (const char* name : {"libxlsxwriter.so.4", "libxlsxwriter.so.5", "libxlsxwriter.so"})
            if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND))) break;
        if (!lib) return nullptr;
        static LxwApi loaded;
        bool complete = true;
// One missing function rejects the whole table, so callers need not test single pointers.
#define VR_LXW_LOAD(name)                                                          \
    loaded.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));          \
    complete = complete && loaded.name != nullptr;
        VR_LXW_FUNCTIONS(VR_LXW_LOAD)
#undef VR_LXW_LOAD
        return complete ? &loaded : nullptr;
    }();
    if (!api && error) *error = QStringLiteral("未安装 Excel 文件写入库(libxlsxwriter)");
    return api;
}

} // namespace voffice
