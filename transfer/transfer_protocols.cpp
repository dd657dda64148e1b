/*
 * Binds each protocol number to a constant row of titles, questions, line needs and engine entry
 * points. The dialogs and the runner look a row up by number, then call through its function
 * pointers with a session and a job. Small adapters unpack the job for engines that take separate
 * arguments; the XMODEM engine takes the job itself, so its functions stand in the table directly.
 */
#include "transfer/transfer_protocols.h"

#include "core/context.h"
#include "transfer/engines.h"
#include "transfer/file_list.h"
#include "transfer/transfer_session.h"

namespace orn {

namespace {

// A job whose text question was never asked keeps text false and so comes out as kBinary.
Coding coding(const TransferJob& j) { return j.text ? Coding::kText : Coding::kBinary; }

TransferResult kermit_send_job(TransferSession& s, const TransferJob& j) {
  return kermit_send(s, j.name.c_str(), coding(j));
}
TransferResult kermit_receive_job(TransferSession& s, const TransferJob& j) {
  return kermit_receive(s, coding(j));
}
// The dialog's L or S answer arrives here as 1024 or 128; a job that sets no size sends with 1024.
TransferResult ymodem_send_job(TransferSession& s, const TransferJob& j) {
  return ymodem_send(s, j.name.c_str(), j.block_size);
}
// The job goes unused: this row's receive asks no questions, so there is no answer to pass on.
TransferResult ymodem_receive_job(TransferSession& s, const TransferJob&) {
  return ymodem_receive(s);
}
TransferResult zmodem_send_job(TransferSession& s, const TransferJob& j) {
  return zmodem_send(s, j.name.c_str());
}
// The autostart dialog passes an empty job, which makes this a binary receive.
TransferResult zmodem_receive_job(TransferSession& s, const TransferJob& j) {
  return zmodem_receive(s, coding(j));
}

// Only the wording differs by protocol: the session's check() cancels on either key in every
// transfer.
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
     .send = &kermit_send_job,
     .receive = &kermit_receive_job,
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
     .send = &xmodem_send,
     .receive = &xmodem_receive,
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
  // Matches on the id, not the position, so rows may be reordered. The loop variable must stay a
  // reference, since the address returned has to be that of the static row, not of a copy gone on
  // return.
  for (const TransferProtocol& p : kProtocols)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace orn
