#pragma once
// Little-endian bytes, as the workbook's records and the compound file lay out their numbers.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace files {

class Bytes {
public:
    Bytes& u8(unsigned v) { s.push_back(char(v & 0xFF)); return *this; }
    Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(std::uint32_t(bits)).u32(std::uint32_t(bits >> 32));
    }
    Bytes& raw(std::string_view b) { s.append(b); return *this; }
    std::string s;
};

}  // namespace files
