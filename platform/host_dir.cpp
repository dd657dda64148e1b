#include "platform/host_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/ascii.h"

namespace orn {

namespace {

bool regular_in(DIR* d, const char* name, bool follow_links) {
  struct stat st;
  int flags = follow_links ? 0 : AT_SYMLINK_NOFOLLOW;
  return ::fstatat(::dirfd(d), name, &st, flags) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool name_matches(std::string_view pat, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pat.size() && (pat[p] == '?' || ascii_upper(pat[p]) == ascii_upper(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  if (p + 2 == pat.size() && pat.substr(p) == ".*" && name.find('.') == std::string_view::npos)
    return true;
  return p == pat.size();
}

std::optional<std::vector<std::string>> list_directory(const std::string& dir,
                                                       std::string_view pattern,
                                                       bool follow_links) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name.empty() || name[0] == '.' || !name_matches(pattern, name)) continue;
    if (regular_in(d, e->d_name, follow_links)) names.emplace_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace orn
