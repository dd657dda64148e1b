// The login script runner and the waits it shares with its commands.
#pragma once

#include <cstddef>
#include <string>

#include "dialer/script_reader.h"

namespace orn {

struct Context;

// Runs a script's text as run_login_script runs the login file.
void run_script_text(Context& ctx, const std::string& text);

// True when `text` arrived within `seconds` (case ignored); false at the
// time-out or on Esc.  What arrives is shown on the terminal.
bool wait_for_text(Context& ctx, const std::string& text, long seconds);
bool send_and_wait(Context& ctx, const std::string& send, long tries, const std::string& expect,
                   long seconds);
// Shows what arrives until the line has been quiet for `seconds` (or Esc).
void quiet_sync(Context& ctx, long seconds);
// Sends a string with its caret pairs.
void send_script_string(Context& ctx, const std::string& text);
// wait_for_text's limit: the seconds, clamped, as ticks_covering_seconds.
uint32_t text_wait_ticks(long seconds);

}  // namespace orn
