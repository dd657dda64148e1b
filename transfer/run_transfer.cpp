#include "transfer/run_transfer.h"

#include "core/context.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"

namespace orn {

TransferOutcome run_transfer(Context& ctx, int protocol, bool sending, const TransferJob& job) {
  const TransferProtocol* p = transfer_protocol(protocol);
  if (!p) return {};
  return run_transfer(ctx, *p, sending, job);
}

TransferOutcome run_transfer(Context& ctx, const TransferProtocol& p, bool sending,
                             const TransferJob& job) {
  TransferOutcome out;
  std::string later;
  const bool was_quiet = ctx.transfer.panel_quiet;
  ctx.transfer.panel_quiet = job.quiet;
  {
    TransferSession s(ctx, p, sending);
    out.result = (sending ? p.send : p.receive)(s, job);
    out.ended = s.ended();
    out.stored = s.files_stored();
    out.lost = s.files_lost();
    out.note = s.note();
    out.done = s.done(out.result);
    // How a failed run ended outweighs what an earlier file left to read.
    if (out.ended == xfer::kCancelled) out.note = "Cancelled";
    if (out.ended == xfer::kLineClosed && !out.done) out.note = "Line Closed";
    later = s.later_command;
  }
  ctx.transfer.panel_quiet = was_quiet;
  // A command the sender asked for runs on the user's line again.
  if (!later.empty()) ctx.plat.run_command(later);
  return out;
}

}  // namespace orn
