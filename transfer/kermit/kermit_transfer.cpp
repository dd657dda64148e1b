// kermit_transfer: one transfer per call, every value set up afresh.
#include <memory>

#include "core/context.h"
#include "platform/key_codes.h"
#include "transfer/engines.h"
#include "transfer/kermit/kermit_engine.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"
#include "ui/screen.h"

namespace orn {

namespace kermit {

char run_states(Engine& e, char state, char (*step)(Engine&, char)) {
  while (state != kComplete && state != kAbort) {
    if (e.retries > kRetryLimit) return kAbort;
    ++e.retries;
    state = step(e, state);
    if (e.quitting) return kAbort;
    while (!e.cancelled && kbd_key_ready(e.ctx))
      if (kbd_get_key(e.ctx) == keys::kEsc) e.cancelled = true;
    if (e.cancelled) {
      kermit_error(e, "Terminated by user");
      return kAbort;
    }
  }
  return state;
}

}  // namespace kermit

int kermit_transfer(TransferSession& session, int mode, const char* pattern) {
  Context& ctx = session.ctx;
  auto e = std::make_unique<kermit::Engine>(ctx);
  e->text = mode == 1 || mode == 2;
  e->parity = ctx.settings.parity_code != 0;
  e->framing.mask = e->parity ? 0x7F : 0xFF;
  e->coding.text = e->text;
  e->kermit_dir = ctx.plat.getenv("KERMIT_DIR");
  ctx.transfer.kermit = TransferMessage{};
  bool sending = mode == 1 || mode == 3;
  char end = sending ? kermit::run_sender(*e, pattern) : kermit::run_receiver(*e);
  return end == kermit::kComplete ? 1 : 0;
}

}  // namespace orn
