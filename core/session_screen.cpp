#include "core/session_screen.h"

#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "platform/host_files.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr int kAreaOffset = 160;
constexpr int kAreaBytes = 3840;

void put_word(uint8_t* p, unsigned v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

unsigned get_word(const uint8_t* p) { return p[0] | (p[1] << 8); }

// Another user's link, FIFO or directory under the name is theirs: it is
// neither followed, read, replaced nor removed.
void refuse(Context& ctx, const std::string& name) {
  message_box(ctx, (name + " is not a regular file; left alone").c_str());
}

}  // namespace

std::string session_screen_name(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == ':' || *p == '/') base = p + 1;
  std::string name;
  for (const char* p = base; *p && *p != '.' && static_cast<unsigned char>(*p) > 0x20; ++p)
    name += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 0x20) : *p;
  return name + ".SCR";
}

void save_session_screen(Context& ctx, const char* config_path) {
  std::string name = session_screen_name(config_path);
  if (ctx.drop_dtr_on_exit) {
    remove_regular_file(name);
    return;
  }
  if (!absent_or_regular(name)) {
    refuse(ctx, name);
    return;
  }
  uint8_t image[6 + kAreaBytes];
  int line, col;
  get_cursor(ctx, line, col);
  put_word(image, static_cast<unsigned>(line));
  put_word(image + 2, static_cast<unsigned>(col));
  put_word(image + 4, (ctx.kbd.keypad_application ? 0x0100 : 0) |
                          (ctx.kbd.cursor_keys_application ? 0x0001 : 0));
  std::memcpy(image + 6, ctx.plat.video() + kAreaOffset, kAreaBytes);
  // Written whole or not at all: a half-written file would paint a broken
  // screen next time.
  replace_file(name, image, sizeof image);
}

int restore_session_screen(Context& ctx) {
  std::string name = session_screen_name(ctx.config_path);
  std::FILE* f = open_regular_file(name, false);
  if (!f) {
    if (!absent_or_regular(name)) refuse(ctx, name);
    set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
    scroll_region(ctx, 2, 1, 25, 80, 0, 0);
    pause_quarters(ctx, 2);
    set_cursor(ctx, 1, 1);
    return 0;
  }
  uint8_t head[6] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  (void)n;  // short files are shown as far as they go
  unsigned flags = get_word(head + 4);
  ctx.kbd.keypad_application = (flags & 0xFF00) ? 1 : 0;
  ctx.kbd.cursor_keys_application = (flags & 0x00FF) ? 1 : 0;
  uint8_t area[kAreaBytes];
  size_t got = std::fread(area, 1, kAreaBytes, f);
  std::memcpy(ctx.plat.video() + kAreaOffset, area, got);
  std::fclose(f);
  int line = static_cast<int>(get_word(head)), col = static_cast<int>(get_word(head + 2));
  // The cursor never leaves the terminal area, whatever the file says.
  line = line < 1 ? 1 : (line > 24 ? 24 : line);
  col = col < 1 ? 1 : (col > 80 ? 80 : col);
  set_cursor(ctx, line, col);
  return 1;
}

}  // namespace orn
