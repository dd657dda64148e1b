/*
 * Builds paths for configuration files as plain strings, without touching the disk; an empty
 * result means no location applies, and a set vtdir takes precedence over the user directory.
 */
#include "config/config_dir.h"

#include "config/config_state.h"
#include "core/context.h"

namespace orn {

namespace {

bool absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool plain_name(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

std::string user_config_dir(const Platform& plat) {
  std::string xdg = plat.getenv("XDG_CONFIG_HOME");
  if (absolute(xdg)) return xdg + "/orn";
  std::string home = plat.getenv("HOME");
  // A HOME of "/" is dropped so the result is "/.config/orn", not "//.config/orn".
  if (absolute(home)) return (home == "/" ? "" : home) + "/.config/orn";
  return {};
}

std::string in_config_dir(const Context& ctx, const std::string& name) {
  if (!ctx.vtdir.empty()) return ctx.vtdir + "\\" + name;
  const std::string& user = ctx.config.user_dir;
  if (user.empty() || absolute(name)) return {};
  return user + "/" + name;
}

std::string offered_save_path(const Context& ctx, const std::string& name) {
  if (!ctx.vtdir.empty() || ctx.config.user_dir.empty() || !plain_name(name)) return {};
  return ctx.config.user_dir + "/" + name;
}

std::string shown_folder(const Context& ctx, const std::string& path) {
  std::string home = ctx.plat.getenv("HOME");
  // Matching with the slash keeps /home/al from shortening /home/alice/x; /home/al/x becomes ~/x,
  // while /home/al itself is returned whole.
  if (absolute(home) && home != "/" && path.rfind(home + "/", 0) == 0)
    return "~" + path.substr(home.size());
  return path;
}

}  // namespace orn
