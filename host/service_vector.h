// The host service vector that the host hands the module's mcn_main.
// Twin of the slot and entry numbers in binding/host_services.h (the
// module's side of the same vector), kept separate because the host must
// provide the services from the interface alone, as a real host does.
//
//   slot 0   service group table: groups[g] points to the entry table of
//            group g (groups 0 .. group_count-1; every table has
//            entries_per_group entries).  Provided services:
//              group 0  entry 331  upcase      int(char* text, int32_t length)
//              group 1  entry 2    math error  int(svid_exception* record)
//              group 39 entry 4    error       int(int32_t code, int32_t detail)
//              group 39 entry 89   print       int(const char* format, ...)
//            Every other entry is a stand-in that counts the call, says so
//            on stderr and returns 0.
//   slot 1   service-use flags, group_count bytes (the module sets byte g
//            before each call into group g)
//   slot 6   256-byte upper-case table (ASCII letters; other bytes map to
//            themselves).  The upcase service applies the same ASCII rule
//            but does not read the table, so a test that changes the table
//            can tell which of the two the module used.
//   slot 10  allocator object {allocate(self, size, flags), ...}
//   slot 13  host record (8 pointer fields); field 3 (byte 24) is non-null
//            when the host offers upcase
//   all other slots are null.
//
// The host functions receive no context pointer, so they act on the one
// ACTIVE ServiceVector of the process: the one constructed (or activate()d)
// most recently.  Only one ServiceVector serves at a time; a module keeps
// the vector it was given, so the ServiceVector must outlive every module
// (and every registration record) that uses it.  Not thread-safe: the module
// and the host use it from one thread.
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mobrelva_host {

// The mathematical library's standard exception record (System V layout).
struct svid_exception {
    int32_t type;
    const char* name;
    double arg1;
    double arg2;
    double retval;
};
static_assert(sizeof(svid_exception) == 40);

struct MathErrorReport {
    int32_t type = 0;
    std::string name;
    double arg1 = 0, arg2 = 0, retval = 0;
};

struct AllocationRequest {
    int64_t size = 0;
    int32_t flags = 0;
    bool granted = false;
};

class ServiceVector {
public:
    static constexpr int slot_count = 16;
    static constexpr int group_count = 64;
    static constexpr int entries_per_group = 512;
    static constexpr int slot_groups = 0, slot_flags = 1, slot_upcase_table = 6, slot_allocator = 10,
                         slot_host_record = 13;
    static constexpr int group_text = 0, entry_upcase = 331;
    static constexpr int group_math = 1, entry_math_error = 2;
    static constexpr int group_messages = 39, entry_error = 4, entry_print = 89;
    // Bytes of every allocation are filled with this value before the
    // allocator hands them out, so bytes left unwritten can be recognised.
    static constexpr unsigned char allocation_fill = 0xA5;

    ServiceVector();  // becomes the active vector
    ~ServiceVector();
    ServiceVector(const ServiceVector&) = delete;
    ServiceVector& operator=(const ServiceVector&) = delete;

    void activate();
    static ServiceVector* active();

    // The vector to pass to mcn_main (or mobrelva::set_service_vector).
    void* const* vector() const { return slots_.data(); }

    // Messages (print service).  Off: each message is written to stdout as it
    // comes, followed by a newline when it does not end in one.  On: each is
    // formatted (vsnprintf) and stored as formatted, nothing is written.
    // Capturing also keeps error reports off stderr.
    void capture_messages(bool on) { capture_ = on; }
    const std::vector<std::string>& messages() const { return messages_; }
    void clear_messages() { messages_.clear(); }
    // The messages stored after the first `first`, taken out of the store:
    // a caller that takes each call's messages leaves the store as it was
    // before the call, so that it does not grow over a run of many calls.
    std::vector<std::string> take_messages_after(std::size_t first);

    // Service-use flags, group_count bytes.
    const unsigned char* flags() const { return flags_.data(); }
    void reset_flags() { flags_.fill(0); }

    // Upper-casing: the service is offered by default.  With the host record
    // absent, slot 13 is null (the module must then use the table too).
    void set_offer_upcase(bool on);
    bool offers_upcase() const { return host_record_[3] != nullptr; }
    void set_host_record_present(bool present);
    int upcase_calls() const { return upcase_calls_; }
    unsigned char* upcase_table() { return upcase_table_.data(); }  // 256 bytes, changeable

    // Allocator.  allocation_count() counts every request, granted or not.
    void set_allocation_fails(bool fails) { allocation_fails_ = fails; }
    int allocation_count() const { return static_cast<int>(allocations_.size()); }
    const std::vector<AllocationRequest>& allocations() const { return allocations_; }

    // Error reports (code, detail) and math-error records received.
    const std::vector<std::pair<int32_t, int32_t>>& error_reports() const { return error_reports_; }
    const std::vector<MathErrorReport>& math_errors() const { return math_errors_; }
    // Calls of entries that this host does not provide.
    int unsupported_calls() const { return unsupported_calls_; }

    // Clears messages, flags, and every count and log (not the settings).
    void reset();

private:
    struct Allocator {
        void* (*allocate)(void* self, int64_t size, int32_t flags);
        ServiceVector* owner;
    };

    static int upcase_entry(char* text, int32_t length);
    static int math_error_entry(svid_exception* record);
    static int error_entry(int32_t code, int32_t detail);
    static int print_entry(const char* format, ...);
    static void* allocate_entry(void* self, int64_t size, int32_t flags);
    static int unsupported_entry();

    void print(const char* format, va_list arguments);

    std::array<void*, slot_count> slots_{};
    std::array<void*, group_count> groups_{};
    std::vector<void*> text_entries_, math_entries_, message_entries_, other_entries_;
    std::array<unsigned char, group_count> flags_{};
    std::array<unsigned char, 256> upcase_table_{};
    std::array<void*, 8> host_record_{};
    Allocator allocator_{};

    bool capture_ = false;
    bool allocation_fails_ = false;
    int upcase_calls_ = 0;
    int unsupported_calls_ = 0;
    std::vector<std::string> messages_;
    std::vector<AllocationRequest> allocations_;
    std::vector<std::pair<int32_t, int32_t>> error_reports_;
    std::vector<MathErrorReport> math_errors_;
    std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
};

}  // namespace mobrelva_host
