// The program's spine: start-up, the main loop with its dispatch table,
// the keyboard hook and shutdown.  Each takes the one Context.
#pragma once

#include <string>

#include "core/context.h"
#include "core/line_override.h"

namespace orn {

// Start-up up to the main loop.  `config_arg` is the command line's
// configuration name ("" for none).  Returns false when start-up ended the
// program (its message is already printed); `status` is then the exit code.
// `line` is the command line's speed and format for the session's line.
bool startup(Context& ctx, const std::string& config_arg, int& status,
             const LineOverrides& line = {});
void splash_screen(Context& ctx);
// Runs until exit is requested or the machine asks to stop.
void main_loop(Context& ctx);
// Acts on one key as the main loop does (menus return the next key).
void dispatch_key(Context& ctx, KeyCode key);
void shutdown(Context& ctx);

void keyboard_hook(void* arg);
void install_keyboard_hook(Context& ctx);
void remove_keyboard_hook(Context& ctx);

// What start-up prints goes to the console at the BIOS cursor, as DOS
// writes it (BEL beeps, CR and LF move the cursor).
void console_print(Context& ctx, const char* text);

// Resolves the command line's configuration name into ctx.config_path;
// returns false (and clears it) when no such file exists, or when two
// files differ from it only in case (`ambiguous` then names them).  When
// something other than a file stands under a name tried, `last_tried` is
// the first such name and `what` says what it is.
bool resolve_config_name(Context& ctx, const std::string& arg, std::string& last_tried,
                         std::string& ambiguous, std::string* what = nullptr);

}  // namespace orn
