#include "transfer/run_transfer.h"

#include "core/context.h"
#include "transfer/transfer_session.h"

namespace orn {

TransferOutcome run_transfer(Context& ctx, int protocol, bool sending, const TransferJob& job) {
  TransferOutcome out;
  const TransferProtocol* p = transfer_protocol(protocol);
  if (!p) return out;
  std::string later;
  {
    TransferSession s(ctx, *p, sending);
    out.result = (sending ? p->send : p->receive)(s, job);
    out.ended = s.ended();
    out.stored = s.files_stored();
    out.lost = s.files_lost();
    out.note = s.note();
    out.done = s.done(out.result);
    later = s.later_command;
  }
  if (!later.empty()) ctx.plat.run_command(later);
  return out;
}

}  // namespace orn
