#pragma once
// The database layer's failures: what the engine said, raised as the program's error, and the one way
// to pass over a failure that a step may have.
#include "platform/vb/vb_error.h"

#include <QString>
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <utility>

namespace vdb {

// A failure as the engine reported it.
struct DbFailure {
    QString code;           // SQLSTATE on the server, the extended result code on the file; empty
                            // when the connection itself refused (not open, no transaction …)
    QString message;        // the engine's message
    QString statement;      // the statement as the caller wrote it, empty for the connection's own work
    bool cancelled = false; // stopped by Cancel (the user), not failed
};

// Whether the engine refused a row because it would repeat a value of a unique key (SQLSTATE
// 23505 on the server; SQLite's unique and primary-key constraint codes on the file).
inline bool IsUniqueViolation(const DbFailure& f) {
    return f.code == QLatin1String("23505") || f.code == QLatin1String("2067") || f.code == QLatin1String("1555");
}

// Whether another connection held a lock the work needed for longer than it waits (SQLite's busy
// and locked codes).
inline bool IsBusy(const DbFailure& f) {
    const auto codes = {"5", "6", "261", "262", "517", "773"};
    return std::any_of(codes.begin(), codes.end(), [&](const char* c) { return f.code == QLatin1String(c); });
}

// The program's error for a database failure: number vb::ErrNo::DbFailure (vb::ErrNo::Cancelled when
// the user stopped it), the engine's message as description, and the whole failure.
class DbError : public vb::VbError {
public:
    explicit DbError(DbFailure f)
        : vb::VbError(f.cancelled ? vb::ErrNo::Cancelled : vb::ErrNo::DbFailure, f.message),
          m_failure(std::move(f)) {}
    const DbFailure& Failure() const noexcept { return m_failure; }

private:
    DbFailure m_failure;
};

// Runs one step whose failure may be passed over, as "resume next" does for one statement: a
// vb::VbError whose number is listed (any, when the list is empty) or, with an empty list, any
// std::exception is dropped and the thread's current error cleared; anything else goes on.
// True when the step ran through.
template <class F> bool SkipFailure(std::initializer_list<int> numbers, F&& step) {
    try {
        step();
        return true;
    } catch (const vb::VbError& e) {
        if (numbers.size() != 0 && std::find(numbers.begin(), numbers.end(), e.Number()) == numbers.end())
            throw;
    } catch (const std::exception&) {
        if (numbers.size() != 0) throw;
    }
    vb::Err().Clear();
    return false;
}
template <class F> bool SkipFailure(F&& step) {
    return SkipFailure({}, std::forward<F>(step));
}

} // namespace vdb
