#include "transfer/transfer_protocols.h"

#include "core/context.h"
#include "platform/host_files.h"
#include "transfer/engines.h"
#include "transfer/file_list.h"
#include "transfer/panel.h"
#include "transfer/received_file.h"
#include "transfer/transfer_session.h"
#include "transfer/xmodem/block_wire.h"

namespace orn {

namespace {

int kermit_send(TransferSession& s, const TransferJob& j) {
  return kermit_transfer(s, j.text ? 1 : 3, j.name.c_str());
}
int kermit_receive(TransferSession& s, const TransferJob& j) {
  return kermit_transfer(s, j.text ? 2 : 4, nullptr);
}
// XMODEM's one file: the caller's, or the one the name means (* and ?
// are its own characters, not a pattern).  A receiver waiting for a file
// that does not open is told.
int xmodem_send_job(TransferSession& s, const TransferJob& j) {
  if (j.file) return xmodem_send(s, j.file, j.block_size);
  FileList list;
  std::string why;
  if (!file_list_named(s.ctx, list, j.name.c_str())) {
    why = nothing_to_send(list, "");
  } else if (std::FILE* f = open_regular_file(s.ctx.plat.dos_path(list.path), true, &why)) {
    panel_file_name(s.ctx, j.name.c_str());
    int r = xmodem_send(s, f, j.block_size);
    std::fclose(f);
    return r;
  } else {
    why = unable_to_open(j.name, why);
  }
  xfer::stop_peer(s, false);
  s.failed(why);
  return 0;
}
// The caller's file, or the name's directory and last part through the
// received-file policy: a file already there keeps its contents.
int xmodem_receive_job(TransferSession& s, const TransferJob& j) {
  if (j.file) return xmodem_receive(s, j.file, j.use_crc ? 1 : 0);
  size_t cut = j.name.find_last_of("/\\");
  std::string dir = cut == std::string::npos ? "" : j.name.substr(0, cut == 0 ? 1 : cut);
  std::string last = cut == std::string::npos ? j.name : j.name.substr(cut + 1);
  ReceivedFile got = open_received(s, dir, last);
  if (!got.file) {
    // The sender waits for our start: it is told.
    xfer::stop_peer(s, false);
    s.failed(got.error);
    return 0;
  }
  panel_file_name(s.ctx, got.name.c_str());
  int r = xmodem_receive(s, got.file, j.use_crc ? 1 : 0);
  // A failed receive keeps what came, for the user to judge.
  std::fclose(got.file);
  if (r != 1) remove_if_empty(got.path);
  return r;
}
int ymodem_send_job(TransferSession& s, const TransferJob& j) {
  return ymodem_send(s, j.name.c_str(), j.block_size);
}
int ymodem_receive_job(TransferSession& s, const TransferJob&) { return ymodem_receive(s); }
int zmodem_send_job(TransferSession& s, const TransferJob& j) {
  return zmodem_send(s, j.name.c_str());
}
int zmodem_receive_job(TransferSession& s, const TransferJob& j) {
  return zmodem_receive(s, j.text ? 1 : 0);
}

constexpr const char* kEscHint = "Press <Esc> to Cancel";
constexpr const char* kCtrlXHint = "Press <Ctrl-X> to Cancel";

// Kermit's packets are printable, so its send needs no raw line; the
// block protocols need all eight bits of every byte.
constexpr TransferProtocol kProtocols[] = {
    {.id = kProtoKermit,
     .name = "Kermit",
     .send_title = "KERMIT File Transfer: PC to Host",
     .receive_title = "KERMIT File Transfer: Host to PC",
     .batch = false,
     .send_asks = {.name = true, .text = true},
     .receive_asks = {.text = true},
     .raw_send = false,
     .raw_receive = true,
     .eight_n_one = false,
     .send = &kermit_send,
     .receive = &kermit_receive,
     .find = &file_list_first,
     .refuse = &kermit_refuse,
     .cancel_hint = kEscHint},
    {.id = kProtoXmodem,
     .name = "Xmodem",
     .send_title = "XMODEM File Transfer: PC to Host",
     .receive_title = "XMODEM File Transfer: Host to PC",
     .batch = false,
     .send_asks = {.name = true, .block_size = true},
     .receive_asks = {.name = true, .crc = true},
     .raw_send = true,
     .raw_receive = true,
     .eight_n_one = true,
     .send = &xmodem_send_job,
     .receive = &xmodem_receive_job,
     .find = &file_list_named,
     .refuse = &xymodem_refuse,
     .cancel_hint = kCtrlXHint},
    {.id = kProtoYmodem,
     .name = "Ymodem",
     .send_title = "YMODEM File Transfer: PC to Host",
     .receive_title = "YMODEM File Transfer: Host to PC",
     .batch = true,
     .send_asks = {.name = true, .block_size = true},
     .receive_asks = {},
     .raw_send = true,
     .raw_receive = true,
     .eight_n_one = true,
     .send = &ymodem_send_job,
     .receive = &ymodem_receive_job,
     .find = &file_list_first,
     .refuse = &xymodem_refuse,
     .cancel_hint = kCtrlXHint},
    {.id = kProtoZmodem,
     .name = "Zmodem",
     .send_title = "ZMODEM File Transfer: PC to Host",
     .receive_title = "ZMODEM File Transfer: Host to PC",
     .batch = true,
     .send_asks = {.name = true},
     .receive_asks = {.text = true},
     .raw_send = true,
     .raw_receive = true,
     .eight_n_one = true,
     .send = &zmodem_send_job,
     .receive = &zmodem_receive_job,
     .find = &file_list_first,
     .refuse = &zmodem_refuse,
     .cancel_hint = kCtrlXHint},
};

}  // namespace

std::span<const TransferProtocol> transfer_protocols() { return kProtocols; }

const TransferProtocol* transfer_protocol(int id) {
  for (const TransferProtocol& p : kProtocols)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace orn
