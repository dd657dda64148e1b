// The receiver's state, shared by its handshake (zm_receive.cpp) and its
// file handling (zm_receive_file.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "transfer/zmodem/zm_layer.h"

namespace orn::zm {

struct Receiver {
  Receiver(Context& ctx, bool text_request) : z(ctx, Role::kReceiver), text(text_request) {}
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
  std::string name;
  long mtime = 0;
  long mode = 0;
  std::FILE* file = nullptr;
  bool binary = true;
  uint32_t pos = 0;
  long bytes = 0;
  bool eof_seen = false;

  uint8_t buf[1025];
};

// The ZFILE subpacket in `r.buf`: true when the file is open to receive.
bool open_received_file(Receiver& r);
// Writes the last subpacket but its first `behind` bytes (which the file
// already has), converting text, and shows the counts.
bool write_subpacket(Receiver& r, size_t behind);
bool closeit(Receiver& r);

}  // namespace orn::zm
