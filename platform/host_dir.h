// The files of a host directory whose names match a DOS-style pattern,
// as a batch sender and the configuration list walk them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orn {

// The longest name one directory entry may have, in bytes.
constexpr size_t kHostNameMax = 255;

// * and ? without regard to case; a trailing ".*" also takes a name
// without a dot, as on DOS.
bool name_matches(std::string_view pattern, std::string_view name);

// The regular files of `dir` whose names match, sorted; names that start
// with a dot are left out, and links too unless `follow_links` (then a link
// to a regular file counts as one).  Nothing when the directory cannot be
// read.
std::optional<std::vector<std::string>> list_directory(const std::string& dir,
                                                       std::string_view pattern,
                                                       bool follow_links = true);

// Which file a typed name for an existing file opens.  Names keep their
// case, but a file saved under another case (as upper-case names once
// were) is still found when it is the only one: two files whose names
// differ only in case are never taken one for the other.
struct ExistingName {
  enum Kind {
    kAsTyped,    // the name is there as typed (or nothing matches: it fails as typed)
    kOtherCase,  // one regular file of the folder matches in another case
    kAmbiguous,  // more than one does: `matches` says which, nothing is opened
  };
  Kind kind = kAsTyped;
  std::string path;                  // what to open: `path` as typed, or the one match
  std::vector<std::string> matches;  // the names that match, sorted (kAmbiguous)
  bool ambiguous() const { return kind == kAmbiguous; }
  // "A.TXT or a.txt", for the user to pick one by typing it exactly.
  std::string choices() const;
  // `typed` (a name as the user gave it, '\\' or '/' between folders) with
  // its last name as found, so it names the file opened.
  std::string as_found(const std::string& typed) const;
};

// Of a host path: only the last component is matched, in the folder as
// typed.
ExistingName resolve_existing_name(const std::string& path);

// Makes the folder `path` (absolute) and the missing folders above it,
// each new one readable by its owner only, as a user's configuration
// folder is.  True when it is a folder afterwards; `why` says why not.
bool make_private_folders(const std::string& path, std::string* why = nullptr);

}  // namespace orn
