// Arbitrary bytes from the line through the ZMODEM frame readers on the
// test machine.  The first byte picks the end (sender or receiver), the
// control escaping and the line speed; then headers and, after a data
// header, subpackets are read until the bytes run out.  Every result must
// be a frame type or a reader's code, a subpacket never longer than its
// buffer, and no call may wait longer than its time-outs allow.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/context.h"
#include "platform/test_machine.h"
#include "serial/comm.h"
#include "serial/comm_wait.h"
#include "serial/line_scope.h"
#include "transfer/transfer_protocols.h"
#include "transfer/transfer_session.h"
#include "transfer/zmodem/zm_layer.h"

namespace {

using namespace orn::zm;

void check(bool ok) {
  if (!ok) std::abort();
}

bool is_data_header(int c) { return c == ZDATA || c == ZFILE || c == ZSINIT || c == ZCOMMAND; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t setup = data[0];
  auto m = std::make_unique<orn::TestMachine>(1, 0, false);
  auto ctx = std::make_unique<orn::Context>(*m);
  ctx->allocate_buffers();
  ctx->settings.port_base = orn::kCom1Base;
  orn::comm_switch_port(*ctx, orn::kCom1Base);
  orn::ScopedRawReceive raw(*ctx);
  const bool sender = (setup & 1) != 0;
  orn::TransferSession session(*ctx, *orn::transfer_protocol(orn::kProtoZmodem), sender);
  Layer z(session, sender ? Role::kSender : Role::kReceiver);
  z.tx.escape_controls = (setup & 2) != 0;
  z.rx_timeout = (setup & 4) ? 600 : 100;
  z.line_speed = (setup & 8) ? 300 : 115200;
  m->line_in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  m->poll();
  // The longest wait of one call: its own time-out, plus five CANs each
  // followed by the shortest wait, which a receiver stretches to 3 s.
  const uint32_t limit = orn::ticks_from_seconds(z.rx_timeout / 10 + 5 * 3 + 1);
  uint8_t buf[1024];
  for (int calls = 0; calls < 10000; ++calls) {
    Header h;
    uint32_t t0 = m->tick_count();
    int c = zgethdr(z, h);
    check(m->tick_count() - t0 <= limit);
    check((c >= ZRQINIT && c <= 0xFF) || c == ERROR || c == TIMEOUT || c == CARRIER_LOST);
    if (c == TIMEOUT || c == CARRIER_LOST) break;
    while (is_data_header(c)) {
      t0 = m->tick_count();
      int d = zrdata(z, buf, sizeof buf);
      check(m->tick_count() - t0 <= limit);
      check(z.rx_count <= sizeof buf);
      check((d >= GOTCRCE && d <= GOTCRCW) || d == ZCAN || d == ERROR || d == TIMEOUT ||
            d == CARRIER_LOST);
      if (d != GOTCRCG && d != GOTCRCQ) break;
    }
    if (m->quit_requested()) break;
  }
  return 0;
}
