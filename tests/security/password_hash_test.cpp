// Stored login passwords: the hash form, the old reversible form and locked rows.
#include "core/password_text.h"
#include "security/password_hash.h"

#include <gtest/gtest.h>

using mdlPassword::StoredForm;

namespace {

// HashPassword called with a password alone picks its own salt, so two hashes of one password
// can't be compared as text. Only VerifyPassword, which works from the salt inside the stored
// string, can tell that both belong to it.
TEST(PasswordHash, HashesAreSaltedAndVerifyOnlyTheSamePassword) {
    const QString a = mdlPassword::HashPassword(QStringLiteral("秘密pw"));
    const QString b = mdlPassword::HashPassword(QStringLiteral("秘密pw"));
    EXPECT_NE(a, b); // a fresh salt each time
    EXPECT_FALSE(a.contains(QStringLiteral("秘密pw")));
    EXPECT_EQ(mdlPassword::FormOf(a), StoredForm::Hash);
    // Starts as true so that the later check proves VerifyPassword wrote false, rather than
    // leaving the variable alone.
    bool rehash = true;
    EXPECT_TRUE(mdlPassword::VerifyPassword(a, QStringLiteral("秘密pw"), &rehash));
    EXPECT_FALSE(rehash);
    EXPECT_TRUE(mdlPassword::VerifyPassword(b, QStringLiteral("秘密pw")));
    // Case, a trailing blank and a missing last letter each count as a difference. The blank
    // matters because the old form is looser: there a password stored with blanks around it
    // matches without them.
    for (const char* wrong : {"秘密PW", "秘密pw ", "", "秘密p"})
        EXPECT_FALSE(mdlPassword::VerifyPassword(a, QString::fromUtf8(wrong))) << wrong;
}

// Passing the salt and the count makes the result repeatable, so it can be compared with fixed
// texts. HashPassword takes counts as low as 1 here, although verification refuses even a hash of
// 1000 rounds.
TEST(PasswordHash, AKnownVectorKeepsTheStoredFormReadable) {
    // PBKDF2-HMAC-SHA256 of "password", salt "salt", 1 iteration (a published test vector).
    const QString h = mdlPassword::HashPassword(QStringLiteral("password"), QByteArray("salt"), 1);
    // Four fields parted by '$': scheme, count, salt and key, the last two in Base64, whose
    // alphabet has no '$'. The salt "salt" becomes c2FsdA==. Changing this layout would make
    // stored passwords unreadable.
    EXPECT_EQ(h, QStringLiteral("pbkdf2-sha256$1$c2FsdA==$Eg+2z/z4syxD5yJSVsT4N6hlSMkszDVICAWYfLcL4Xs="));
    // More rounds: each one's digest folds into the key.
    for (int rounds : {2, 4096}) {
        const QByteArray expected = QByteArray::fromHex(rounds == 2
            ? "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"
            : "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
        EXPECT_EQ(mdlPassword::HashPassword(QStringLiteral("password"), QByteArray("salt"), rounds),
                  QStringLiteral("pbkdf2-sha256$%1$c2FsdA==$").arg(rounds) + QString::fromLatin1(expected.toBase64()));
    }
    // A password longer than a hash block is hashed first; one of exactly a block is not; a salt of
    // 52 bytes and the block number fill a block to where its length would go: the padding spills over.
    struct Vector {
        QString password;
        QByteArray salt;
        int rounds;
        const char* key;
    };
    // SHA-256 works on blocks of 64 bytes. The first password has 90 characters, so it is over a
    // block. In the second vector the salt's 52 bytes and the 4-byte block number make 56, leaving
    // 8 for the length and none for the padding byte that must come first, so another block is
    // needed.
    const Vector vectors[] = {
        {QStringLiteral("长密码").repeated(30), "0123456789abcdef", 3,
         "eb1425f148b4eda3fc8f63d9a9128ca25d1f3a50d96d2c12e9b155d76d562ed9"},
        {QString(64, u'a'), QByteArray("salt").repeated(13), 2,
         "b33cc55418a5e0cb590c66131793e62371c802ff6aec6a13723d79102a74ed85"},
    };
    // Both the processor's SHA instructions (where it has them) and the portable rounds give them.
    struct ShaScope {
        // UseProcessorSha hands back a value that the destructor passes in again, so the switch
        // doesn't stay changed for later tests. The true given here is replaced at once by the
        // loop below.
        bool had = mdlPassword::UseProcessorSha(true);
        ~ShaScope() { mdlPassword::UseProcessorSha(had); }
    } scope;
    for (bool processor : {true, false}) {
        mdlPassword::UseProcessorSha(processor);
        for (const Vector& v : vectors) {
            const QString h = mdlPassword::HashPassword(v.password, v.salt, v.rounds);
            // Fields count from 0, so section 3 is the key. It is compared as hex because the
            // vectors are written that way.
            EXPECT_EQ(QByteArray::fromBase64(h.section(QLatin1Char('$'), 3).toLatin1()).toHex(), QByteArray(v.key))
                << processor << ' ' << v.password.size();
        }
        EXPECT_EQ(mdlPassword::HashPassword(QStringLiteral("password"), QByteArray("salt"), 4096),
                  QStringLiteral("pbkdf2-sha256$4096$c2FsdA==$xeR41ZKIyEGqUw22hFxMjZYok6ABzk4RpJY4c6qYE0o="))
            << processor;
    }
}

// One row of the table: a stored text, what the user types, and the expected answer. The rehash
// value is compared only in rows that match.
struct Case {
    const char* name;
    QString stored;
    QString typed;
    bool matches;
    bool rehash;
};

// A hash stored in the program's form with its parts replaced.
QString hashText(const QString& iterations, const QByteArray& salt, const QByteArray& key) {
    // Nothing is checked here, and the count is passed as text, so rows can hold values such as
    // "-120000".
    return QStringLiteral("pbkdf2-sha256$") + iterations + QLatin1Char('$') + QString::fromLatin1(salt.toBase64()) +
           QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

TEST(PasswordHash, StoredFormsTable) {
    const QByteArray salt("0123456789abcdef");
    const QString good = mdlPassword::HashPassword(QStringLiteral("pw"), salt, mdlPassword::kIterations);
    const QByteArray key = QByteArray::fromBase64(good.section(QLatin1Char('$'), 3).toLatin1());
    // The rows below cut this key to 4 bytes or double it to 64, which only means something if it
    // is the full 32 bytes of a SHA-256 result.
    ASSERT_EQ(key.size(), 32);
    // A consistent hash of the right password, with the same salt as the good one. Only its count
    // of 1000 differs, so that alone must get it refused.
    const QString cheap = mdlPassword::HashPassword(QStringLiteral("pw"), salt, 1000);
    // The same key cut short: compared on its own length it would match the password.
    const QString shortKey = hashText(QString::number(mdlPassword::kIterations), salt, key.left(4));
    // The key is really derived from the 4-byte salt, so the salt's length is the only ground for
    // refusal.
    const QString shortSalt = mdlPassword::HashPassword(QStringLiteral("pw"), salt.left(4), mdlPassword::kIterations);
    const QString old = mdlString::EncodeText(QStringLiteral("old"));
    // An old-form match asks for a rehash, while a hash with the program's own count and sizes
    // doesn't. In the doubled-key row the first 32 bytes are the right key, so comparing only that
    // many would wrongly accept it.
    const Case cases[] = {
        {"program's hash", good, QStringLiteral("pw"), true, false},
        {"program's hash wrong", good, QStringLiteral("pw2"), false, false},
        {"old form", old, QStringLiteral("old"), true, true},
        {"old form wrong", old, QStringLiteral("OLD"), false, false},
        {"old form stored with blanks", mdlString::EncodeText(QStringLiteral(" old ")), QStringLiteral("old"),
         true, true},
        {"old form empty", QString(), QString(), true, true},
        {"old form empty, typed", QString(), QStringLiteral("x"), false, false},
        {"locked row", QStringLiteral("!"), QString(), false, false},
        {"locked row with text", QStringLiteral("!abc"), QStringLiteral("abc"), false, false},
        {"damaged hash", QStringLiteral("pbkdf2-sha256$x$y$z"), QString(), false, false},
        {"hash with a missing part", QStringLiteral("pbkdf2-sha256$1000$c2FsdA=="), QString(), false, false},
        // A malformed old-form text decodes to nothing; it must not stand for the empty password.
        {"undecodable old form", QStringLiteral("#%"), QString(), false, false},
        {"undecodable old form, odd length", QStringLiteral("中"), QString(), false, false},
        {"odd old form of one letter", QStringLiteral("A"), QString(), false, false},
        {"odd old form of one letter, typed", QStringLiteral("A"), QStringLiteral("A"), false, false},
        {"old form with a letter added", old + QLatin1Char('A'), QStringLiteral("old"), false, false},
        {"old form cut by a letter", old.chopped(1), QStringLiteral("ol"), false, false},
        {"cheaper hash", cheap, QStringLiteral("pw"), false, false},
        {"short key", shortKey, QStringLiteral("pw"), false, false},
        {"short salt", shortSalt, QStringLiteral("pw"), false, false},
        {"key longer than the program's", hashText(QString::number(mdlPassword::kIterations), salt, key + key),
         QStringLiteral("pw"), false, false},
        {"huge count", hashText(QStringLiteral("2000000000"), salt, key), QStringLiteral("pw"), false, false},
        {"count past the bound", hashText(QString::number(mdlPassword::kMaxIterations + 1), salt, key),
         QStringLiteral("pw"), false, false},
        {"negative count", hashText(QStringLiteral("-120000"), salt, key), QStringLiteral("pw"), false, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a matching row fails if VerifyPassword
        // leaves it unset.
        bool rehash = !c.rehash;
        EXPECT_EQ(mdlPassword::VerifyPassword(c.stored, c.typed, &rehash), c.matches) << c.name;
        if (c.matches) {
            EXPECT_EQ(rehash, c.rehash) << c.name;
        }
    }
    EXPECT_EQ(mdlPassword::FormOf(QStringLiteral("!")), StoredForm::Locked);
    // An empty stored text is a valid old form meaning the empty password, not damage. That is why
    // the table's empty row matches and asks for a rehash.
    EXPECT_EQ(mdlPassword::FormOf(QString()), StoredForm::OldText);
    EXPECT_EQ(mdlPassword::FormOf(mdlString::EncodeText(QStringLiteral("abc"))), StoredForm::OldText);
    EXPECT_EQ(mdlPassword::FormOf(QStringLiteral("#%")), StoredForm::Damaged);
    EXPECT_EQ(mdlPassword::FormOf(QStringLiteral("pbkdf2-sha256$x$y$z")), StoredForm::Damaged);
    // Damaged covers more than unreadable text: a well-formed hash with too low a count, a short
    // key or a short salt is classed the same way.
    for (const QString& damaged : {QStringLiteral("A"), cheap, shortKey, shortSalt})
        EXPECT_EQ(mdlPassword::FormOf(damaged), StoredForm::Damaged) << damaged.toStdString();
}

} // namespace
