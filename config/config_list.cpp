// The file list: names ending in ".VT" whatever their case, regular files
// only, and no links, which a load would refuse.  Directory order means nothing on Linux, so all
// matches are sorted and the first 20 kept; names too long for config_path are left out, as they
// could not be opened through it.
#include <algorithm>

#include "config/config_dir.h"
#include "config/config_load.h"
#include "config/config_state.h"
#include "core/context.h"
#include "platform/host_dir.h"

namespace orn {

namespace {

// The matching names of `dir` that fit after `prefix` in config_path.
// False when the directory cannot be read.
bool scan(const std::string& dir, size_t prefix, std::vector<std::string>& out) {
  auto names = list_directory(dir, "*.VT", false);
  if (!names) return false;
  constexpr size_t kPathChars = sizeof(Context::config_path) - 1;
  for (std::string& name : *names)
    if (prefix + name.size() <= kPathChars) out.push_back(std::move(name));
  return true;
}

}  // namespace

void list_configuration_files(Context& ctx) {
  ConfigState& c = ctx.config;
  c.files.clear();
  c.files_in_config_dir = false;
  if (!scan(".", 0, c.files)) return;
  std::string dir = in_config_dir(ctx, "");
  if (c.files.empty() && !dir.empty()) {
    scan(ctx.plat.dos_path(dir), dir.size(), c.files);
    c.files_in_config_dir = !c.files.empty();
  }
  std::sort(c.files.begin(), c.files.end());
  if (c.files.size() > kMaxConfigFiles) c.files.resize(kMaxConfigFiles);
}

}  // namespace orn
