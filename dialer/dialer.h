// The modem dialer, the choice of one phone number, and the login script.
#pragma once

#include <string>

namespace orn {

struct Context;

// Resets the modem, dials the configuration's numbers (or the selected
// one) and redials until a connection, the user or `redial_limit` ends
// it; then runs the login script.  Leaves ctx.online set when connected.
void dial(Context& ctx);
// Make entry 0 (or the next filled entry) current and give its number;
// next_number returns false when there is only one number.
std::string first_number(Context& ctx);
bool next_number(Context& ctx, std::string& dest);
// The Number window; true when a number was picked.
bool select_number(Context& ctx);
// Drops the number picked in the Number window, as a new phone list does.
void forget_selected_number(Context& ctx);
// Runs the configuration's login file.
void run_login_script(Context& ctx);
// A login script is running.
bool script_running(const Context& ctx);

}  // namespace orn
