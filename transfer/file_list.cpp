// A DOS-style pattern over the host's directory: the directory part is
// everything up to the last ':', '\' or '/', the rest is matched against
// each regular file's name with * and ?, ignoring case.
#include "transfer/file_list.h"

#include <string_view>

#include "core/context.h"
#include "platform/ascii.h"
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
