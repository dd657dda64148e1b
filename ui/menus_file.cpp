// The File pull-down: the eight transfer items, text upload, the log file
// and the screen image.  The protocol letters K, X, Y and Z only move the
// highlight between a protocol's Send and Receive items.  ui/ cannot reach
// transfer/'s protocol table, so each transfer item names its dialog
// command and protocol number (core/commands.h) here.
#include "core/commands.h"
#include "core/context.h"
#include "ui/menus_pulldown.h"
#include "ui/screen.h"

namespace orn {

namespace {

// Each transfer item closes the pull-down and runs its dialog.
template <void (*Commands::*Dialog)(Context&, int), int Protocol>
After transfer(Context& ctx, PullDownRun& run) {
  run.close_and_pause();
  if (ctx.commands.*Dialog) (ctx.commands.*Dialog)(ctx, Protocol);
  return After::kLeave;
}

After text_upload_item(Context& ctx, PullDownRun& run) {
  run.close_and_pause();
  run.restore_cursor();
  if (ctx.commands.text_upload) ctx.commands.text_upload(ctx);
  run.remember_cursor();
  return After::kLeave;
}

// Capture starts or stops over the open pull-down.
After log_file(Context& ctx, PullDownRun& run) {
  if (ctx.commands.capture_toggle) ctx.commands.capture_toggle(ctx);
  run.close_and_pause();
  return After::kLeave;
}

After screen_image_item(Context& ctx, PullDownRun& run) {
  run.close_and_pause();
  if (ctx.commands.screen_image) ctx.commands.screen_image(ctx);
  return After::kLeave;
}

constexpr MenuItem kItems[] = {
    {" Kermit Send    ", &transfer<&Commands::send_file, kProtoKermit>},
    {" Kermit Receive ", &transfer<&Commands::receive_file, kProtoKermit>},
    {" Xmodem Send    ", &transfer<&Commands::send_file, kProtoXmodem>},
    {" Xmodem Receive ", &transfer<&Commands::receive_file, kProtoXmodem>},
    {" Ymodem Send    ", &transfer<&Commands::batch_send, kProtoYmodem>},
    {" Ymodem Receive ", &transfer<&Commands::batch_receive, kProtoYmodem>},
    {" Zmodem Send    ", &transfer<&Commands::batch_send, kProtoZmodem>},
    {" Zmodem Receive ", &transfer<&Commands::batch_receive, kProtoZmodem>},
    {" Text Upload    ", &text_upload_item},
    {" Log File       ", &log_file},
    {" Screen Image   ", &screen_image_item},
};

constexpr MenuLetter kLetters[] = {
    {0x25, 0, true}, {0x2D, 2, true}, {0x15, 4, true}, {0x2C, 6, true},
    {0x14, 8},       {0x26, 9},       {0x1F, 10},
};

constexpr PullDown kFileMenu{" File ", 6, 2, 5, 16, 22, kItems, kLetters, keys::kAltX, keys::kAltS};

}  // namespace

KeyCode file_menu(Context& ctx) { return run_pulldown(ctx, kFileMenu); }

}  // namespace orn
