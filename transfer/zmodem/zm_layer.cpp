// Reading follows the byte stream as it arrives: every wait is the
// session's timed read, which also watches the keys and the line, and a
// reader says why it stopped with a code no byte can take.  What is
// already waiting is taken in runs, so the plain data bytes that are the
// bulk of a subpacket are copied without a read each.
#include "transfer/zmodem/zm_layer.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "transfer/crc.h"
#include "transfer/panel.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"
#include "transfer/zmodem/zm_tail.h"

namespace orn::zm {

namespace {

// Tenths are cut to whole seconds, then a floor depends on the role. At 18 tenths the sender waits
// 1 s and the receiver 3 s; at 20 both wait 2 s, and the default 100 gives 10 s.
uint32_t ticks_for(const Layer& z, int tenths) {
  uint32_t secs = tenths > 0 ? static_cast<uint32_t>(tenths / 10) : 0;
  if (z.role == Role::kSender) {
    if (secs < 1) secs = 1;
  } else if (secs < 2) {
    secs = 3;
  }
  return ticks_from_seconds(secs);
}

// Bit 7 is ignored, so XON and XOFF count with or without parity: 0x11, 0x91, 0x13 and 0x93.
constexpr bool is_flow_code(int c) {
  return (c & 0x7F) == ascii::kXon || (c & 0x7F) == ascii::kXoff;
}

// The bytes zdlread gives back as they are, without and with escaped
// controls: all but ZDLE and the flow codes, and then no other control.
constexpr std::array<std::array<bool, 256>, 2> plain_tables() {
  std::array<std::array<bool, 256>, 2> t{};
  for (int c = 0; c < 256; ++c) {
    bool plain = c != ZDLE && !is_flow_code(c);
    t[0][c] = plain;
    // A byte with both 0x60 bits clear is a control, 0x00-0x1F or 0x80-0x9F. These tables must
    // agree with zdlread, or a run copied in bulk would differ from one read byte by byte.
    t[1][c] = plain && (c & 0x60);
  }
  return t;
}
constexpr auto kPlain = plain_tables();

bool is_event(int c) { return c < 0 || c > 0xFF; }

// Only lower-case digits count; 'A' gives -1, which zgethex turns into ERROR.
int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int read_header_byte(Layer& z) {
  for (;;) {
    int c = zm_read_byte(z, z.rx_timeout);
    if (c < 0) return c;
    c &= 0x7F;
    // CR, LF and ZDLE are returned before the control filter below, which would otherwise swallow
    // them when controls are escaped.
    if (c == '\r' || c == '\n' || c == ZDLE) return c;
    if (c == ascii::kXon || c == ascii::kXoff) continue;
    if (z.tx.escape_controls && c < 0x20) continue;
    return c;
  }
}

// High digit first: "1f" gives 1 * 16 + 15 = 31. A negative result is a reader's code or ERROR,
// never a value.
int zgethex(Layer& z) {
  int v = 0;
  for (int i = 0; i < 2; ++i) {
    int c = read_header_byte(z);
    if (c < 0) return c;
    int d = hex_value(c);
    if (d < 0) return ERROR;
    v = v * 16 + d;
  }
  return v;
}

int bad_crc(Layer& z) {
  // get_header set this flag when the ZPAD before the header came with its top bit on, a hint that
  // the path alters bit 7.
  if (z.pad_had_bit7) zm_message(z, "8 bit transparent path required");
  zm_message(z, "Bad CRC");
  return ERROR;
}

// Type and four bytes with CRC-16 or CRC-32, each byte escaped.
int read_binary_header(Layer& z, Header& h, bool c32) {
  uint8_t raw[9];
  // One type byte, four header bytes and the CRC: 1 + 4 + 2 = 7, or 1 + 4 + 4 = 9.
  size_t n = c32 ? 9 : 7;
  for (size_t i = 0; i < n; ++i) {
    int c = zdlread(z);
    // Cancel and the negative codes go up unchanged; a subpacket end inside a header is just a
    // broken header.
    if (is_event(c)) return c == GOTCAN || c < 0 ? c : ERROR;
    raw[i] = static_cast<uint8_t>(c);
  }
  // The CRC is run over its own check bytes too, so a sound header leaves a constant: the residue
  // for CRC-32, zero for CRC-16.
  bool good = c32 ? crc32(raw, 9) == kCrc32Residue : crc16(raw, 7) == 0;
  if (!good) return bad_crc(z);
  for (int i = 0; i < 4; ++i) h.b[i] = raw[i + 1];
  return raw[0];
}

int read_hex_header(Layer& z, Header& h) {
  uint8_t raw[7];
  for (uint8_t& b : raw) {
    int c = zgethex(z);
    if (c < 0) return c;
    b = static_cast<uint8_t>(c);
  }
  if (crc16(raw, 7) != 0) return bad_crc(z);
  // Takes the line end after the digits. The results are not checked, as the header has already
  // passed its CRC and a missing CR or LF must not reject it.
  int c = zm_read_byte(z, 1);
  if (c >= 0 && (c & 0x7F) == '\r') zm_read_byte(z, 1);
  for (int i = 0; i < 4; ++i) h.b[i] = raw[i + 1];
  return raw[0];
}

// A state machine over the labels: `again` looks for a ZPAD, `pads` skips further ones and wants
// ZDLE and a kind letter, `garbage` charges a byte to the allowance, `gotcan` counts CANs. Returns
// the frame type, ZCAN or a negative code.
int get_header(Layer& z, Header& h) {
  long garbage = z.garbage_window + z.line_speed;
  int cans = 5;
  int c;
  int kind;
  z.pad_had_bit7 = false;
again:
  c = zm_read_byte(z, z.rx_timeout);
  if (c < 0) return c;
  if (c == ascii::kCan) goto gotcan;
  if ((c & 0x7F) == ZPAD) {
    z.pad_had_bit7 = (c & 0x80) != 0;
    goto pads;
  }
garbage:
  if (--garbage <= 0) {
    // With the default fields the allowance is 1400 + 2400 = 3800 bytes. While a ZRPOS is out it
    // is renewed until the deadline, since a whole window of old data may still arrive.
    if (z.seeking && !deadline_passed(z.ctx.plat.tick_count(), z.seek_until)) {
      garbage = z.garbage_window + z.line_speed;
    } else {
      zm_message(z, z.seeking ? "No answer to ZRPOS" : "Garbage count exceeded");
      return ERROR;
    }
  }
  cans = 5;
  goto again;
gotcan:
  // The fifth CAN gives ZCAN. Garbage sets the count back to 5, but a timeout between CANs keeps
  // it.
  if (--cans <= 0) return ZCAN;
  c = zm_read_byte(z, 1);
  if (c == TIMEOUT) goto again;
  if (c < 0) return c;
  // The end of a subpacket the sender waits to have acknowledged; one
  // that was on its way before our ZRPOS is passed over.
  if (c == ZCRCW && !z.seeking) return ERROR;
  if (c == ascii::kCan) goto gotcan;
  goto garbage;
pads:
  c = read_header_byte(z);
  if (c == ZPAD) goto pads;
  if (c < 0) return c;
  if (c != ZDLE) goto garbage;
  c = read_header_byte(z);
  if (c < 0) return c;
  if (c == ascii::kCan) goto gotcan;
  if (c != ZBIN && c != ZBIN32 && c != ZHEX) goto garbage;
  kind = c;
  c = kind == ZHEX ? read_hex_header(z, h) : read_binary_header(z, h, kind == ZBIN32);
  // Nothing below is touched by a failed header, so zrdata keeps the CRC kind of the last good
  // one.
  if (c < 0 || c > 0xFF) return c;
  z.rx_kind = kind;
  z.rx_header = h;
  z.rx_position = read_position(h);
  z.header_seen = true;
  return c;
}

// What ends a subpacket other than data: its end letter, or why it broke.
int subpacket_event(Layer& z, int c) {
  switch (c) {
    case GOTCAN:
      zm_message(z, "Sender Canceled");
      return ZCAN;
    case TIMEOUT:
      zm_message(z, "TIMEOUT");
      return TIMEOUT;
    case USER_CANCEL:
    // No message here: zm_finish reports how the session ended.
    case CARRIER_LOST:
      return c;
    default:
      zm_message(z, "Bad data subpacket");
      return ERROR;
  }
}

bool is_end(int c) { return c >= GOTCRCE && c <= GOTCRCW; }

bool fill(Layer& z) {
  // Refills only when all held bytes are read, since the new ones overwrite `in` from its start.
  if (z.in_at < z.in_len) return true;
  z.in_at = 0;
  z.in_len = z.session.take_waiting(z.in, sizeof z.in);
  return z.in_len > 0;
}

// Takes the plain data bytes already received (those zdlread would give
// back unchanged) in one run.
size_t take_plain_run(Layer& z, uint8_t* buf, size_t room) {
  if (!fill(z)) return 0;
  const bool* plain = kPlain[z.tx.escape_controls ? 1 : 0].data();
  const uint8_t* from = z.in + z.in_at;
  // The run ends at the buffer's end, at the caller's room or at the first byte that isn't plain,
  // which stays in `in` for zdlread.
  size_t limit = z.in_len - z.in_at < room ? z.in_len - z.in_at : room;
  size_t k = 0;
  while (k < limit && plain[from[k]]) ++k;
  std::memcpy(buf, from, k);
  z.in_at += k;
  return k;
}

int reader_code(int r) {
  if (r == xfer::kTimeout) return TIMEOUT;
  if (r == xfer::kCancelled) return USER_CANCEL;
  // Every other session code, a closed line or the program's end, becomes CARRIER_LOST.
  return CARRIER_LOST;
}

}  // namespace

Layer::Layer(TransferSession& s, Role r) : session(s), ctx(s.ctx), role(r) {}

void zm_message(Layer& z, const char* format, int a) {
  char text[81];
  std::snprintf(text, sizeof text, format, a);
  // The panel formats again: a '%' of the text must stay a '%'.
  char escaped[2 * sizeof text];
  size_t j = 0;
  // Each turn may write two characters, and one place is kept for the final NUL. "50%" becomes
  // "50%%".
  for (size_t i = 0; text[i] && j + 2 < sizeof escaped; ++i) {
    if (text[i] == '%') escaped[j++] = '%';
    escaped[j++] = text[i];
  }
  escaped[j] = 0;
  panel_message(z.ctx, z.ctx.transfer.zmodem, z.block, escaped);
}

void zm_clear_message(Layer& z) {
  panel_clear_message(z.ctx);
  z.ctx.transfer.zmodem.text[0] = 0;
  z.ctx.transfer.zmodem.shown = false;
}

bool zm_interrupted(Layer& z) { return z.session.check() != 0; }

int zm_waiting_byte(Layer& z) { return fill(z) ? z.in[z.in_at] : -1; }

int zm_waiting_byte_held(Layer& z) { return z.in_at < z.in_len ? z.in[z.in_at] : -1; }

void zm_give_back(Layer& z) {
  z.session.give_back(z.in + z.in_at, z.in_len - z.in_at);
  z.in_at = z.in_len = 0;
}

int zm_peek_byte(Layer& z, int tenths) {
  if (fill(z)) return z.in[z.in_at];
  int c = z.session.read(ticks_for(z, tenths));
  if (c > 0xFF) return reader_code(c);
  // The buffer is empty here, as fill has just failed, so the byte can be parked in it for the
  // next read.
  z.in[0] = static_cast<uint8_t>(c);
  z.in_at = 0;
  z.in_len = 1;
  return c;
}

int zm_read_byte(Layer& z, int tenths) {
  // Held bytes are served without a timed read, so the keys go unwatched meanwhile; zrdata makes
  // up for it by calling zm_interrupted.
  if (fill(z)) return z.in[z.in_at++];
  int c = z.session.read(ticks_for(z, tenths));
  return c > 0xFF ? reader_code(c) : c;
}

void zm_flush_input(Layer& z) {
  z.in_at = z.in_len = 0;
  comm_flush_input(z.ctx);
}

int zdlread(Layer& z) {
  int c;
  for (;;) {
    c = zm_read_byte(z, z.rx_timeout);
    // ZDLE, XON and XOFF all have both 0x60 bits clear, so any byte with one of them set is plain
    // data.
    if (c < 0 || (c & 0x60)) return c;
    if (c == ZDLE) break;
    if (is_flow_code(c) || z.tx.escape_controls) continue;
    return c;
  }
  for (;;) {
    c = zm_read_byte(z, z.rx_timeout);
    // ZDLE is itself a CAN. With it, the byte just read and three more, five in a row mean cancel;
    // after fewer, the next other byte is taken as the escaped one.
    for (int i = 0; i < 3 && c == ascii::kCan; ++i) c = zm_read_byte(z, z.rx_timeout);
    if (c < 0) return c;
    switch (c) {
      case ascii::kCan:
        return GOTCAN;
      case ZCRCE:
      case ZCRCG:
      case ZCRCQ:
      case ZCRCW:
        // GOTOR lifts the end letter above 0xFF, so that is_event tells it from the same letter
        // sent as data.
        return GOTOR | c;
      case ZRUB0:
        return 0x7F;
      case ZRUB1:
        return 0xFF;
      default:
        break;
    }
    if (is_flow_code(c)) continue;
    if (z.tx.escape_controls && !(c & 0x60)) continue;
    // Undoes the escape by flipping bit 6: ZDLE then 0x58 gives 0x18, and 0x51 gives 0x11.
    if ((c & 0x60) == 0x40) return c ^ 0x40;
    zm_message(z, "Bad escape sequence %x", c);
    return ERROR;
  }
}

int zgethdr(Layer& z, Header& h) {
  // An ended session is reported before any waiting bytes are parsed.
  int c = zm_interrupted(z) ? reader_code(z.session.ended()) : get_header(z, h);
  if (c == GOTCAN) c = ZCAN;
  if (c == ZNAK || c == ZCAN || c == ERROR || c == TIMEOUT) {
    char text[40];
    std::snprintf(text, sizeof text, "Got %s", frame_name(c));
    zm_message(z, text);
  }
  return c;
}

// Returns the subpacket's end code, with its length in rx_count, or why it failed. After a failure
// `buf` may hold part of the data and rx_count is still the earlier one, so callers must go by the
// result.
int zrdata(Layer& z, uint8_t* buf, size_t max) {
  // While subpackets stream in, the keys and the line are looked at once
  // per kLookEvery bytes; a read that finds nothing waiting looks anyway.
  if (z.unlooked >= kLookEvery || z.session.ended()) {
    z.unlooked = 0;
    if (zm_interrupted(z)) return reader_code(z.session.ended());
  }
  const bool c32 = z.rx_kind == ZBIN32;
  uint16_t crc = 0;
  uint32_t crc4 = 0xFFFFFFFFu;
  size_t n = 0;
  int c;
  for (;;) {
    // With the buffer full the next item still goes through zdlread: an end code is accepted, a
    // further data byte is an error.
    size_t k = n < max ? take_plain_run(z, buf + n, max - n) : 0;
    if (k) {
      if (c32)
        crc4 = crc32(buf + n, k, crc4);
      else
        crc = crc16(buf + n, k, crc);
      n += k;
      continue;
    }
    c = zdlread(z);
    if (is_event(c)) break;
    if (n >= max) {
      zm_message(z, "Data subpacket too long");
      return ERROR;
    }
    buf[n++] = static_cast<uint8_t>(c);
    if (c32)
      crc4 = crc32_update(crc4, static_cast<uint8_t>(c));
    else
      crc = crc16_update(crc, static_cast<uint8_t>(c));
  }
  if (!is_end(c)) return subpacket_event(z, c);
  // The CRC covers the end letter as well, without its GOTOR flag.
  const int end = c;
  if (c32)
    crc4 = crc32_update(crc4, static_cast<uint8_t>(end & 0xFF));
  else
    crc = crc16_update(crc, static_cast<uint8_t>(end & 0xFF));
  // Check bytes are escaped like data, so they come through zdlread; an end code or a cancel among
  // them breaks the subpacket.
  for (int i = 0; i < (c32 ? 4 : 2); ++i) {
    c = zdlread(z);
    if (is_event(c)) return subpacket_event(z, c);
    if (c32)
      crc4 = crc32_update(crc4, static_cast<uint8_t>(c));
    else
      crc = crc16_update(crc, static_cast<uint8_t>(c));
  }
  if (c32 ? crc4 != kCrc32Residue : crc != 0) {
    zm_message(z, "Bad CRC");
    return ERROR;
  }
  z.rx_count = n;
  z.unlooked += n;
  return end;
}

void zm_send(Layer& z, const uint8_t* data, size_t n) { comm_send_block(z.ctx, data, n); }

void zsbhdr(Layer& z, int type, const Header& h) {
  if (type == ZDATA)
    for (int i = 0; i < z.znulls; ++i) comm_send_byte(z.ctx, 0);
  zm_send(z, z.out, encode_binary_header(z.tx, type, h, z.send_crc32, z.out));
}

void zshhdr(Layer& z, int type, const Header& h) {
  // Hex headers carry CRC-16 whatever send_crc32 says, as read_hex_header expects.
  zm_send(z, z.out, encode_hex_header(z.tx, type, h, z.out));
}

void zshhdr_pos(Layer& z, int type, uint32_t pos) { zshhdr(z, type, store_position(pos)); }

void zsdata(Layer& z, const uint8_t* data, size_t n, uint8_t end) {
  // `out` is sized for 1024 data bytes, at worst 2 * 1024 + 11 = 2059 once escaped; more could run
  // past it.
  if (n > 1024) n = 1024;
  // Queued: the sender sends and looks at the line in larger runs.
  comm_queue_block(z.ctx, z.out, encode_subpacket(z.tx, data, n, end, z.send_crc32, z.out));
}

void send_cancel(Layer& z) {
  for (int i = 0; i < 10; ++i) comm_send_byte(z.ctx, ascii::kCan);
  for (int i = 0; i < 10; ++i) comm_send_byte(z.ctx, z.ctx.settings.backspace_code);
}

void zm_stop_peer(Layer& z) {
  send_cancel(z);
  z.session.drain(
      [&z](const uint8_t* d, size_t n) {
        return text_after_stream(d, n, z.rx_kind == ZBIN32, z.role == Role::kReceiver);
      },
      18, 18 * 10, {});
  z.ctx.plat.poll();
}

void zm_finish(Layer& z, bool failed) {
  TransferSession& s = z.session;
  // How the session ended outranks `failed`. Only a cancel or the engine's own failure sends the
  // CANs; a closed line or the program's end doesn't.
  switch (s.ended()) {
    case xfer::kCancelled:
      zm_stop_peer(z);
      zm_message(z, "Cancelled");
      break;
    case xfer::kLineClosed:
      zm_message(z, "Line Closed");
      break;
    case xfer::kQuit:
      break;
    default:
      // A failure adds no text, so the message that explained it stays in the field.
      if (failed) {
        zm_stop_peer(z);
      } else if (!s.note().empty()) {
        panel_message_text(z.ctx, z.ctx.transfer.zmodem, z.block, s.note().c_str());
      } else if (s.files_stored() > 0) {
        zm_clear_message(z);
      }
  }
  // What was written goes on the line now, not at the next wait.
  z.ctx.plat.poll();
}

}  // namespace orn::zm
