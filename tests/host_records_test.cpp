// The module as a loader sees it: records byte for byte, registration, the
// host services it reaches, the version copy and the exported symbols.
#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "binding/host_services.h"
#include "host/call.h"
#include "host/module_loader.h"
#include "host/service_vector.h"

namespace {

using mobrelva_host::HostStatus;
using mobrelva_host::Module;
using mobrelva_host::ServiceVector;

using Bytes = std::vector<unsigned char>;

Bytes bytes_of(const void* p, std::size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    return Bytes(b, b + n);
}

// A text field of `width` bytes: the text, then NULs.
Bytes padded(const std::string& text, std::size_t width) {
    Bytes b(width, 0);
    std::memcpy(b.data(), text.data(), text.size());
    return b;
}

template <class T>
Bytes le(T value) {
    Bytes b(sizeof value);
    std::memcpy(b.data(), &value, sizeof value);
    return b;
}

template <class T>
T at(const void* base, std::size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(base) + offset, sizeof v);
    return v;
}

// The file that holds address p.
std::string file_of(const void* p) {
    Dl_info info{};
    if (p == nullptr || dladdr(p, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

class LoadedModule : public ::testing::Test {
protected:
    void SetUp() override {
        services_.capture_messages(true);
        const mobrelva_host::HostStatus loaded = module_.load(MOBRELVA_MODULE_PATH);
        ASSERT_TRUE(loaded) << loaded.reason();
        module_file_ = file_of(module_.symbol("mcn_main"));
        ASSERT_FALSE(module_file_.empty());
    }

    ServiceVector services_;
    Module module_{services_};
    std::string module_file_;
};

// Text of `width` bytes whose first `length` bytes are printable and the rest NUL.
void expect_text_of_width(const unsigned char* field, std::size_t length, std::size_t width, const char* what) {
    for (std::size_t i = 0; i < width; ++i) {
        if (i < length) {
            EXPECT_TRUE(field[i] >= 0x20 && field[i] < 0x7F) << what << " byte " << i;
        } else {
            EXPECT_EQ(field[i], 0) << what << " byte " << i;
        }
    }
}

TEST_F(LoadedModule, ImageInformationBlockByteForByte) {
    const unsigned char* block = module_.image_block();
    EXPECT_EQ(bytes_of(block + 0, 24), padded("QRV_Image_Information=", 24));
    EXPECT_EQ(bytes_of(block + 24, 4), (Bytes{0xED, 0xEB, 0xBD, 0xB0}));
    EXPECT_EQ(bytes_of(block + 28, 4), le<uint32_t>(8));
    expect_text_of_width(block + 32, 4, 6, "release number");
    expect_text_of_width(block + 38, 16, 20, "release identifier");
    expect_text_of_width(block + 58, 11, 30, "build date");
    EXPECT_EQ(bytes_of(block + 104, 8), padded("001", 8));

    auto* const* list = at<const void* const*>(block, 88);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], module_.module_record());
    EXPECT_EQ(list[1], nullptr);
    const char* notice = at<const char*>(block, 96);
    ASSERT_NE(notice, nullptr);
    EXPECT_GT(std::strlen(notice), 0u);
    EXPECT_EQ(file_of(notice), module_file_);
}

TEST_F(LoadedModule, ModuleRecordByteForByte) {
    const unsigned char* record = module_.module_record();
    Bytes expected;
    for (const Bytes& part : {le<uint16_t>(0), le<uint16_t>(0xFFFF), le<uint32_t>(1024), le<uint32_t>(1024),
                              Bytes{'m', 'o', 'b', 'r', 'e', 'l', 'v', 'a'}, le<uint32_t>(0), Bytes(8, 0),
                              le<uint32_t>(1), le<uint32_t>(9683), le<uint64_t>(65000288960ull)})
        expected.insert(expected.end(), part.begin(), part.end());
    ASSERT_EQ(expected.size(), 48u);
    Bytes actual = bytes_of(record, 48);
    const void* callback = at<const void*>(record, 24);
    std::fill(actual.begin() + 24, actual.begin() + 32, 0);  // compared apart
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(file_of(callback), module_file_);
}

TEST_F(LoadedModule, FunctionTableRecordByteForByte) {
    ASSERT_EQ(module_.routines().size(), 1u);
    const mobrelva_host::Routine* routine = module_.find_routine("XCUSUMHK");
    ASSERT_NE(routine, nullptr);
    Bytes expected = padded("XCUSUMHK", 24);
    for (const Bytes& part : {le<uint16_t>(7), le<uint16_t>(8), le<uint32_t>(0x49), le<uint32_t>(1),
                              le<uint32_t>(011111112)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(bytes_of(routine->record, 40), expected);
    EXPECT_EQ(routine->info.type_of(1), 2u);
    for (int i = 2; i <= 8; ++i) EXPECT_EQ(routine->info.type_of(i), 1u) << "argument " << i;
    EXPECT_EQ(file_of(reinterpret_cast<const void*>(routine->entry)), module_file_);
    EXPECT_EQ(module_.find_routine("XCUSUMH"), nullptr);
    EXPECT_EQ(module_.find_routine("XCUSUMHKX"), nullptr);
}

TEST_F(LoadedModule, VersionRecordFields) {
    const std::array<unsigned char, 208> record = module_.version_record();
    // Expected length of each text field; -1 for field 3 (a number), -2 for zero.
    const int lengths[26] = {18, 14, 0, -1, 2, 8, 2, 19, 0, 7, 2, 0, 65, 0, 65, 5, 28,
                             -2, -2, -2, -2, -2, -2, -2, -2, -2};
    for (int i = 0; i < 26; ++i) {
        const char* text = at<const char*>(record.data(), 8 * i);
        if (lengths[i] == -1) continue;
        if (lengths[i] == -2) {
            EXPECT_EQ(text, nullptr) << "field " << i;
            continue;
        }
        ASSERT_NE(text, nullptr) << "field " << i;
        EXPECT_EQ(std::strlen(text), static_cast<std::size_t>(lengths[i])) << "field " << i;
        EXPECT_EQ(file_of(text), module_file_) << "field " << i;
    }
    auto field = [&](int i) { return std::string(at<const char*>(record.data(), 8 * i)); };
    EXPECT_EQ(field(9), "version");
    EXPECT_EQ(field(10), "::");
    EXPECT_EQ(field(12), "QRV_VERSION_HOTFIX_NUMBER=" + std::string(39, ' '));
    EXPECT_EQ(field(14), "VERCON_IMAGE_DESCRIPTION=" + std::string(40, ' '));
    EXPECT_EQ(field(6), field(4));
    EXPECT_NE(at<const char*>(record.data(), 8 * 6), at<const char*>(record.data(), 8 * 4)) << "a separate copy";

    // The build time as a number, as text in the version record, and as the
    // image block's build date all name the same moment.
    const int64_t seconds = at<int64_t>(record.data(), 24);
    EXPECT_GT(seconds, 946684800);  // after 2000-01-01
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    ASSERT_NE(gmtime_r(&t, &utc), nullptr);
    char time_text[64], date_text[32];
    std::strftime(time_text, sizeof time_text, "%a %b %e %H:%M:%S UTC %Y", &utc);
    std::strftime(date_text, sizeof date_text, "%b %e %Y", &utc);
    EXPECT_EQ(field(16), time_text);
    EXPECT_EQ(module_.image_information().build_date, date_text);
}

TEST_F(LoadedModule, Qxvercn1WritesExactly208Bytes) {
    // Two fills: every one of the 208 bytes is written, none beyond them.
    for (unsigned char fill : {0x5A, 0xC3}) {
        std::array<unsigned char, 208 + 64> buffer;
        buffer.fill(fill);
        EXPECT_EQ(module_.qxvercn1(buffer.data()), 0);
        const std::array<unsigned char, 208> copy = module_.version_record();
        EXPECT_EQ(std::memcmp(buffer.data(), copy.data(), 208), 0) << "fill " << int{fill};
        for (std::size_t i = 208; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], fill) << "byte " << i;
    }
}

TEST_F(LoadedModule, RegistrationTypes) {
    services_.reset();
    EXPECT_EQ(module_.register_type(0), nullptr);
    EXPECT_EQ(module_.register_type(3), nullptr);
    EXPECT_EQ(services_.allocation_count(), 0);
    EXPECT_TRUE(services_.error_reports().empty());

    const auto fill = ServiceVector::allocation_fill;
    auto* names = static_cast<const unsigned char*>(module_.register_type(1));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(at<int32_t>(names, 0), 1);
    EXPECT_EQ(bytes_of(names + 4, 4), Bytes(4, fill)) << "bytes the module does not write";
    auto* function = at<const unsigned char*>(names, 8);
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function, module_.find_routine("XCUSUMHK")->record);
    EXPECT_EQ(std::memcmp(function, "XCUSUMHK", 9), 0);
    EXPECT_EQ(at<uint16_t>(function, 24), 7);
    EXPECT_EQ(at<uint16_t>(function, 26), 8);

    auto* entries = static_cast<const unsigned char*>(module_.register_type(2));
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(bytes_of(entries, 8), Bytes(8, fill)) << "bytes the module does not write";
    EXPECT_EQ(at<mobrelva_host::RoutineEntry>(entries, 8), module_.find_routine("XCUSUMHK")->entry);

    ASSERT_EQ(services_.allocation_count(), 2);
    for (const mobrelva_host::AllocationRequest& request : services_.allocations()) {
        EXPECT_EQ(request.size, 16);
        EXPECT_EQ(request.flags, 8198);
    }
    EXPECT_TRUE(services_.error_reports().empty());
}

TEST_F(LoadedModule, AllocationFailureIsReportedAndGivesNull) {
    services_.reset();
    services_.set_allocation_fails(true);
    EXPECT_EQ(module_.register_type(1), nullptr);
    EXPECT_EQ(module_.register_type(2), nullptr);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1016, 0}, {1016, 0}};
    EXPECT_EQ(services_.error_reports(), expected);
    EXPECT_EQ(services_.allocation_count(), 2);
    EXPECT_EQ(services_.flags()[39], 1);
    for (int g = 0; g < ServiceVector::group_count; ++g) {
        if (g != 39) {
            EXPECT_EQ(services_.flags()[g], 0) << "group " << g;
        }
    }

    // A loader whose allocator fails cannot register the routine.
    Module second(services_);
    const HostStatus loaded = second.load(MOBRELVA_MODULE_PATH);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.reason().find("registration"), std::string::npos) << loaded.reason();
}

TEST_F(LoadedModule, UpperCaseServiceCallSetsFlagOfGroup0) {
    services_.reset();
    mobrelva_host::RawCall call;
    call.count = 7;
    call.arguments = {std::string("xyz"), 0.0, 1.0, 500.0, 10.0, 0.0, 0.0};
    const mobrelva_host::CallResult result = mobrelva_host::call_xcusumhk_raw(module_, call);
    ASSERT_EQ(result.fault, mobrelva_host::FaultKind::none);
    EXPECT_EQ(result.type_after, "XYZ");
    EXPECT_EQ(services_.upcase_calls(), 1);
    EXPECT_EQ(services_.flags()[0], 1);
    for (int g = 1; g < ServiceVector::group_count; ++g) EXPECT_EQ(services_.flags()[g], 0) << "group " << g;
}

// The module's own service stubs against this host's service vector: each
// call marks its group and reaches the entry with its arguments unchanged.
TEST(HostServices, StubsMarkTheirGroupAndReachTheHost) {
    ServiceVector services;
    services.capture_messages(true);
    mobrelva::set_service_vector(services.vector());

    mobrelva::host_print("A minimum value around %e is critical.", 1.5);
    EXPECT_EQ(services.flags()[39], 1);
    EXPECT_EQ(services.flags()[0], 0);
    ASSERT_EQ(services.messages().size(), 1u);
    EXPECT_EQ(services.messages()[0], "A minimum value around 1.500000e+00 is critical.");

    services.reset_flags();
    char text[] = "twosided";
    mobrelva::host_upcase(text, 3);
    EXPECT_STREQ(text, "TWOsided");
    EXPECT_EQ(services.flags()[0], 1);
    EXPECT_EQ(services.flags()[39], 0);
    EXPECT_EQ(services.upcase_calls(), 1);

    services.reset_flags();
    mobrelva::math_exception_record record{mobrelva::math_error_singularity, "log", 0.0, 0.0, -1.0};
    mobrelva::host_math_error(&record);
    EXPECT_EQ(services.flags()[1], 1);
    ASSERT_EQ(services.math_errors().size(), 1u);
    EXPECT_EQ(services.math_errors()[0].type, mobrelva::math_error_singularity);
    EXPECT_EQ(services.math_errors()[0].name, "log");
    EXPECT_EQ(services.math_errors()[0].retval, -1.0);

    mobrelva::host_error(1016, 0);
    EXPECT_EQ(services.error_reports(), (std::vector<std::pair<int32_t, int32_t>>{{1016, 0}}));

    services.set_offer_upcase(false);
    EXPECT_FALSE(mobrelva::host_offers_upcase());
    services.set_offer_upcase(true);
    EXPECT_TRUE(mobrelva::host_offers_upcase());
    services.set_host_record_present(false);
    EXPECT_FALSE(mobrelva::host_offers_upcase());
    EXPECT_EQ(services.unsupported_calls(), 0);
    mobrelva::set_service_vector(nullptr);
}

TEST(ModuleExports, OnlyMcnMainAndQxvercn1) {
    const std::string command = std::string("nm -D --defined-only '") + MOBRELVA_MODULE_PATH + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char address[64], kind[8], name[512];
        if (std::sscanf(line, "%63s %7s %511s", address, kind, name) == 3) names.insert(name);
    }
    ASSERT_EQ(pclose(pipe), 0) << command;
    EXPECT_EQ(names, (std::set<std::string>{"mcn_main", "qxvercn1"}));
}

}  // namespace
