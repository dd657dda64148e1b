#include "tools/screen_image.h"

#include <cstdio>

#include "core/context.h"
#include "platform/host_files.h"
#include "terminal/replay.h"
#include "terminal/terminal.h"
#include "tools/file_name_prompt.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orn {

// The text --dump-screen gives, each line without its trailing blanks.
std::string screen_image_bytes(const Context& ctx) {
  std::string page = dump_screen(ctx, false), image;
  image.reserve(page.size());
  for (size_t at = 0; at < page.size();) {
    size_t end = page.find('\n', at);
    size_t stop = end;
    while (stop > at && page[stop - 1] == ' ') --stop;
    image.append(page, at, stop - at);
    image += '\n';
    at = end + 1;
  }
  return image;
}

void screen_image(Context& ctx) {
  if (ctx.capture_on) {
    message_box(ctx, "No Screen Image while the Log File is open: stop it first");
    return;
  }
  int line, col;
  get_cursor(ctx, line, col);
  cursor_hide(ctx);
  NameWindow window(ctx, {"ORN Screen Capture", 14, 5});
  std::string name;
  if (!window.ask(name)) {
    window.close();
    restore_terminal_cursor(ctx, line, col);
    return;
  }
  window.close();
  cursor_show(ctx);
  // The window is gone: the page holds the terminal's lines again.  The
  // file is written whole or not at all, so a full disk leaves no empty
  // file, and a link under the name is replaced, not followed.
  std::string image = screen_image_bytes(ctx), why = "no file name";
  bool written =
      !name.empty() && replace_file(ctx.plat.dos_path(name), image.data(), image.size(), &why);
  cursor_hide(ctx);
  restore_terminal_cursor(ctx, line, col);
  if (written) return;
  std::string text = why == "Disk Full" ? "Disk Full: screen image not saved!"
                                        : "Unable to open file for screen image! (" + why + ")";
  message_box(ctx, text.c_str());
}

}  // namespace orn
