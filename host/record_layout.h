// The host's view of the module's records and of the argument block: byte
// offsets and widths only.  A host knows the module through these offsets,
// not through the module's own declarations, so everything here is read with
// memcpy from raw bytes (little-endian x86-64, 8-byte pointers).
//
// Twin of entry/records.h (the module's own declarations of these records)
// and of routine/argument_block.h (the module's reading of the argument
// block), kept separate on purpose: a real host has only the bytes, and the
// tests that compare the two catch either side drifting.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace mobrelva_host::layout {

// Image-information block, returned by mcn_main.  Texts are NUL-padded.
inline constexpr std::size_t image_marker = 0, image_marker_width = 24;
inline constexpr std::size_t image_magic = 24;
inline constexpr std::size_t image_value_8 = 28;
inline constexpr std::size_t image_release = 32, image_release_width = 6;
inline constexpr std::size_t image_release_id = 38, image_release_id_width = 20;
inline constexpr std::size_t image_build_date = 58, image_build_date_width = 30;
inline constexpr std::size_t image_module_list = 88;
inline constexpr std::size_t image_notice = 96;
inline constexpr std::size_t image_tag = 104, image_tag_width = 8;
inline constexpr std::size_t image_size = 112;
inline constexpr char image_marker_text[] = "QRV_Image_Information=";
inline constexpr uint32_t image_magic_value = 0xB0BDEBEDu;

// Module record (48 bytes); the module list is { module record, null }.
inline constexpr std::size_t module_value_0 = 0;        // 16-bit
inline constexpr std::size_t module_value_ffff = 2;     // 16-bit
inline constexpr std::size_t module_value_1024_a = 4;   // 32-bit
inline constexpr std::size_t module_value_1024_b = 8;   // 32-bit
inline constexpr std::size_t module_name = 12, module_name_width = 8;  // not terminated
inline constexpr std::size_t module_zero = 20;          // 32-bit
inline constexpr std::size_t module_callback = 24;      // void* (*)(int32_t type)
inline constexpr std::size_t module_value_1 = 32;       // 32-bit
inline constexpr std::size_t module_value_9683 = 36;    // 32-bit
inline constexpr std::size_t module_value_64 = 40;      // 64-bit
inline constexpr std::size_t module_size = 48;

// Function-table record (40 bytes).
inline constexpr std::size_t function_name = 0, function_name_width = 24;
inline constexpr std::size_t function_min_args = 24;    // 16-bit
inline constexpr std::size_t function_max_args = 26;    // 16-bit
inline constexpr std::size_t function_value_73 = 28;    // 32-bit
inline constexpr std::size_t function_value_1 = 32;     // 32-bit
inline constexpr std::size_t function_arg_types = 36;   // 32-bit, one octal digit per argument
inline constexpr std::size_t function_size = 40;
inline constexpr unsigned argument_type_numeric = 1;
inline constexpr unsigned argument_type_character = 2;

// Version record: 26 pointer-sized fields; field 3 is a 64-bit time, every
// other field a pointer to a NUL-terminated text or zero.
inline constexpr std::size_t version_field_count = 26;
inline constexpr std::size_t version_size = 8 * version_field_count;  // 208
inline constexpr std::size_t version_build_time_field = 3;

// Registration records.
inline constexpr int32_t registration_names = 1;
inline constexpr int32_t registration_entry_points = 2;
inline constexpr std::size_t names_count = 0;       // 32-bit
inline constexpr std::size_t names_functions = 8;   // pointer to the first function-table record
inline constexpr std::size_t entries_first = 8;     // one routine address per function, 8 bytes each

// Argument block of a call routine.
inline constexpr std::size_t block_count = 32;      // 32-bit
inline constexpr std::size_t block_status = 41;     // status flags; bit 0 the error flag
inline constexpr std::size_t block_slots = 48;
inline constexpr std::size_t block_slot_size = 16;  // first 8 bytes: pointer to the value
inline constexpr unsigned char status_error_flag = 0x01;
// Character descriptor: {8 unused bytes, 64-bit length, text pointer}.
inline constexpr std::size_t descriptor_length = 8;
inline constexpr std::size_t descriptor_text = 16;
inline constexpr std::size_t descriptor_size = 24;

// The host's missing numeric value.
inline constexpr uint64_t missing_bits = 0xFFFFD10000000000ull;
inline constexpr double missing_value = std::bit_cast<double>(missing_bits);
inline bool is_missing(double v) { return std::bit_cast<uint64_t>(v) == missing_bits; }

// A value of type T at byte `offset` of `base`.
template <class T>
T read(const void* base, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof value);
    return value;
}

template <class T>
void write(void* base, std::size_t offset, T value) {
    std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof value);
}

// A NUL-padded text field: the bytes up to the first NUL or the field's end.
inline std::string text_field(const void* base, std::size_t offset, std::size_t width) {
    const char* p = static_cast<const char*>(base) + offset;
    std::size_t n = 0;
    while (n < width && p[n] != '\0') ++n;
    return std::string(p, n);
}

}  // namespace mobrelva_host::layout
