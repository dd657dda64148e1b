// The three ways the program asks the user something: `line_edit` edits a
// text field in place at the cursor, `ask_yes_no` pops up a question
// answered by one key, `message_box` pops up a notice that beeps and waits
// for a key.  They print as DOS console output does: a character takes the
// attribute already in its cell, so text shows in the window's colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orn {

struct Context;

// Edits `text` (at most `limit` bytes) in a field of `width` columns that
// starts at the cursor, which the caller has drawn with the text's start.
// A longer text scrolls within the field, with an arrow on the cell left
// or right of it (the box's edge) while more lies that way.  False on Esc
// (`text` keeps what was typed).
bool line_edit(Context& ctx, std::string& text, size_t limit, int width);
// The key's character, upper-cased.
uint8_t ask_yes_no(Context& ctx, const char* question);
void message_box(Context& ctx, const char* text);

// Console output at the BIOS cursor: BEL beeps, other bytes are drawn
// (character only) and the cursor moves on.
void console_put(Context& ctx, uint8_t c);
void console_write(Context& ctx, const char* text);

}  // namespace orn
