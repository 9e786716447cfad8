#pragma once
// Stored login passwords (Sys_Users.Pwd). New and changed passwords are stored as salted PBKDF2
// hashes in a self-describing text, "pbkdf2-sha256$<iterations>$<salt>$<key>" (base64), so a later
// change of method or cost stays readable. Rows that still hold the old reversible form are
// recognised and accepted; the login re-stores them hashed. A stored text beginning with "!" is a
// row that cannot log in (a user-group node). Anything else, a hash that is not whole or an old-form
// text of odd length among them, is damaged and never matches.
#include <QByteArray>
#include <QString>

namespace mdlPassword {

enum class StoredForm {
    Hash,    // a salted hash of this program
    Locked,  // never matches
    OldText, // the old reversible transform (empty or Null included)
    Damaged, // neither a readable hash nor a valid old-form text: never matches
};

// The cost of new hashes, and the most a stored hash may ask for (a few seconds of work): a hash
// is read only whole, with this program's salt and key sizes and a cost in this range.
constexpr int kIterations = 120000;
constexpr int kMaxIterations = 1000000;

StoredForm FormOf(const QString& stored);

// A new hash with a random salt. Callers pass the password as the login compares it (trimmed).
QString HashPassword(const QString& plain);
// The same with a given salt and cost (tests and the shipped default rows).
QString HashPassword(const QString& plain, const QByteArray& salt, int iterations);

// True when typed matches the stored text; a Damaged or Locked text never matches. needsRehash is set when
// the match came from the old form, so the caller should store HashPassword(typed).
bool VerifyPassword(const QString& stored, const QString& typed, bool* needsRehash = nullptr);

// Whether hashing uses the processor's SHA instructions where it has them (the default) or the
// portable rounds, so that tests check both on one machine; the previous setting.
bool UseProcessorSha(bool on);

} // namespace mdlPassword
