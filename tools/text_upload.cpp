// Line feeds are not sent (the host's own line end is the CR), and every
// CR is followed by a quarter second for the host to take the line.
// Between bytes the host's output is shown; an XOFF holds the upload until
// XON or until six receive time-outs have passed.
#include "tools/text_upload.h"

#include <cstdio>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/host_files.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/terminal.h"
#include "tools/file_name_prompt.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr int kXoffTimeouts = 6;
// Bytes sent between looks at the line, so an XOFF is seen soon.
constexpr int kSendSlice = 64;

void wait_for_xon(Context& ctx) {
  int timeouts = 0;
  while (timeouts < kXoffTimeouts) {
    int b = comm_wait_byte(ctx);
    if (b == kNoByte) {
      if (ctx.plat.quit_requested()) return;
      ++timeouts;
    } else if (b == ascii::kXon) {
      return;
    } else if (b != ascii::kXoff) {
      term_receive(ctx, static_cast<uint8_t>(b));
    }
  }
}

void show_received(Context& ctx) {
  while (!ctx.serial.ring.empty()) {
    int b = comm_read_byte(ctx);
    if (b == ascii::kXoff)
      wait_for_xon(ctx);
    else if (b != ascii::kXon)
      term_receive(ctx, static_cast<uint8_t>(b));
  }
}

}  // namespace

void upload_text_file(Context& ctx, std::FILE* f) {
  int since_look = 0;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c != ascii::kLf) comm_send_byte(ctx, static_cast<uint8_t>(c));
    if (c == ascii::kCr) {
      pause_quarters(ctx, 1);
      since_look = 0;
    } else if (++since_look == kSendSlice) {
      ctx.plat.poll();
      since_look = 0;
    }
    if (ctx.plat.quit_requested()) return;
    show_received(ctx);
  }
}

void text_upload(Context& ctx) {
  cursor_hide(ctx);
  int line, col;
  get_cursor(ctx, line, col);
  NameWindow window(ctx, {"ORN Text File Upload", 0, 11});
  char name[kFileNameCap];
  if (!window.ask(name)) {
    window.close();
    restore_terminal_cursor(ctx, line, col);
    return;
  }
  pause_quarters(ctx, 1);
  if (!name[0]) {
    window.close();
    restore_terminal_cursor(ctx, line, col);
    return;
  }
  window.clear();
  upper_file_name(name);
  std::FILE* f = open_regular_file(ctx.plat.dos_path(name));
  if (!f) {
    window.tell(8, 10, "Unable to Open File", name, 30);
    window.close();
    restore_terminal_cursor(ctx, line, col);
    return;
  }
  window.close();
  restore_terminal_cursor(ctx, line, col);
  ctx.script_active = 1;
  upload_text_file(ctx, f);
  std::fclose(f);
  ctx.script_active = 0;
}

}  // namespace orn
