// The transfer engines as the dialogs and the login script call them.
// Each returns 1 when the transfer completed, 0 otherwise.
#pragma once

#include <cstdio>

namespace orn {

struct Context;

// Modes 1 (text) and 3 (binary) send every file matching `pattern`;
// 2 (text) and 4 (binary) receive what the peer sends (`pattern` unused).
int kermit_transfer(Context& ctx, int mode, const char* pattern);
// `file` is open for binary reading or writing; the caller closes it.
int xmodem_send(Context& ctx, std::FILE* file, int block_size);
int xmodem_receive(Context& ctx, std::FILE* file, int use_crc);
int ymodem_send(Context& ctx, const char* pattern, int block_size);
int ymodem_receive(Context& ctx);
int zmodem_send(Context& ctx, const char* pattern);
int zmodem_receive(Context& ctx, int text);

}  // namespace orn
