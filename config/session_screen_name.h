// The name of the session screen file Suspend writes for a configuration,
// and the check that keeps a login script from taking that name (the
// screen would be painted from the script, and Suspend and Exit would
// overwrite and remove it).
#pragma once

#include <string>

namespace orn {

// "C:\COMM\host1.vt" gives "HOST1.SCR".
std::string session_screen_name(const char* config_path);

// True when `file`'s last component is the session screen file's name of
// `config_path`, in any case.
bool names_session_screen(const char* file, const char* config_path);

}  // namespace orn
