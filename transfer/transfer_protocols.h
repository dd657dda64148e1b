// The four protocols as one table: each row's name, window titles, the
// questions its dialogs ask, what the line needs and the engine's two
// entry points.  The File menu builds its items from the rows' names (ui/
// asks through the context's commands, `transfer_protocol_name` and
// `transfer`), and the dialogs and the runner read the row instead of
// asking which protocol they have.  A fifth protocol is one row, its
// number beside the others in core/commands.h, and its engine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "core/commands.h"

namespace orn {

class TransferSession;
struct Context;
struct FileList;

// What an engine's part came to; what was stored is told by the session.
enum class TransferResult : uint8_t { kFailed, kCompleted };
constexpr TransferResult completed_if(bool ok) {
  return ok ? TransferResult::kCompleted : TransferResult::kFailed;
}
// How a file's bytes go to and from the disk: as they are, or as text
// (line ends and the end of file converted).
enum class Coding : uint8_t { kBinary, kText };

// What the user asked for.  A sender sends `name` (a pattern where the
// protocol is a batch one); an XMODEM receiver stores into `name`.  A
// one-file job without `file` opens `name` itself: the send the first
// file it matches, the receive through the received-file policy in the
// name's directory, so a file there is never replaced.
struct TransferJob {
  std::string name;
  bool text = false;          // text conversion (Kermit, ZMODEM receive)
  int block_size = 1024;      // XMODEM and YMODEM sends: 1024 or 128
  bool use_crc = true;        // an XMODEM receive asks for the CRC
  std::FILE* file = nullptr;  // XMODEM's one file when the caller opened it
  bool quiet = false;         // no panel: the caller (a login script) shows none
};

// Which questions a dialog asks, by direction.
struct TransferQuestions {
  bool name = false;        // a file name or pattern
  bool text = false;        // T)ext or B)inary
  bool block_size = false;  // L)arge or S)mall blocks
  bool crc = false;         // CRC error checking
};

struct TransferProtocol {
  int id;                  // kProtoKermit .. kProtoZmodem
  const char* name;        // "Kermit", "Xmodem", ...
  const char* send_title;  // the window's title
  const char* receive_title;
  bool batch;  // files named by the sender (the Batch items)
  TransferQuestions send_asks, receive_asks;
  bool raw_send, raw_receive;  // bytes stored unfiltered meanwhile
  bool eight_n_one;            // the line goes to 8N1 meanwhile
  TransferResult (*send)(TransferSession&, const TransferJob&);
  TransferResult (*receive)(TransferSession&, const TransferJob&);
  // What a send's name means: a pattern's first match, or XMODEM's one
  // file as typed (transfer/file_list.h).
  bool (*find)(Context&, FileList&, const char*);
  // A send with nothing to send tells the receiver already waiting, in
  // the protocol's own end (transfer/engines.h).
  void (*refuse)(TransferSession&, const std::string& why);
  const char* cancel_hint;  // the panel's last line
};

std::span<const TransferProtocol> transfer_protocols();
// The row of `id`, or null.
const TransferProtocol* transfer_protocol(int id);

}  // namespace orn
