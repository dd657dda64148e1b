// The three ways the program asks the user something: `line_edit` edits a
// text field in place at the cursor, `ask_yes_no` pops up a question
// answered by one key, `message_box` pops up a notice that beeps and waits
// for a key.  They print as DOS console output does: a character takes the
// attribute already in its cell, so text shows in the window's colours.
#pragma once

#include <cstdint>

namespace orn {

struct Context;

// buffer[0] = N (the field holds N - 1 characters), buffer[1] is the
// editor's, buffer[2..N+1] the NUL-terminated text.  Returns buffer + 2,
// or nullptr on Esc.
char* line_edit(Context& ctx, char* buffer);
// The key's character, upper-cased.
uint8_t ask_yes_no(Context& ctx, const char* question);
void message_box(Context& ctx, const char* text);

// Console output at the BIOS cursor: BEL beeps, other bytes are drawn
// (character only) and the cursor moves on.
void console_put(Context& ctx, uint8_t c);
void console_write(Context& ctx, const char* text);

}  // namespace orn
