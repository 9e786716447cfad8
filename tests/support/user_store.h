#pragma once
// Points the per-user settings store at a test's file and, when it ends, back at the one before. A
// window that stores its placement after the fixture ended then neither re-creates the fixture's
// removed folder nor writes into the user's own configuration.
#include "core/settings_store.h"

#include <QString>

namespace vrtest {

class UserStore {
public:
    UserStore() : before_(mdlReg::UserStorePath()) {}
    explicit UserStore(const QString& file) : UserStore() { Use(file); }
    ~UserStore() { mdlReg::SetUserStorePath(before_); }
    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    void Use(const QString& file) { mdlReg::SetUserStorePath(file); }

private:
    QString before_;
};

} // namespace vrtest
