// The on-line help: a menu of 18 topics; a topic's text comes from the
// help file "orn.hlp" and is shown one full-screen page at a time.
#pragma once

#include <string>

namespace orn {

struct Context;

void help_viewer(Context& ctx);
// The same, with the installed copy looked for in `installed_dir` ("" for
// none).
void help_viewer(Context& ctx, const std::string& installed_dir);

// The help file to open: under VT_DIR when that has one, else in the
// current directory, else the copy installed with the program.
std::string help_file_path(Context& ctx);
std::string help_file_path(Context& ctx, const std::string& installed_dir);

}  // namespace orn
