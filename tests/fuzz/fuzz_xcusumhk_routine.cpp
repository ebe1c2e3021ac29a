// xcusumhk_routine on argument blocks built from the fuzz input.
//
// Input layout:
//   byte 0   argument count, taken modulo 11 (0 to 10)
//   byte 1   bit 0: the host offers only its upper-case table (no upcase
//            service); bit 1: no host record at all; bits 2-3: how the type
//            argument is given (0, 1: its text and true length; 2: its text
//            with a length of 0, -1 or INT64_MIN by bits 4-5; 3: a null text
//            pointer with such a length)
//   byte 2   the status flags byte before the call
//   then     arguments 2, 3, 4, 5 and 8, each a tag byte and its value:
//            tag % 4 == 0: 8 raw bytes; 1: one byte indexing a table of
//            telling values (zeros, infinities, NaNs, extremes); 2: an int16
//            divided by 256; 3: a sign and magnitude byte and a mantissa byte
//            giving +-(1 + m/256) * 10^e for e from -2 to 6
//   the rest the type text
//
// Every object the routine sees (block, descriptor, text, doubles) lives in
// one arena, each surrounded by guard bytes that AddressSanitizer is told are
// poisoned, so any read or write outside them is reported where it happens.
// After the call every byte of the arena must be as before except the two
// outputs, bit 0 of the status byte and the upper-cased type text.
//
// The routine runs with all floating-point exceptions masked.  The module
// itself unmasks invalid operation, division by zero and overflow after its
// first row update; a trap that follows is counted and the faulting
// instruction re-executed with every exception masked, so the call runs to
// its end and any memory fault after the trap is still seen.
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "binding/host_services.h"
#include "host/service_vector.h"
#include "routine/argument_block.h"
#include "routine/xcusumhk.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define FUZZ_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define FUZZ_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef FUZZ_POISON
#define FUZZ_POISON(p, n) ((void)(p), (void)(n))
#define FUZZ_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

namespace ab = mobrelva::argument_block;

constexpr uint32_t mxcsr_all_masked = 0x1F80;
constexpr unsigned char guard_fill = 0xCB;
constexpr std::size_t guard_size = 32;

uint32_t read_mxcsr() {
    uint32_t v;
    asm volatile("stmxcsr %0" : "=m"(v));
    return v;
}
void write_mxcsr(uint32_t v) { asm volatile("ldmxcsr %0" : : "m"(v) : "memory"); }

// ---- floating-point traps: counted, then resumed with everything masked ----

volatile sig_atomic_t g_in_call = 0;
volatile sig_atomic_t g_traps = 0;

void on_fpe(int, siginfo_t* info, void* context) {
    const int code = info->si_code;
    if (!g_in_call || (code != FPE_FLTINV && code != FPE_FLTDIV && code != FPE_FLTOVF && code != FPE_FLTUND &&
                       code != FPE_FLTRES && code != FPE_FLTSUB)) {
        static const char message[] = "fuzz_xcusumhk_routine: SIGFPE that is not a floating-point trap of the call\n";
        ssize_t ignored = write(2, message, sizeof message - 1);
        (void)ignored;
        std::abort();
    }
    g_traps = g_traps + 1;
    auto* uc = static_cast<ucontext_t*>(context);
    uc->uc_mcontext.fpregs->mxcsr |= mxcsr_all_masked;
}

// ---- the arena ----

class Arena {
public:
    explicit Arena(std::size_t capacity) : bytes_(capacity, guard_fill) {}

    // Room for `size` bytes, 16-aligned, after a guard.
    unsigned char* place(std::size_t size) {
        used_ = (used_ + guard_size + 15) & ~std::size_t{15};
        unsigned char* p = bytes_.data() + used_;
        objects_.push_back({used_, size});
        used_ += size;
        if (used_ + guard_size > bytes_.size()) std::abort();
        return p;
    }
    void poison_guards() {
        std::size_t from = 0;
        for (const auto& o : objects_) {
            FUZZ_POISON(bytes_.data() + from, o.offset - from);
            from = o.offset + o.size;
        }
        FUZZ_POISON(bytes_.data() + from, bytes_.size() - from);
    }
    void unpoison() { FUZZ_UNPOISON(bytes_.data(), bytes_.size()); }
    std::vector<unsigned char>& bytes() { return bytes_; }
    std::size_t offset_of(const void* p) const {
        return static_cast<std::size_t>(static_cast<const unsigned char*>(p) - bytes_.data());
    }

private:
    struct Object {
        std::size_t offset, size;
    };
    std::vector<unsigned char> bytes_;
    std::vector<Object> objects_;
    std::size_t used_ = 0;
};

// ---- input decoding ----

struct Reader {
    const uint8_t* data;
    size_t size;
    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    template <class T>
    T value() {
        unsigned char raw[sizeof(T)] = {};
        for (auto& b : raw) b = byte();
        T v;
        std::memcpy(&v, raw, sizeof v);
        return v;
    }
};

const double telling_values[] = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.5,
    1.5,
    2.0,
    3.0,
    4.0,
    10.0,
    27.0,
    30.0,
    370.0,
    500.0,
    1e6,
    1e300,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::signaling_NaN(),
    std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    ab::missing_value,
    1e-300,
    0.1,
    -3.0,
};

double decode_double(Reader& in) {
    const uint8_t tag = in.byte();
    switch (tag % 4) {
        case 0:
            return in.value<double>();
        case 1:
            return telling_values[in.byte() % std::size(telling_values)];
        case 2:
            return in.value<int16_t>() / 256.0;
        default: {
            const uint8_t se = in.byte(), m = in.byte();
            const double magnitude = (1.0 + m / 256.0) * std::pow(10.0, (se & 0x7F) % 9 - 2);
            return se & 0x80 ? -magnitude : magnitude;
        }
    }
}

bool is_missing(double v) { return std::bit_cast<uint64_t>(v) == ab::missing_value_bits; }

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_xcusumhk_routine: %s\n", what);
    std::abort();
}

// The run-length evaluation's diagnostic lines: "bad" with k and h when a
// side's P(0) is 1, and P(0), N(0) when N(0) is negative (two %25.17e fields).
bool is_diagnostic(const std::string& m) {
    return !m.empty() && m.back() == '\n' && (m.rfind("bad ", 0) == 0 || m.size() == 53);
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

mobrelva_host::ServiceVector& services() {
    static mobrelva_host::ServiceVector* s = [] {
        auto* v = new mobrelva_host::ServiceVector;
        v->capture_messages(true);
        mobrelva::set_service_vector(v->vector());
        return v;
    }();
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const int count = in.byte() % 11;
    const uint8_t options = in.byte();
    const unsigned char flags_before = in.byte();
    double inputs[5];  // arguments 2, 3, 4, 5, 8
    for (double& v : inputs) v = decode_double(in);
    const std::string text(reinterpret_cast<const char*>(in.data), in.size);

    const bool table_only = options & 1, no_host_record = options & 2;
    const int text_mode = (options >> 2) & 3;
    static constexpr int64_t short_lengths[] = {0, -1, std::numeric_limits<int64_t>::min(), 0};
    const int64_t short_length = short_lengths[(options >> 4) & 3];

    mobrelva_host::ServiceVector& host = services();
    host.reset();
    host.set_offer_upcase(!table_only);
    host.set_host_record_present(!no_host_record);
    const bool offers_upcase = !table_only && !no_host_record;

    // Lay out the block, the descriptor, the text and one double per
    // numeric argument (arguments 2 to 10; 6 and 7 are the outputs).
    Arena arena(1024 + text.size() + 32 * 16);
    const std::size_t block_size = ab::offset_slots + ab::slot_size * static_cast<std::size_t>(count);
    unsigned char* block = arena.place(block_size);
    auto* descriptor = reinterpret_cast<ab::text_descriptor*>(arena.place(sizeof(ab::text_descriptor)));
    char* text_bytes = reinterpret_cast<char*>(arena.place(text.size()));
    double* numbers[11] = {};
    for (int i = 2; i <= 10; ++i) numbers[i] = reinterpret_cast<double*>(arena.place(sizeof(double)));

    std::memset(block, 0, block_size);
    std::memcpy(block + ab::offset_count, &count, sizeof count);
    block[ab::offset_status] = flags_before;
    std::memcpy(text_bytes, text.data(), text.size());
    descriptor->unused = 0x5555555555555555ull;
    descriptor->length = text_mode <= 1 ? static_cast<int64_t>(text.size()) : short_length;
    descriptor->text = text_mode == 3 ? nullptr : text_bytes;
    *numbers[2] = inputs[0];
    *numbers[3] = inputs[1];
    *numbers[4] = inputs[2];
    *numbers[5] = inputs[3];
    *numbers[6] = 0.0;
    *numbers[7] = 0.0;
    *numbers[8] = inputs[4];
    *numbers[9] = 9.0;
    *numbers[10] = 10.0;
    for (int i = 1; i <= count; ++i) {
        void* target = i == 1 ? static_cast<void*>(descriptor) : static_cast<void*>(numbers[i]);
        std::memcpy(block + ab::offset_slots + ab::slot_size * static_cast<std::size_t>(i - 1), &target, sizeof target);
    }

    const std::vector<unsigned char> before = arena.bytes();

    // The call, with every exception masked and traps resumed masked.
    struct sigaction action {
    }, previous{};
    action.sa_sigaction = on_fpe;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, &previous);
    const uint32_t host_mxcsr = read_mxcsr();
    g_traps = 0;
    arena.poison_guards();
    write_mxcsr(mxcsr_all_masked);
    g_in_call = 1;
    const int32_t status = mobrelva::xcusumhk_routine(block);
    g_in_call = 0;
    write_mxcsr(host_mxcsr);
    arena.unpoison();
    sigaction(SIGFPE, &previous, nullptr);
    const bool trapped = g_traps != 0;
    if (std::getenv("FUZZ_VERBOSE") != nullptr) {
        std::fprintf(stderr, "count %d, type '%.*s' (length %lld), args %.17g %.17g %.17g %.17g h0 %.17g\n", count,
                     static_cast<int>(text.size()), text.data(), static_cast<long long>(descriptor->length), inputs[0],
                     inputs[1], inputs[2], inputs[3], inputs[4]);
        std::fprintf(stderr, "status %d, flags 0x%02X, h %.17g, k %.17g, traps %d, math errors %zu\n", status,
                     block[ab::offset_status], *numbers[6], *numbers[7], static_cast<int>(g_traps),
                     host.math_errors().size());
        for (const std::string& m : host.messages()) std::fprintf(stderr, "  message: %s\n", m.c_str());
    }

    // Every byte but the outputs, the error flag and the text as before.
    std::vector<unsigned char> expected = before;
    const std::vector<unsigned char>& after = arena.bytes();
    const std::size_t status_at = arena.offset_of(block + ab::offset_status);
    expected[status_at] = after[status_at];
    for (int i : {6, 7}) std::memcpy(&expected[arena.offset_of(numbers[i])], numbers[i], sizeof(double));
    const std::size_t text_at = arena.offset_of(text_bytes);
    std::copy(after.begin() + static_cast<std::ptrdiff_t>(text_at),
              after.begin() + static_cast<std::ptrdiff_t>(text_at + text.size()),
              expected.begin() + static_cast<std::ptrdiff_t>(text_at));
    if (expected != after) {
        const auto at = std::mismatch(expected.begin(), expected.end(), after.begin()).first - expected.begin();
        std::fprintf(stderr, "arena byte %td changed (block at %zu, descriptor at %zu, text at %zu)\n", at,
                     arena.offset_of(block), arena.offset_of(descriptor), text_at);
        fail("the routine wrote outside its outputs, the status byte and the type text");
    }

    const unsigned char flags_after = block[ab::offset_status];
    if ((flags_after & ~ab::error_flag) != (flags_before & ~ab::error_flag))
        fail("status bits other than bit 0 changed");
    if (status != 0 && status != mobrelva::xcusumhk_failure) fail("status neither 0 nor 120836");

    const double h = *numbers[6], k = *numbers[7];
    const std::string text_after(text_bytes, text.size());
    if (count != 7 && count != 8) {
        if (status != mobrelva::xcusumhk_failure) fail("wrong count: status not 120836");
        if (flags_after != flags_before) fail("wrong count: status byte changed");
        if (std::bit_cast<uint64_t>(h) != 0 || std::bit_cast<uint64_t>(k) != 0) fail("wrong count: outputs written");
        if (text_after != text) fail("wrong count: type text changed");
        if (!host.messages().empty()) fail("wrong count: messages printed");
        return 0;
    }

    if (is_missing(h) != is_missing(k)) fail("only one of the outputs is the missing value");

    // The type text is upper-cased in place over its given length.
    std::string upper = text;
    const bool text_given = text_mode <= 1 && !text.empty();
    if (text_given) std::transform(upper.begin(), upper.end(), upper.begin(), ascii_upper);
    if (text_after != upper) fail("type text not upper-cased as given");
    if (text_given && host.upcase_calls() != (offers_upcase ? 1 : 0))
        fail("upcase service use does not match the host");
    if (!text_given && host.upcase_calls() != 0) fail("upcase service called for an empty text");

    const bool valid = text_given && (upper == "O" || upper == "T" || upper == "ONESIDED" || upper == "TWOSIDED");
    if (!valid) {
        if (!(flags_after & ab::error_flag)) fail("invalid type: error flag not set");
        if (status != mobrelva::xcusumhk_failure) fail("invalid type: status not 120836");
        if (!is_missing(h)) fail("invalid type: outputs not missing");
        if (!host.messages().empty()) fail("invalid type: messages printed");
        return 0;
    }
    if (flags_after != flags_before) fail("valid type: status byte changed");

    // Results of a call that met no trap, as the host would have seen them:
    // a scheme, or the two messages; before them only the run-length
    // evaluation's diagnostic lines.
    if (!trapped && status == 0) {
        const auto& m = host.messages();
        std::size_t diagnostics = 0;
        while (diagnostics < m.size() && is_diagnostic(m[diagnostics])) ++diagnostics;
        if (!is_missing(h)) {
            if (!std::isfinite(h) || !std::isfinite(k) || h < 0) fail("designed scheme with h < 0 or not finite");
            if (diagnostics != m.size()) fail("designed scheme with messages");
        } else if (m.size() != diagnostics + 2 ||
                   m[diagnostics] != "The value specified for the rejection level is low." ||
                   m[diagnostics + 1].rfind("A minimum value around ", 0) != 0) {
            fail("status 0 without a scheme, but not the two messages");
        }
    }
    return 0;
}
