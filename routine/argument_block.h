// The host's argument block, as the call routine reads it:
//
//   byte 32            argument count, 32-bit
//   byte 41            status flags; bit 0 is the error flag
//   byte 48 + 16(i-1)  slot of argument i: a pointer to its double, or for a
//                      character argument to a descriptor
//                      {8 bytes unused, int64 length, pointer to the text}
//
// Twin of the argument-block offsets in host/record_layout.h (the host's
// side, which builds the blocks), kept separate because the module knows
// the host's block only from its layout, as with any host.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mobrelva::argument_block {

inline constexpr std::size_t offset_count = 32;
inline constexpr std::size_t offset_status = 41;
inline constexpr std::size_t offset_slots = 48;
inline constexpr std::size_t slot_size = 16;
inline constexpr unsigned char error_flag = 0x01;

// The host's missing numeric value.
inline constexpr uint64_t missing_value_bits = 0xFFFFD10000000000ull;
inline constexpr double missing_value = std::bit_cast<double>(missing_value_bits);

struct text_descriptor {
    uint64_t unused;
    int64_t length;
    char* text;
};
static_assert(offsetof(text_descriptor, length) == 8 && offsetof(text_descriptor, text) == 16);

inline int32_t count(const unsigned char* block) {
    int32_t n;
    std::memcpy(&n, block + offset_count, sizeof n);
    return n;
}

inline void set_error_flag(unsigned char* block) { block[offset_status] |= error_flag; }

// The pointer held in the slot of argument i (1-based).
template <class T>
inline T* argument(const unsigned char* block, int i) {
    T* p;
    std::memcpy(&p, block + offset_slots + slot_size * static_cast<std::size_t>(i - 1), sizeof p);
    return p;
}

}  // namespace mobrelva::argument_block
