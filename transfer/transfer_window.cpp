/*
 * Draws a fixed text-mode dialog and keeps it in step with the keyboard. The constructor records
 * the cursor before hiding it, and the destructor puts that record back. In between, edit_name,
 * ask and notice share the upper rows and show the cursor just while they wait for a key.
 * show_panel then overwrites the question rows with empty fields, so questions belong before it,
 * and result reuses the hint row at the bottom.
 */
#include "transfer/transfer_window.h"

#include <cstring>

#include "core/context.h"
#include "platform/ascii.h"
#include "ui/display_state.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace orn {

namespace {

constexpr int kTop = 5, kLeft = 5, kBottom = 23, kRight = 60;
constexpr int kQuestionRow = 13, kQuestionCol = 10;

// Colours set and the cursor hidden before the window opens; true when
// the cursor was visible.
bool prepare(Context& ctx) {
  if (ctx.display.video_mode == 3)
    set_colour(ctx, 10, 0);
  else
    set_colour(ctx, 7, 0);
  bool visible = !ctx.plat.cursor_hidden();
  if (visible) cursor_hide(ctx);
  return visible;
}

void separator(Context& ctx, int row) {
  // 57 bytes: 56 characters for columns 5 to 60, edges included, and the terminating NUL.
  char line[kRight - kLeft + 2];
  line[0] = static_cast<char>(199);
  std::memset(line + 1, 196, kRight - kLeft - 1);
  line[kRight - kLeft] = static_cast<char>(182);
  line[kRight - kLeft + 1] = 0;
  write_text_at(ctx, row, kLeft, line);
}

void clear_area(Context& ctx, int top, int bottom) {
  // 54 blanks and a NUL: columns 6 to 59, so the frame at 5 and 60 survives.
  char blanks[kRight - kLeft];
  std::memset(blanks, ' ', sizeof blanks - 1);
  blanks[sizeof blanks - 1] = 0;
  for (int r = top; r <= bottom; ++r) write_text_at(ctx, r, kLeft + 1, blanks);
}

// Row 22's texts sit around the window's middle.
void centred(Context& ctx, const char* text) {
  // A 31-character text starts at 31 - 15 = 16 and ends at column 46. The cast keeps an empty
  // text's length - 1 from wrapping round.
  write_text_at(ctx, 22, 31 - (static_cast<int>(std::strlen(text)) - 1) / 2, text);
}

}  // namespace

// Members initialise in their declaration order, not this list's: the cursor fields must stay
// declared before visible_, whose prepare() hides the cursor, and window_ last, so it opens in the
// new colours.
TransferWindow::TransferWindow(Context& ctx, const char* title)
    : ctx_(ctx),
      row_(ctx.plat.cursor_row()),
      col_(ctx.plat.cursor_col()),
      shape_start_(ctx.plat.cursor_start()),
      shape_end_(ctx.plat.cursor_end()),
      visible_(prepare(ctx)),
      window_(ctx, kTop, kLeft, kBottom, kRight, 1) {
  separator(ctx, 7);
  separator(ctx, 21);
  write_text_at(ctx, 6, 16, title);
  write_text_at(ctx, 10, 10, "File Name: ");
  draw_single_frame(ctx, 9, 21, 11, 54);
}

TransferWindow::~TransferWindow() {
  window_.close();
  set_colour(ctx_, ctx_.settings.fore_colour, ctx_.settings.back_colour);
  ctx_.plat.bios_set_cursor(row_, col_);
  ctx_.plat.bios_set_cursor_shape(shape_start_, shape_end_);
  if (visible_) cursor_show(ctx_);
}

bool TransferWindow::edit_name(std::string& name) {
  name.clear();
  // Column 22 is just inside the frame; 32 columns end at 53, before its right edge at 54.
  set_screen_cursor(ctx_, 10, 22);
  cursor_show(ctx_);
  bool ok = line_edit(ctx_, name, kNameMax, kNameColumns);
  cursor_hide(ctx_);
  return ok && !name.empty();
}

char TransferWindow::ask(const char* question, const char* letters) {
  clear_area(ctx_, kQuestionRow, kQuestionRow);
  write_text_at(ctx_, kQuestionRow, kQuestionCol, question);
  int answer_col = kQuestionCol + static_cast<int>(std::strlen(question));
  set_screen_cursor(ctx_, kQuestionRow, answer_col);
  cursor_show(ctx_);
  char answer = 0;
  for (;;) {
    KeyCode k = kbd_get_key(ctx_);
    uint8_t c = key_char(k) & 0x7F;
    if (k == 0 || c == ascii::kEsc) break;
    char up = ascii_upper(static_cast<char>(c));
    // strchr also finds the terminating NUL, so without the test for zero a key with no character
    // would end the loop as an answer.
    if (up && std::strchr(letters, up)) {
      answer = up;
      break;
    }
  }
  cursor_hide(ctx_);
  if (answer) {
    const char echo[2] = {answer, 0};
    write_text_at(ctx_, kQuestionRow, answer_col, echo);
  }
  return answer;
}

void TransferWindow::notice(const char* text) {
  clear_area(ctx_, kQuestionRow, kQuestionRow);
  write_text_at(ctx_, kQuestionRow, kQuestionCol, text);
  write_text_at(ctx_, 15, kQuestionCol, "Press Any Key to Continue:");
  set_screen_cursor(ctx_, 15, 37);
  cursor_show(ctx_);
  kbd_get_key(ctx_);
  cursor_hide(ctx_);
}

void TransferWindow::show_panel(const char* cancel_hint) {
  cursor_hide(ctx_);
  clear_area(ctx_, 12, 20);
  write_text_at(ctx_, 14, 10, "Blocks:");
  draw_single_frame(ctx_, 13, 21, 15, 28);
  write_text_at(ctx_, 14, 38, "Bytes:");
  draw_single_frame(ctx_, 13, 45, 15, 54);
  write_text_at(ctx_, 18, 10, "Message:");
  draw_single_frame(ctx_, 17, 21, 19, 54);
  centred(ctx_, cancel_hint);
  set_screen_cursor(ctx_, 9, 21);
}

void TransferWindow::result(bool ok) {
  console_put(ctx_, ascii::kBel);
  pause_quarters(ctx_, 3);
  console_put(ctx_, ascii::kBel);
  // The cancel hint may be longer than the result text, and its ends would remain.
  clear_area(ctx_, 22, 22);
  centred(ctx_, ok ? "Done. Press Any Key to Continue" : "Failed. Press Any Key to Continue");
  set_screen_cursor(ctx_, 6, 6);
  kbd_get_key(ctx_);
  pause_quarters(ctx_, 1);
}

}  // namespace orn
