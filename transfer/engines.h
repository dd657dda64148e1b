// The transfer engines as the protocol table calls them, each inside a
// session that has set the line up.  Each returns 1 when the transfer
// completed, 0 otherwise; the session tells what became of each file.
#pragma once

#include <string>

namespace orn {

class TransferSession;
struct TransferJob;

// Modes 1 (text) and 3 (binary) send every file matching `pattern`;
// 2 (text) and 4 (binary) receive what the peer sends (`pattern` unused).
int kermit_transfer(TransferSession& s, int mode, const char* pattern);
// XMODEM's one file: the job's `file` (the caller closes it), else the
// one its name means, opened, closed, and on a failed receive removed
// when nothing came (transfer/transfer_protocols.h).
int xmodem_send(TransferSession& s, const TransferJob& job);
int xmodem_receive(TransferSession& s, const TransferJob& job);
int ymodem_send(TransferSession& s, const char* pattern, int block_size);
int ymodem_receive(TransferSession& s);
int zmodem_send(TransferSession& s, const char* pattern);
int zmodem_receive(TransferSession& s, int text);

// A send with nothing to send: the receiver already waiting is told in
// the protocol's own end (a Kermit E packet with `why`, two CANs, the
// ZMODEM cancel), and what it still sends is dropped but for its shell's
// text.  The engines' own sends end so too.
void kermit_refuse(TransferSession& s, const std::string& why);
void xymodem_refuse(TransferSession& s, const std::string& why);
void zmodem_refuse(TransferSession& s, const std::string& why);

}  // namespace orn
