/*
 * Turns a configuration path into its session screen's file name and tests whether another path
 * ends in that name. Both sides go through last_component and upper, so neither directory nor
 * ASCII case counts.
 */
#include "config/session_screen_name.h"

namespace orn {

namespace {

const char* last_component(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == ':' || *p == '/') base = p + 1;
  return base;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

}  // namespace

std::string session_screen_name(const char* path) {
  std::string name;
  // The name ends at the first dot, not the last: "my.host.vt" gives "MY.SCR".
  for (const char* p = last_component(path);
       *p && *p != '.' && static_cast<unsigned char>(*p) > 0x20; ++p)
    name += upper(*p);
  return name + ".SCR";
}

bool names_session_screen(const char* file, const char* config_path) {
  std::string screen = session_screen_name(config_path);
  const char* base = last_component(file);
  size_t i = 0;
  for (; base[i] && i < screen.size(); ++i)
    if (upper(base[i]) != screen[i]) return false;
  return !base[i] && i == screen.size();
}

}  // namespace orn
