/*
 * Walks host directories to list files by pattern and to find a typed name whose case differs, and
 * creates nested folders. Both walks check an entry's type relative to the open directory, so the
 * folder's path is not looked up again for each name. The case search refuses links, while the
 * listing leaves that choice to its caller.
 */
#include "platform/host_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/ascii.h"

namespace orn {

namespace {

bool regular_in(DIR* d, const char* name, bool follow_links) {
  struct stat st;
  int flags = follow_links ? 0 : AT_SYMLINK_NOFOLLOW;
  return ::fstatat(::dirfd(d), name, &st, flags) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

static_assert(kHostNameMax == NAME_MAX);

// Matches with one point of return: on a mismatch the latest star takes one more character and
// matching resumes after it. With *.c against a.b.c the first dot fits, b fails against c, and the
// star grows until the second dot fits.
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
  // For *.* against README the star has taken the whole name and .* is left over, which is
  // accepted because the name has no dot.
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

std::string ExistingName::choices() const {
  std::string text;
  for (size_t i = 0; i < matches.size(); ++i) {
    if (i) text += i + 1 == matches.size() ? " or " : ", ";
    text += matches[i];
  }
  return text;
}

// Typed sub\a.txt with path /d/sub/A.TXT gives sub\A.TXT: the folders as typed, the last name as
// on disk.
std::string ExistingName::as_found(const std::string& typed) const {
  if (kind != kOtherCase) return typed;
  size_t cut = typed.find_last_of("/\\");
  size_t last = path.rfind('/');
  return typed.substr(0, cut == std::string::npos ? 0 : cut + 1) +
         path.substr(last == std::string::npos ? 0 : last + 1);
}

ExistingName resolve_existing_name(const std::string& path) {
  ExistingName found;
  found.path = path;
  struct stat st;
  // With lstat, a link that leads nowhere still counts as present and is kept as typed.
  if (path.empty() || ::lstat(path.c_str(), &st) == 0) return found;
  size_t cut = path.rfind('/');
  std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  std::string last = cut == std::string::npos ? path : path.substr(cut + 1);
  if (last.empty() || last == "." || last == "..") return found;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return found;
  while (dirent* e = ::readdir(d))
    if (::strcasecmp(e->d_name, last.c_str()) == 0 && regular_in(d, e->d_name, false))
      found.matches.emplace_back(e->d_name);
  ::closedir(d);
  std::sort(found.matches.begin(), found.matches.end());
  if (found.matches.size() == 1) {
    found.kind = ExistingName::kOtherCase;
    found.path = path.substr(0, cut == std::string::npos ? 0 : cut + 1) + found.matches[0];
    found.matches.clear();
  } else if (found.matches.size() > 1) {
    found.kind = ExistingName::kAmbiguous;
  }
  return found;
}

bool make_private_folders(const std::string& path, std::string* why) {
  // Starting at 1 skips the root slash: /a/b tries /a, then /a/b. EEXIST also comes back for a
  // plain file, so the stat after the loop decides.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
    if (why) *why = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  if (why) *why = "not a folder";
  return false;
}

}  // namespace orn
