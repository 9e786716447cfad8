#include "security/password_hash.h"

#include "core/password_text.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QtEndian>
#include <QRandomGenerator>
#include <QStringList>

namespace mdlPassword {

namespace {

const QString kPrefix = QStringLiteral("pbkdf2-sha256$");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parseHash(const QString& stored, ParsedHash* out) {
    if (!stored.startsWith(kPrefix)) return false;
    const QStringList parts = stored.mid(kPrefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 3) return false;
    bool ok = false;
    const int iterations = parts[0].toInt(&ok);
    // A cost outside the range is damage or a trap: one login must not cost minutes.
    if (!ok || iterations < kIterations || iterations > kMaxIterations) return false;
    const auto salt =
        QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A short key would match more than one password; a short salt is not one this program wrote.
    if (!salt || !key || salt.decoded.size() != kSaltBytes || key.decoded.size() != kKeyBytes) return false;
    *out = {iterations, salt.decoded, key.decoded};
    return true;
}

// PBKDF2 with HMAC-SHA-256 over Qt Core's HMAC: the network library, which has it too, is not
// loaded before the login for this alone.
QByteArray derive(const QString& plain, const QByteArray& salt, int iterations, int length) {
    QMessageAuthenticationCode hmac(QCryptographicHash::Sha256, plain.toUtf8());
    QByteArray key;
    QByteArray index(4, Qt::Uninitialized);
    for (quint32 block = 1; key.size() < length; ++block) {
        hmac.reset();
        hmac.addData(salt);
        qToBigEndian(block, index.data());
        hmac.addData(index);
        QByteArray u = hmac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            hmac.reset();
            hmac.addData(u);
            u = hmac.result();
            for (qsizetype j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        key += t;
    }
    return key.left(length);
}

// Compares without stopping at the first difference, so timing tells nothing about the key.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

StoredForm FormOf(const QString& stored) {
    if (stored.startsWith(kPrefix)) {
        ParsedHash h;
        return parseHash(stored, &h) ? StoredForm::Hash : StoredForm::Damaged;
    }
    if (stored.startsWith(QLatin1Char('!'))) return StoredForm::Locked;
    // The old form writes two characters a byte: an odd length is a cut text, never the empty password.
    if (stored.size() % 2 != 0) return StoredForm::Damaged;
    bool ok = false;
    mdlString::DecodeText(stored, &ok);
    return ok ? StoredForm::OldText : StoredForm::Damaged;
}

QString HashPassword(const QString& plain, const QByteArray& salt, int iterations) {
    const QByteArray key = derive(plain, salt, iterations, kKeyBytes);
    return kPrefix + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64()) +
           QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

QString HashPassword(const QString& plain) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    return HashPassword(plain, salt, kIterations);
}

bool VerifyPassword(const QString& stored, const QString& typed, bool* needsRehash) {
    if (needsRehash) *needsRehash = false;
    switch (FormOf(stored)) {
    case StoredForm::Locked:
    case StoredForm::Damaged:
        return false;
    case StoredForm::Hash: {
        ParsedHash h;
        if (!parseHash(stored, &h)) return false; // a damaged hash never matches
        return sameBytes(derive(typed, h.salt, h.iterations, kKeyBytes), h.key);
    }
    case StoredForm::OldText:
        break;
    }
    // The old form compares the decoded, trimmed text exactly.
    bool decoded = false;
    const QString plain = mdlString::DecodeText(stored, &decoded);
    if (!decoded || plain.trimmed() != typed) return false;
    if (needsRehash) *needsRehash = true;
    return true;
}

} // namespace mdlPassword
