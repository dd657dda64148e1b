// Where configurations are looked for after the current folder: VT_DIR
// when it is set, else the folder Linux keeps a user's configuration in
// ($XDG_CONFIG_HOME/orn, else ~/.config/orn).
#pragma once

#include <string>

namespace orn {

struct Context;
class Platform;

// $XDG_CONFIG_HOME/orn, else $HOME/.config/orn; "" when neither names an
// absolute folder (a relative XDG_CONFIG_HOME is ignored, as the XDG rules
// say).
std::string user_config_dir(const Platform& plat);

// `name` in the second folder (VT_DIR\name or USER_DIR/name); "" when
// there is none.  An absolute name is joined to VT_DIR, as ever, but
// never to the user's folder.
std::string in_config_dir(const Context& ctx, const std::string& name);

// Where Make Config File offers to save a plain name the current folder
// would not take: the user's folder when VT_DIR is unset; "" otherwise.
std::string offered_save_path(const Context& ctx, const std::string& name);

// The folder as the user reads it: ~/... under the home folder.
std::string shown_folder(const Context& ctx, const std::string& path);

}  // namespace orn
