/*
 * Checks finite-field arithmetic and the Reed-Solomon encoder that runs on it. Results from the
 * tables are compared with the direct calculation, in a binary field and in prime fields, and
 * set-ups that Init must refuse are tried as well. The encoder tests set up a field first and pass
 * its address to the encoder, whose own Init must succeed before Encode. Encoded blocks are then
 * compared with known check symbols, or evaluated at the roots of the generator polynomial, where
 * a proper block gives zero.
 */
#include "media/finite_field.h"

#include "platform/vb/vb_error.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

clsFiniteField QrField() {
    clsFiniteField f;
    // EXPECT rather than ASSERT: a gtest ASSERT returns without a value, which a function
    // returning a field cannot do.
    EXPECT_TRUE(f.Init(256, 285, 2));
    return f;
}

// c(x) = Σ symbols[i]·x^i at x.
int Evaluate(const clsFiniteField& f, const std::vector<qint32>& symbols, int x) {
    int value = 0;
    // Horner's rule from the highest power down: symbols {1, 2, 3} give (3·x + 2)·x + 1, so no
    // power of x is computed separately. An empty vector gives 0.
    for (int i = int(symbols.size()) - 1; i >= 0; --i)
        value = f.Add(f.Multiply(value, x), symbols[i]);
    return value;
}

} // namespace

TEST(FiniteField, QrFieldTablesAgreeWithDirectArithmetic) {
    const clsFiniteField f = QrField();
    EXPECT_EQ(f.Size(), 256);
    EXPECT_EQ(f.Modulus(), 285);
    EXPECT_EQ(f.Generator(), 2);
    EXPECT_EQ(f.Exp(1), 2);
    // The eighth power is the first that needs reducing: 256 xor 285 = 29.
    EXPECT_EQ(f.Exp(8), 29);
    EXPECT_EQ(f.Exp(255), 1);
    EXPECT_EQ(f.Log(29), 8);
    // Exponents wrap modulo 255, the number of non-zero elements, so -1 means 254 and -255 means
    // 0.
    EXPECT_EQ(f.Exp(-1), f.Exp(254));
    EXPECT_EQ(f.Exp(-255), 1);
    for (int a = 0; a < 256; ++a) {
        EXPECT_EQ(f.Add(a, a), 0);
        EXPECT_EQ(f.Negate(a), a);
        if (a > 0) {
            EXPECT_EQ(f.Multiply(a, f.Inverse(a)), 1) << a;
        }
        for (int b = 0; b < 256; ++b) {
            const int product = f.Multiply(a, b);
            // ASSERT ends the test at the first wrong pair instead of reporting up to 65,536 of
            // them.
            ASSERT_EQ(product, f.MultiplyDirect(a, b)) << a << "·" << b;
            if (b > 0) {
                ASSERT_EQ(f.Divide(product, b), a) << a << "·" << b;
            }
        }
    }
    // Division is only defined through the tables in a binary field.
    EXPECT_EQ(f.InverseDirect(7), 0);
    EXPECT_EQ(f.DivideDirect(7, 3), 0);
}

TEST(FiniteField, PrimeFields) {
    clsFiniteField f;
    // Modulus 0 lets the prime size serve as modulus, and generator 0 has one searched for. Powers
    // of 2 modulo 7 repeat as 2, 4, 1, while those of 3 reach all six non-zero elements.
    ASSERT_TRUE(f.Init(7, 0, 0));
    EXPECT_EQ(f.Modulus(), 7);
    EXPECT_EQ(f.Generator(), 3); // 2 is not primitive modulo 7
    EXPECT_EQ(f.FindGenerator(), 3);
    EXPECT_EQ(f.Inverse(3), 5);
    EXPECT_EQ(f.InverseDirect(3), 5);
    EXPECT_EQ(f.Add(5, 4), 2);
    EXPECT_EQ(f.Subtract(2, 5), 4);
    EXPECT_EQ(f.Negate(0), 0);
    EXPECT_EQ(f.Negate(2), 5);

    // The largest prime the tables hold.
    ASSERT_TRUE(f.Init(16381, 0, 0));
    for (int a : {1, 2, 3, 999, 8190, 16380}) {
        EXPECT_EQ(f.Inverse(a), f.InverseDirect(a)) << a;
        EXPECT_EQ(f.Multiply(a, f.Inverse(a)), 1) << a;
        for (int b : {1, 5, 4096, 16379}) {
            EXPECT_EQ(f.Multiply(a, b), f.MultiplyDirect(a, b)) << a << "·" << b;
            EXPECT_EQ(f.Divide(a, b), f.DivideDirect(a, b)) << a << "/" << b;
        }
    }

    // The only non-zero element here is 1, so it must be the generator, whatever the two 99s ask
    // for.
    ASSERT_TRUE(f.Init(2, 99, 99));
    EXPECT_EQ(f.Generator(), 1);
    EXPECT_EQ(f.Multiply(1, 1), 1);
    EXPECT_EQ(f.Inverse(1), 1);
    EXPECT_EQ(f.DivideDirect(1, 1), 1);
}

TEST(FiniteField, UnusableSetUpKeepsThePresentField) {
    struct Case {
        int size, modulus, generator;
    };
    const Case cases[] = {
        {1, 0, 0},       {16385, 0, 0},  {256, 0, 2},
        {256, 285, 256}, {256, 285, -1}, {256, 29, 2}, // the polynomial without its x^8 term
        {256, 0x11B, 2}, // irreducible, but 2 is not primitive there: no field of powers of 2
        {6, 0, 0},       // no field has 6 elements
        {7, 0, 2},       // 2 is not primitive modulo 7
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh, working field, so a refused Init that altered anything
        // shows up under its own case.
        clsFiniteField f = QrField();
        EXPECT_FALSE(f.Init(c.size, c.modulus, c.generator))
            << c.size << " " << c.modulus << " " << c.generator;
        EXPECT_EQ(f.Size(), 256);
        EXPECT_EQ(f.Generator(), 2);
        EXPECT_EQ(f.Exp(8), 29);
        EXPECT_EQ(f.Log(29), 8);
    }
    // The same polynomial with its smallest primitive element found.
    clsFiniteField f;
    ASSERT_TRUE(f.Init(256, 0x11B, 0));
    EXPECT_EQ(f.Generator(), 3);
}

TEST(FiniteField, ZeroGivesZeroAndForeignElementsFail) {
    const clsFiniteField f = QrField();
    EXPECT_EQ(f.Multiply(0, 77), 0);
    EXPECT_EQ(f.Multiply(77, 0), 0);
    EXPECT_EQ(f.Divide(77, 0), 0);
    EXPECT_EQ(f.Divide(0, 77), 0);
    EXPECT_EQ(f.Inverse(0), 0);
    EXPECT_EQ(f.Log(0), 0);
    EXPECT_EQ(f.MultiplyDirect(0, 9), 0);
    for (int bad : {-1, 256, 16384}) {
        EXPECT_THROW(f.Multiply(bad, 3), vb::VbError) << bad;
        EXPECT_THROW(f.Divide(3, bad), vb::VbError) << bad;
        EXPECT_THROW(f.Inverse(bad), vb::VbError) << bad;
        EXPECT_THROW(f.MultiplyDirect(bad, 3), vb::VbError) << bad;
    }
    EXPECT_THROW(f.Log(-1), vb::VbError);
    EXPECT_THROW(f.Log(16384), vb::VbError);
    // Log is bounded by the table, not by the field: 16383 passes although this field ends at 255,
    // whereas Multiply already refuses 256.
    EXPECT_NO_THROW(f.Log(16383));
    // A field never set up computes nothing.
    const clsFiniteField empty;
    EXPECT_EQ(empty.Multiply(3, 5), 0);
    EXPECT_EQ(empty.Exp(4), 0);
}

TEST(ReedSolomon, QrGeneratorPolynomialAndWorkedBlock) {
    const clsFiniteField f = QrField();
    clsReedSolomon rs;
    ASSERT_TRUE(rs.Init(16, 7, &f, 0, 0));
    // GenPoly is indexed by power, hence the 7 - i below; the leading coefficient is Exp(0) = 1.
    const int exponents[] = {0, 87, 229, 146, 149, 238, 102, 21}; // highest degree first
    for (int i = 0; i <= 7; ++i)
        EXPECT_EQ(rs.GenPoly(7 - i), f.Exp(exponents[i])) << i;
    EXPECT_EQ(rs.GenPoly(8), 0);
    EXPECT_THROW(rs.GenPoly(1024), vb::VbError);
    EXPECT_THROW(rs.GenPoly(-1), vb::VbError);

    // A null field keeps the one given before. The encoder holds the address passed in, so f has
    // to outlive rs.
    ASSERT_TRUE(rs.Init(16, 10, nullptr, 0, 0));
    EXPECT_EQ(rs.Field(), &f);
    EXPECT_EQ(rs.Generator(), 2);
    const int data[] = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                        0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    const int check[] = {0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};
    // The index is the power of x: check symbols take 0 to 9 and data 10 to 25, first data byte
    // highest. Entries beyond the 26 needed are allowed.
    std::vector<qint32> symbols(256, 0);
    for (int j = 0; j < 16; ++j)
        symbols[25 - j] = data[j];
    rs.Encode(symbols);
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(symbols[9 - j], check[j]) << j;
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ(symbols[25 - j], data[j]);
}

// The encoded block is a multiple of g(x): it vanishes at every root, whatever the field and first root.
TEST(ReedSolomon, CodewordsVanishAtTheRoots) {
    struct Case {
        int size, modulus, k, n, firstRoot;
    };
    // The roots are n successive powers of the generator from firstRoot on; the second case has
    // Exp(7), Exp(8) and Exp(9).
    for (const Case& c : {Case{256, 285, 20, 8, 0}, Case{256, 285, 5, 3, 7}, Case{929, 0, 30, 16, 1},
                          Case{16, 19, 9, 6, 1}}) {
        clsFiniteField f;
        ASSERT_TRUE(f.Init(c.size, c.modulus, 0));
        clsReedSolomon rs;
        ASSERT_TRUE(rs.Init(c.k, c.n, &f, 0, c.firstRoot));
        std::vector<qint32> symbols(size_t(c.k + c.n), 0);
        for (int i = 0; i < c.k; ++i)
            symbols[c.n + i] = (i * 37 + 11) % c.size;
        rs.Encode(symbols);
        for (int j = 0; j < c.n; ++j)
            EXPECT_EQ(Evaluate(f, symbols, f.Exp(c.firstRoot + j)), 0) << c.size << " root " << j;
    }
}

TEST(ReedSolomon, BadSetUpKeepsThePreviousOneAndShortArraysFail) {
    const clsFiniteField f = QrField();
    clsReedSolomon rs;
    EXPECT_FALSE(rs.Init(4, 2, nullptr, 0, 0)); // no field yet
    ASSERT_TRUE(rs.Init(16, 10, &f, 0, 0));
    const int g3 = rs.GenPoly(3);
    // A second field is offered in the refused calls, so that Field() would reveal a pointer
    // replaced before the other arguments were checked.
    clsFiniteField other;
    ASSERT_TRUE(other.Init(7, 0, 0));
    for (auto [k, n, b] :
         {std::tuple{1000, 25, 0}, std::tuple{0, 10, 0}, std::tuple{16, 0, 0}, std::tuple{16, 10, -1}}) {
        EXPECT_FALSE(rs.Init(k, n, &other, 0, b)) << k << " " << n << " " << b;
        EXPECT_EQ(rs.DataLength(), 16);
        EXPECT_EQ(rs.EccLength(), 10);
        EXPECT_EQ(rs.FirstRoot(), 0);
        EXPECT_EQ(rs.Field(), &f);
        EXPECT_EQ(rs.GenPoly(3), g3);
    }
    // Data and check symbols may total 1024: 1000 + 24 just fits, 1000 + 25 above does not.
    EXPECT_TRUE(rs.Init(1000, 24, &f, 0, 0));

    // Too short for n + k entries: nothing written, nothing read beyond the array.
    ASSERT_TRUE(rs.Init(16, 10, &f, 0, 0));
    // One entry short of 16 + 10; the uniform 7s make a partial write visible.
    std::vector<qint32> shortArray(25, 7);
    EXPECT_THROW(rs.Encode(shortArray), vb::VbError);
    EXPECT_EQ(shortArray, std::vector<qint32>(25, 7));
    // Too short even for the 10 check symbols alone.
    std::vector<qint32> tiny(5, 7);
    EXPECT_THROW(rs.Encode(tiny), vb::VbError);
}
