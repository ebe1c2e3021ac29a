// The static records through which the host finds the module and its routine.
// Every layout is fixed byte for byte; the static_asserts below keep it so.
//
// Twin of host/record_layout.h (the stand-in host's byte offsets of these
// records), kept separate on purpose: a real host has only the bytes, and
// the tests that read the records through the host catch either side
// drifting.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mobrelva {

// Image-information block, returned by mcn_main.  Texts NUL-padded.
struct image_information_block {
    char marker[24];          // "QRV_Image_Information="
    uint32_t magic;           // 0xB0BDEBED
    uint32_t value_8;         // 8
    char release[6];          // host release number, 4 characters
    char release_id[20];      // full release identifier, 16 characters
    char build_date[30];      // "Mmm dd yyyy", 11 characters
    const void* module_list;  // -> { module record, null }
    const char* notice;       // maker's notice, NUL-terminated
    char tag[8];              // "001"
};
static_assert(offsetof(image_information_block, marker) == 0);
static_assert(offsetof(image_information_block, magic) == 24);
static_assert(offsetof(image_information_block, value_8) == 28);
static_assert(offsetof(image_information_block, release) == 32);
static_assert(offsetof(image_information_block, release_id) == 38);
static_assert(offsetof(image_information_block, build_date) == 58);
static_assert(offsetof(image_information_block, module_list) == 88);
static_assert(offsetof(image_information_block, notice) == 96);
static_assert(offsetof(image_information_block, tag) == 104);
static_assert(sizeof(image_information_block) == 112);

using registration_callback_fn = void* (*)(int32_t type);

struct module_record {
    uint16_t value_0;        // 0
    uint16_t value_ffff;     // 0xFFFF
    uint32_t value_1024_a;   // 1024
    uint32_t value_1024_b;   // 1024
    char name[8];            // "mobrelva", no terminator
    uint32_t zero;           // 0
    registration_callback_fn register_callback;
    uint32_t value_1;        // 1
    uint32_t value_9683;     // 9683
    uint64_t value_65000288960;
};
static_assert(offsetof(module_record, value_0) == 0);
static_assert(offsetof(module_record, value_ffff) == 2);
static_assert(offsetof(module_record, value_1024_a) == 4);
static_assert(offsetof(module_record, value_1024_b) == 8);
static_assert(offsetof(module_record, name) == 12);
static_assert(offsetof(module_record, zero) == 20);
static_assert(offsetof(module_record, register_callback) == 24);
static_assert(offsetof(module_record, value_1) == 32);
static_assert(offsetof(module_record, value_9683) == 36);
static_assert(offsetof(module_record, value_65000288960) == 40);
static_assert(sizeof(module_record) == 48);

struct function_table_record {
    char name[24];          // routine name, NUL-padded
    uint16_t min_args;      // 7
    uint16_t max_args;      // 8
    uint32_t value_73;      // 0x49
    uint32_t value_1;       // 1
    uint32_t arg_types;     // one octal digit per argument, argument 1 lowest: 2 character, 1 numeric
};
static_assert(offsetof(function_table_record, name) == 0);
static_assert(offsetof(function_table_record, min_args) == 24);
static_assert(offsetof(function_table_record, max_args) == 26);
static_assert(offsetof(function_table_record, value_73) == 28);
static_assert(offsetof(function_table_record, value_1) == 32);
static_assert(offsetof(function_table_record, arg_types) == 36);
static_assert(sizeof(function_table_record) == 40);

// Version record: 26 pointer-sized fields; all but field 3 point to
// NUL-terminated texts inside the module, or are zero.
struct version_record {
    const char* release_long;      // 0: 18 characters
    const char* build_path;        // 1: 14 characters
    const char* empty_2;           // 2
    int64_t build_time;            // 3: seconds since 1970-01-01 00:00 UTC
    const char* family;            // 4: 2 characters
    const char* build_token;       // 5: 8 characters
    const char* family_copy;       // 6: 2 characters
    const char* build_id;          // 7: 19 characters
    const char* empty_8;           // 8
    const char* word_version;      // 9: "version"
    const char* separator;         // 10: "::"
    const char* empty_11;          // 11
    const char* hotfix;            // 12: 65 characters
    const char* empty_13;          // 13
    const char* description;       // 14: 65 characters
    const char* build_tag;         // 15: 5 characters
    const char* build_time_text;   // 16: 28 characters
    const void* unused[9];         // 17-25: zero
};
static_assert(offsetof(version_record, build_time) == 24);
static_assert(offsetof(version_record, hotfix) == 96);
static_assert(offsetof(version_record, description) == 112);
static_assert(offsetof(version_record, build_time_text) == 128);
static_assert(offsetof(version_record, unused) == 136);
static_assert(sizeof(version_record) == 208);

// Registration records handed to the host by the callback.
struct name_record {
    int32_t function_count;
    uint32_t not_written;
    const function_table_record* functions;
};
static_assert(offsetof(name_record, functions) == 8);
static_assert(sizeof(name_record) == 16);

inline constexpr int32_t registration_names = 1;
inline constexpr int32_t registration_entry_points = 2;
inline constexpr int32_t error_out_of_memory = 1016;

extern const image_information_block image_information;
extern const module_record the_module_record;
extern const function_table_record xcusumhk_function;
extern const version_record the_version_record;

// The registration callback (reached only through the module record).
void* register_callback(int32_t type);

}  // namespace mobrelva
