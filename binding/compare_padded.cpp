// The common part and the tails are scanned a 64-bit word at a time while at
// least eight bytes remain, then byte by byte.  Words are loaded
// little-endian, so in the exclusive-or of two words the lowest set byte is
// the first differing byte in text order.
#include "binding/compare_padded.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace mobrelva {

namespace {

static_assert(std::endian::native == std::endian::little, "word scan assumes little-endian loads");

constexpr uint64_t eight_blanks = 0x2020202020202020ull;

inline uint64_t load_word(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Byte index (0..7) of the first difference between two unequal words.
inline int first_differing_byte(uint64_t x, uint64_t y) { return std::countr_zero(x ^ y) / 8; }

inline int64_t signed_position(int64_t index, unsigned left, unsigned right) {
    return left < right ? -(index + 1) : index + 1;
}

// Index of the first byte of p[from, to) that differs from a blank, or -1.
int64_t first_non_blank(const unsigned char* p, int64_t from, int64_t to) {
    int64_t i = from;
    for (; to - i >= 8; i += 8) {
        uint64_t w = load_word(p + i);
        if (w != eight_blanks) return i + first_differing_byte(w, eight_blanks);
    }
    for (; i < to; ++i)
        if (p[i] != 0x20) return i;
    return -1;
}

}  // namespace

int64_t compare_padded(const unsigned char* a, int64_t a_length, const unsigned char* b, int64_t b_length) {
    if (a == nullptr) a_length = 0;
    if (b == nullptr) b_length = 0;
    const int64_t n = std::min(a_length, b_length);

    int64_t i = 0;
    for (; n - i >= 8; i += 8) {
        uint64_t wa = load_word(a + i), wb = load_word(b + i);
        if (wa != wb) {
            int64_t at = i + first_differing_byte(wa, wb);
            return signed_position(at, a[at], b[at]);
        }
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return signed_position(i, a[i], b[i]);

    if (a_length > n) {
        int64_t at = first_non_blank(a, n, a_length);
        return at < 0 ? 0 : signed_position(at, a[at], 0x20);
    }
    if (b_length > n) {
        int64_t at = first_non_blank(b, n, b_length);
        return at < 0 ? 0 : signed_position(at, 0x20, b[at]);
    }
    return 0;
}

}  // namespace mobrelva
