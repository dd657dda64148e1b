// A DOS-style pattern over the host's directory: the directory part is
// everything up to the last ':', '\' or '/', the rest is matched against
// each regular file's name with * and ?, ignoring case.  "*.*" also takes
// names without a dot, as it does on DOS.
#include "transfer/file_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "core/context.h"
#include "platform/ascii.h"

namespace orn {

namespace {

bool match(std::string_view pat, std::string_view name) {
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
  // A trailing ".*" also matches a name that has no extension.
  if (p + 2 == pat.size() && pat.substr(p) == ".*" && name.find('.') == std::string_view::npos)
    return true;
  return p == pat.size();
}

bool regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool file_list_first(Context& ctx, FileList& list, const char* pattern) {
  list = FileList{};
  std::string_view pat(pattern);
  size_t cut = pat.find_last_of(":\\/");
  list.directory = cut == std::string_view::npos ? "" : std::string(pat.substr(0, cut + 1));
  std::string_view name_pat = pat.substr(list.directory.size());
  if (name_pat.empty()) return false;
  std::string dir = list.directory.empty() ? "." : ctx.plat.dos_path(list.directory);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name.empty() || name[0] == '.') continue;
    if (!match(name_pat, name)) continue;
    if (!regular_file(dir + "/" + e->d_name)) continue;
    list.names.emplace_back(name);
  }
  ::closedir(d);
  std::sort(list.names.begin(), list.names.end());
  return file_list_next(ctx, list);
}

bool file_list_next(Context& ctx, FileList& list) {
  if (list.next >= list.names.size()) {
    list.path.clear();
    return false;
  }
  list.path = list.directory + list.names[list.next++];
  return true;
}

}  // namespace orn
