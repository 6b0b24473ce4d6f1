#pragma once

// CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF, no reflection), the checksum that closes
// a BR Code, one byte at a time from a table built at compile time.

#include <array>
#include <cstdint>

namespace pix::crc16 {

constexpr std::array<std::uint16_t, 256> montarTabela() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i << 8;
        for (int b = 0; b < 8; ++b)
            r = (r & 0x8000) ? ((r << 1) ^ 0x1021) : (r << 1);
        t[i] = std::uint16_t(r & 0xFFFF);
    }
    return t;
}
inline constexpr std::array<std::uint16_t, 256> kTabela = montarTabela();

inline constexpr std::uint16_t kInicio = 0xFFFF;

constexpr std::uint16_t passo(std::uint16_t crc, std::uint8_t byte) {
    return std::uint16_t((crc << 8) ^ kTabela[((crc >> 8) ^ byte) & 0xFF]);
}

} // namespace pix::crc16
