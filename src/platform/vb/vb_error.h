#pragma once
// The program's error model: a failure is a VbError carrying a number and a description;
// the procedure that catches it leaves it as the current error of the thread (read by the loggers).
#include <QString>
#include <exception>
#include <string>

namespace vb {

class VbError : public std::exception {
public:
    VbError(int number, QString description)
        : m_number(number), m_description(std::move(description)), m_what(m_description.toStdString()) {}
    int Number() const noexcept { return m_number; }
    const QString& Description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_number;
    QString m_description;
    std::string m_what;
};

// The current error of this thread.
struct ErrObject {
    int Number = 0;
    QString Description;
    void Clear() {
        Number = 0;
        Description.clear();
    }
    // Records a failure as the current error.
    void Set(int number, const QString& description) {
        Number = number;
        Description = description;
    }
    [[noreturn]] void Raise(int number, const QString& description) { throw VbError(number, description); }
};

ErrObject& Err();

// Numbers the program reacts to.
namespace ErrNo {
constexpr int ItemNotFound = 3265;         // no field of that name or index in the record set
constexpr int NoCurrentRecord = 3021;      // BOF or EOF, or the current record was deleted
constexpr int OperationClosed = 3704;      // operation not allowed when the object is closed
constexpr int RowNotLocated = -2147217864; // the row to update or delete is gone
constexpr int DbFailure = -2147467259;     // the engine refused a statement
constexpr int Cancelled = 18;              // the user stopped it: not a failure to report
constexpr int InvalidArgument = 5;
constexpr int SubscriptOutOfRange = 9;
constexpr int TypeMismatch = 13;
constexpr int Overflow = 6;
} // namespace ErrNo

} // namespace vb
