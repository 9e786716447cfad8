#pragma once
// Another program's connection on an SQLite file, made with the engine's own calls and none of this
// program's: like most such programs it opens the file and reads nothing until it runs a statement.
#include <QString>

struct sqlite3;

namespace vrtest {

class OtherProgramSqlite {
public:
    explicit OtherProgramSqlite(const QString& file);
    ~OtherProgramSqlite();
    OtherProgramSqlite(const OtherProgramSqlite&) = delete;
    OtherProgramSqlite& operator=(const OtherProgramSqlite&) = delete;
    bool isOpen() const { return m_db != nullptr; }
    // Runs statements without parameters; false with lastError.
    bool exec(const QString& sql);
    // The first value of the first row as text, empty when there is none or it failed.
    QString scalar(const QString& sql);
    QString lastError;

private:
    sqlite3* m_db = nullptr;
};

} // namespace vrtest
