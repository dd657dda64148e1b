// How many columns a character takes on the screen: 0 for a combining
// mark (it joins the character before it), 2 for the East Asian wide and
// fullwidth characters (and the emoji shown wide), 1 for the rest.
#pragma once

#include <cstdint>

namespace orn {

int char_columns(uint32_t cp);

}  // namespace orn
