// The transfer dialogs: `transfer_dialog` for a row and direction, which
// the File menu runs through the context's `transfer` command, and the
// four named ones, which pick the row.  Each opens the transfer
// window, asks its questions, turns the window into the progress panel,
// runs the engine with the line set up for it, reports "Done." or
// "Failed." and closes again.  Everything is reported on the screen.
// Their argument is a protocol number of core/commands.h.
#pragma once

#include "core/commands.h"

namespace orn {

struct Context;
struct TransferProtocol;

void send_file_dialog(Context& ctx, int protocol);
void receive_file_dialog(Context& ctx, int protocol);
void batch_send_dialog(Context& ctx, int protocol);
void batch_receive_dialog(Context& ctx, int protocol);
// The ZMODEM receive in binary mode, without a question: a sender's first
// header started it (the terminal saw it).
void zmodem_autostart_dialog(Context& ctx);
// The dialog of one row and direction, which the four above pick: the
// row's title and questions, its engine, the verdict.
void transfer_dialog(Context& ctx, const TransferProtocol& protocol, bool sending);

}  // namespace orn
