#include "transfer/xmodem/block_wire.h"

#include <cstring>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/key_codes.h"
#include "serial/comm.h"
#include "serial/comm_wait.h"
#include "transfer/crc.h"
#include "ui/screen.h"

namespace orn::xfer {

uint8_t checksum8(const uint8_t* data, size_t n) {
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum;
}

size_t build_block(uint8_t* frame, uint8_t number, const uint8_t* data, size_t size, bool use_crc) {
  frame[0] = size == 1024 ? ascii::kStx : ascii::kSoh;
  frame[1] = number;
  frame[2] = static_cast<uint8_t>(255 - number);
  std::memcpy(frame + 3, data, size);
  size_t n = 3 + size;
  if (use_crc) {
    uint16_t crc = crc16(data, size);
    frame[n++] = static_cast<uint8_t>(crc >> 8);
    frame[n++] = static_cast<uint8_t>(crc & 0xFF);
  } else {
    frame[n++] = checksum8(data, size);
  }
  return n;
}

bool ctrl_x_pressed(Context& ctx) {
  if (!kbd_key_ready(ctx)) return false;
  return key_char(kbd_get_key(ctx)) == key_char(keys::kCtrlX);
}

int wait_byte(Context& ctx, uint32_t seconds) {
  uint32_t deadline = comm_deadline(ctx, ticks_from_seconds(seconds));
  for (;;) {
    int b = comm_get_byte_until(ctx, deadline);
    if (b == kKeyReady) {
      if (key_char(kbd_get_key(ctx)) == key_char(keys::kCtrlX)) return kCancelled;
      continue;
    }
    if (b == kQuitting) return kCancelled;
    return b;
  }
}

long read_bytes(Context& ctx, uint8_t* out, size_t n, uint32_t seconds) {
  size_t got = 0;
  while (got < n) {
    // What is in the ring already is taken in runs, without a wait.
    const uint8_t* run = nullptr;
    size_t k = comm_peek_run(ctx, &run, n - got);
    if (k > 0) {
      std::memcpy(out + got, run, k);
      comm_take_run(ctx, k);
      got += k;
      continue;
    }
    int b = wait_byte(ctx, seconds);
    if (b == kCancelled) return -1;
    if (b == kNoByte) break;
    out[got++] = static_cast<uint8_t>(b);
  }
  return static_cast<long>(got);
}

bool purge_and_reply(Context& ctx, uint8_t reply) {
  for (;;) {
    int b = wait_byte(ctx, 2);
    if (b == kCancelled) return false;
    if (b == kNoByte) break;
  }
  comm_send_byte(ctx, reply);
  ctx.plat.poll();
  return true;
}

void drop_waiting(Context& ctx) {
  ctx.plat.poll();
  const uint8_t* run = nullptr;
  while (size_t n = comm_peek_run(ctx, &run, 4096)) comm_take_run(ctx, n);
}

void send_cancel(Context& ctx, int count) {
  for (int i = 0; i < count; ++i) comm_send_byte(ctx, ascii::kCan);
  ctx.plat.poll();
}

}  // namespace orn::xfer
