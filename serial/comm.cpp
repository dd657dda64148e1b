// Reception is interrupt driven: the platform raises the port's vector when
// bytes wait and comm_interrupt moves them into the 4000-byte ring,
// stopping the host at 3000 waiting bytes.  A line whose far end
// waits by itself while nothing is read (a pty, a socket) is given only the
// room below 3000, so such a host never needs stopping; while a transfer
// runs it is given the ring's whole store instead.  Transmission goes
// straight to the transmit register, held back while the host has sent
// XOFF.  The host is held by the program for reasons (the ring's, a tool's)
// and goes on only when the last one lets it go.
#include "serial/comm.h"

#include "core/context.h"
#include "platform/ascii.h"
#include "serial/comm_wait.h"
#include "serial/serial_state.h"
#include "serial/uart_access.h"

namespace orn {

namespace {

constexpr uint32_t kCtsTicks = 2;

using namespace uart;
using namespace uart_access;

// The stop and go both pass the host's own XOFF: held behind it, the XON
// would leave both sides waiting for the other for good.
bool stop_host(Context& ctx) {
  if (ctx.settings.flow_cts) {
    out(ctx, kMcr, kMcrDtr | kMcrOut2);
    return true;
  }
  if (!wait_transmitter(ctx, kXoffPolls)) return false;
  out(ctx, kThr, ascii::kXoff);
  return true;
}

void start_host(Context& ctx) {
  if (ctx.settings.flow_cts)
    out(ctx, kMcr, kMcrDtr | kMcrRts | kMcrOut2);
  else if (wait_transmitter(ctx, kTxPolls))
    out(ctx, kThr, ascii::kXon);
}

// The receive filter, in place: unless a transfer wants them raw, NULs are
// dropped and bit 7 is cleared below level 200 (not for a UTF-8 host,
// whose characters need it).  Returns the bytes kept.
size_t filter_bytes(Context& ctx, uint8_t* data, size_t n) {
  if (ctx.serial.rx_raw) return n;
  const bool seven_bits = ctx.settings.terminal_level <= 100 && !ctx.settings.utf8;
  const uint8_t mask = seven_bits ? 0x7F : 0xFF;
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i)
    if (data[i]) data[kept++] = data[i] & mask;
  return kept;
}

// Row 1 says so, and how many, while typed bytes wait behind the host's
// XOFF.
void keys_held(Context& ctx, bool held) {
  if (!held && !ctx.serial.held_shown) return;
  ctx.serial.held_shown = held ? 1 : 0;
  if (ctx.commands.show_keys_held) ctx.commands.show_keys_held(ctx, held);
}

void ring_drained(Context& ctx) {
  if (ctx.serial.ring.count() < kRingRelease) comm_release_host(ctx, kHoldRing);
}

// Every read ends here: the tap sees the bytes, then the host may go on.
void taken(Context& ctx, const uint8_t* data, size_t n) {
  ctx.serial.taps.pass(data, n);
  ring_drained(ctx);
}

}  // namespace

void comm_hold_host(Context& ctx, HostHold why) {
  uint8_t& holds = ctx.serial.rx_throttled;
  if (holds & why) return;
  if (!holds && !stop_host(ctx)) return;  // not sent: the next hold tries again
  holds |= why;
}

void comm_release_host(Context& ctx, HostHold why) {
  uint8_t& holds = ctx.serial.rx_throttled;
  if (!(holds & why)) return;
  holds &= static_cast<uint8_t>(~why);
  if (!holds) start_host(ctx);
}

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
    // A transfer's self-paced line waits in the kernel once the store is
    // full: an XOFF there would only race with its writer.
    bool paced = ctx.serial.rx_bulk && ctx.serial.rx_self_paced;
    if (ring.count() >= kRingStop && !paced) comm_hold_host(ctx, kHoldRing);
  } else if (id == kIirModemStatus) {
    uint8_t msr = in(ctx, kMsr);
    if (msr & kMsrDeltaCts) ctx.serial.cts_ready = (msr & kMsrCts) ? 1 : 0;
    ctx.plat.io_out(kPicCommand, kPicEoi);
  } else {
    ctx.plat.io_out(kPicCommand, kPicEoi);
  }
}

namespace {

// 64000 status polls of the old bus are about two ticks.
bool wait_for_cts(Context& ctx) {
  SerialState& s = ctx.serial;
  uint32_t end = comm_deadline(ctx, kCtsTicks);
  while (!s.cts_ready && !comm_deadline_passed(ctx, end))
    if (!ctx.plat.wait(end)) break;
  return s.cts_ready;
}

// Behind the host's XOFF the byte joins the queue; otherwise the queue goes
// first, then the byte (256: none).  It never waits, so the keyboard hook
// may use it.
void send_or_queue(Context& ctx, uint16_t value) {
  SerialState& s = ctx.serial;
  TxPending& q = s.pending;
  if (s.tx_held) {
    if (value < 256 && q.count < sizeof q.bytes) q.bytes[q.count++] = static_cast<uint8_t>(value);
    return;
  }
  while (q.read_index < q.count) {
    if (!wait_transmitter(ctx, kTxPolls)) return;
    out(ctx, kThr, q.bytes[q.read_index++]);
  }
  q.count = q.read_index = 0;
  if (value < 256 && wait_transmitter(ctx, kTxPolls)) out(ctx, kThr, static_cast<uint8_t>(value));
}

}  // namespace

void comm_send_byte(Context& ctx, uint16_t value) {
  SerialState& s = ctx.serial;
  if (!s.tx_held && ctx.settings.flow_cts && !wait_for_cts(ctx)) return;
  send_or_queue(ctx, value);
  keys_held(ctx, s.pending.count > s.pending.read_index);
}

// A line that paces itself (a program, a network line) needs no XOFF: a
// 13h there is a stray byte of the output, and obeying it would only
// freeze the keys.
void comm_host_flow(Context& ctx, uint8_t c) {
  // A line without a speed of its own (a pty of any kind, a socket, a
  // program) is not paced by its ends' XON and XOFF: a 13h is a byte.
  if (comm_line_paces_itself(ctx)) return;
  if (c == ascii::kXoff) {
    ctx.serial.tx_held = 1;
  } else if (c == ascii::kXon) {
    comm_release_tx(ctx);
  }
}

bool comm_release_tx(Context& ctx) {
  SerialState& s = ctx.serial;
  bool was = s.tx_held != 0;
  s.tx_held = 0;
  if (s.pending.count > s.pending.read_index)
    comm_send_byte(ctx, kNoByte);
  else
    keys_held(ctx, false);
  return was;
}

bool comm_line_lossless(const Context& ctx) {
  return ctx.plat.line_loses_nothing(port_index(ctx.settings.port_base));
}

bool comm_line_paces_itself(const Context& ctx) {
  return ctx.plat.line_paces_itself(port_index(ctx.settings.port_base));
}

int comm_send_string(Context& ctx, const char* str) {
  int n = 0;
  for (; str[n]; ++n) comm_send_byte(ctx, static_cast<uint8_t>(str[n]));
  return n;
}

int comm_send_string_nowait(Context& ctx, const char* str) {
  int n = 0;
  for (; str[n]; ++n) send_or_queue(ctx, static_cast<uint8_t>(str[n]));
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

bool comm_queue_block(Context& ctx, const uint8_t* data, size_t n) {
  if (!transmit_free(ctx) || !wait_transmitter(ctx, kTxPolls)) return comm_send_block(ctx, data, n);
  ctx.plat.io_out_fifo(base(ctx) + kThr, data, n);
  return !ctx.plat.quit_requested();
}

bool comm_line_caught_up(Context& ctx) {
  int i = port_index(base(ctx));
  return ctx.plat.line_backlog(i) <= ctx.plat.line_backlog_mark(i);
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
  ctx.serial.taps.pass(data, n);
  ctx.serial.ring.drop(n);
  ring_drained(ctx);
}

size_t comm_peek_from(Context& ctx, size_t offset, const uint8_t** data, size_t max) {
  return ctx.serial.ring.contiguous_from(offset, data, max);
}

void comm_erase_from(Context& ctx, size_t offset, size_t n) {
  ctx.serial.ring.erase(offset, n);
  ring_drained(ctx);
}

size_t comm_filter_received(Context& ctx, uint8_t* data, size_t n) {
  return filter_bytes(ctx, data, n);
}

void comm_echo_local(Context& ctx, uint8_t b) { ctx.serial.ring.push(b); }

bool comm_add_tap(Context& ctx, const RxTap& tap) {
  if (!tap.fn || comm_has_tap(ctx, tap)) return tap.fn != nullptr;
  for (RxTap& t : ctx.serial.taps.slot)
    if (!t.fn) {
      t = tap;
      return true;
    }
  return false;
}

void comm_remove_tap(Context& ctx, const RxTap& tap) {
  for (RxTap& t : ctx.serial.taps.slot)
    if (t == tap) t = RxTap{};
}

bool comm_has_tap(const Context& ctx, const RxTap& tap) {
  for (const RxTap& t : ctx.serial.taps.slot)
    if (tap.fn && t == tap) return true;
  return false;
}

RxTaps comm_take_taps(Context& ctx) {
  RxTaps taps = ctx.serial.taps;
  ctx.serial.taps = RxTaps{};
  return taps;
}

void comm_restore_taps(Context& ctx, const RxTaps& taps) { ctx.serial.taps = taps; }

}  // namespace orn
