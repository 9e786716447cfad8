/*
 * Builds a finite field as a pair of log and exponent tables and computes Reed-Solomon check
 * symbols over it. The field's Init must succeed first: it walks the powers of a generator with
 * the table-free MultiplyIn, after which products, quotients and inverses are sums and differences
 * of logs. The coder only points to its field, which must stay alive; its Init multiplies out the
 * generator polynomial and Encode divides the data by it.
 */
#include "media/finite_field.h"

#include "platform/vb/vb_error.h"

#include <cmath>
#include <vector>

namespace {

[[noreturn]] void RaiseRange() {
    vb::Err().Raise(vb::ErrNo::SubscriptOutOfRange, QStringLiteral("下标越界"));
}

// An element of a field of q elements (q 0 before the first set-up); the tables are never read
// beyond it.
void CheckElement(int x, int q) {
    if (x < 0 || x >= clsFiniteField::kTableSize || (q >= 2 && x >= q)) RaiseRange();
}

bool PowerOfTwo(int q) {
    return q > 0 && (q & (q - 1)) == 0;
}

// a·b in the field of q elements without tables; a and b are elements (0..q-1).
int MultiplyIn(int q, int modulus, int a, int b) {
    if (a == 0 || b == 0) return 0;
    if (q == 2) return 1;
    if (!PowerOfTwo(q)) return int(qint64(a) * b % q);
    int r = 0;
    // Shift and add: a doubles while b halves, and r takes a for each set bit of b. When doubling
    // sets bit q, the XOR with the modulus reduces a; with q 256 and modulus 285, 128·2 becomes
    // 256 ^ 285 = 29.
    for (;;) {
        if (b & 1) {
            r ^= a;
            b &= ~1;
        }
        if (b == 0) return r;
        b >>= 1;
        a <<= 1;
        if (a & q) a = (a ^ modulus) & (q - 1);
    }
}

// The exponents (q-1)/p for the distinct primes p dividing q - 1.
std::vector<int> GeneratorExponents(int q) {
    const int n = q - 1;
    std::vector<int> exponents;
    int m = n;
    if (m % 2 == 0) {
        exponents.push_back(n / 2);
        while (m % 2 == 0)
            m /= 2;
    }
    // The bound follows the shrinking m, and a rest above 1 is itself the last prime. For q = 256,
    // 255 yields 85 (from 3) and 51 (from 5), then 17 remains and yields 15.
    for (int j = 3; m > 1 && j <= int(std::lround(std::sqrt(double(m)))) + 2; j += 2) {
        if (m % j != 0) continue;
        exponents.push_back(n / j);
        while (m % j == 0)
            m /= j;
    }
    if (m > 1) exponents.push_back(n / m);
    return exponents;
}

int FindGeneratorIn(int q, int modulus) {
    if (q == 2) return 1;
    const std::vector<int> exponents = GeneratorExponents(q);
    // g is primitive when none of its powers (q-1)/p is 1; squares[i] is g^(2^i), and 14 of them
    // cover exponents below 16384. In the field of 7 the exponents are 3 and 2: 2^3 = 1 rules out
    // 2, while 3^3 = 6 and 3^2 = 2 let 3 through.
    for (int g = 2; g < q; ++g) {
        int squares[14];
        squares[0] = g;
        for (int i = 1; i < 14; ++i)
            squares[i] = MultiplyIn(q, modulus, squares[i - 1], squares[i - 1]);
        bool primitive = true;
        for (int e : exponents) {
            int power = 1;
            for (int i = 0; i < 14; ++i)
                if (e & (1 << i)) power = MultiplyIn(q, modulus, power, squares[i]);
            if (power == 1) {
                primitive = false;
                break;
            }
        }
        if (primitive) return g;
    }
    return 0;
}

} // namespace

int clsFiniteField::FindGenerator() const {
    return Ready() ? FindGeneratorIn(m_size, m_modulus) : 0;
}

bool clsFiniteField::Init(int size, int modulus, int generator) {
    if (size < 2 || size > kTableSize) return false;
    if (size == 2) {
        m_size = m_modulus = 2;
        m_generator = 1;
        m_log[0] = m_log[1] = 0;
        m_exp[0] = m_exp[1] = 1;
        return true;
    }
    if (PowerOfTwo(size)) {
        // The polynomial must carry the x^m term and nothing above it.
        if (modulus < size || modulus >= 2 * size) return false;
    } else {
        modulus = size;
    }
    if (generator == 0) generator = FindGeneratorIn(size, modulus);
    if (generator < 1 || generator >= size) return false;
    // Built aside first: a generator whose powers repeat before q - 1 (no field, or no primitive
    // element) leaves the present field as it was.
    std::array<qint16, kTableSize> log = m_log;
    std::array<qint16, kTableSize> exp = m_exp;
    log[0] = log[1] = 0;
    // exp[q-1] repeats exp[0] because Inverse(1) reads index (q-1) - 0.
    exp[0] = exp[size - 1] = 1;
    log[generator] = 1;
    exp[1] = qint16(generator);
    int x = generator;
    for (int i = 2; i <= size - 2; ++i) {
        x = MultiplyIn(size, modulus, x, generator);
        if (x <= 1) return false;
        log[x] = qint16(i);
        exp[i] = qint16(x);
    }
    if (MultiplyIn(size, modulus, x, generator) != 1) return false;
    m_size = size;
    m_modulus = modulus;
    m_generator = generator;
    m_log = log;
    m_exp = exp;
    return true;
}

int clsFiniteField::Add(int a, int b) const {
    if (Binary()) return a ^ b;
    // Both operands must already be elements, which keeps the sum below 2q so that one subtraction
    // is enough: in the field of 7, 5 + 4 = 9 becomes 2.
    const int s = a + b;
    return s >= m_size ? s - m_size : s;
}

int clsFiniteField::Negate(int a) const {
    if (Binary()) return a;
    return a == 0 ? 0 : m_size - a;
}

int clsFiniteField::Subtract(int a, int b) const {
    if (Binary()) return a ^ b;
    const int d = a - b;
    return d < 0 ? d + m_size : d;
}

int clsFiniteField::Multiply(int a, int b) const {
    CheckElement(a, m_size);
    CheckElement(b, m_size);
    if (a == 0 || b == 0 || !Ready()) return 0;
    // Logs add modulo q - 1. With 256 elements, modulus 285 and generator 2, 128·2 has logs 7 + 1
    // = 8, and exp[8] is 29. Zero has no log, so it is answered before this point.
    int s = m_log[a] + m_log[b];
    if (s >= m_size - 1) s -= m_size - 1;
    return m_exp[s];
}

int clsFiniteField::Divide(int a, int b) const {
    CheckElement(a, m_size);
    CheckElement(b, m_size);
    if (a == 0 || b == 0 || !Ready()) return 0;
    int d = m_log[a] - m_log[b];
    if (d < 0) d += m_size - 1;
    return m_exp[d];
}

int clsFiniteField::Inverse(int a) const {
    CheckElement(a, m_size);
    if (a == 0 || !Ready()) return 0;
    return m_exp[(m_size - 1) - m_log[a]];
}

int clsFiniteField::Log(int x) const {
    // Passing size 0 allows the whole table, not just the present field. Log(0) gives 0, the same
    // as Log(1).
    CheckElement(x, 0);
    return m_log[x];
}

int clsFiniteField::Exp(int i) const {
    if (!Ready()) return 0;
    int r = i % (m_size - 1);
    if (r < 0) r += m_size - 1;
    return m_exp[r];
}

int clsFiniteField::MultiplyDirect(int a, int b) const {
    if (!Ready()) return 0;
    if (a < 0 || a >= m_size || b < 0 || b >= m_size) RaiseRange();
    return MultiplyIn(m_size, m_modulus, a, b);
}

qint64 clsFiniteField::EuclidCoefficient(int a) const {
    qint64 s = 1, sPrev = 0, u = m_size, v = a;
    // a must not be 0, as it is the first divisor. Throughout, s·a equals v modulo the size. For 3
    // modulo 7, the first round leaves s = -2 and v = 1, the second ends the loop, and -2 becomes
    // 5: 3·5 = 15 = 1.
    for (;;) {
        const qint64 t = u / v, w = u % v, sNext = sPrev - s * t;
        if (w == 0) break;
        sPrev = s;
        s = sNext;
        u = v;
        v = w;
    }
    s %= m_size;
    return s < 0 ? s + m_size : s;
}

int clsFiniteField::InverseDirect(int a) const {
    if (!Ready() || a == 0) return 0;
    if (m_size == 2) return 1;
    if (Binary()) return 0;
    if (a < 0 || a >= m_size) RaiseRange();
    return int(EuclidCoefficient(a));
}

int clsFiniteField::DivideDirect(int a, int b) const {
    if (!Ready() || a == 0 || b == 0) return 0;
    if (m_size == 2) return 1;
    if (Binary()) return 0;
    if (a < 0 || a >= m_size || b < 0 || b >= m_size) RaiseRange();
    return int(qint64(a) * EuclidCoefficient(b) % m_size);
}

int clsReedSolomon::GenPoly(int i) const {
    if (i < 0 || i >= kMaxLength) RaiseRange();
    return m_genPoly[i];
}

bool clsReedSolomon::Init(int dataLength, int eccLength, const clsFiniteField* field, int generator,
                          int firstRoot) {
    if (dataLength < 1 || eccLength < 1 || dataLength + eccLength > kMaxLength || firstRoot < 0) return false;
    if (field) m_field = field;
    if (!m_field) return false;
    const clsFiniteField& f = *m_field;
    if (generator == 0) generator = m_generator != 0 ? m_generator : f.Generator();
    if (generator == 0) return false;
    m_dataLength = dataLength;
    m_eccLength = eccLength;
    m_generator = generator;
    m_firstRoot = firstRoot;
    // r = α^b by square and multiply.
    int r = 1, square = generator;
    for (int e = firstRoot; e > 0; e >>= 1) {
        if (e & 1) r = f.Multiply(r, square);
        square = f.Multiply(square, square);
    }
    m_genPoly.fill(0);
    m_genPoly[0] = f.Negate(r);
    m_genPoly[1] = 1;
    int power = 1; // α^(i-1)
    // Each round multiplies the product so far by (x + t), t being the negated root α^(b+i-1). j
    // runs downwards because coefficient j still needs the old j - 1. With b = 0 and α = 2 in a
    // field of 256, the second round turns 1 + x into 2 + 3x + x².
    for (int i = 2; i <= eccLength; ++i) {
        power = f.Multiply(power, generator);
        const int t = f.Multiply(f.Negate(r), power);
        m_genPoly[i] = 1;
        for (int j = i - 1; j >= 1; --j)
            m_genPoly[j] = f.Add(m_genPoly[j - 1], f.Multiply(m_genPoly[j], t));
        m_genPoly[0] = f.Multiply(m_genPoly[0], t);
    }
    return true;
}

void clsReedSolomon::Encode(std::span<qint32> symbols) const {
    const int k = m_dataLength, n = m_eccLength;
    if (!m_field || k < 1) return;
    if (symbols.size() < size_t(n + k)) RaiseRange();
    const clsFiniteField& f = *m_field;
    std::array<qint32, kMaxLength> work{};
    for (int i = 0; i < k; ++i)
        work[n + i] = symbols[n + i];
    // Long division of the data times x^n by g. The leading term at n + i is not cleared, since no
    // later round reads it.
    for (int i = k - 1; i >= 0; --i) {
        const int c = work[n + i];
        for (int j = 0; j < n; ++j)
            work[i + j] = f.Subtract(work[i + j], f.Multiply(c, m_genPoly[j]));
    }
    // The negated remainder makes data and check symbols together a multiple of g.
    for (int j = 0; j < n; ++j)
        symbols[j] = f.Negate(work[j]);
}
