/*
 * Opens a framed window, reads a file name in it, shows later messages there, and puts the
 * terminal's colours and cursor back. The colours are state shared through the context, so each
 * method that writes sets the window's own first. A caller asks, then may clear and show messages,
 * then closes before restoring the terminal.
 */
#include "tools/file_name_prompt.h"

#include "core/context.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/screen.h"
#include "ui/settings_edit.h"
#include "ui/windows.h"

namespace orn {

namespace {

int prompt_fg(const Context& ctx, const NamePrompt& p) { return colour_display(ctx) ? p.fg : 0; }
int prompt_bg(const Context& ctx, const NamePrompt& p) { return colour_display(ctx) ? p.bg : 7; }

}  // namespace

// Returns the context so that the colours can be set inside the initializer list, before the
// window opens; fg_ and bg_ must stay declared ahead of window_.
Context& NameWindow::set_colours(Context& ctx, int fg, int bg) {
  set_colour(ctx, fg, bg);
  return ctx;
}

NameWindow::NameWindow(Context& ctx, const NamePrompt& prompt)
    : ctx_(ctx),
      fg_(prompt_fg(ctx, prompt)),
      bg_(prompt_bg(ctx, prompt)),
      title_(prompt.title),
      window_(set_colours(ctx, fg_, bg_), 5, 5, 13, 60, 0) {
  if (!ok()) return;
  win_set_colour(ctx_, window_.index(), fg_, bg_);
}

bool NameWindow::ask(std::string& name) {
  if (!ok()) return false;
  set_colour(ctx_, fg_, bg_);
  write_text_at(ctx_, 7, 10, title_);
  write_text_at(ctx_, 10, 10, "File Name:");
  draw_single_frame(ctx_, 9, 21, 11, 54);
  name.clear();
  // The field fills columns 22 to 53, just inside the frame at 21 and 54.
  return edit_text(ctx_, 10, 22, name, kFileNameMax, 32);
}

void NameWindow::clear() {
  if (ok()) win_clear(ctx_, window_.index());
}

void NameWindow::note(int row, int col, const std::string& text) {
  set_colour(ctx_, fg_, bg_);
  // Column 60 is the frame: text at column 10 is cut to 50 characters, and from column 60 on
  // nothing is left.
  write_text_at(ctx_, row, col, text.substr(0, col < 60 ? 60 - col : 0).c_str());
}

void NameWindow::tell(int row, int col, const char* text, const char* more, int more_col) {
  set_colour(ctx_, fg_, bg_);
  write_text_at(ctx_, row, col, text);
  if (more) write_text_at(ctx_, row, more_col, more);
  // This lands on the row of the name field, so a caller that has asked for a name clears the
  // window first.
  write_text_at(ctx_, 10, 10, "Press Any Key to Continue:");
  kbd_get_key(ctx_);
}

void restore_terminal_cursor(Context& ctx, int line, int col) {
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  set_cursor(ctx, line, col);
  if (ctx.term.cursor_visible) cursor_show(ctx);
}

}  // namespace orn
