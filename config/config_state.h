// What the configuration layer keeps besides the settings: the list of
// configuration files offered for selection, the port the Communications
// dialog chose, and the line a configuration names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com_ports.h"

namespace orn {

constexpr int kMaxConfigFiles = 20;

struct ConfigState {
  // File names (without directory), sorted, at most kMaxConfigFiles.
  std::vector<std::string> files;
  // The names are in the second folder (VT_DIR, else user_dir) rather
  // than the current directory.
  bool files_in_config_dir = false;
  // The user's configuration folder ($XDG_CONFIG_HOME/orn, else
  // ~/.config/orn), read at start; searched only while VT_DIR is unset.
  std::string user_dir;
  // The Communications dialog's port; it becomes port_base in apply_line.
  uint16_t pending_port = kCom1Base;
  // LINE= of the current configuration (written back when set).
  std::string line_spec;
  // The file was picked without the user naming or choosing it (the only
  // one there): a LINE= program runs only once the user has said yes.
  bool line_unconfirmed = false;
  // A configuration file has been read (a full reset reads it again).
  bool loaded = false;
  // A LINE= program the user said no to; not asked about again.
  std::string declined_line;
  // The command line said the host speaks UTF-8: each file read says so too.
  bool utf8_forced = false;
};

}  // namespace orn
