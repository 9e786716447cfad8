#pragma once
// Arithmetic in a finite field (GF(2^m) by a reduction polynomial, or the integers modulo a prime)
// and a systematic Reed-Solomon encoder over it; the QR encoder's error correction uses both.
#include <QtGlobal>

#include <array>
#include <span>

class clsFiniteField {
public:
    // Both tables have this many entries whatever the field, so 16384 elements is the largest field.
    static constexpr int kTableSize = 16384;

    int Size() const { return m_size; }
    int Modulus() const { return m_modulus; }
    int Generator() const { return m_generator; }

    // The smallest primitive element of the field set up by Init (0 when there is none).
    int FindGenerator() const;
    // A size of 2^m takes modulus as the reduction polynomial including the x^m bit; any other size is
    // taken as a prime. generator 0 finds one. False (and nothing changed) for unusable arguments.
    bool Init(int size, int modulus, int generator);

    int Add(int a, int b) const;
    int Negate(int a) const;
    int Subtract(int a, int b) const;
    // Through the tables; 0 when either side is 0 (dividing by 0 gives 0 as well).
    int Multiply(int a, int b) const;
    int Inverse(int a) const;
    int Divide(int a, int b) const;
    int Log(int x) const;
    // α^i for any whole i, negative ones included.
    int Exp(int i) const;
    // Without the tables; the inverse and the division only for prime fields (0 otherwise).
    int MultiplyDirect(int a, int b) const;
    int InverseDirect(int a) const;
    int DivideDirect(int a, int b) const;

private:
    bool Binary() const { return (m_size & (m_size - 1)) == 0; }
    bool Ready() const { return m_size >= 2; }
    // The Euclidean coefficient of a modulo the size: a's inverse in a prime field.
    qint64 EuclidCoefficient(int a) const;

    int m_size = 0;
    int m_modulus = 0;
    int m_generator = 0;
    std::array<qint16, kTableSize> m_log{};
    std::array<qint16, kTableSize> m_exp{};
};

class clsReedSolomon {
public:
    static constexpr int kMaxLength = 1024;

    const clsFiniteField* Field() const { return m_field; }
    void SetField(const clsFiniteField* field) { m_field = field; }
    int Generator() const { return m_generator; }
    // Changes α without building the polynomial again.
    void SetGenerator(int generator) { m_generator = generator; }
    int DataLength() const { return m_dataLength; }
    int EccLength() const { return m_eccLength; }
    int FirstRoot() const { return m_firstRoot; }
    // Coefficient i of the generator polynomial, the constant term first; i outside 0..1023 fails.
    int GenPoly(int i) const;

    // Builds g(x) = (x - α^b)(x - α^(b+1))...(x - α^(b+n-1)) for blocks of k data and n check symbols.
    // field null keeps the present field; generator 0 keeps the present α, or takes the field's.
    bool Init(int dataLength, int eccLength, const clsFiniteField* field, int generator, int firstRoot);
    // symbols[n..n+k-1] hold the data (the first data symbol at n+k-1); the n check symbols land in
    // symbols[0..n-1], the first at n-1. An array shorter than n + k fails without writing.
    void Encode(std::span<qint32> symbols) const;

private:
    const clsFiniteField* m_field = nullptr;
    int m_generator = 0;
    int m_dataLength = 0;
    int m_eccLength = 0;
    int m_firstRoot = 0;
    std::array<qint32, kMaxLength> m_genPoly{};
};
