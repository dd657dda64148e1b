// UTF-8 as the names a user sees are kept: where a character starts and
// ends, so a cut never splits one and a byte that starts nothing valid is
// known for what it is.
#pragma once

#include <cstddef>
#include <string_view>

namespace orn {

// The length (1..4) of the well-formed UTF-8 character at `s[i]`, or 0
// when none starts there (a stray continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF, a sequence cut short).
size_t utf8_char_length(std::string_view s, size_t i);
// The longest prefix of `s` of at most `limit` bytes that ends between
// characters (a byte that is no character's start counts as one).
size_t utf8_cut(std::string_view s, size_t limit);

}  // namespace orn
