/*
 * Turns passwords into salted PBKDF2 texts and checks typed passwords against stored ones.
 * VerifyPassword first asks FormOf what kind of text it has: a whole hash is parsed and its key
 * derived again with the stored salt and cost, an old-form text is decoded and compared, and the
 * rest is refused. Both hashing and checking go through derive, which runs on a small SHA-256
 * class that picks processor instructions or portable rounds for each block. The two block
 * functions must give identical results, since a hash made with one is checked with the other.
 */
#include "security/password_hash.h"

#include "core/password_text.h"

#include <QtEndian>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace mdlPassword {

namespace {

// The trailing "$" belongs to the prefix, so what follows it splits into exactly three parts:
// cost, salt and key.
const QString kPrefix = QStringLiteral("pbkdf2-sha256$");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// Writes to out only on success. A well-formed text looks like "pbkdf2-sha256$120000$" followed by
// 24 base64 characters for the 16-byte salt, "$" and 44 for the 32-byte key.
bool parseHash(const QString& stored, ParsedHash* out) {
    if (!stored.startsWith(kPrefix)) return false;
    const QStringList parts = stored.mid(kPrefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 3) return false;
    bool ok = false;
    // toInt also reports failure for a number too large for int. The lower limit is the cost of
    // new hashes itself: 120000 is read and 119999 is not, so changing kIterations also changes
    // which stored rows can be read.
    const int iterations = parts[0].toInt(&ok);
    // A cost outside the range is damage or a trap: one login must not cost minutes.
    if (!ok || iterations < kIterations || iterations > kMaxIterations) return false;
    // By default Qt skips characters that are not base64; this option makes the decoding fail
    // instead, so an altered text is not read as a different salt or key.
    const auto salt =
        QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A short key would match more than one password; a short salt is not one this program wrote.
    if (!salt || !key || salt.decoded.size() != kSaltBytes || key.decoded.size() != kKeyBytes) return false;
    *out = {iterations, salt.decoded, key.decoded};
    return true;
}

// Both block functions read this table: the portable one by index, the other four entries at a
// time. Order and 32-bit width therefore matter to both.
constexpr quint32 kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31, since a shift by 32 is undefined; the calls here use 2 to 25.
quint32 rotr(quint32 x, int n) { return (x >> n) | (x << (32 - n)); }

// Mixes one 64-byte block into the state. All additions rely on unsigned wrap-around.
void compressPortable(quint32 state[8], const uchar block[64]) {
    quint32 w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = qFromBigEndian<quint32>(block + 4 * i);
    // Each further word depends on four earlier ones: w[16] is made from w[0], w[1], w[9] and
    // w[14], so the words must be filled in ascending order.
    for (int i = 16; i < 64; ++i) {
        const quint32 s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const quint32 s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    quint32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const quint32 t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const quint32 t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The block's result is added to the old state, not put in its place; that links each block to
    // those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#if defined(__x86_64__) || defined(__i386__)
// The processor's SHA-256 rounds, two at a time; the state is kept as ABEF and CDGH halves.
__attribute__((target("sha,ssse3,sse4.1"))) void compressSha(quint32 h[8], const uchar block[64]) {
    // Reverses the bytes within each 32-bit word, because the message is big-endian and the
    // registers are little-endian.
    const __m128i order = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The instructions want the state as A B E F and C D G H, highest lane first. The two shuffles
    // give C D A B and E F G H; the align and the blend then regroup them.
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);
    const __m128i abef = state0, cdgh = state1;
    __m128i w[4];
    for (int g = 0; g < 16; ++g) {
        // The four registers form a ring holding the latest 16 schedule words. For g = 4, cur is
        // w[0] with words 0 to 3, prev is w[3] with words 12 to 15, and cur becomes words 16 to
        // 19.
        __m128i& cur = w[g & 3];
        if (g < 4) {
            cur = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * g)), order);
        } else {
            // cur holds the words of four groups back; the words of one and two groups back finish it.
            const __m128i& prev = w[(g - 1) & 3];
            cur = _mm_sha256msg1_epu32(cur, w[(g - 3) & 3]);
            cur = _mm_add_epi32(cur, _mm_alignr_epi8(prev, w[(g - 2) & 3], 4));
            cur = _mm_sha256msg2_epu32(cur, prev);
        }
        __m128i msg = _mm_add_epi32(cur, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
        // Each call does two rounds and returns the new A B E F, while the old A B E F serves as
        // the next C D G H. After the second call both variables hold their own halves again.
        state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
        // The instruction reads only the two low lanes, so the upper two words are moved down for
        // the second pair of rounds.
        msg = _mm_shuffle_epi32(msg, 0x0E);
        state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
    }
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);
    // Undoes the regrouping from the start, so h is stored again as A to H and the portable
    // function could continue from it.
    tmp = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_blend_epi16(tmp, state1, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), _mm_alignr_epi8(state1, tmp, 8));
}

// All three features are needed, because compressSha uses SSSE3 and SSE4.1 instructions besides
// the SHA ones.
bool processorHasSha() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1)) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
}
#else
void compressSha(quint32 h[8], const uchar block[64]) { compressPortable(h, block); }
bool processorHasSha() { return false; }
#endif

// Read for each block. Relaxed order is enough, because both functions leave the same state and a
// switch in the middle of a hash does not change its result.
std::atomic<bool> useSha{processorHasSha()};

// SHA-256 whose state can be copied: HMAC's two keyed states are made once per derivation and each
// round starts from copies, two compressions a round where Qt's HMAC takes four and allocates.
class Sha256 {
public:
    // Between calls used_ stays below 64, as a full block is compressed at once. A size of 0 does
    // nothing, so a null pointer is allowed with it; derive relies on that.
    void add(const uchar* data, size_t size) {
        length_ += size;
        while (size > 0) {
            const size_t take = qMin(size, sizeof block_ - used_);
            memcpy(block_ + used_, data, take);
            used_ += take;
            data += take;
            size -= take;
            if (used_ == sizeof block_) {
                compress();
                used_ = 0;
            }
        }
    }
    // Ends the message, so the object must not be added to afterwards; derive finishes copies for
    // this reason.
    void finish(uchar out[32]) {
        const quint64 bits = length_ * 8;
        block_[used_++] = 0x80;
        // The last 8 bytes of the final block hold the length in bits. A tail of 55 bytes plus the
        // 0x80 marker makes 56 and still fits; 56 bytes make 57 and need one more block.
        if (used_ > 56) {
            memset(block_ + used_, 0, sizeof block_ - used_);
            compress();
            used_ = 0;
        }
        memset(block_ + used_, 0, 56 - used_);
        qToBigEndian(bits, block_ + 56);
        compress();
        for (int i = 0; i < 8; ++i)
            qToBigEndian(h_[i], out + 4 * i);
    }

private:
    void compress() {
        if (useSha.load(std::memory_order_relaxed))
            compressSha(h_, block_);
        else
            compressPortable(h_, block_);
    }

    quint32 h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uchar block_[64] = {};
    size_t used_ = 0;
    quint64 length_ = 0;
};

// PBKDF2 with HMAC-SHA-256, on the copyable SHA-256 above: the network library, which has HMAC too,
// is not loaded before the login for this alone.
QByteArray derive(const QString& plain, const QByteArray& salt, int iterations, int length) {
    const QByteArray secret = plain.toUtf8();
    uchar pad[64] = {};
    // HMAC's key fills one 64-byte block: a longer password is replaced by its 32-byte hash, a
    // shorter one is followed by the zeros already in pad.
    if (secret.size() > 64) {
        Sha256 hash;
        hash.add(reinterpret_cast<const uchar*>(secret.constData()), size_t(secret.size()));
        hash.finish(pad);
    } else {
        memcpy(pad, secret.constData(), size_t(secret.size()));
    }
    Sha256 inner, outer;
    uchar keyed[64];
    for (int i = 0; i < 64; ++i)
        keyed[i] = uchar(pad[i] ^ 0x36);
    inner.add(keyed, 64);
    for (int i = 0; i < 64; ++i)
        keyed[i] = uchar(pad[i] ^ 0x5c);
    outer.add(keyed, 64);
    // out may be the same buffer as message, as in the loop below: the message is fully absorbed
    // before out is written.
    const auto hmac = [&](const uchar* message, size_t size, const uchar* more, size_t moreSize, uchar out[32]) {
        Sha256 in = inner;
        in.add(message, size);
        in.add(more, moreSize);
        uchar digest[32];
        in.finish(digest);
        Sha256 out2 = outer;
        out2.add(digest, 32);
        out2.finish(out);
    };
    QByteArray key;
    // Each pass yields 32 bytes, and the block number starts at 1. The 32-byte key used here takes
    // one pass; a length of 40 would take two and be cut.
    for (quint32 block = 1; key.size() < length; ++block) {
        uchar index[4];
        qToBigEndian(block, index);
        uchar u[32], t[32];
        hmac(reinterpret_cast<const uchar*>(salt.constData()), size_t(salt.size()), index, 4, u);
        memcpy(t, u, 32);
        // Starts at 1 because the call with the salt already counts as the first iteration.
        for (int i = 1; i < iterations; ++i) {
            hmac(u, 32, nullptr, 0, u);
            for (int j = 0; j < 32; ++j)
                t[j] ^= u[j];
        }
        key.append(reinterpret_cast<const char*>(t), 32);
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

// Asking for the instructions on a processor without them leaves the portable rounds in use.
// Passing the returned value back restores the earlier setting.
bool UseProcessorSha(bool on) {
    const bool had = useSha.load();
    useSha.store(on && processorHasSha());
    return had;
}

// The prefix is tested first, so a damaged hash is reported as such and is never tried as old-form
// text.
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

// Checks neither argument: a salt of another size than 16 bytes, or a cost outside the accepted
// range, gives a text that parseHash refuses.
QString HashPassword(const QString& plain, const QByteArray& salt, int iterations) {
    const QByteArray key = derive(plain, salt, iterations, kKeyBytes);
    return kPrefix + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64()) +
           QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

QString HashPassword(const QString& plain) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Fills the salt as four 32-bit numbers, so kSaltBytes must stay a multiple of 4 or the last
    // bytes would be left uninitialised.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    return HashPassword(plain, salt, kIterations);
}

bool VerifyPassword(const QString& stored, const QString& typed, bool* needsRehash) {
    // Cleared before anything else, so the caller can read it after every outcome.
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
    // Only the stored side is trimmed here: a stored "abc " matches a typed "abc", but a typed
    // "abc " matches nothing, so callers trim first.
    if (!decoded || plain.trimmed() != typed) return false;
    if (needsRehash) *needsRehash = true;
    return true;
}

} // namespace mdlPassword
