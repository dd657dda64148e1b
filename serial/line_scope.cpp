/*
 * Guards that save line settings when built and put them back when destroyed. The format guard
 * reprograms the port through comm_setup_line each way, while the two receive guards only set
 * flags that the receive path reads.
 */
#include "serial/line_scope.h"

#include "core/context.h"
#include "serial/comm.h"
#include "serial/serial_state.h"

namespace orn {

ScopedLineFormat8N1::ScopedLineFormat8N1(Context& ctx) : ctx_(ctx) {
  SessionSettings& s = ctx.settings;
  word_ = s.word_length_code;
  parity_ = s.parity_code;
  stop_ = s.stop_bits_code;
  // Already codes 3, 0, 0: changed_ stays false, so the destructor leaves the port alone too.
  if (word_ == 3 && parity_ == 0 && stop_ == 0) return;
  s.word_length_code = 3;
  s.parity_code = 0;
  s.stop_bits_code = 0;
  comm_setup_line(ctx);
  changed_ = true;
}

ScopedLineFormat8N1::~ScopedLineFormat8N1() {
  if (!changed_) return;
  SessionSettings& s = ctx_.settings;
  s.word_length_code = word_;
  s.parity_code = parity_;
  s.stop_bits_code = stop_;
  comm_setup_line(ctx_);
}

// The former value is kept, so ending an inner scope leaves an outer one's raw mode on.
ScopedRawReceive::ScopedRawReceive(Context& ctx) : ctx_(ctx), was_(ctx.serial.rx_raw) {
  ctx.serial.rx_raw = 1;
}

ScopedRawReceive::~ScopedRawReceive() { ctx_.serial.rx_raw = was_; }

ScopedBulkReceive::ScopedBulkReceive(Context& ctx) : ctx_(ctx), was_(ctx.serial.rx_bulk) {
  ctx.serial.rx_bulk = 1;
}

ScopedBulkReceive::~ScopedBulkReceive() { ctx_.serial.rx_bulk = was_; }

}  // namespace orn
