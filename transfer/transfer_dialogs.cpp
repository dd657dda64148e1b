// The four dialogs: their questions, the engine each protocol runs, and
// the line as the engine needs it (raw receive; 8 data bits, no parity,
// one stop bit for XMODEM and YMODEM).
#include "transfer/transfer_dialogs.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "core/commands.h"
#include "core/context.h"
#include "platform/ascii.h"
#include "platform/host_files.h"
#include "serial/line_scope.h"
#include "transfer/engines.h"
#include "transfer/panel.h"
#include "transfer/transfer_window.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orn {

namespace {

struct Titles {
  const char* send;
  const char* receive;
};

constexpr Titles kTitles[] = {
    {"KERMIT File Transfer: PC to Host", "KERMIT File Transfer: Host to PC"},
    {"XMODEM File Transfer: PC to Host", "XMODEM File Transfer: Host to PC"},
    {"YMODEM File Transfer: PC to Host", "YMODEM File Transfer: Host to PC"},
    {"ZMODEM File Transfer: PC to Host", "ZMODEM File Transfer: Host to PC"},
};

constexpr const char* kTextOrBinary = "Is This a T)ext or B)inary File Transfer? ";
constexpr const char* kBlockSize = "Use L)arge (1024) or S)mall (128) Blocks? ";
constexpr const char* kUseCrc = "Use CRC Error-Checking? (y/n): ";

const Titles* titles(int protocol) {
  if (protocol < kProtoKermit || protocol > kProtoZmodem) return nullptr;
  return &kTitles[protocol - 1];
}

// Runs `engine` inside the panel with the line set up for `protocol`;
// the line comes back on every way out.
template <typename Engine>
int run_engine(Context& ctx, int protocol, bool raw, Engine engine) {
  std::optional<ScopedRawReceive> raw_receive;
  if (raw) raw_receive.emplace(ctx);
  std::optional<ScopedLineFormat8N1> format;
  if (protocol == kProtoXmodem || protocol == kProtoYmodem) format.emplace(ctx);
  return engine();
}

std::string host_path(Context& ctx, const char* name) { return ctx.plat.dos_path(name); }

}  // namespace

void send_file_dialog(Context& ctx, int protocol) {
  const Titles* t = titles(protocol);
  if (!t || (protocol != kProtoKermit && protocol != kProtoXmodem)) return;
  TransferWindow w(ctx, t->send);
  char name[kNameMax + 1];
  if (!w.edit_name(name)) return;
  if (protocol == kProtoKermit) {
    char kind = w.ask(kTextOrBinary, "TB");
    if (!kind) return;
    pause_quarters(ctx, 2);
    w.show_panel(true, 2);
    int mode = kind == 'B' ? 3 : 1;
    int ok = run_engine(ctx, protocol, false, [&] { return kermit_transfer(ctx, mode, name); });
    w.result(ok == 1, true);
    return;
  }
  std::FILE* f = open_regular_file(host_path(ctx, name));
  if (!f) {
    w.not_found();
    return;
  }
  ascii_upper_in_place(name);
  char size = w.ask(kBlockSize, "LS");
  if (!size) {
    std::fclose(f);
    return;
  }
  pause_quarters(ctx, 2);
  w.show_panel(false, 2);
  panel_file_name(ctx, name);
  int block = size == 'L' ? 1024 : 128;
  int ok = run_engine(ctx, protocol, true, [&] { return xmodem_send(ctx, f, block); });
  std::fclose(f);
  w.result(ok == 1, false);
}

void receive_file_dialog(Context& ctx, int protocol) {
  const Titles* t = titles(protocol);
  if (!t || (protocol != kProtoKermit && protocol != kProtoXmodem)) return;
  TransferWindow w(ctx, t->receive);
  if (protocol == kProtoKermit) {
    char kind = w.ask(kTextOrBinary, "TB");
    if (!kind) return;
    pause_quarters(ctx, 3);
    w.show_panel(true);
    int mode = kind == 'B' ? 4 : 2;
    int ok = run_engine(ctx, protocol, true, [&] { return kermit_transfer(ctx, mode, nullptr); });
    w.result(ok == 1, true);
    return;
  }
  char name[kNameMax + 1];
  if (!w.edit_name(name)) return;
  std::string path = host_path(ctx, name);
  std::FILE* f = open_for_writing(path);
  if (!f) {
    console_put(ctx, ascii::kBel);
    write_text_at(ctx, 13, 10, "Unable to Open File!");
    pause_quarters(ctx, 6);
    return;
  }
  char crc = w.ask(kUseCrc, "YN");
  if (!crc) {
    std::fclose(f);
    remove_regular_file(path);
    return;
  }
  pause_quarters(ctx, 2);
  ascii_upper_in_place(name);
  w.show_panel(false);
  panel_file_name(ctx, name);
  int use_crc = crc == 'Y' ? 1 : 0;
  int ok = run_engine(ctx, protocol, true, [&] { return xmodem_receive(ctx, f, use_crc); });
  // A failed receive keeps what came, for the user to judge.
  std::fclose(f);
  w.result(ok == 1, false);
}

void batch_send_dialog(Context& ctx, int protocol) {
  const Titles* t = titles(protocol);
  if (!t || (protocol != kProtoYmodem && protocol != kProtoZmodem)) return;
  TransferWindow w(ctx, t->send);
  char pattern[kNameMax + 1];
  if (!w.edit_name(pattern)) return;
  ascii_upper_in_place(pattern);
  int block = 0;
  if (protocol == kProtoYmodem) {
    char size = w.ask(kBlockSize, "LS");
    if (!size) return;
    pause_quarters(ctx, 2);
    block = size == 'L' ? 1024 : 128;
  }
  w.show_panel(false);
  int ok = run_engine(ctx, protocol, true, [&] {
    return protocol == kProtoYmodem ? ymodem_send(ctx, pattern, block) : zmodem_send(ctx, pattern);
  });
  w.result(ok == 1, false);
}

void batch_receive_dialog(Context& ctx, int protocol) {
  const Titles* t = titles(protocol);
  if (!t || (protocol != kProtoYmodem && protocol != kProtoZmodem)) return;
  TransferWindow w(ctx, t->receive);
  int text = 0;
  if (protocol == kProtoZmodem) {
    char kind = w.ask(kTextOrBinary, "TB");
    if (!kind) return;
    pause_quarters(ctx, 2);
    text = kind == 'T' ? 1 : 0;
  }
  w.show_panel(false);
  int ok = run_engine(ctx, protocol, true, [&] {
    return protocol == kProtoYmodem ? ymodem_receive(ctx) : zmodem_receive(ctx, text);
  });
  w.result(ok == 1, false);
}

void zmodem_autostart_dialog(Context& ctx) {
  TransferWindow w(ctx, titles(kProtoZmodem)->receive);
  w.show_panel(false);
  int ok = run_engine(ctx, kProtoZmodem, true, [&] { return zmodem_receive(ctx, 0); });
  w.result(ok == 1, false);
}

}  // namespace orn
