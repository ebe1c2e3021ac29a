#pragma once

#include <cstdint>

namespace mobrelva {

// Compares two length-counted byte texts as if the shorter were padded with
// blanks (0x20) to the length of the longer.  Returns 0 when they are equal,
// otherwise -p or +p where p is the 1-based position of the first difference
// and the sign is that of (byte of a) - (byte of b) there, a padding blank
// counting as 0x20.  A null pointer is the empty text, whatever its length.
// Bytes compare as unsigned values.
int64_t compare_padded(const unsigned char* a, int64_t a_length, const unsigned char* b, int64_t b_length);

}  // namespace mobrelva
