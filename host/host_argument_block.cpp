#include "host/host_argument_block.h"

#include <stdexcept>

#include "host/record_layout.h"

namespace mobrelva_host {

using namespace layout;

ArgumentBlock::ArgumentBlock(int slot_count)
    : slot_count_(slot_count < 0 ? 0 : slot_count),
      bytes_((block_slots + block_slot_size * static_cast<std::size_t>(slot_count_)) / 8, 0),
      kinds_(slot_count_, Kind::empty),
      numbers_(slot_count_, 0.0),
      descriptors_(slot_count_, std::array<uint64_t, 3>{}),
      texts_(slot_count_) {
    set_count(slot_count_);
}

void ArgumentBlock::set_count(int32_t count) { write<int32_t>(data(), block_count, count); }
int32_t ArgumentBlock::count() const { return read<int32_t>(data(), block_count); }
void ArgumentBlock::set_status_flags(unsigned char flags) { write<unsigned char>(data(), block_status, flags); }
unsigned char ArgumentBlock::status_flags() const { return read<unsigned char>(data(), block_status); }

void ArgumentBlock::set_slot(int i, const void* pointer) {
    write<const void*>(data(), block_slots + block_slot_size * static_cast<std::size_t>(i - 1), pointer);
}

void ArgumentBlock::set_number(int i, double value) {
    if (i < 1 || i > slot_count_) throw std::out_of_range("argument slot");
    kinds_[i - 1] = Kind::number;
    numbers_[i - 1] = value;
    set_slot(i, &numbers_[i - 1]);
}

void ArgumentBlock::set_text(int i, std::string_view text) {
    if (i < 1 || i > slot_count_) throw std::out_of_range("argument slot");
    kinds_[i - 1] = Kind::text;
    std::vector<char>& storage = texts_[i - 1];
    storage.assign(text.begin(), text.end());
    storage.insert(storage.end(), guard_size, guard_byte);
    std::array<uint64_t, 3>& descriptor = descriptors_[i - 1];
    descriptor = {};
    write<int64_t>(descriptor.data(), descriptor_length, static_cast<int64_t>(text.size()));
    write<char*>(descriptor.data(), descriptor_text, storage.data());
    set_slot(i, descriptor.data());
}

bool ArgumentBlock::is_number(int i) const { return i >= 1 && i <= slot_count_ && kinds_[i - 1] == Kind::number; }
bool ArgumentBlock::is_text(int i) const { return i >= 1 && i <= slot_count_ && kinds_[i - 1] == Kind::text; }

double ArgumentBlock::number(int i) const {
    if (!is_number(i)) throw std::logic_error("argument is not numeric");
    return numbers_[i - 1];
}

std::string ArgumentBlock::text(int i) const {
    if (!is_text(i)) throw std::logic_error("argument is not a text");
    const std::vector<char>& storage = texts_[i - 1];
    return std::string(storage.data(), storage.size() - guard_size);
}

bool ArgumentBlock::text_guard_intact(int i) const {
    if (!is_text(i)) return true;
    const std::vector<char>& storage = texts_[i - 1];
    for (std::size_t j = storage.size() - guard_size; j < storage.size(); ++j)
        if (storage[j] != guard_byte) return false;
    return true;
}

}  // namespace mobrelva_host
