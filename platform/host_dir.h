// The files of a host directory whose names match a DOS-style pattern,
// as a batch sender and the configuration list walk them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orn {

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

}  // namespace orn
