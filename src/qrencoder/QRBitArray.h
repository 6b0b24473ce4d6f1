#pragma once

#include <cstdint>
#include <vector>

#include "qrencoder/QRTypes.h"

// Growable bit buffer written most significant bit first; bit i lives in bit (i mod 32) of
// word (i div 32). Bits at and beyond the size are always 0.
class TBitArray {
public:
    TBitArray() : Bits(1, 0) {}
    // Empty buffer with room for size bits.
    explicit TBitArray(int size) : Bits(static_cast<std::size_t>((size + 31) / 32), 0) {}

    int GetSize() const { return Size; }
    int GetSizeInBytes() const { return (Size + 7) / 8; }
    bool Get(int i) const { return (Bits[static_cast<std::size_t>(i >> 5)] >> (i & 31)) & 1u; }
    void SetBit(int index) { Bits[static_cast<std::size_t>(index >> 5)] |= 1u << (index & 31); }

    void AppendBit(bool bit);
    // Appends the numBits (0..32) low-order bits of value, most significant first.
    void AppendBits(std::uint32_t value, int numBits);
    void AppendBitArray(const TBitArray &other);
    // Writes numBytes bytes into target from offset on; the first bit of each group of eight
    // becomes the most significant bit of its byte. target must be long enough.
    void ToBytes(int bitOffset, std::uint8_t *target, int offset, int numBytes) const;
    void ToBytes(int bitOffset, TByteArray &target, int offset, int numBytes) const {
        ToBytes(bitOffset, target.data(), offset, numBytes);
    }
    // XORs word by word; buffers of different storage length are left alone.
    void XorOperation(const TBitArray &other);


private:
    void EnsureCapacity(int size);

    std::vector<std::uint32_t> Bits;
    int Size = 0;
};
