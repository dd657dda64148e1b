// Loading, saving and listing configuration files.  A load resets the
// fields a file always describes, reads the file line by line, applies the
// colours and the status line once the whole file is read, opens the line
// the file names (LINE=) and hands the session over to the configured
// port.  A file that cannot be read changes nothing.
#pragma once

#include <string>

namespace orn {

struct Context;

// interactive 1: the user picks among the listed files; 0: rereads
// config_path.  0 when the user cancelled, or when the file cannot be read
// after start-up; 1 otherwise.  The caller programs the line afterwards.
int load_configuration(Context& ctx, int interactive);
// Writes config_path through a temporary file in the same directory, so a
// failed write leaves the old file as it was.  False when it cannot.
bool save_configuration(Context& ctx, std::string* why = nullptr);
// The *.VT files (any case) of the current directory, else of VT_DIR
// (without it, of the user's configuration folder), sorted, at most 20.
void list_configuration_files(Context& ctx);

// The session label into the status line's name field, when the line is
// on.
void show_session_label(Context& ctx);

// The selection window over ctx.config.files: the chosen index, or -1 on
// Esc.
int select_configuration(Context& ctx);

}  // namespace orn
