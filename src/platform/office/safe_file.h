#pragma once
// Writes that leave an existing file intact until they are complete: the writer fills a temporary
// file in the target's folder, and commit() renames it over the target in one step. Without a
// commit (a failure, a cancel) the temporary file goes and the target stays as it was.
#include <QString>

namespace voffice {

class ReplaceOnCommit {
public:
    explicit ReplaceOnCommit(const QString& target);
    ~ReplaceOnCommit();
    ReplaceOnCommit(const ReplaceOnCommit&) = delete;
    ReplaceOnCommit& operator=(const ReplaceOnCommit&) = delete;

    // Empty when no temporary file could be made in the target's folder (error() says why).
    QString tempPath() const { return m_temp; }
    QString error() const { return m_error; }
    // Puts the written file in the target's place; false (and the target untouched) on failure.
    bool commit();

private:
    QString m_target, m_temp, m_error;
    bool m_done = false;
};

} // namespace voffice
