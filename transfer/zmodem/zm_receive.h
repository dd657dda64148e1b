// The receiver's state, shared by its handshake (zm_receive.cpp) and its
// file handling (zm_receive_file.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "transfer/received_file.h"
#include "transfer/zmodem/zm_layer.h"

namespace orn::zm {

struct Receiver {
  Receiver(TransferSession& s, bool text_request) : z(s, Role::kReceiver), text(text_request) {}
  ~Receiver() { close_quietly(); }
  void close_quietly() {
    if (file) std::fclose(file);
    file = nullptr;
  }

  Layer z;
  bool text;
  int offer = ZRINIT;
  uint8_t attn[33]{};
  int command_errors = 0;
  std::string later_command;  // allowed, to run after the exchange (ZCACK1)

  // The file being received.
  uint8_t zconv = 0, zmanag = 0, ztrans = 0;
  std::string sent;  // the name as the sender gave it
  std::string name;  // as stored
  std::string path;  // where it was opened
  bool renamed = false;
  bool resuming = false;  // opened to append after the part already there
  long length = -1;       // as the sender announced it, -1 when it did not
  long mtime = 0;
  long mode = 0;
  std::FILE* file = nullptr;
  bool binary = true;
  uint32_t pos = 0;
  long bytes = 0;
  long start = 0;  // what an appended file held before, outside `bytes`
  bool eof_seen = false;
  bool cr_held = false;  // text: a CR whose next byte has not come

  uint8_t buf[1025];
};

// The ZFILE subpacket in `r.buf`: true when the file is open to receive;
// otherwise the session has been told why not.
bool open_received_file(Receiver& r);
// Opens the file for `r.sent` as `asked` says, with the same answer.
bool open_as(Receiver& r, WhenTaken asked);
// The sender asked to resume and the name held a file, opened to append:
// the position to start at.  The part there is kept when the sender's CRC
// of as many bytes matches; otherwise the file is received whole under a
// new name.  False when that cannot be opened (the session has been told).
bool resume_or_restart(Receiver& r);
// Writes the last subpacket but its first `behind` bytes (which the file
// already has), converting text, and shows the counts.
bool write_subpacket(Receiver& r, size_t behind);
// Closes the file; `whole`: it ended at the sender's ZEOF, and the
// session is told it was stored.
bool closeit(Receiver& r, bool whole);

}  // namespace orn::zm
