// Expansion of a DOS-style file name pattern (* and ?, matched without
// regard to case; the directory part kept) into the files a sender sends.
#pragma once

#include <string>
#include <vector>

namespace orn {

struct Context;

struct FileList {
  std::string directory;           // the pattern's directory part, kept in every path
  std::vector<std::string> names;  // matches, sorted
  size_t next = 0;
  std::string path;       // the current path
  std::string ambiguous;  // a name without * or ? that two files match: which
};

// True and the first path in `list.path`, or false when nothing matches.
bool file_list_first(Context& ctx, FileList& list, const char* pattern);
// True and the next path, or false at the end.
bool file_list_next(Context& ctx, FileList& list);
// The one file a name means, * and ? taken as they are (XMODEM's name).
bool file_list_named(Context& ctx, FileList& list, const char* name);

// What the user reads when `typed` gave nothing to send: the files it could
// mean, or that a pattern matches none, or that the name is not there.
std::string nothing_to_send(const FileList& list, const std::string& typed);
// What the user reads when a file to send would not open, `why` the
// system's reason.
std::string unable_to_open(const std::string& name, const std::string& why);

}  // namespace orn
