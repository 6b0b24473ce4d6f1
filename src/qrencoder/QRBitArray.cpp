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

void TBitArray::AppendBits(std::uint32_t value, int numBits) {
    if (numBits <= 0)
        return;
    EnsureCapacity(Size + numBits);
    for (int k = numBits; k >= 1; --k) {
        if ((value >> (k - 1)) & 1u)
            SetBit(Size);
        ++Size;
    }
}

void TBitArray::AppendBitArray(const TBitArray &other) {
    const int n = other.Size;
    EnsureCapacity(Size + n);
    for (int i = 0; i < n; ++i) {
        if (other.Get(i))
            SetBit(Size);
        ++Size;
    }
}

void TBitArray::ToBytes(int bitOffset, std::uint8_t *target, int offset, int numBytes) const {
    for (int k = 0; k < numBytes; ++k) {
        unsigned byte = 0;
        for (int b = 0; b < 8; ++b) {
            byte <<= 1;
            if (Get(bitOffset))
                byte |= 1u;
            ++bitOffset;
        }
        target[offset + k] = static_cast<std::uint8_t>(byte);
    }
}

void TBitArray::XorOperation(const TBitArray &other) {
    if (Bits.size() != other.Bits.size())
        return;
    for (std::size_t i = 0; i < Bits.size(); ++i)
        Bits[i] ^= other.Bits[i];
}
