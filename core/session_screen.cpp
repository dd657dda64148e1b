#include "core/session_screen.h"

#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "platform/file_status.h"
#include "platform/host_files.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr int kAreaOffset = 160;
constexpr int kAreaBytes = 3840;
constexpr int kHeadBytes = 6;
constexpr long kFileBytes = kHeadBytes + kAreaBytes;

void put_word(uint8_t* p, unsigned v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

unsigned get_word(const uint8_t* p) { return p[0] | (p[1] << 8); }

// Suspend's mark: the cursor's line and column fit their low bytes, so the
// high bytes are always 0, which no text file has.
bool suspend_wrote(const uint8_t* head) { return head[1] == 0 && head[3] == 0; }

enum class Found { kNothing, kScreen, kOther };

// What is under the name, and why it is not a session screen.
Found look(const std::string& name, std::string& why) {
  if (!file_exists(name)) return Found::kNothing;
  std::FILE* f = open_regular_file(name, false, &why);
  if (!f) return Found::kOther;
  uint8_t head[kHeadBytes] = {};
  std::optional<FileStatus> st = file_status(f);
  bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
  std::fclose(f);
  if (st && st->size == kFileBytes && read && suspend_wrote(head)) return Found::kScreen;
  why = "not a session screen";
  return Found::kOther;
}

// Whatever else is under the name is the user's: it is neither followed,
// painted, replaced nor removed.
void refuse(Context& ctx, const std::string& name, const std::string& why) {
  message_box(ctx, (name + ": " + why + "; left alone").c_str());
}

void clear_area(Context& ctx) {
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  scroll_region(ctx, 2, 1, 25, 80, 0, 0);
  pause_quarters(ctx, 2);
  set_cursor(ctx, 1, 1);
}

}  // namespace

void save_session_screen(Context& ctx, const char* config_path) {
  std::string name = session_screen_name(config_path), why;
  Found found = look(name, why);
  if (ctx.drop_dtr_on_exit) {
    if (found == Found::kScreen) remove_regular_file(name);
    return;
  }
  if (found == Found::kOther) {
    refuse(ctx, name, why);
    return;
  }
  uint8_t image[kFileBytes];
  int line, col;
  get_cursor(ctx, line, col);
  put_word(image, static_cast<unsigned>(line));
  put_word(image + 2, static_cast<unsigned>(col));
  put_word(image + 4, (ctx.kbd.keypad_application ? 0x0100 : 0) |
                          (ctx.kbd.cursor_keys_application ? 0x0001 : 0));
  std::memcpy(image + kHeadBytes, ctx.plat.video() + kAreaOffset, kAreaBytes);
  // Written whole or not at all: a half-written file would paint a broken
  // screen next time.
  if (!replace_file(name, image, sizeof image, &why))
    message_box(ctx, (name + " not saved: " + why).c_str());
}

int restore_session_screen(Context& ctx) {
  std::string name = session_screen_name(ctx.config_path), why;
  Found found = look(name, why);
  std::FILE* f = found == Found::kScreen ? open_regular_file(name, false) : nullptr;
  uint8_t image[kFileBytes];
  bool whole = f && std::fread(image, 1, sizeof image, f) == sizeof image && suspend_wrote(image);
  if (f) std::fclose(f);
  if (!whole) {
    if (found == Found::kOther) refuse(ctx, name, why);
    clear_area(ctx);
    return 0;
  }
  unsigned flags = get_word(image + 4);
  ctx.kbd.keypad_application = (flags & 0xFF00) ? 1 : 0;
  ctx.kbd.cursor_keys_application = (flags & 0x00FF) ? 1 : 0;
  std::memcpy(ctx.plat.video() + kAreaOffset, image + kHeadBytes, kAreaBytes);
  int line = static_cast<int>(get_word(image)), col = static_cast<int>(get_word(image + 2));
  // The cursor never leaves the terminal area, whatever the file says.
  line = line < 1 ? 1 : (line > 24 ? 24 : line);
  col = col < 1 ? 1 : (col > 80 ? 80 : col);
  set_cursor(ctx, line, col);
  return 1;
}

}  // namespace orn
