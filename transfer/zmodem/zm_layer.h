// One end's instance of the frame layer: the readers (zm_read_byte,
// zdlread, zgethdr, zrdata) over the transfer session's reads, and the
// senders (zsbhdr, zshhdr through `zm_send`; zsdata queued).  The
// sender and the receiver each own one; they differ only in how tenths of
// a second become a wait.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transfer/zmodem/zm_codec.h"
#include "transfer/zmodem/zm_proto.h"

namespace orn {
struct Context;
class TransferSession;
}  // namespace orn

namespace orn::zm {

enum class Role { kSender, kReceiver };

// Both ends look at the keys and the line once per this many bytes of a
// stream.
constexpr size_t kLookEvery = 16 * 1024;

struct Layer {
  Layer(TransferSession& s, Role r);
  TransferSession& session;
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
  // A ZRPOS is out: until its answer, what comes is data that was on its
  // way, read past without a garbage limit until `seek_until` (ticks).
  bool seeking = false;
  uint32_t seek_until = 0;

  // Bytes of data taken since the keys and the line were last looked at.
  size_t unlooked = 0;
  long block = 0;  // the engine's block count, the mark of its messages
  uint8_t out[subpacket_room(1024) + kHeaderRoom];
  // Bytes taken from the session and not read yet.
  uint8_t in[4096];
  size_t in_at = 0, in_len = 0;
};

// The layer's message in the panel's message field.
void zm_message(Layer& z, const char* format, int a = 0);
// Clears the field and the message it held.
void zm_clear_message(Layer& z);

// One received byte within `tenths`, or TIMEOUT, USER_CANCEL (Esc or
// Ctrl-X typed) or CARRIER_LOST (the line closed or the program must end).
int zm_read_byte(Layer& z, int tenths);
// The same, but the byte stays to be read.
int zm_peek_byte(Layer& z, int tenths);
// The next byte if one is already there (it stays), or -1.
int zm_waiting_byte(Layer& z);
// The same among the bytes the layer holds, not looking at the ring.
int zm_waiting_byte_held(Layer& z);
// What the layer holds and has not read goes back to the terminal (its
// run ended well and the peer's text may follow its last header).
void zm_give_back(Layer& z);
// Drops what has been received and not read.
void zm_flush_input(Layer& z);
// True when the session has ended the run (a cancel key, a closed line,
// the program's end); looks without waiting.
bool zm_interrupted(Layer& z);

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
// The cancel, then what the peer still sends dropped but for the text
// after its stream (its shell's prompt), which the terminal gets.
void zm_stop_peer(Layer& z);
// The end of an engine's run: a cancel typed or a failure of its own
// (`failed`) stops the peer as zm_stop_peer does; the message field says why the run ended, or
// after a good run shows the session's note or nothing.
void zm_finish(Layer& z, bool failed);

}  // namespace orn::zm
