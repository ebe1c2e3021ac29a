// Texts derived, at compile time, from the build's time stamp (seconds since
// 1970-01-01 00:00 UTC).  Civil dates from day counts after Hinnant's
// days-from-civil algorithm, proleptic Gregorian calendar.
#pragma once

#include <array>
#include <cstdint>

namespace mobrelva::build_stamp {

struct civil_time {
    int64_t year;
    int month;    // 1..12
    int day;      // 1..31
    int weekday;  // 0 = Sunday
    int hour, minute, second;
};

constexpr civil_time from_epoch(int64_t t) {
    int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    int64_t secs = t - days * 86400;
    civil_time c{};
    c.hour = static_cast<int>(secs / 3600);
    c.minute = static_cast<int>(secs / 60 % 60);
    c.second = static_cast<int>(secs % 60);
    c.weekday = static_cast<int>((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
    return c;
}

inline constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr const char* weekday_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// A fixed-width text builder usable in constant expressions.
template <int N>
struct text {
    std::array<char, N + 1> c{};
    int n = 0;
    constexpr text& put(const char* s) {
        while (*s) c[n++] = *s++;
        return *this;
    }
    constexpr text& put_char(char ch) {
        c[n++] = ch;
        return *this;
    }
    // Decimal number, right-aligned in `width` places, padded with `pad`.
    constexpr text& put_number(int64_t v, int width, char pad) {
        char digits[20]{};
        int d = 0;
        do {
            digits[d++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        for (int i = d; i < width; ++i) c[n++] = pad;
        while (d > 0) c[n++] = digits[--d];
        return *this;
    }
    constexpr text& put_hex(uint64_t v, int width) {
        for (int i = width - 1; i >= 0; --i) c[n++] = "0123456789ABCDEF"[(v >> (4 * i)) & 0xF];
        return *this;
    }
    constexpr text& upper() {
        for (int i = 0; i < n; ++i)
            if (c[i] >= 'a' && c[i] <= 'z') c[i] = static_cast<char>(c[i] - 'a' + 'A');
        return *this;
    }
};

}  // namespace mobrelva::build_stamp
