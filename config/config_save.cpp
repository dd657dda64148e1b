// Saving goes through a temporary file in the same directory and a rename,
// so the old file stays whole until the new one is complete.
#include "config/config_file.h"
#include "config/config_load.h"
#include "config/config_state.h"
#include "core/context.h"
#include "platform/host_files.h"
#include "serial/comm.h"
#include "terminal/terminal_state.h"

namespace orn {

bool save_configuration(Context& ctx, std::string* why) {
  if (!ctx.config_path[0]) {
    if (why) *why = "no file name";
    return false;
  }
  const SessionSettings& s = ctx.settings;
  int normal = ctx.term.reverse_screen ? s.back_colour : s.fore_colour;
  // The line the saved port is on, however it was opened (the command
  // line, LINE=, the default shell).
  std::string line = ctx.plat.line_spec(port_index(ctx.config.pending_port));
  if (line.empty()) line = ctx.config.line_spec;
  std::string text = format_configuration(s, ctx.config.pending_port, normal, line);
  return replace_file(ctx.plat.dos_path(ctx.config_path), text.data(), text.size(), why);
}

}  // namespace orn
