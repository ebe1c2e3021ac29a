// The module's two exported entry points.  On Linux the library needs no load
// hook: nothing is set up at load, all set-up happens in mcn_main.
#include "entry/module_entry.h"

#include <cstring>

#include "binding/host_services.h"
#include "entry/records.h"

extern "C" {

// Called once by the host, before anything else, with its service vector.
// The second argument is accepted and not used.
__attribute__((visibility("default"))) const void* mcn_main(void* const* services, int64_t /*unused*/) {
    mobrelva::set_service_vector(services);
    return &mobrelva::image_information;
}

// Copies the 208-byte version record into the caller's buffer.
__attribute__((visibility("default"))) int qxvercn1(void* buffer) {
    std::memcpy(buffer, &mobrelva::the_version_record, sizeof(mobrelva::version_record));
    return 0;
}

}
