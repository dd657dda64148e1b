// The transfer engines as the protocol table calls them, each inside a
// session that has set the line up.  Each says whether its part
// completed; the session tells what became of each file.
#pragma once

#include <string>

#include "transfer/transfer_protocols.h"

namespace orn {

class TransferSession;

// A send of every file matching `pattern`; a receive of what the peer sends.
TransferResult kermit_send(TransferSession& s, const char* pattern, Coding coding);
TransferResult kermit_receive(TransferSession& s, Coding coding);
// XMODEM's one file: the job's `file` (the caller closes it), else the
// one its name means, opened and closed here, and removed after a failed
// receive when nothing came.
TransferResult xmodem_send(TransferSession& s, const TransferJob& job);
TransferResult xmodem_receive(TransferSession& s, const TransferJob& job);
TransferResult ymodem_send(TransferSession& s, const char* pattern, int block_size);
TransferResult ymodem_receive(TransferSession& s);
TransferResult zmodem_send(TransferSession& s, const char* pattern);
TransferResult zmodem_receive(TransferSession& s, Coding coding);

// A send with nothing to send: the receiver already waiting is told in
// the protocol's own end (a Kermit E packet with `why`, two CANs, the
// ZMODEM cancel), and what it still sends is dropped but for its shell's
// text.  The engines' own sends end so too.
void kermit_refuse(TransferSession& s, const std::string& why);
void xymodem_refuse(TransferSession& s, const std::string& why);
void zmodem_refuse(TransferSession& s, const std::string& why);

}  // namespace orn
