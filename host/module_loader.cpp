#include "host/module_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace mobrelva_host {

using namespace layout;

namespace {
// A registration record with more functions than this is not believed.
constexpr int32_t max_functions = 4096;
}  // namespace

Module::~Module() { unload(); }

void Module::unload() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
    qxvercn1_ = nullptr;
    image_ = nullptr;
    module_record_ = nullptr;
    callback_ = nullptr;
    routines_.clear();
}

Refusal Module::fail(std::string reason) {
    unload();
    return {std::move(reason)};
}

HostStatus Module::load(const std::string& path) {
    unload();
    path_ = path;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return fail("cannot open module file " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("module file " + path + " is not a regular file");

    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    dlerror();
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        return fail(path + " is not a loadable module: " + (reason ? reason : "dlopen failed"));
    }

    using main_fn = const void* (*)(void* const*, int64_t);
    auto mcn_main = reinterpret_cast<main_fn>(dlsym(handle_, "mcn_main"));
    if (mcn_main == nullptr) return fail(path + " is not a module: it has no entry point mcn_main");
    qxvercn1_ = reinterpret_cast<int (*)(void*)>(dlsym(handle_, "qxvercn1"));
    if (qxvercn1_ == nullptr) return fail(path + " is not a module: it has no entry point qxvercn1");

    image_ = static_cast<const unsigned char*>(mcn_main(services_->vector(), 0));
    if (const HostStatus image = check_image_block(image_); !image)
        return fail(path + " is not a module: " + image.reason());

    const void* const* list = module_list();
    if (list == nullptr || list[0] == nullptr) return fail(path + ": the module list is empty");
    module_record_ = static_cast<const unsigned char*>(list[0]);
    callback_ = read<void* (*)(int32_t)>(module_record_, module_callback);
    if (callback_ == nullptr) return fail(path + ": the module record has no registration callback");

    const unsigned char* names = static_cast<const unsigned char*>(register_type(registration_names));
    if (names == nullptr) return fail(path + ": registration of the routine names failed");
    const unsigned char* entries = static_cast<const unsigned char*>(register_type(registration_entry_points));
    if (entries == nullptr) return fail(path + ": registration of the routine entry points failed");

    const int32_t count = read<int32_t>(names, names_count);
    const auto* records = read<const unsigned char*>(names, names_functions);
    if (count < 0 || count > max_functions || (count > 0 && records == nullptr))
        return fail(path + ": the name record is malformed");
    for (int32_t i = 0; i < count; ++i) {
        Routine routine;
        routine.record = records + function_size * static_cast<std::size_t>(i);
        routine.info = decode_function_record(routine.record);
        routine.entry = read<RoutineEntry>(entries, entries_first + 8 * static_cast<std::size_t>(i));
        if (routine.entry == nullptr) return fail(path + ": routine " + routine.info.name + " has no entry point");
        routines_.push_back(std::move(routine));
    }
    return {};
}

const void* const* Module::module_list() const {
    return image_ == nullptr ? nullptr : read<const void* const*>(image_, image_module_list);
}

void* Module::register_type(int32_t type) const { return callback_ == nullptr ? nullptr : callback_(type); }

const Routine* Module::find_routine(std::string_view name) const {
    for (const Routine& routine : routines_)
        if (routine.info.name == name) return &routine;
    return nullptr;
}

std::array<unsigned char, version_size> Module::version_record() const {
    std::array<unsigned char, version_size> bytes{};
    if (qxvercn1_ != nullptr) qxvercn1_(bytes.data());
    return bytes;
}

int Module::qxvercn1(void* buffer) const { return qxvercn1_ == nullptr ? -1 : qxvercn1_(buffer); }

void* Module::symbol(const char* name) const { return handle_ == nullptr ? nullptr : dlsym(handle_, name); }

}  // namespace mobrelva_host
