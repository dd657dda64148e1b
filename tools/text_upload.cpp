// A line ends in LF, CR LF or a lone CR, and each goes out as the host's
// own line end, one CR, followed by a quarter second for the host to take
// the line.
// Between bytes the host's output is shown; an XOFF holds the upload until
// XON or until six receive time-outs have passed.  Keys do not reach the
// host meanwhile: Esc stops the upload before its next byte, any other key
// is dropped.
#include "tools/text_upload.h"

#include <cstdio>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/host_dir.h"
#include "platform/host_files.h"
#include "serial/comm.h"
#include "serial/serial_state.h"
#include "terminal/terminal.h"
#include "tools/file_name_prompt.h"
#include "tools/upload_progress.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr int kXoffTimeouts = 6;
// Bytes sent between looks at the line, so an XOFF is seen soon.
constexpr int kSendSlice = 64;

long file_size(std::FILE* f) {
  long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return 0;
  long size = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return size < here ? 0 : size - here;
}

struct Sender {
  Context& ctx;
  UploadResult result;

  // Takes the keys that wait; true once one of them was Esc.
  bool esc_pressed() {
    while (!result.stopped && kbd_key_ready(ctx))
      if ((kbd_get_key(ctx) & 0xFF) == ascii::kEsc) result.stopped = true;
    return result.stopped;
  }
  bool done() { return result.stopped || ctx.plat.quit_requested(); }
  // The LF of a CR LF belongs to the line just sent, so a stop counts it.
  void take_line_feed(std::FILE* f) {
    int c = std::fgetc(f);
    if (c == ascii::kLf)
      ++result.sent;
    else if (c != EOF)
      std::ungetc(c, f);
  }
  void pause_after_line();
  void wait_for_xon();
  void show_received();
};

// The quarter second after a CR, cut short by Esc; received bytes wait in
// the ring for show_received.
void Sender::pause_after_line() {
  uint32_t deadline = comm_deadline(ctx, ticks_from_quarters(1));
  while (!comm_deadline_passed(ctx, deadline) && !done()) {
    uint32_t left = ticks_left(ctx.plat.tick_count(), deadline);
    if (comm_sleep(ctx, left, true)) esc_pressed();
  }
}

void Sender::wait_for_xon() {
  for (int timeouts = 0; timeouts < kXoffTimeouts && !done();) {
    int b = comm_get_byte_or_key(ctx, kByteWaitTicks);
    if (b == kKeyReady) {
      esc_pressed();
    } else if (b == kNoByte) {
      ++timeouts;
    } else if (b == ascii::kXon || b == kQuitting) {
      return;
    } else if (b != ascii::kXoff) {
      uint8_t shown = static_cast<uint8_t>(b);
      term_feed(ctx, &shown, 1, TermFeed::kReader);
    }
  }
}

// The host's XON and XOFF are the upload's; every other byte is shown, a
// run at a time.
void Sender::show_received() {
  while (!ctx.serial.ring.empty() && !done()) {
    const uint8_t* run = nullptr;
    size_t n = comm_peek_run(ctx, &run, kRingSize);
    size_t k = 0;
    while (k < n && run[k] != ascii::kXon && run[k] != ascii::kXoff) ++k;
    if (k > 0) {
      comm_take_run(ctx, term_feed(ctx, run, k, TermFeed::kReader));
      continue;
    }
    if (comm_read_byte(ctx) == ascii::kXoff) wait_for_xon();
  }
}

void tell_stopped(Context& ctx, const UploadResult& r) {
  char text[64];
  std::snprintf(text, sizeof text, "Upload Stopped: %ld of %ld Bytes Sent", r.sent, r.total);
  message_box(ctx, text);
}

}  // namespace

UploadResult upload_text_file(Context& ctx, std::FILE* f) {
  Sender s{ctx, {}};
  s.result.total = file_size(f);
  UploadProgress progress(ctx, s.result.total);
  int since_look = 0;
  for (int c; !s.esc_pressed() && (c = std::fgetc(f)) != EOF;) {
    bool line_end = c == ascii::kCr || c == ascii::kLf;
    comm_send_byte(ctx, line_end ? ascii::kCr : static_cast<uint8_t>(c));
    ++s.result.sent;
    if (line_end) {
      if (c == ascii::kCr) s.take_line_feed(f);
      progress.show(s.result.sent);
      s.pause_after_line();
      since_look = 0;
    } else if (++since_look == kSendSlice) {
      ctx.plat.poll();
      progress.show(s.result.sent);
      since_look = 0;
    }
    if (ctx.plat.quit_requested()) break;
    s.show_received();
  }
  return s.result;
}

void text_upload(Context& ctx) {
  cursor_hide(ctx);
  int line, col;
  get_cursor(ctx, line, col);
  NameWindow window(ctx, {"ORN Text File Upload", 0, 11});
  std::string name;
  if (!window.ask(name)) {
    window.close();
    restore_terminal_cursor(ctx, line, col);
    return;
  }
  pause_quarters(ctx, 1);
  if (name.empty()) {
    window.close();
    restore_terminal_cursor(ctx, line, col);
    return;
  }
  window.clear();
  ExistingName file = resolve_existing_name(ctx.plat.dos_path(name));
  std::string why = file.ambiguous() ? "Which One? " + file.choices() : "";
  std::FILE* f = file.ambiguous() ? nullptr : open_regular_file(file.path, true, &why);
  if (!f) {
    window.note(12, 10, why);
    window.tell(8, 10, "Unable to Open File", name.substr(0, 29).c_str(), 30);
    window.close();
    restore_terminal_cursor(ctx, line, col);
    return;
  }
  window.close();
  restore_terminal_cursor(ctx, line, col);
  UploadResult r = upload_text_file(ctx, f);
  std::fclose(f);
  if (r.stopped) tell_stopped(ctx, r);
}

}  // namespace orn
