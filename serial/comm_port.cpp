// The port itself: programming it from the settings, the modem-control
// actions (hang-up, break), its interrupt vectors, the move between COM1
// and COM2 and putting it back at the end.  A port once hooked stays
// hooked and unmasked until the end, which gives back every such port.
#include "core/context.h"
#include "serial/comm.h"
#include "serial/comm_wait.h"
#include "serial/serial_state.h"
#include "serial/uart_access.h"

namespace orn {

namespace {

using namespace uart;
using namespace uart_access;

// The platform asks before each receive; what it says of the line is kept
// for the interrupt that follows.  A transfer's self-paced line is read
// again only once half the store is free, so each read is a large one and
// the writer is woken once for it, not for every packet taken.
int ring_room(void* arg, bool held) {
  SerialState& s = static_cast<Context*>(arg)->serial;
  const RxRing& ring = s.ring;
  s.rx_self_paced = held ? 1 : 0;
  if (!held) return ring.room();
  if (s.rx_bulk) return ring.count() <= kRingStore / 2 ? ring.store_room() : 0;
  return ring.count() < kRingStop - 1 ? kRingStop - 1 - ring.count() : 0;
}

int vector_of(uint16_t port_base) { return port_base == kCom1Base ? kVecCom1 : kVecCom2; }

}  // namespace

int port_index(uint16_t b) { return b == kCom2Base ? 1 : 0; }

uint16_t speed_divisor(long bps) {
  if (bps <= 0 || bps > kUartClockBps) return 0;
  long div = (kUartClockBps + bps / 2) / bps;
  return kUartClockBps / div == bps ? static_cast<uint16_t>(div) : 0;
}

namespace {

void program_speed(Context& ctx, uint32_t bps) {
  uint16_t div = speed_divisor(bps);
  out(ctx, kLcr, kLcrDivisorLatch);
  out(ctx, kDll, div & 0xFF);
  out(ctx, kDlm, div >> 8);
  if (div == 0)
    for (int shift = 0; shift < 32; shift += 8) out(ctx, kScr, (bps >> shift) & 0xFF);
}

void program_format(Context& ctx) {
  const SessionSettings& st = ctx.settings;
  program_speed(ctx, st.speed_bps);
  out(ctx, kLcr,
      static_cast<uint8_t>(st.stop_bits_code * kLcrTwoStop + (st.parity_code << kLcrParityShift) +
                           st.word_length_code));
}

// A device that refuses the speed runs on at the one it had, and the
// settings say so: what row 1 shows and a save writes is the line's.
void check_refusal(Context& ctx, int idx) {
  SessionSettings& st = ctx.settings;
  SerialState& s = ctx.serial;
  std::string why = ctx.plat.take_line_refusal(idx);
  if (why.empty()) {
    s.line_bps = st.speed_bps;
    return;
  }
  uint32_t refused = st.speed_bps;
  if (refused != s.line_bps) {
    st.speed_bps = s.line_bps;
    program_format(ctx);
    ctx.plat.take_line_refusal(idx);
  }
  if (ctx.commands.show_line_refused) ctx.commands.show_line_refused(ctx, refused, why.c_str());
}

}  // namespace

void comm_setup_line(Context& ctx) {
  SessionSettings& st = ctx.settings;
  SerialState& s = ctx.serial;
  int idx = port_index(st.port_base);
  if (!s.irq_enabled[idx]) {
    uint8_t mask = ctx.plat.io_in(kPicMask);
    mask &= static_cast<uint8_t>(~pic_mask_bit(idx));
    ctx.plat.io_out(kPicMask, mask);
    s.irq_enabled[idx] = 1;
  }
  ctx.plat.set_rx_room(&ring_room, &ctx);
  out(ctx, kIer, st.flow_cts ? kIerReceive | kIerModemStatus : kIerReceive);
  for (uint16_t reg = kRbr; reg <= kLsr; ++reg) in(ctx, reg);  // clear what is pending
  program_format(ctx);
  check_refusal(ctx, idx);
  if (st.flow_cts) {
    out(ctx, kMcr, kMcrDtr | kMcrRts | kMcrOut2);
    s.cts_ready = (in(ctx, kMsr) & kMsrCts) ? 1 : 0;
  } else {
    out(ctx, kMcr, kMcrDtr | kMcrOut2);
  }
  comm_release_tx(ctx);
  if (ctx.commands.show_line_format) ctx.commands.show_line_format(ctx);
}

void comm_receive_early(Context& ctx) {
  SerialState& s = ctx.serial;
  int idx = port_index(ctx.settings.port_base);
  comm_install_handler(ctx);
  if (!s.irq_enabled[idx]) {
    ctx.plat.io_out(kPicMask, ctx.plat.io_in(kPicMask) & static_cast<uint8_t>(~pic_mask_bit(idx)));
    s.irq_enabled[idx] = 1;
  }
  ctx.plat.set_rx_room(&ring_room, &ctx);
  out(ctx, kIer, kIerReceive);
  out(ctx, kMcr, ctx.settings.flow_cts ? kMcrDtr | kMcrRts | kMcrOut2 : kMcrDtr | kMcrOut2);
}

void comm_hangup(Context& ctx, bool keep_input) {
  out(ctx, kMcr, ctx.settings.flow_cts ? kMcrRts | kMcrOut2 : kMcrOut2);
  pause_quarters(ctx, 1);
  comm_setup_line(ctx);
  ctx.online = 0;
  if (!keep_input) comm_flush_input(ctx);
}

void comm_flush_input(Context& ctx) {
  while (comm_read_byte(ctx) != kNoByte) {
  }
}

void comm_send_break(Context& ctx, int quarters) {
  out(ctx, kLcr, kLcrBreak);
  pause_quarters(ctx, quarters);
  comm_setup_line(ctx);
}

void comm_install_handler(Context& ctx) {
  int vec = ctx.settings.port_base == ctx.plat.bios_com2_base() ? kVecCom2 : kVecCom1;
  ctx.plat.set_vector(vec, Vector{&comm_interrupt, &ctx});
}

void comm_save_vector(Context& ctx) {
  uint16_t b = base(ctx);
  ctx.serial.saved_vectors[port_index(b)] = ctx.plat.get_vector(vector_of(b));
}

void comm_save_vectors(Context& ctx, int ports) {
  SerialState& s = ctx.serial;
  for (uint16_t b : {kCom1Base, kCom2Base})
    if (port_index(b) < ports) s.saved_vectors[port_index(b)] = ctx.plat.get_vector(vector_of(b));
  s.irq_enabled[0] = s.irq_enabled[1] = 0;
}

void comm_restore_vector(Context& ctx) {
  uint16_t b = base(ctx);
  ctx.plat.set_vector(vector_of(b), ctx.serial.saved_vectors[port_index(b)]);
}

void comm_hand_over_port(Context& ctx, uint16_t previous_base) {
  SerialState& s = ctx.serial;
  uint16_t b = base(ctx);
  if (s.line_ready && b != previous_base) {
    ctx.plat.io_out(static_cast<uint16_t>(previous_base + kIer), 0);
    if (!s.irq_enabled[port_index(b)]) comm_install_handler(ctx);
  } else if (!s.line_ready) {
    // The start-up port was read early; another one takes over from it.
    if (b != previous_base) ctx.plat.io_out(static_cast<uint16_t>(previous_base + kIer), 0);
    comm_install_handler(ctx);
    s.line_ready = 1;
  }
}

void comm_switch_port(Context& ctx, uint16_t new_base) {
  uint16_t previous = ctx.settings.port_base;
  ctx.settings.port_base = new_base;
  comm_hand_over_port(ctx, previous);
  comm_setup_line(ctx);
}

void comm_close_port(Context& ctx, bool drop_dtr) {
  out(ctx, kIer, 0);
  uint8_t mask = ctx.plat.io_in(kPicMask);
  ctx.plat.io_out(kPicMask, mask | pic_mask_bit(port_index(base(ctx))));
  comm_restore_vector(ctx);
  if (drop_dtr) out(ctx, kMcr, kMcrOut2);
}

}  // namespace orn
