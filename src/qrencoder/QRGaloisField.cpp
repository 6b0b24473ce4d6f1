/*
 * Computes Reed-Solomon check bytes over a binary Galois field, with elements held as ints and
 * polynomials as coefficient lists, highest degree first. The field multiplies through power and
 * logarithm tables, and the polynomial arithmetic calls it for its coefficient products.
 * Polynomials point to their field and compare fields by address, so operands must come from the
 * same field object, which must outlive them. The encoder caches generator polynomials as they are
 * needed and reaches the same remainder in two ways: long division, or a byte shift register that
 * needs the 256-element field.
 */
#include "qrencoder/QRGaloisField.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// TGenericGFPoly

TGenericGFPoly::TGenericGFPoly(const TGenericGF &field, TIntegerArray coefficients)
    : FField(&field) {
    if (coefficients.empty())
        coefficients.push_back(0);
    // Strips leading zeros so that the first coefficient is nonzero unless the polynomial is zero:
    // {0, 0, 5, 1} becomes {5, 1}. Divide relies on this to see its remainder shrink.
    if (coefficients.size() > 1 && coefficients[0] == 0) {
        std::size_t first = 1;
        while (first < coefficients.size() && coefficients[first] == 0)
            ++first;
        if (first == coefficients.size())
            coefficients.assign(1, 0);
        else
            coefficients.erase(coefficients.begin(),
                               coefficients.begin() + static_cast<std::ptrdiff_t>(first));
    }
    FCoefficients = std::move(coefficients);
}

std::optional<TGenericGFPoly> TGenericGFPoly::AddOrSubtract(const TGenericGFPoly &other) const {
    if (other.FField != FField)
        return std::nullopt;
    if (IsZero())
        return other;
    if (other.IsZero())
        return *this;
    const TIntegerArray *smaller = &FCoefficients;
    const TIntegerArray *larger = &other.FCoefficients;
    if (smaller->size() > larger->size())
        std::swap(smaller, larger);
    TIntegerArray sum(larger->size());
    // The longer operand's first diff coefficients have no partner and are copied. With sizes 5
    // and 3, diff is 2 and sum[2] is larger[2] ^ smaller[0].
    const std::size_t diff = larger->size() - smaller->size();
    std::copy(larger->begin(), larger->begin() + static_cast<std::ptrdiff_t>(diff), sum.begin());
    for (std::size_t i = diff; i < larger->size(); ++i)
        sum[i] = (*smaller)[i - diff] ^ (*larger)[i];
    return TGenericGFPoly(*FField, std::move(sum));
}

std::optional<TGenericGFPoly> TGenericGFPoly::Multiply(const TGenericGFPoly &other) const {
    if (other.FField != FField)
        return std::nullopt;
    if (IsZero() || other.IsZero())
        return FField->GetZero();
    const TIntegerArray &a = FCoefficients;
    const TIntegerArray &b = other.FCoefficients;
    TIntegerArray product(a.size() + b.size() - 1, 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            product[i + j] ^= FField->Multiply(a[i], b[j]);
    return TGenericGFPoly(*FField, std::move(product));
}

std::optional<TGenericGFPoly> TGenericGFPoly::MultiplyByMonomial(int degree,
                                                                 int coefficient) const {
    if (degree < 0)
        return std::nullopt;
    if (coefficient == 0)
        return FField->GetZero();
    TIntegerArray product(FCoefficients.size() + static_cast<std::size_t>(degree), 0);
    for (std::size_t i = 0; i < FCoefficients.size(); ++i)
        product[i] = FField->Multiply(FCoefficients[i], coefficient);
    return TGenericGFPoly(*FField, std::move(product));
}

// Long division giving {quotient, remainder}, or an empty vector for a zero divisor or another
// field, so index the result only when neither applies.
std::vector<TGenericGFPoly> TGenericGFPoly::Divide(const TGenericGFPoly &other) const {
    if (other.FField != FField || other.IsZero())
        return {};
    TGenericGFPoly quotient = FField->GetZero();
    TGenericGFPoly remainder = *this;
    const int inverse = FField->Inverse(other.GetCoefficient(other.GetDegree()));
    // Each round cancels the remainder's leading term. The zero test matters for a constant
    // divisor: the remainder {0} would still pass the degree test and the loop would not end.
    while (remainder.GetDegree() >= other.GetDegree() && !remainder.IsZero()) {
        const int degreeDifference = remainder.GetDegree() - other.GetDegree();
        const int scale =
            FField->Multiply(remainder.GetCoefficient(remainder.GetDegree()), inverse);
        quotient = *quotient.AddOrSubtract(*FField->BuildMonomial(degreeDifference, scale));
        remainder = *remainder.AddOrSubtract(*other.MultiplyByMonomial(degreeDifference, scale));
    }
    return {std::move(quotient), std::move(remainder)};
}

// ---------------------------------------------------------------------------------------------
// TGenericGF

TGenericGF::TGenericGF(int primitive, int size, int generatorBase)
    : FExpTable(static_cast<std::size_t>(size)), FLogTable(static_cast<std::size_t>(size), 0),
      FSize(size), FGeneratorBase(generatorBase) {
    int x = 1;
    for (int i = 0; i < size; ++i) {
        FExpTable[static_cast<std::size_t>(i)] = x;
        x *= 2;
        // Reduces by the primitive polynomial; the mask needs size to be a power of two. In the QR
        // field 128 doubles to 256, and 256 ^ 0x11D is 29, so entry 8 is 29.
        if (x >= size)
            x = (x ^ primitive) & (size - 1);
    }
    // Stops one short because the powers repeat: the last entry is 1 again and would overwrite the
    // log of 1, which must be 0. Zero has no log; its slot just stays 0.
    for (int i = 0; i < size - 1; ++i)
        FLogTable[static_cast<std::size_t>(FExpTable[static_cast<std::size_t>(i)])] = i;
    FZero = std::make_unique<TGenericGFPoly>(*this, TIntegerArray{0});
    FOne = std::make_unique<TGenericGFPoly>(*this, TIntegerArray{1});
}

std::unique_ptr<TGenericGF> TGenericGF::CreateQRCodeField256() {
    return std::make_unique<TGenericGF>(0x011D, 256, 0);
}

const TGenericGF &TGenericGF::QRCodeField256() {
    static const std::unique_ptr<TGenericGF> field = CreateQRCodeField256();
    return *field;
}

int TGenericGF::Inverse(int a) const {
    if (a == 0)
        return 0;
    // For a = 1 the index is FSize - 1, which is why the table keeps that repeated last entry.
    return FExpTable[static_cast<std::size_t>(FSize - FLogTable[static_cast<std::size_t>(a)] - 1)];
}

// Adds logarithms modulo FSize - 1; zero has none and is handled first. In the QR field 2 * 128
// has logs 1 + 7 = 8, giving 29.
int TGenericGF::Multiply(int a, int b) const {
    if (a == 0 || b == 0)
        return 0;
    return FExpTable[static_cast<std::size_t>(
        (FLogTable[static_cast<std::size_t>(a)] + FLogTable[static_cast<std::size_t>(b)]) %
        (FSize - 1))];
}

std::optional<TGenericGFPoly> TGenericGF::BuildMonomial(int degree, int coefficient) const {
    if (degree < 0)
        return std::nullopt;
    if (coefficient == 0)
        return *FZero;
    TIntegerArray coefficients(static_cast<std::size_t>(degree) + 1, 0);
    coefficients[0] = coefficient;
    return TGenericGFPoly(*this, std::move(coefficients));
}

// ---------------------------------------------------------------------------------------------
// TReedSolomonEncoder

TReedSolomonEncoder::TReedSolomonEncoder(const TGenericGF &field) : FField(field) {
    FCachedGenerators.push_back(field.GetOne());
    // Degree 0 gets an empty log list so that both caches are indexed by degree.
    FGeneratorLogs.emplace_back();
    // Only the 256-element field fits the byte tables of the shift-register path.
    if (field.GetSize() == 256)
        for (std::size_t i = 0; i < 510; ++i)
            FExp2[i] = static_cast<std::uint8_t>(field.Exp(static_cast<int>(i % 255)));
}

const TGenericGFPoly &TReedSolomonEncoder::BuildGenerator(int degree) {
    while (static_cast<int>(FCachedGenerators.size()) <= degree) {
        const int d = static_cast<int>(FCachedGenerators.size());
        // Generator d is generator d - 1 times (x + 2^(d - 1 + base)). With base 0, degree 2 is (x
        // + 1)(x + 2), stored as {1, 3, 2}.
        const TGenericGFPoly factor(FField, {1, FField.Exp(d - 1 + FField.GetGeneratorBase())});
        FCachedGenerators.push_back(*FCachedGenerators.back().Multiply(factor));
        const TIntegerArray &g = FCachedGenerators.back().GetCoefficients();
        std::vector<std::uint16_t> logs(g.size() - 1);
        for (std::size_t i = 1; i < g.size(); ++i)
            logs[i - 1] = g[i] == 0 ? ZeroLog : static_cast<std::uint16_t>(FField.Log(g[i]));
        FGeneratorLogs.push_back(std::move(logs));
    }
    return FCachedGenerators[static_cast<std::size_t>(degree)];
}

void TReedSolomonEncoder::Encode(TIntegerArray &toEncode, int ecBytes) {
    const int length = static_cast<int>(toEncode.size());
    const int dataBytes = length - ecBytes;
    if (ecBytes <= 0 || dataBytes <= 0)
        return;
    const TGenericGFPoly &generator = BuildGenerator(ecBytes);
    TGenericGFPoly info(FField, TIntegerArray(toEncode.begin(), toEncode.begin() + dataBytes));
    info = *info.MultiplyByMonomial(ecBytes, 1);
    const std::vector<TGenericGFPoly> division = info.Divide(generator);
    const TIntegerArray &c = division[1].GetCoefficients();
    // The remainder has lost its leading zeros, so they are put back: with 10 check bytes and 8
    // coefficients, two zeros come first.
    const int numZero = ecBytes - static_cast<int>(c.size());
    for (int i = 0; i < numZero; ++i)
        toEncode[static_cast<std::size_t>(dataBytes + i)] = 0;
    std::copy(c.begin(), c.end(), toEncode.begin() + dataBytes + numZero);
}

void TReedSolomonEncoder::EncodeBlock(const std::uint8_t *data, int dataCount, std::uint8_t *ec,
                                      int ecBytes) {
    if (ecBytes <= 0 || dataCount <= 0)
        return;
    BuildGenerator(ecBytes);
    const std::uint16_t *gLog = FGeneratorLogs[static_cast<std::size_t>(ecBytes)].data();
    const std::size_t n = static_cast<std::size_t>(ecBytes);
    std::memset(ec, 0, n);
    // The register holds the running remainder of data * x^ecBytes divided by the generator,
    // highest degree first: exactly the remainder the long division leaves.
    for (int i = 0; i < dataCount; ++i) {
        // The next quotient coefficient; no inverse is needed because the generator leads with 1.
        const int factor = data[i] ^ ec[0];
        if (factor == 0) {
            std::memmove(ec, ec + 1, n - 1);
            ec[n - 1] = 0;
            continue;
        }
        // The shift by one degree and the generator's multiple in one sweep.
        const std::uint8_t *exp = FExp2.data() + FField.Log(factor);
        // Ascending order reads ec[j + 1] before it is overwritten. FExp2 repeats the powers, so
        // two logs, together 508 at most, need no modulo. With generator {1, 3, 2}, a first data
        // byte of 1 leaves {3, 2}.
        for (std::size_t j = 0; j + 1 < n; ++j)
            ec[j] = static_cast<std::uint8_t>(ec[j + 1] ^ exp[gLog[j]]);
        ec[n - 1] = exp[gLog[n - 1]];
    }
}
