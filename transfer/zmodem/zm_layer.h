// One end's instance of the frame layer: the readers (zm_read_byte,
// zdlread, zgethdr, zrdata) over the receive ring, and the senders
// (zsbhdr, zshhdr, zsdata) through the one exit `zm_send`.  The sender and
// the receiver each own one; they differ only in how tenths of a second
// become a wait.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transfer/zmodem/zm_codec.h"
#include "transfer/zmodem/zm_proto.h"

namespace orn {
struct Context;
}

namespace orn::zm {

enum class Role { kSender, kReceiver };

struct Layer {
  Layer(Context& c, Role r) : ctx(c), role(r) {}
  Context& ctx;
  Role role;

  int rx_timeout = 100;  // tenths
  long garbage_window = 1400;
  long line_speed = 2400;
  Escaper tx;  // escape_controls and the last byte sent
  bool send_crc32 = false;
  int znulls = 0;  // NULs before a ZDATA header

  int rx_kind = ZHEX;  // the kind of the last header, which picks the subpackets' CRC
  Header rx_header;
  uint32_t rx_position = 0;
  size_t rx_count = 0;  // bytes of the last data subpacket
  bool pad_had_bit7 = false;
  bool header_seen = false;  // a header with a good CRC has come

  long block = 0;  // the engine's block count, the mark of its messages
  uint8_t out[subpacket_room(1024) + kHeaderRoom];
};

// The layer's message in the panel's message field.
void zm_message(Layer& z, const char* format, int a = 0);

// One received byte within `tenths`, or TIMEOUT, USER_CANCEL (Ctrl-X
// typed) or CARRIER_LOST (the program must end).  Other keys are dropped.
int zm_read_byte(Layer& z, int tenths);
// True when Ctrl-X waits among the typed keys (all taken).
bool zm_cancel_typed(Layer& z);

int zdlread(Layer& z);
int zgethdr(Layer& z, Header& h);
int zrdata(Layer& z, uint8_t* buf, size_t max);

void zm_send(Layer& z, const uint8_t* data, size_t n);
void zsbhdr(Layer& z, int type, const Header& h);
void zshhdr(Layer& z, int type, const Header& h);
void zsdata(Layer& z, const uint8_t* data, size_t n, uint8_t end);
void zshhdr_pos(Layer& z, int type, uint32_t pos);
// Ten CANs, then ten of the session's backspace code.
void send_cancel(Layer& z);

}  // namespace orn::zm
