// A DOS-style pattern over the host's directory: the directory part is
// everything up to the last ':', '\' or '/', the rest is matched against
// each regular file's name with * and ?, ignoring case.  A name without
// * or ? opens as any typed name does (platform/host_dir.h): as typed, or
// the one file that matches in another case, never one of two that differ
// only in case.
#include "transfer/file_list.h"

#include <string>
#include <string_view>

#include "core/context.h"
#include "platform/file_status.h"
#include "platform/host_dir.h"

namespace orn {

namespace {

// Splits off the directory part; the directory as a host path.
std::string split(Context& ctx, FileList& list, std::string_view typed, std::string_view& name) {
  list = FileList{};
  size_t cut = typed.find_last_of(":\\/");
  list.directory = cut == std::string_view::npos ? "" : std::string(typed.substr(0, cut + 1));
  name = typed.substr(list.directory.size());
  return list.directory.empty() ? "." : ctx.plat.dos_path(list.directory);
}

bool first_named(Context& ctx, FileList& list, const std::string& dir, std::string_view name) {
  ExistingName found = resolve_existing_name(dir + "/" + std::string(name));
  if (found.ambiguous()) list.ambiguous = found.choices();
  if (found.ambiguous() || !is_regular_file(found.path)) return false;
  list.names.push_back(found.path.substr(dir.size() + 1));
  return file_list_next(ctx, list);
}

}  // namespace

bool file_list_first(Context& ctx, FileList& list, const char* pattern) {
  std::string_view name_pat;
  std::string dir = split(ctx, list, pattern, name_pat);
  if (name_pat.empty()) return false;
  if (name_pat.find_first_of("*?") == std::string_view::npos)
    return first_named(ctx, list, dir, name_pat);
  auto names = list_directory(dir, name_pat);
  if (!names) return false;
  list.names = std::move(*names);
  return file_list_next(ctx, list);
}

bool file_list_named(Context& ctx, FileList& list, const char* name) {
  std::string_view last;
  std::string dir = split(ctx, list, name, last);
  return !last.empty() && first_named(ctx, list, dir, last);
}

std::string nothing_to_send(const FileList& list, const std::string& typed) {
  if (!list.ambiguous.empty()) return ("Which One? " + list.ambiguous).substr(0, 48);
  return typed.find_first_of("*?") != std::string::npos ? "No files match" : "File Not Found!";
}

std::string unable_to_open(const std::string& name, const std::string& why) {
  std::string text = "Unable to open " + name;
  return why.empty() ? text : text + ": " + why;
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
