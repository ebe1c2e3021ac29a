// Access to the services of the host application.
//
// The host hands mcn_main a vector of pointer-sized slots.  The module keeps
// the pointer for its whole lifetime and reads these slots:
//
//   slot 0   service group table: groups[g] is an entry table, entry e of it
//            the address of a host function
//   slot 1   service-use flags, one byte per group, set to 1 before each call
//            into that group
//   slot 6   the host's 256-byte upper-case table
//   slot 10  the allocator object (its first member is its allocation
//            function)
//   slot 13  a host record or null; a non-null fourth field (byte 24) means
//            the host offers the upper-case service
//
// Each stub stores 1 into its group's flag, calls the host entry with its
// arguments unchanged and returns the entry's result unchanged.
//
// Twin of host/service_vector.h (the stand-in host's side of the same slot
// and entry numbers and math-error record), kept separate because the module
// must reach any host that provides the vector, not only the stand-in one.
#pragma once

#include <cstdint>

namespace mobrelva {

// The mathematical library's standard exception record (System V layout), as
// the host's math-error service receives it.
struct math_exception_record {
    int32_t type;      // error kind: math_error_domain, math_error_singularity, ...
    const char* name;  // name of the function that failed, e.g. "log"
    double arg1;       // first argument
    double arg2;       // second argument (0 for one-argument functions)
    double retval;     // default result
};
static_assert(sizeof(math_exception_record) == 40);

inline constexpr int32_t math_error_domain = 1;       // argument outside the domain
inline constexpr int32_t math_error_singularity = 2;  // pole, e.g. log(0)

// Slots of the host service vector.
inline constexpr int slot_service_groups = 0;
inline constexpr int slot_service_flags = 1;
inline constexpr int slot_upcase_table = 6;
inline constexpr int slot_allocator = 10;
inline constexpr int slot_host_record = 13;

// Groups and entries of the four services.
inline constexpr int group_text = 0, entry_upcase = 331;
inline constexpr int group_math = 1, entry_math_error = 2;
inline constexpr int group_messages = 39, entry_error = 4, entry_print = 89;

// Allocation flags the module passes for its registration records.
inline constexpr int32_t allocation_flags = 8198;

// Signatures of the host's functions.
using host_upcase_fn = int (*)(char* text, int32_t length);
using host_math_error_fn = int (*)(math_exception_record* record);
using host_error_fn = int (*)(int32_t code, int32_t detail);
using host_print_fn = int (*)(const char* format, ...);

struct host_allocator {
    void* (*allocate)(host_allocator* self, int64_t size, int32_t flags);
};

// The service vector handed to mcn_main; null until then.
void* const* service_vector();
void set_service_vector(void* const* vector);

// Entry e of group g, after marking group g as used.
void* service_entry(int group, int entry);

// True when the host offers host_upcase (slot 13 and its field at byte 24).
bool host_offers_upcase();
const unsigned char* host_upcase_table();
host_allocator* host_allocator_object();

int host_upcase(char* text, int32_t length);
int host_math_error(math_exception_record* record);
int host_error(int32_t code, int32_t detail);

// printf-style message output; the arguments reach the host as given.
template <class... Args>
int host_print(const char* format, Args... args) {
    auto print = reinterpret_cast<host_print_fn>(service_entry(group_messages, entry_print));
    return print(format, args...);
}

}  // namespace mobrelva
