// compare_padded against the byte-by-byte rule it must agree with.
//
// Input: one flag byte (bit 0: a is a null pointer, bit 1: b is), then, for
// each null text, the 8-byte length that comes with it (any value, negative
// included), then two bytes giving where the rest splits into a and b.  Each
// text is copied into a heap block of exactly its length, so AddressSanitizer
// sees any read past either end; neither text may change.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "binding/compare_padded.h"

namespace {

// Blank-padded comparison one byte at a time: 0, or -p / +p at the 1-based
// position p of the first difference, by the sign of a's byte minus b's.
int64_t reference(const unsigned char* a, int64_t a_length, const unsigned char* b, int64_t b_length) {
    if (a == nullptr) a_length = 0;
    if (b == nullptr) b_length = 0;
    const int64_t n = a_length > b_length ? a_length : b_length;
    for (int64_t i = 0; i < n; ++i) {
        const unsigned x = i < a_length ? a[i] : 0x20u;
        const unsigned y = i < b_length ? b[i] : 0x20u;
        if (x != y) return x < y ? -(i + 1) : i + 1;
    }
    return 0;
}

struct Reader {
    const uint8_t* data;
    size_t size;
    bool take(void* out, size_t n) {
        if (size < n) return false;
        std::memcpy(out, data, n);
        data += n;
        size -= n;
        return true;
    }
};

// A heap copy of exactly `length` bytes (a distinct block even when empty).
std::unique_ptr<unsigned char[]> exact_copy(const uint8_t* bytes, size_t length) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[length]);
    if (length > 0) std::memcpy(copy.get(), bytes, length);
    return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    uint8_t flags = 0;
    if (!in.take(&flags, 1)) return 0;
    const bool a_null = flags & 1, b_null = flags & 2;
    int64_t a_null_length = 0, b_null_length = 0;
    if (a_null && !in.take(&a_null_length, 8)) return 0;
    if (b_null && !in.take(&b_null_length, 8)) return 0;
    uint16_t split = 0;
    if (!in.take(&split, 2)) return 0;

    const size_t a_size = in.size == 0 ? 0 : split % (in.size + 1);
    const size_t b_size = in.size - a_size;
    auto a_copy = exact_copy(in.data, a_size);
    auto b_copy = exact_copy(in.data + a_size, b_size);
    const unsigned char* a = a_null ? nullptr : a_copy.get();
    const unsigned char* b = b_null ? nullptr : b_copy.get();
    const int64_t a_length = a_null ? a_null_length : static_cast<int64_t>(a_size);
    const int64_t b_length = b_null ? b_null_length : static_cast<int64_t>(b_size);

    const int64_t expected = reference(a, a_length, b, b_length);
    const int64_t got = mobrelva::compare_padded(a, a_length, b, b_length);
    const int64_t swapped = mobrelva::compare_padded(b, b_length, a, a_length);
    if (got != expected || swapped != -expected) {
        std::fprintf(stderr, "compare_padded(a[%lld]%s, b[%lld]%s) = %lld, swapped %lld; expected %lld\n",
                     static_cast<long long>(a_length), a_null ? " null" : "", static_cast<long long>(b_length),
                     b_null ? " null" : "", static_cast<long long>(got), static_cast<long long>(swapped),
                     static_cast<long long>(expected));
        std::abort();
    }
    if (std::memcmp(a_copy.get(), in.data, a_size) != 0 || std::memcmp(b_copy.get(), in.data + a_size, b_size) != 0) {
        std::fprintf(stderr, "compare_padded changed a text\n");
        std::abort();
    }
    return 0;
}
