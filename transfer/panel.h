// The transfer progress panel (rows 5-23, columns 5-60) as the engines
// write into it.  Every write is a no-op while the transfer's caller (a
// login script) asked for a quiet panel.
#pragma once

#include <cstdint>

namespace orn {

struct Context;
struct TransferMessage;

void panel_file_name(Context& ctx, const char* name);
void panel_counts(Context& ctx, long blocks, long bytes);
// The Bytes field alone (a sender that counts no blocks).
void panel_bytes(Context& ctx, long bytes);
void panel_clear_message(Context& ctx);
// Where a file stands: `done` bytes of `total` (-1: the protocol gave no
// total).  Engines call it as bytes move; the panel itself keeps the
// updates to a few a second.
void panel_progress(Context& ctx, long done, long total);
// Formats the message (printf style, at most two int arguments) into the
// engine's marker, shows it and marks it with `block`.
void panel_message(Context& ctx, TransferMessage& m, long block, const char* format, int a = 0,
                   int b = 0);
// The same with a finished text, shown as it stands (a file name in it may
// hold '%').
void panel_message_text(Context& ctx, TransferMessage& m, long block, const char* text);
// The clearing rule after each good block: a message shown more than five
// blocks ago is cleared.
void panel_message_age(Context& ctx, TransferMessage& m, long block);

}  // namespace orn
