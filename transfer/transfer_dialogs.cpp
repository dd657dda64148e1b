// The four dialogs walk the protocol's row: its title, the questions it
// asks, then its engine in a transfer session (transfer/run_transfer.h),
// and the verdict.
#include "transfer/transfer_dialogs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/commands.h"
#include "core/context.h"
#include "platform/ascii.h"
#include "platform/host_files.h"
#include "transfer/file_list.h"
#include "transfer/panel.h"
#include "transfer/received_file.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"
#include "transfer/transfer_window.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr const char* kTextOrBinary = "Is This a T)ext or B)inary File Transfer? ";
constexpr const char* kBlockSize = "Use L)arge (1024) or S)mall (128) Blocks? ";
constexpr const char* kUseCrc = "Use CRC Error-Checking? (y/n): ";
constexpr const char* kReplace = "File Exists! Replace It? (y/n): ";

// The row's questions after the name, in one order; false on Esc.
bool ask_rest(TransferWindow& w, const TransferQuestions& q, TransferJob& job) {
  if (q.text) {
    char a = w.ask(kTextOrBinary, "TB");
    if (!a) return false;
    job.text = a == 'T';
  }
  if (q.block_size) {
    char a = w.ask(kBlockSize, "LS");
    if (!a) return false;
    job.block_size = a == 'L' ? 1024 : 128;
  }
  if (q.crc) {
    char a = w.ask(kUseCrc, "YN");
    if (!a) return false;
    job.use_crc = a == 'Y';
  }
  return true;
}

bool any(const TransferQuestions& q) { return q.name || q.text || q.block_size || q.crc; }

// The verdict.  The outcome's note (a rename, a skip, a failure, the
// cancel or the closed line) is what the user must read; without one a
// good run shows no error it recovered from, and a failed one keeps the
// engine's own message.
void finish(Context& ctx, TransferWindow& w, const TransferOutcome& out) {
  TransferMessage shown;
  if (!out.note.empty())
    panel_message_text(ctx, shown, 0, out.note.c_str());
  else if (out.done)
    panel_clear_message(ctx);
  w.result(out.done);
}

// The answers stay on show a moment before the panel covers them; a start
// that asked nothing (ZMODEM's own) goes at once.
// True when it ended "Done.".
bool run(Context& ctx, TransferWindow& w, const TransferProtocol& t, bool sending,
         const TransferJob& job, bool asked = true) {
  if (asked && any(sending ? t.send_asks : t.receive_asks)) pause_quarters(ctx, 2);
  w.show_panel(t.cancel_hint);
  if (job.file) panel_file_name(ctx, job.name.c_str());
  TransferOutcome out = run_transfer(ctx, t, sending, job);
  finish(ctx, w, out);
  return out.done;
}

void send_dialog(Context& ctx, const TransferProtocol& t) {
  TransferWindow w(ctx, t.send_title);
  TransferJob job;
  if (t.send_asks.name) {
    std::string name;
    if (!w.edit_name(name)) return;
    FileList list;
    if (!t.find(ctx, list, name.c_str())) {
      // A receiver started at the host is waiting: it is told, so the
      // user's typing does not go to it.
      std::string why = nothing_to_send(list, name);
      {
        TransferSession session(ctx, t, true);
        t.refuse(session, why);
      }
      w.notice(why.c_str());
      return;
    }
    job.name = name;
  }
  if (!ask_rest(w, t.send_asks, job)) return;
  run(ctx, w, t, true, job);
}

// A receive that asks for the name stores into the file the user named:
// one already there is replaced only when the user says so.
void receive_dialog(Context& ctx, const TransferProtocol& t) {
  TransferWindow w(ctx, t.receive_title);
  TransferJob job;
  std::string path;
  WriteMode mode = WriteMode::kNew;
  if (t.receive_asks.name) {
    std::string name;
    if (!w.edit_name(name)) return;
    path = ctx.plat.dos_path(name);
    if (file_exists(path)) {
      if (w.ask(kReplace, "YN") != 'Y') {
        w.notice("File Kept, Nothing Received");
        return;
      }
      mode = WriteMode::kReplace;
    }
    job.name = name;
  }
  if (!ask_rest(w, t.receive_asks, job)) return;
  if (!path.empty()) {
    std::string why;
    job.file = open_for_writing(path, mode, &why);
    if (!job.file) {
      why = unable_to_open(job.name, why);
      {
        TransferSession session(ctx, t, false);
        t.refuse(session, why);
      }
      console_put(ctx, ascii::kBel);
      w.notice(why.substr(0, 48).c_str());
      return;
    }
  }
  bool done = run(ctx, w, t, false, job);
  // A failed receive keeps what came, for the user to judge; a file that
  // got nothing goes.
  if (job.file) std::fclose(job.file);
  if (!done && !path.empty()) remove_if_empty(path);
}

}  // namespace

void transfer_dialog(Context& ctx, const TransferProtocol& protocol, bool sending) {
  if (sending)
    send_dialog(ctx, protocol);
  else
    receive_dialog(ctx, protocol);
}

void send_file_dialog(Context& ctx, int protocol) {
  const TransferProtocol* t = transfer_protocol(protocol);
  if (t && !t->batch) send_dialog(ctx, *t);
}

void receive_file_dialog(Context& ctx, int protocol) {
  const TransferProtocol* t = transfer_protocol(protocol);
  if (t && !t->batch) receive_dialog(ctx, *t);
}

void batch_send_dialog(Context& ctx, int protocol) {
  const TransferProtocol* t = transfer_protocol(protocol);
  if (t && t->batch) send_dialog(ctx, *t);
}

void batch_receive_dialog(Context& ctx, int protocol) {
  const TransferProtocol* t = transfer_protocol(protocol);
  if (t && t->batch) receive_dialog(ctx, *t);
}

void zmodem_autostart_dialog(Context& ctx) {
  const TransferProtocol* t = transfer_protocol(kProtoZmodem);
  TransferWindow w(ctx, t->receive_title);
  run(ctx, w, *t, false, {}, false);
}

}  // namespace orn
