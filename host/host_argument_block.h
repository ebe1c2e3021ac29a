// An argument block for a call routine, built and owned by the host:
//
//   byte 32            argument count, 32-bit
//   byte 41            status flags; bit 0 is the error flag
//   byte 48 + 16(i-1)  slot of argument i; its first 8 bytes point to the
//                      argument's double, or to its character descriptor
//                      {8 unused bytes, int64 length at 8, text pointer at 16}
//
// The doubles, descriptors and texts live in the block object.  Each text is
// followed by guard bytes, so that a routine writing past the length it was
// given is noticed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mobrelva_host {

class ArgumentBlock {
public:
    // A block with `slot_count` argument slots, all empty (null pointers),
    // the count set to slot_count and the status flags 0.
    explicit ArgumentBlock(int slot_count);
    ArgumentBlock(const ArgumentBlock&) = delete;
    ArgumentBlock& operator=(const ArgumentBlock&) = delete;

    int slot_count() const { return slot_count_; }
    void set_count(int32_t count);
    int32_t count() const;
    void set_status_flags(unsigned char flags);
    unsigned char status_flags() const;

    // Argument i, 1-based.
    void set_number(int i, double value);
    void set_text(int i, std::string_view text);
    bool is_number(int i) const;
    bool is_text(int i) const;
    double number(int i) const;          // the double the slot points to now
    std::string text(int i) const;       // the text's bytes now (its given length)
    bool text_guard_intact(int i) const;  // no byte past the text was changed

    void* data() { return bytes_.data(); }
    const void* data() const { return bytes_.data(); }

private:
    enum class Kind { empty, number, text };
    static constexpr std::size_t guard_size = 8;
    static constexpr char guard_byte = 'z';  // a lower-case letter, so upper-casing would change it

    void set_slot(int i, const void* pointer);

    int slot_count_;
    std::vector<uint64_t> bytes_;  // 8-byte aligned block
    std::vector<Kind> kinds_;
    std::vector<double> numbers_;
    std::vector<std::array<uint64_t, 3>> descriptors_;
    std::vector<std::vector<char>> texts_;
};

}  // namespace mobrelva_host
