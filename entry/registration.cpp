// The registration callback: hands the host the name record (type 1) and the
// entry-point record (type 2) of the module's one routine.  Both records come
// from the host's allocator and belong to the host afterwards.
#include <cstring>

#include "binding/host_services.h"
#include "entry/records.h"
#include "routine/xcusumhk.h"

namespace mobrelva {

namespace {

void* allocate_record(int64_t size) {
    host_allocator* allocator = host_allocator_object();
    void* record = allocator->allocate(allocator, size, allocation_flags);
    if (record == nullptr) host_error(error_out_of_memory, 0);
    return record;
}

using routine_entry = int32_t (*)(void*);
constexpr routine_entry entry_points[] = {&xcusumhk_routine};
constexpr int32_t function_count = 1;

}  // namespace

void* register_callback(int32_t type) {
    if (type == registration_names) {
        auto* record = static_cast<unsigned char*>(allocate_record(sizeof(name_record)));
        if (record == nullptr) return nullptr;
        const function_table_record* functions = &xcusumhk_function;
        std::memcpy(record + offsetof(name_record, function_count), &function_count, sizeof function_count);
        std::memcpy(record + offsetof(name_record, functions), &functions, sizeof functions);
        return record;
    }
    if (type == registration_entry_points) {
        auto* record = static_cast<unsigned char*>(allocate_record(8 + 8 * int64_t{function_count}));
        if (record == nullptr) return nullptr;
        for (int32_t i = 0; i < function_count; ++i)
            std::memcpy(record + 8 + 8 * i, &entry_points[i], sizeof(routine_entry));
        return record;
    }
    return nullptr;
}

}  // namespace mobrelva
