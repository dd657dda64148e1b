// The four dialogs: their questions, then the protocol's engine in a
// transfer session (transfer/run_transfer.h), and the verdict.
#include "transfer/transfer_dialogs.h"

#include <cstdio>
#include <cstring>

#include "core/commands.h"
#include "core/context.h"
#include "platform/ascii.h"
#include "platform/host_files.h"
#include "transfer/panel.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_state.h"
#include "transfer/transfer_window.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr const char* kTextOrBinary = "Is This a T)ext or B)inary File Transfer? ";
constexpr const char* kBlockSize = "Use L)arge (1024) or S)mall (128) Blocks? ";
constexpr const char* kUseCrc = "Use CRC Error-Checking? (y/n): ";

// The verdict, with what the user must read about the files.
void finish(Context& ctx, TransferWindow& w, const TransferOutcome& out, bool kermit) {
  if (!out.note.empty() && !ctx.script_active) {
    TransferMessage note;
    panel_message_text(ctx, note, 0, out.note.c_str());
  }
  w.result(out.done, kermit);
}

std::string host_path(Context& ctx, const char* name) { return ctx.plat.dos_path(name); }

}  // namespace

void send_file_dialog(Context& ctx, int protocol) {
  const TransferProtocol* t = transfer_protocol(protocol);
  if (!t || t->batch) return;
  TransferWindow w(ctx, t->send_title);
  char name[kNameMax + 1];
  if (!w.edit_name(name)) return;
  if (protocol == kProtoKermit) {
    char kind = w.ask(kTextOrBinary, "TB");
    if (!kind) return;
    pause_quarters(ctx, 2);
    w.show_panel(true, 2);
    int mode = kind == 'B' ? 3 : 1;
    finish(ctx, w, run_transfer(ctx, protocol, true, {.name = name, .text = mode == 1}), true);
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
  TransferOutcome out = run_transfer(ctx, protocol, true, {.block_size = block, .file = f});
  std::fclose(f);
  finish(ctx, w, out, false);
}

void receive_file_dialog(Context& ctx, int protocol) {
  const TransferProtocol* t = transfer_protocol(protocol);
  if (!t || t->batch) return;
  TransferWindow w(ctx, t->receive_title);
  if (protocol == kProtoKermit) {
    char kind = w.ask(kTextOrBinary, "TB");
    if (!kind) return;
    pause_quarters(ctx, 3);
    w.show_panel(true);
    int mode = kind == 'B' ? 4 : 2;
    finish(ctx, w, run_transfer(ctx, protocol, false, {.text = mode == 2}), true);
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
  TransferOutcome out = run_transfer(ctx, protocol, false, {.use_crc = use_crc != 0, .file = f});
  // A failed receive keeps what came, for the user to judge.
  std::fclose(f);
  finish(ctx, w, out, false);
}

void batch_send_dialog(Context& ctx, int protocol) {
  const TransferProtocol* t = transfer_protocol(protocol);
  if (!t || !t->batch) return;
  TransferWindow w(ctx, t->send_title);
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
  finish(ctx, w, run_transfer(ctx, protocol, true, {.name = pattern, .block_size = block}), false);
}

void batch_receive_dialog(Context& ctx, int protocol) {
  const TransferProtocol* t = transfer_protocol(protocol);
  if (!t || !t->batch) return;
  TransferWindow w(ctx, t->receive_title);
  int text = 0;
  if (protocol == kProtoZmodem) {
    char kind = w.ask(kTextOrBinary, "TB");
    if (!kind) return;
    pause_quarters(ctx, 2);
    text = kind == 'T' ? 1 : 0;
  }
  w.show_panel(false);
  finish(ctx, w, run_transfer(ctx, protocol, false, {.text = text != 0}), false);
}

void zmodem_autostart_dialog(Context& ctx) {
  TransferWindow w(ctx, transfer_protocol(kProtoZmodem)->receive_title);
  w.show_panel(false);
  finish(ctx, w, run_transfer(ctx, kProtoZmodem, false, {}), false);
}

}  // namespace orn
