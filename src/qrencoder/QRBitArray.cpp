#include "qrencoder/QRBitArray.h"

void TBitArray::EnsureCapacity(int size) {
    const std::size_t words = static_cast<std::size_t>((size + 31) / 32);
    if (words > Bits.size()) {
        // Grow geometrically so that a stream built bit by bit costs linear time.
        Bits.resize(words > 2 * Bits.size() ? words : 2 * Bits.size(), 0);
    }
}

void TBitArray::AppendBit(bool bit) {
    EnsureCapacity(Size + 1);
    if (bit)
        SetBit(Size);
    ++Size;
}

namespace {

// The low numBits bits of value in reverse order: bit k of the result is bit numBits - 1 - k.
std::uint32_t Reversed(std::uint32_t value, int numBits) {
    value = ((value >> 1) & 0x55555555u) | ((value & 0x55555555u) << 1);
    value = ((value >> 2) & 0x33333333u) | ((value & 0x33333333u) << 2);
    value = ((value >> 4) & 0x0F0F0F0Fu) | ((value & 0x0F0F0F0Fu) << 4);
    value = ((value >> 8) & 0x00FF00FFu) | ((value & 0x00FF00FFu) << 8);
    value = (value >> 16) | (value << 16);
    return value >> (32 - numBits);
}

} // namespace

void TBitArray::AppendBits(std::uint32_t value, int numBits) {
    if (numBits <= 0)
        return;
    if (numBits > 32)
        numBits = 32;
    EnsureCapacity(Size + numBits);
    // The first bit appended is the value's most significant one, at the lowest position.
    const std::uint32_t bits = Reversed(value, numBits);
    const std::size_t word = static_cast<std::size_t>(Size >> 5);
    const int offset = Size & 31;
    Bits[word] |= bits << offset;
    if (offset + numBits > 32)
        Bits[word + 1] |= bits >> (32 - offset);
    Size += numBits;
}

void TBitArray::AppendBitArray(const TBitArray &other) {
    const int n = other.Size;
    EnsureCapacity(Size + n);
    const int offset = Size & 31;
    std::size_t word = static_cast<std::size_t>(Size >> 5);
    // Bits beyond the other's size are 0, so whole words can be merged.
    for (std::size_t i = 0; i < static_cast<std::size_t>((n + 31) / 32); ++i, ++word) {
        const std::uint32_t w = other.Bits[i];
        Bits[word] |= w << offset;
        if (offset > 0 && word + 1 < Bits.size())
            Bits[word + 1] |= w >> (32 - offset);
    }
    Size += n;
}

void TBitArray::ToBytes(int bitOffset, std::uint8_t *target, int offset, int numBytes) const {
    for (int k = 0; k < numBytes; ++k, bitOffset += 8) {
        // The eight bits from bitOffset on, the first one lowest; past the end they read 0.
        const std::size_t word = static_cast<std::size_t>(bitOffset >> 5);
        const int shift = bitOffset & 31;
        std::uint32_t bits = word < Bits.size() ? Bits[word] >> shift : 0;
        if (shift > 24 && word + 1 < Bits.size())
            bits |= Bits[word + 1] << (32 - shift);
        target[offset + k] = static_cast<std::uint8_t>(Reversed(bits & 0xFFu, 8));
    }
}

void TBitArray::XorOperation(const TBitArray &other) {
    if (Bits.size() != other.Bits.size())
        return;
    for (std::size_t i = 0; i < Bits.size(); ++i)
        Bits[i] ^= other.Bits[i];
}
