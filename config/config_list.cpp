// The file list: names ending in ".VT" whatever their case, regular files
// only.  Directory order means nothing on Linux, so all matches are sorted
// and the first 20 kept; names too long for config_path are left out, as
// they could not be opened through it.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include "config/config_load.h"
#include "config/config_state.h"
#include "core/context.h"

namespace orn {

namespace {

bool vt_name(const std::string& name) {
  return name.size() > 3 && name[0] != '.' &&
         strcasecmp(name.c_str() + name.size() - 3, ".VT") == 0;
}

bool regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The matching names of `dir` that fit after `prefix` in config_path.
// False when the directory cannot be read.
bool scan(const std::string& dir, size_t prefix, std::vector<std::string>& out) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  constexpr size_t kPathChars = sizeof(Context::config_path) - 1;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (!vt_name(name) || prefix + name.size() > kPathChars) continue;
    if (regular_file(dir + "/" + name)) out.push_back(name);
  }
  ::closedir(d);
  return true;
}

}  // namespace

void list_configuration_files(Context& ctx) {
  ConfigState& c = ctx.config;
  c.files.clear();
  c.files_in_vtdir = false;
  if (!scan(".", 0, c.files)) return;
  if (c.files.empty() && !ctx.vtdir.empty()) {
    scan(ctx.plat.dos_path(ctx.vtdir), ctx.vtdir.size() + 1, c.files);
    c.files_in_vtdir = !c.files.empty();
  }
  std::sort(c.files.begin(), c.files.end());
  if (c.files.size() > kMaxConfigFiles) c.files.resize(kMaxConfigFiles);
}

}  // namespace orn
