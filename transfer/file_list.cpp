// A DOS-style pattern over the host's directory: the directory part is
// everything up to the last ':', '\' or '/', the rest is matched against
// each regular file's name with * and ?, ignoring case.  A name without
// * or ? opens as any typed name does (platform/host_dir.h): as typed, or
// the one file that matches in another case, never one of two that differ
// only in case.
#include "transfer/file_list.h"

#include <string_view>

#include "core/context.h"
#include "platform/file_status.h"
#include "platform/host_dir.h"

namespace orn {

bool file_list_first(Context& ctx, FileList& list, const char* pattern) {
  list = FileList{};
  std::string_view pat(pattern);
  size_t cut = pat.find_last_of(":\\/");
  list.directory = cut == std::string_view::npos ? "" : std::string(pat.substr(0, cut + 1));
  std::string_view name_pat = pat.substr(list.directory.size());
  if (name_pat.empty()) return false;
  std::string dir = list.directory.empty() ? "." : ctx.plat.dos_path(list.directory);
  if (name_pat.find_first_of("*?") == std::string_view::npos) {
    ExistingName found = resolve_existing_name(dir + "/" + std::string(name_pat));
    if (found.ambiguous()) list.ambiguous = found.choices();
    if (found.ambiguous() || !is_regular_file(found.path)) return false;
    list.names.push_back(found.path.substr(dir.size() + 1));
    return file_list_next(ctx, list);
  }
  auto names = list_directory(dir, name_pat);
  if (!names) return false;
  list.names = std::move(*names);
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
