// Reception is interrupt driven: the platform raises the port's vector when
// bytes wait and comm_interrupt moves them into the 4000-byte ring,
// stopping the host at 3000 waiting bytes.  A line whose far end
// waits by itself while nothing is read (a pty, a socket) is given only the
// room below 3000, so such a host never needs stopping.  Transmission goes straight to the
// transmit register, held back while the host has sent XOFF.  Waits are
// bounded in polls of the status register, as on the hardware.
#include "serial/comm.h"

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/uart_regs.h"
#include "serial/comm_wait.h"
#include "serial/serial_state.h"

namespace orn {

namespace {

constexpr int kTxPolls = 64000;
constexpr int kXoffPolls = 65000;
constexpr uint32_t kCtsTicks = 2;

struct Speed {
  long bps;
  uint16_t divisor;
};
// Indices 9..11 reach beyond the old 19200 top for today's lines.
constexpr Speed kSpeeds[] = {{110, 1047}, {150, 768}, {300, 384}, {600, 192},
                             {1200, 96},  {2400, 48}, {4800, 24}, {9600, 12},
                             {19200, 6},  {38400, 3}, {57600, 2}, {115200, 1}};
constexpr int kSpeedCount = sizeof kSpeeds / sizeof kSpeeds[0];

using namespace uart;

uint16_t base(const Context& ctx) { return ctx.settings.port_base; }
void out(Context& ctx, uint16_t reg, uint8_t v) { ctx.plat.io_out(base(ctx) + reg, v); }
uint8_t in(Context& ctx, uint16_t reg) { return ctx.plat.io_in(base(ctx) + reg); }

bool wait_transmitter(Context& ctx, int polls) {
  for (int i = 0; i < polls; ++i)
    if (in(ctx, kLsr) & kLsrThrEmpty) return true;
  return false;
}

int ring_room(void* arg, bool held) {
  auto* ctx = static_cast<Context*>(arg);
  const RxRing& ring = ctx->serial.ring;
  if (!held) return ring.room();
  return ring.count() < kRingStop - 1 ? kRingStop - 1 - ring.count() : 0;
}

void throttle_host(Context& ctx) {
  SerialState& s = ctx.serial;
  if (s.ring.count() < kRingStop || s.rx_throttled) return;
  if (ctx.settings.flow_cts) {
    out(ctx, kMcr, kMcrDtr | kMcrOut2);
    s.rx_throttled = 1;
  } else if (wait_transmitter(ctx, kXoffPolls)) {
    out(ctx, kThr, ascii::kXoff);
    s.rx_throttled = 1;
  }
}

// The receive filter, in place: unless a transfer wants them raw, NULs are
// dropped and bit 7 is cleared below level 200.  Returns the bytes kept.
size_t filter_bytes(Context& ctx, uint8_t* data, size_t n) {
  if (ctx.serial.rx_raw) return n;
  const uint8_t mask = ctx.settings.terminal_level <= 100 ? 0x7F : 0xFF;
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i)
    if (data[i]) data[kept++] = data[i] & mask;
  return kept;
}

// The XON goes out whatever the host's own XOFF says, as the XOFF did: held
// behind it, it would leave both sides waiting for the other for good.
void release_host(Context& ctx) {
  SerialState& s = ctx.serial;
  if (!s.rx_throttled || s.ring.count() >= kRingRelease) return;
  if (ctx.settings.flow_cts)
    out(ctx, kMcr, kMcrDtr | kMcrRts | kMcrOut2);
  else if (wait_transmitter(ctx, kTxPolls))
    out(ctx, kThr, ascii::kXon);
  s.rx_throttled = 0;
}

// Row 1 says so while typed bytes wait behind the host's XOFF.
void keys_held(Context& ctx, bool held) {
  if (ctx.serial.held_shown != (held ? 1 : 0) && ctx.commands.show_keys_held)
    ctx.commands.show_keys_held(ctx, held);
}

// Every read ends here: the tap sees the bytes, then the host may go on.
void taken(Context& ctx, const uint8_t* data, size_t n) {
  const RxTap& tap = ctx.serial.tap;
  if (tap.fn && n) tap.fn(tap.arg, data, n);
  release_host(ctx);
}

}  // namespace

int port_index(uint16_t b) { return b == kCom2Base ? 1 : 0; }

uint16_t baud_divisor(int i) { return i >= 0 && i < kSpeedCount ? kSpeeds[i].divisor : 96; }

long baud_rate(int i) { return i >= 0 && i < kSpeedCount ? kSpeeds[i].bps : 1200; }

void comm_interrupt(void* arg) {
  Context& ctx = *static_cast<Context*>(arg);
  uint8_t id = in(ctx, kIir);
  if (id == kIirReceive) {
    // Everything waiting is taken at once, straight into the ring's free
    // run; what lies past the ring's wrap comes with the next interrupt.  A
    // byte that finds the ring full is lost, as an overrun loses it.
    RxRing& ring = ctx.serial.ring;
    uint8_t* dst = nullptr;
    size_t space = ring.free_run(&dst);
    uint8_t lost;
    size_t n = ctx.plat.io_in_fifo(base(ctx) + kRbr, space ? dst : &lost, space ? space : 1);
    ctx.plat.io_out(kPicCommand, kPicEoi);
    if (space) ring.commit(filter_bytes(ctx, dst, n));
    throttle_host(ctx);
  } else if (id == kIirModemStatus) {
    uint8_t msr = in(ctx, kMsr);
    if (msr & kMsrDeltaCts) ctx.serial.cts_ready = (msr & kMsrCts) ? 1 : 0;
    ctx.plat.io_out(kPicCommand, kPicEoi);
  } else {
    ctx.plat.io_out(kPicCommand, kPicEoi);
  }
}

void comm_send_byte(Context& ctx, uint16_t value) {
  SerialState& s = ctx.serial;
  TxPending& q = s.pending;
  if (s.tx_held) {
    if (value < 256 && q.count < sizeof q.bytes) q.bytes[q.count++] = static_cast<uint8_t>(value);
    if (q.count > q.read_index) keys_held(ctx, true);
    return;
  }
  if (ctx.settings.flow_cts) {
    // 64000 status polls of the old bus are about two ticks.
    uint32_t end = comm_deadline(ctx, kCtsTicks);
    while (!s.cts_ready && !comm_deadline_passed(ctx, end))
      if (!ctx.plat.wait(end)) break;
    if (!s.cts_ready) return;
  }
  while (q.read_index < q.count) {
    if (!wait_transmitter(ctx, kTxPolls)) return;
    out(ctx, kThr, q.bytes[q.read_index++]);
  }
  q.count = q.read_index = 0;
  keys_held(ctx, false);
  if (value >= 256) return;
  if (wait_transmitter(ctx, kTxPolls)) out(ctx, kThr, static_cast<uint8_t>(value));
}

int comm_send_string(Context& ctx, const char* str) {
  int n = 0;
  for (; str[n]; ++n) comm_send_byte(ctx, static_cast<uint8_t>(str[n]));
  return n;
}

namespace {

// Nothing stands between the bytes and the transmit register: no hold by
// the host, no CTS to watch, no held bytes to go first.
bool transmit_free(Context& ctx) {
  const SerialState& s = ctx.serial;
  return !s.tx_held && !ctx.settings.flow_cts && s.pending.read_index >= s.pending.count;
}

}  // namespace

bool comm_send_block(Context& ctx, const uint8_t* data, size_t n) {
  // Slices no longer than a data subpacket, so a CAN or a position request
  // from the peer, or the user's Esc, is seen within one.
  constexpr size_t kSlice = 1024;
  for (size_t i = 0; i < n;) {
    size_t k = n - i < kSlice ? n - i : kSlice;
    if (transmit_free(ctx) && wait_transmitter(ctx, kTxPolls)) {
      ctx.plat.io_out_fifo(base(ctx) + kThr, data + i, k);
    } else {
      for (size_t j = 0; j < k; ++j) comm_send_byte(ctx, data[i + j]);
    }
    i += k;
    ctx.plat.poll();
    if (ctx.plat.quit_requested()) return false;
  }
  return !ctx.plat.quit_requested();
}

int comm_read_byte(Context& ctx) {
  int b = ctx.serial.ring.pop();
  if (b == kNoByte) return b;
  uint8_t byte = static_cast<uint8_t>(b);
  taken(ctx, &byte, 1);
  return b;
}

int comm_wait_byte(Context& ctx) { return comm_get_byte(ctx, kByteWaitTicks); }

size_t comm_peek_run(Context& ctx, const uint8_t** data, size_t max) {
  return ctx.serial.ring.contiguous(data, max);
}

void comm_take_run(Context& ctx, size_t n) {
  const uint8_t* data = nullptr;
  n = ctx.serial.ring.contiguous(&data, n);
  if (n == 0) return;
  const RxTap& tap = ctx.serial.tap;
  if (tap.fn) tap.fn(tap.arg, data, n);
  ctx.serial.ring.drop(n);
  release_host(ctx);
}

void comm_echo_local(Context& ctx, uint8_t b) { ctx.serial.ring.push(b); }

void comm_set_tap(Context& ctx, const RxTap& tap) { ctx.serial.tap = tap; }

void comm_setup_line(Context& ctx) {
  SessionSettings& st = ctx.settings;
  SerialState& s = ctx.serial;
  uint16_t div = baud_divisor(st.baud_index);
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
  out(ctx, kLcr, kLcrDivisorLatch);
  out(ctx, kDll, div & 0xFF);
  out(ctx, kDlm, div >> 8);
  out(ctx, kLcr,
      static_cast<uint8_t>(st.stop_bits_code * kLcrTwoStop + (st.parity_code << kLcrParityShift) +
                           st.word_length_code));
  if (st.flow_cts) {
    out(ctx, kMcr, kMcrDtr | kMcrRts | kMcrOut2);
    s.cts_ready = (in(ctx, kMsr) & kMsrCts) ? 1 : 0;
  } else {
    out(ctx, kMcr, kMcrDtr | kMcrOut2);
  }
  s.tx_held = 0;
}

void comm_hangup(Context& ctx) {
  out(ctx, kMcr, ctx.settings.flow_cts ? kMcrRts | kMcrOut2 : kMcrOut2);
  pause_quarters(ctx, 1);
  comm_setup_line(ctx);
  ctx.online = 0;
  if (!ctx.script_active) comm_flush_input(ctx);
}

void comm_flush_input(Context& ctx) {
  while (comm_read_byte(ctx) != kNoByte) {
  }
}

void comm_send_break(Context& ctx) {
  out(ctx, kLcr, kLcrBreak);
  pause_quarters(ctx, 2);
  comm_setup_line(ctx);
}

void comm_install_handler(Context& ctx) {
  int vec = ctx.settings.port_base == ctx.plat.bios_com2_base() ? kVecCom2 : kVecCom1;
  ctx.plat.set_vector(vec, Vector{&comm_interrupt, &ctx});
}

void comm_save_vector(Context& ctx) {
  int idx = port_index(ctx.settings.port_base);
  int vec = ctx.settings.port_base == kCom1Base ? kVecCom1 : kVecCom2;
  ctx.serial.saved_vectors[idx] = ctx.plat.get_vector(vec);
}

void comm_restore_vector(Context& ctx) {
  int idx = port_index(ctx.settings.port_base);
  int vec = ctx.settings.port_base == kCom1Base ? kVecCom1 : kVecCom2;
  ctx.plat.set_vector(vec, ctx.serial.saved_vectors[idx]);
}

void comm_switch_port(Context& ctx, uint16_t new_base) {
  SerialState& s = ctx.serial;
  if (s.line_ready && new_base != ctx.settings.port_base) {
    out(ctx, kIer, 0);
    ctx.settings.port_base = new_base;
    if (!s.irq_enabled[port_index(new_base)]) comm_install_handler(ctx);
  } else if (!s.line_ready) {
    ctx.settings.port_base = new_base;
  }
  if (!s.line_ready) {
    comm_install_handler(ctx);
    s.line_ready = 1;
  }
  comm_setup_line(ctx);
}

}  // namespace orn
