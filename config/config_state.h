// What the configuration layer keeps besides the settings: the list of
// configuration files offered for selection, the port the Communications
// dialog chose, and the line a configuration names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orn {

constexpr int kMaxConfigFiles = 20;

struct ConfigState {
  // File names (without directory), sorted, at most kMaxConfigFiles.
  std::vector<std::string> files;
  // The names are in VT_DIR rather than the current directory.
  bool files_in_vtdir = false;
  // The Communications dialog's port; it becomes port_base in apply_line.
  uint16_t pending_port = 0x3F8;
  // LINE= of the current configuration (written back when set).
  std::string line_spec;
  // The file was picked without the user naming or choosing it (the only
  // one there): a LINE= program runs only once the user has said yes.
  bool line_unconfirmed = false;
  // A configuration file has been read (a full reset reads it again).
  bool loaded = false;
  // A LINE= program the user said no to; not asked about again.
  std::string declined_line;
};

}  // namespace orn
