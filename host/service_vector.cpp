#include "host/service_vector.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "host/fault_guard.h"

namespace mobrelva_host {

namespace {
std::atomic<ServiceVector*> g_active{nullptr};

template <class F>
void* entry_address(F* function) {
    return reinterpret_cast<void*>(function);
}
}  // namespace

ServiceVector::ServiceVector()
    : text_entries_(entries_per_group, entry_address(&unsupported_entry)),
      math_entries_(entries_per_group, entry_address(&unsupported_entry)),
      message_entries_(entries_per_group, entry_address(&unsupported_entry)),
      other_entries_(entries_per_group, entry_address(&unsupported_entry)) {
    text_entries_[entry_upcase] = entry_address(&upcase_entry);
    math_entries_[entry_math_error] = entry_address(&math_error_entry);
    message_entries_[entry_error] = entry_address(&error_entry);
    message_entries_[entry_print] = entry_address(&print_entry);
    groups_.fill(other_entries_.data());
    groups_[group_text] = text_entries_.data();
    groups_[group_math] = math_entries_.data();
    groups_[group_messages] = message_entries_.data();

    for (int c = 0; c < 256; ++c)
        upcase_table_[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    allocator_.allocate = &allocate_entry;
    allocator_.owner = this;

    slots_[slot_groups] = groups_.data();
    slots_[slot_flags] = flags_.data();
    slots_[slot_upcase_table] = upcase_table_.data();
    slots_[slot_allocator] = &allocator_;
    slots_[slot_host_record] = host_record_.data();
    host_record_[3] = entry_address(&upcase_entry);
    activate();
}

ServiceVector::~ServiceVector() {
    ServiceVector* self = this;
    g_active.compare_exchange_strong(self, nullptr);
}

void ServiceVector::activate() { g_active.store(this); }

ServiceVector* ServiceVector::active() { return g_active.load(); }

void ServiceVector::set_offer_upcase(bool on) { host_record_[3] = on ? entry_address(&upcase_entry) : nullptr; }

void ServiceVector::set_host_record_present(bool present) {
    slots_[slot_host_record] = present ? host_record_.data() : nullptr;
}

void ServiceVector::reset() {
    messages_.clear();
    reset_flags();
    upcase_calls_ = 0;
    unsupported_calls_ = 0;
    allocations_.clear();
    error_reports_.clear();
    math_errors_.clear();
}

std::vector<std::string> ServiceVector::take_messages_after(std::size_t first) {
    if (first >= messages_.size()) return {};
    const auto from = messages_.begin() + static_cast<std::ptrdiff_t>(first);
    std::vector<std::string> taken(std::make_move_iterator(from), std::make_move_iterator(messages_.end()));
    messages_.erase(from, messages_.end());
    return taken;
}

int ServiceVector::upcase_entry(char* text, int32_t length) {
    HostCodeScope scope;
    ServiceVector* self = active();
    if (self == nullptr) return 0;
    ++self->upcase_calls_;
    // The service's own rule (ASCII letters), independent of the table, so
    // that the two ways of upper-casing can be told apart.
    for (int32_t i = 0; i < length; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    return 0;
}

int ServiceVector::math_error_entry(svid_exception* record) {
    HostCodeScope scope;
    ServiceVector* self = active();
    if (self == nullptr || record == nullptr) return 0;
    MathErrorReport report;
    report.type = record->type;
    if (record->name != nullptr) report.name = record->name;
    report.arg1 = record->arg1;
    report.arg2 = record->arg2;
    report.retval = record->retval;
    self->math_errors_.push_back(std::move(report));
    // Nonzero: the host has taken note; the library prints nothing itself.
    return 1;
}

int ServiceVector::error_entry(int32_t code, int32_t detail) {
    HostCodeScope scope;
    ServiceVector* self = active();
    if (self == nullptr) return 0;
    self->error_reports_.emplace_back(code, detail);
    if (!self->capture_) std::fprintf(stderr, "mobrelva-host: the module reports error %d (%d)\n", code, detail);
    return 0;
}

int ServiceVector::print_entry(const char* format, ...) {
    HostCodeScope scope;
    ServiceVector* self = active();
    if (self == nullptr || format == nullptr) return 0;
    va_list arguments;
    va_start(arguments, format);
    self->print(format, arguments);
    va_end(arguments);
    return 0;
}

void ServiceVector::print(const char* format, va_list arguments) {
    va_list again;
    va_copy(again, arguments);
    const int n = std::vsnprintf(nullptr, 0, format, arguments);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    if (capture_) {
        messages_.push_back(std::move(text));
        return;
    }
    // Each message is one line of output.
    std::fputs(text.c_str(), stdout);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stdout);
    std::fflush(stdout);
}

void* ServiceVector::allocate_entry(void* allocator, int64_t size, int32_t flags) {
    HostCodeScope scope;
    ServiceVector* self = static_cast<Allocator*>(allocator)->owner;
    AllocationRequest request{size, flags, false};
    void* memory = nullptr;
    if (!self->allocation_fails_ && size >= 0) {
        const std::size_t units = (static_cast<std::size_t>(size) + sizeof(std::max_align_t) - 1) /
                                  sizeof(std::max_align_t);
        auto block = std::make_unique<std::max_align_t[]>(units > 0 ? units : 1);
        memory = block.get();
        std::memset(memory, allocation_fill, static_cast<std::size_t>(size));
        self->blocks_.push_back(std::move(block));
        request.granted = true;
    }
    self->allocations_.push_back(request);
    return memory;
}

int ServiceVector::unsupported_entry() {
    HostCodeScope scope;
    std::fprintf(stderr, "mobrelva-host: the module called a host service that this host does not provide\n");
    if (ServiceVector* self = active()) ++self->unsupported_calls_;
    return 0;
}

}  // namespace mobrelva_host
