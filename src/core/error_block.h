#pragma once
// The error block at a procedure's boundary: runs the body; on failure records the current
// error, writes the error-log line and hands back the procedure's failure value.
//
//   bool IsExistID(int id) {
//       return ErrorBlock("mdlSystem", "IsExistID", id, false, [&] { ...; return found; });
//   }
//   void Refresh() { ErrorBlock(this, "Refresh", {}, [&] { ... }); }
#include "core/error_log.h"
#include "platform/vb/vb_error.h"

#include <QAnyStringView>
#include <QString>
#include <concepts>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace errblock_detail {
template <class T>
concept ContextNumber = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;
template <class F>
concept ContextFunction = std::is_invocable_r_v<QString, F&> && !std::is_convertible_v<F, QString>;
template <class F>
concept VoidBody = std::invocable<F&> && std::is_void_v<std::invoke_result_t<F&>>;
} // namespace errblock_detail

// The context of the log line: a text, a number, or a function read only when a failure is logged
// (so it can show the key being worked on at that moment).
class ErrContext {
public:
    ErrContext() = default;
    ErrContext(const char* text) : m_text(QString::fromUtf8(text)) {}
    ErrContext(QString text) : m_text(std::move(text)) {}
    template <errblock_detail::ContextNumber T> ErrContext(T number) : m_text(QString::number(number)) {}
    template <errblock_detail::ContextFunction F> ErrContext(F fn) : m_fn(std::move(fn)) {}

    QString Text() const { return m_fn ? m_fn() : m_text; }

private:
    QString m_text;
    std::function<QString()> m_fn;
};

struct ErrOptions {
    // A failure with this number leaves no log line (e.g. vb::ErrNo::ItemNotFound where a missing
    // field is expected); 0 lets every failure be logged.
    int pass = 0;
    // Runs after the line was written, with the failure as it was (the logger clears the current error).
    std::function<void(int number, const QString& description)> after;
};

inline const ErrOptions kPassMissingField{vb::ErrNo::ItemNotFound, {}};

namespace errblock_detail {

// Records what was thrown as the current error. Numbers follow the run-time errors they stand for.
inline void RecordCurrent(std::exception_ptr ep) {
    try {
        std::rethrow_exception(ep);
    } catch (const vb::VbError& e) {
        vb::Err().Set(e.Number(), e.Description());
    } catch (const std::bad_alloc& e) {
        vb::Err().Set(7, QString::fromUtf8(e.what())); // out of memory
    } catch (const std::out_of_range& e) {
        vb::Err().Set(vb::ErrNo::SubscriptOutOfRange, QString::fromUtf8(e.what()));
    } catch (const std::overflow_error& e) {
        vb::Err().Set(vb::ErrNo::Overflow, QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        vb::Err().Set(vb::ErrNo::InvalidArgument, QString::fromUtf8(e.what()));
    } catch (...) {
        vb::Err().Set(vb::ErrNo::InvalidArgument, QStringLiteral("unknown exception"));
    }
}

inline void Handle(std::exception_ptr ep, const mdlFile::LogSource& source, QAnyStringView procedure,
                   const ErrContext& context, const ErrOptions& options) noexcept {
    RecordCurrent(ep);
    const int number = vb::Err().Number;
    const QString description = vb::Err().Description;
    if (options.pass != 0 && number == options.pass) {
        vb::Err().Clear();
    } else {
        QString ctx;
        try {
            ctx = context.Text();
        } catch (...) {
        }
        QString proc;
        try {
            proc = procedure.toString();
        } catch (...) {
        }
        mdlFile::WriteErrorLog(source, proc, ctx, description);
    }
    if (options.after) {
        try {
            options.after(number, description);
        } catch (...) {
        }
    }
}

} // namespace errblock_detail

// A body without a result: true when it ran through, false after a failure.
template <errblock_detail::VoidBody F>
bool ErrorBlock(const mdlFile::LogSource& source, QAnyStringView procedure, const ErrContext& context,
                F&& body, const ErrOptions& options = {}) {
    try {
        body();
        return true;
    } catch (...) {
        errblock_detail::Handle(std::current_exception(), source, procedure, context, options);
        return false;
    }
}

// A body with a result: its value, or failValue after a failure.
template <class F, class R = std::remove_cvref_t<std::invoke_result_t<F&>>>
R ErrorBlock(const mdlFile::LogSource& source, QAnyStringView procedure, const ErrContext& context,
             std::type_identity_t<R> failValue, F&& body, const ErrOptions& options = {}) {
    try {
        return body();
    } catch (...) {
        errblock_detail::Handle(std::current_exception(), source, procedure, context, options);
        return failValue;
    }
}
