// Make Config File: the file name, system name, login file and modem
// string, then the phone numbers (kept without gaps), then the question
// and the save.  Esc in the four texts ends it with nothing saved; the
// phone list's Esc only ends the list.
#include <cstring>
#include <string>

#include "config/config_dir.h"
#include "config/config_load.h"
#include "config/config_state.h"
#include "config/session_screen_name.h"
#include "core/context.h"
#include "platform/ascii.h"
#include "platform/host_dir.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/settings.h"
#include "ui/settings_edit.h"
#include "ui/windows.h"

namespace orn {

// "host.cfg" and "host" give "host.VT", "Host.vt" stays as it is: the
// name keeps its case and its extension is ".VT" in any case.  Only a '.'
// of the last name counts, so "../x" gives "../x.VT".
std::string config_file_name(const std::string& typed) {
  size_t base = typed.find_last_of("/\\:");
  size_t dot = typed.find('.', base == std::string::npos ? 0 : base + 1);
  if (dot != std::string::npos && ascii_equal_nocase(typed.c_str() + dot, ".VT")) return typed;
  return typed.substr(0, dot) + ".VT";
}

namespace {

// The file name is edited as a copy: its rules apply after the edit.
struct MakeRun {
  Context& ctx;
  char file_name[256] = {};
};

// Each field takes what its record holds, in a box of 32 columns.
constexpr int kBoxColumns = 32;

struct TextField {
  const char* label;
  int row;
  char* (*field)(MakeRun&);
  size_t cap;
};

const TextField kTexts[] = {
    {"Save Configuration To: ", 7, [](MakeRun& r) { return r.file_name; },
     sizeof MakeRun::file_name},
    {"System Name:", 11, [](MakeRun& r) { return r.ctx.settings.system_name; },
     sizeof SessionSettings::system_name},
    {"Login Filename:", 15, [](MakeRun& r) { return r.ctx.settings.login_file; },
     sizeof SessionSettings::login_file},
    {"Modem Init:", 19, [](MakeRun& r) { return r.ctx.settings.modem_init; },
     sizeof SessionSettings::modem_init},
};

bool edit(Context& ctx, const TextField& t, char* field) {
  return edit_field(ctx, t.row, 36, field, t.cap, static_cast<int>(t.cap - 1), kBoxColumns);
}

void take_file_name(Context& ctx, const char* typed) {
  std::string name = typed[0] ? typed : (ctx.config_path[0] ? ctx.config_path : "DEFAULT.VT");
  set_text(ctx.config_path, config_file_name(name).c_str());
}

// The session screen's name would make Suspend and Exit replace and remove
// the script: the name is refused and asked again.
bool screen_named_login(Context& ctx) {
  char* login = ctx.settings.login_file;
  if (!login[0] || !names_session_screen(login, ctx.config_path)) return false;
  message_box(ctx, (std::string(login) + " is the session screen's name: pick another").c_str());
  login[0] = 0;
  return true;
}

// False on Esc.
bool edit_texts(Context& ctx) {
  MakeRun run{ctx};
  set_text(run.file_name, ctx.config_path);
  for (const TextField& t : kTexts) {
    write_text_at(ctx, t.row, 12, t.label);
    draw_single_frame(ctx, t.row - 1, 35, t.row + 1, 68);
    show_field(ctx, t.row, 36, t.field(run), kBoxColumns);
  }
  for (const TextField& t : kTexts) {
    char* field = t.field(run);
    if (!edit(ctx, t, field)) return false;
    // The refused name leaves the box, so Enter cannot offer it again.
    while (field == ctx.settings.login_file && screen_named_login(ctx)) {
      show_field(ctx, t.row, 36, field, kBoxColumns);
      if (!edit(ctx, t, field)) return false;
    }
    if (field == run.file_name) {
      take_file_name(ctx, field);
      field = ctx.config_path;
    }
    show_field(ctx, t.row, 36, field, kBoxColumns);
  }
  return true;
}

bool saved(Context& ctx) {
  std::string why;
  if (save_configuration(ctx, &why)) return true;
  message_box(ctx, (std::string("Unable to save ") + ctx.config_path + ": " + why).c_str());
  return false;
}

// A plain name the current folder does not take may go to the user's
// configuration folder instead, where `orn NAME` finds it from any folder.
void save(Context& ctx) {
  if (saved(ctx)) {
    show_session_label(ctx);
    return;
  }
  std::string other = offered_save_path(ctx, ctx.config_path);
  if (other.empty() || other.size() >= sizeof ctx.config_path) return;
  std::string question = "Save in " + shown_folder(ctx, ctx.config.user_dir) + " (Y/N)";
  if (question.size() > 32) question = "Save in your config folder (Y/N)";
  if (ask_yes_no(ctx, question.c_str()) != 'Y') return;
  std::string why;
  if (!make_private_folders(ctx.plat.dos_path(ctx.config.user_dir), &why)) {
    message_box(ctx,
                ("Unable to make " + shown_folder(ctx, ctx.config.user_dir) + ": " + why).c_str());
    return;
  }
  std::string here = ctx.config_path;
  set_text(ctx.config_path, other.c_str());
  if (!saved(ctx)) {
    set_text(ctx.config_path, here.c_str());
    return;
  }
  show_session_label(ctx);
  message_box(ctx, ("Saved as " + shown_folder(ctx, other)).c_str());
}

}  // namespace

void make_config_file(Context& ctx) {
  if (ctx.commands.save_session_screen) ctx.commands.save_session_screen(ctx, ctx.config_path);
  cursor_hide(ctx);
  bool colour = colour_display(ctx);
  set_colour(ctx, 0, colour ? 11 : 7);
  int w = win_open(ctx, 4, 9, 22, 72, 0);
  if (w < 0) return;
  if (!edit_texts(ctx)) {
    win_close(ctx, w);
    return;
  }
  edit_phone_numbers(ctx);
  pause_quarters(ctx, 1);
  win_close(ctx, w);
  pause_quarters(ctx, 1);
  if (ask_yes_no(ctx, "Save changes on disk (Y/N)") != 'N') save(ctx);
  apply_line(ctx);
}

}  // namespace orn
