// The keyboard interrupt: Caps Lock and Alt-Num Lock keep their indicators
// on row 1, and Num Lock and Scroll Lock are the DEC Help and Do keys,
// sent from here, so they reach the host even while a tool owns the
// keyboard.  They take serial's send that never waits (this runs inside
// the platform's wait), so they wait behind the host's XOFF as typed keys
// do and keep their place after the bytes already waiting.
#include "core/program.h"
#include "serial/comm.h"

namespace orn {

namespace {

using keys::kScanCaps, keys::kScanNumLock, keys::kScanScrollLock;

void eoi(Context& ctx) { ctx.plat.io_out(kPicCommand, kPicEoi); }

void acknowledge(Context& ctx) {
  uint8_t v = ctx.plat.io_in(kKbdControl);
  ctx.plat.io_out(kKbdControl, v | 0x80);
  ctx.plat.io_out(kKbdControl, v);
}

void force_numlock_bit(Context& ctx) {
  uint8_t f = ctx.plat.shift_flags() & static_cast<uint8_t>(~kShiftNum);
  ctx.plat.set_shift_flags(f | (ctx.numlock_state ? kShiftNum : 0));
}

void write_indicator(Context& ctx, int col, char c) {
  if (ctx.settings.status_line_on != 1) return;
  ctx.plat.video()[(col - 1) * 2] = static_cast<uint8_t>(c);
}

void chain(Context& ctx) {
  Vector prev = ctx.saved_keyboard_vector;
  if (prev.fn) prev.fn(prev.arg);
}

void alt_numlock(Context& ctx, bool release) {
  uint8_t f2 = ctx.plat.kbd_flags2();
  if (release) {
    ctx.plat.set_kbd_flags2(f2 & static_cast<uint8_t>(~0x20));
    return;
  }
  ctx.numlock_state ^= 1;
  force_numlock_bit(ctx);
  ctx.plat.set_kbd_flags2(f2 | 0x20);
  write_indicator(ctx, 65, ctx.numlock_state ? 'N' : ' ');
}

void lock_key(Context& ctx, uint8_t code, bool release) {
  acknowledge(ctx);
  if (code == kScanNumLock && (ctx.plat.shift_flags() & kShiftAlt)) {
    alt_numlock(ctx, release);
    eoi(ctx);
    return;
  }
  if (!release) {
    if (!ctx.plat.kbd_buffer_empty()) {  // typed keys still waiting: drop it
      eoi(ctx);
      return;
    }
    comm_send_string_nowait(ctx, code == kScanNumLock ? "\x1b[28~" : "\x1b[29~");
  }
  eoi(ctx);
  force_numlock_bit(ctx);
}

}  // namespace

void keyboard_hook(void* arg) {
  Context& ctx = *static_cast<Context*>(arg);
  uint8_t scan = ctx.plat.io_in(kKbdData);
  uint8_t code = scan & ~keys::kScanReleased;
  bool release = (scan & keys::kScanReleased) != 0;
  if (code == kScanNumLock || code == kScanScrollLock) {
    lock_key(ctx, code, release);
    return;
  }
  if (code == kScanCaps) {
    if (!release) write_indicator(ctx, 64, (ctx.plat.shift_flags() & kShiftCaps) ? ' ' : 'C');
    chain(ctx);
    return;
  }
  chain(ctx);
  force_numlock_bit(ctx);
}

void install_keyboard_hook(Context& ctx) {
  ctx.saved_keyboard_vector = ctx.plat.get_vector(kVecKeyboard);
  ctx.plat.set_vector(kVecKeyboard, Vector{&keyboard_hook, &ctx});
  ctx.numlock_state = (ctx.plat.shift_flags() & kShiftNum) ? 1 : 0;
}

void remove_keyboard_hook(Context& ctx) {
  ctx.plat.set_vector(kVecKeyboard, ctx.saved_keyboard_vector);
}

}  // namespace orn
