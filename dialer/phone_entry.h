// A phone entry is "NUMBER" or "NUMBER:LABEL".  Only the number's decimal
// digits go to the modem; blanks after the colon are not part of the label.
#pragma once

#include <cstddef>
#include <string>

namespace orn {

// The text up to the first ":" (the whole entry without one).
std::string entry_number(const char* entry);
// The number's decimal digits.
std::string entry_digits(const char* entry);
// The label after the colon, without the characters up to 20h before it;
// empty when there is none.
std::string entry_label(const char* entry);
// Copies `text` into a field of `cap` bytes, cut to fit.
void copy_field(char* field, size_t cap, const std::string& text);

}  // namespace orn
