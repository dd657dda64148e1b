// One transfer as the dialogs and the login script start it: a session for
// the protocol (the line set up and given back), its engine, and what the
// user is told.
#pragma once

#include <string>

#include "transfer/transfer_protocols.h"

namespace orn {

struct Context;

struct TransferOutcome {
  TransferResult result = TransferResult::kFailed;  // the engine's
  bool done = false;  // completed and every file stored whole: "Done."
  int ended = 0;      // xfer::kCancelled, kLineClosed or kQuit, or 0
  int stored = 0, lost = 0;
  // What the user must read: "Cancelled" or "Line Closed" when the run
  // ended so, else the last rename, skip or failure's reason, or empty.
  std::string note;
};

TransferOutcome run_transfer(Context& ctx, int protocol, bool sending, const TransferJob& job);
// The same for a row in hand (the dialogs have it; a test may bring its own).
TransferOutcome run_transfer(Context& ctx, const TransferProtocol& protocol, bool sending,
                             const TransferJob& job);

}  // namespace orn
