#include "binding/compare_padded.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using mobrelva::compare_padded;

// The comparison one byte at a time, as the rule states it.
int64_t reference_compare(const unsigned char* a, int64_t na, const unsigned char* b, int64_t nb) {
    if (a == nullptr) na = 0;
    if (b == nullptr) nb = 0;
    const int64_t n = std::min(na, nb);
    for (int64_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -(i + 1) : i + 1;
    for (int64_t i = n; i < na; ++i)
        if (a[i] != 0x20) return a[i] < 0x20 ? -(i + 1) : i + 1;
    for (int64_t i = n; i < nb; ++i)
        if (b[i] != 0x20) return b[i] > 0x20 ? -(i + 1) : i + 1;
    return 0;
}

int64_t cmp(const std::string& a, const std::string& b) {
    return compare_padded(reinterpret_cast<const unsigned char*>(a.data()), static_cast<int64_t>(a.size()),
                          reinterpret_cast<const unsigned char*>(b.data()), static_cast<int64_t>(b.size()));
}

struct Case {
    std::string a, b;
    int64_t expected;
};

TEST(ComparePadded, WorkedCases) {
    const std::vector<Case> cases = {
        {"ONESIDED", "ONESIDED", 0},
        {"O", "T", -1},
        {"T", "O", 1},
        {"TWOSIDED", "TWOSIDED   ", 0},
        {"TWOSIDED   ", "TWOSIDED", 0},
        {"AB", "ABC", -3},
        {"ABC", "AB", 3},
        {std::string("AB\x1F", 3), "AB", -3},
        {"AB", std::string("AB\x1F", 3), 3},
        {"", "", 0},
        {"0123456789X", "0123456789Y", -11},   // difference inside the second word
        {"01234567890123456", "01234567890123457", -17},
        {"ABCDEFGH" "IJKLMNOP", "ABCDEFGH" "IJKLMNOQ", -16},
        {"AB" + std::string(20, ' ') + "x", "AB", 23},  // a long blank tail before a letter
        {"AB", "AB" + std::string(20, ' ') + "\x01", 23},
        {std::string("\xFF", 1), std::string("\x01", 1), 1},  // bytes compare unsigned
    };
    for (const Case& c : cases) EXPECT_EQ(cmp(c.a, c.b), c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
}

TEST(ComparePadded, NullPointerIsTheEmptyText) {
    const unsigned char blanks[] = "     ";
    const unsigned char letter[] = "Xyz";
    EXPECT_EQ(compare_padded(nullptr, 0, blanks, 0), 0);
    EXPECT_EQ(compare_padded(nullptr, 7, blanks, 5), 0);
    EXPECT_EQ(compare_padded(blanks, 5, nullptr, 9), 0);
    EXPECT_EQ(compare_padded(nullptr, 5, letter, 3), -1);
    EXPECT_EQ(compare_padded(letter, 3, nullptr, 5), 1);
    EXPECT_EQ(compare_padded(nullptr, 5, nullptr, 5), 0);
}

// Word-at-a-time scanning against the byte rule on many generated texts:
// lengths 0 to 40, bytes on both sides of the blank, blank runs, and a single
// difference placed at every position inside and across word boundaries.
TEST(ComparePadded, AgreesWithTheByteRule) {
    std::mt19937 rng(20261222);
    const unsigned char alphabet[] = {0x00, 0x1F, 0x20, 0x20, 0x20, 0x21, 'A', 'a', 0x7F, 0x80, 0xFF};
    auto random_text = [&](int length) {
        std::vector<unsigned char> t(static_cast<std::size_t>(length));
        for (auto& ch : t) ch = alphabet[rng() % sizeof alphabet];
        return t;
    };
    for (int la = 0; la <= 40; ++la) {
        for (int lb = 0; lb <= 40; ++lb) {
            for (int rep = 0; rep < 6; ++rep) {
                std::vector<unsigned char> a = random_text(la), b;
                if (rep < 3) {
                    // b is a (padded or cut to lb) with a blank tail and one changed byte
                    b.assign(static_cast<std::size_t>(lb), 0x20);
                    std::copy_n(a.begin(), std::min(la, lb), b.begin());
                    for (int i = std::min(la, lb); i < la; ++i) a[static_cast<std::size_t>(i)] = 0x20;
                    if (lb > 0 && rep > 0) b[rng() % static_cast<unsigned>(lb)] = alphabet[rng() % sizeof alphabet];
                } else {
                    b = random_text(lb);
                }
                const int64_t got = compare_padded(a.data(), la, b.data(), lb);
                const int64_t want = reference_compare(a.data(), la, b.data(), lb);
                ASSERT_EQ(got, want) << "lengths " << la << ", " << lb;
                ASSERT_EQ(compare_padded(b.data(), lb, a.data(), la), -want);
            }
        }
    }
}

}  // namespace
