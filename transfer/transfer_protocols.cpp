#include "transfer/transfer_protocols.h"

#include "transfer/engines.h"
#include "transfer/transfer_session.h"

namespace orn {

namespace {

int kermit_send(TransferSession& s, const TransferJob& j) {
  return kermit_transfer(s, j.text ? 1 : 3, j.name.c_str());
}
int kermit_receive(TransferSession& s, const TransferJob& j) {
  return kermit_transfer(s, j.text ? 2 : 4, nullptr);
}
int xmodem_send_job(TransferSession& s, const TransferJob& j) {
  return xmodem_send(s, j.file, j.block_size);
}
int xmodem_receive_job(TransferSession& s, const TransferJob& j) {
  return xmodem_receive(s, j.file, j.use_crc ? 1 : 0);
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

// Kermit's packets are printable, so its send needs no raw line; the
// block protocols need all eight bits of every byte.
constexpr TransferProtocol kProtocols[] = {
    {kProtoKermit,
     "Kermit",
     "KERMIT File Transfer: PC to Host",
     "KERMIT File Transfer: Host to PC",
     false,
     {.name = true, .text = true},
     {.text = true},
     false,
     true,
     false,
     &kermit_send,
     &kermit_receive},
    {kProtoXmodem,
     "Xmodem",
     "XMODEM File Transfer: PC to Host",
     "XMODEM File Transfer: Host to PC",
     false,
     {.name = true, .block_size = true},
     {.name = true, .crc = true},
     true,
     true,
     true,
     &xmodem_send_job,
     &xmodem_receive_job},
    {kProtoYmodem,
     "Ymodem",
     "YMODEM File Transfer: PC to Host",
     "YMODEM File Transfer: Host to PC",
     true,
     {.name = true, .block_size = true},
     {},
     true,
     true,
     true,
     &ymodem_send_job,
     &ymodem_receive_job},
    {kProtoZmodem,
     "Zmodem",
     "ZMODEM File Transfer: PC to Host",
     "ZMODEM File Transfer: Host to PC",
     true,
     {.name = true},
     {.text = true},
     true,
     true,
     true,
     &zmodem_send_job,
     &zmodem_receive_job},
};

}  // namespace

std::span<const TransferProtocol> transfer_protocols() { return kProtocols; }

const TransferProtocol* transfer_protocol(int id) {
  for (const TransferProtocol& p : kProtocols)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace orn
