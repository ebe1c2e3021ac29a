/*
 * Reaches the host's functions and tables through one stored vector pointer. The call stubs get
 * their address from service_entry and cast it to their own signature, while the other accessors
 * read a slot directly and mark no group. set_service_vector has to run first, because everything
 * but the plain getter dereferences the pointer unchecked.
 */
#include "binding/host_services.h"

namespace mobrelva {

namespace {
// The module's only state: written once by mcn_main, read afterwards.
void* const* g_service_vector = nullptr;
}  // namespace

void* const* service_vector() { return g_service_vector; }
void set_service_vector(void* const* vector) { g_service_vector = vector; }

void* service_entry(int group, int entry) {
    auto* flags = static_cast<unsigned char*>(g_service_vector[slot_service_flags]);
    flags[group] = 1;
    auto* const* groups = static_cast<void* const* const*>(g_service_vector[slot_service_groups]);
    // Neither index is range-checked; host_upcase, for example, sets flags[0] and gets
    // groups[0][331].
    return groups[group][entry];
}

bool host_offers_upcase() {
    auto* const* record = static_cast<void* const*>(g_service_vector[slot_host_record]);
    // The slot is tested before its field is read, as it may itself be null.
    return record != nullptr && record[3] != nullptr;
}

const unsigned char* host_upcase_table() {
    return static_cast<const unsigned char*>(g_service_vector[slot_upcase_table]);
}

host_allocator* host_allocator_object() {
    return static_cast<host_allocator*>(g_service_vector[slot_allocator]);
}

int host_upcase(char* text, int32_t length) {
    return reinterpret_cast<host_upcase_fn>(service_entry(group_text, entry_upcase))(text, length);
}

int host_math_error(math_exception_record* record) {
    return reinterpret_cast<host_math_error_fn>(service_entry(group_math, entry_math_error))(record);
}

int host_error(int32_t code, int32_t detail) {
    return reinterpret_cast<host_error_fn>(service_entry(group_messages, entry_error))(code, detail);
}

}  // namespace mobrelva
