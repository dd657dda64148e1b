// The serial line: the receive interrupt handler and ring, transmission
// with CTS and XOFF holding, holding the host, line set-up, hang-up, break,
// the switch between COM1 and COM2 and the port's end.  Nothing above
// serial/ touches a UART register: these are its operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "serial/rx_ring.h"
#include "serial/serial_state.h"

namespace orn {

struct Context;

// Receive-interrupt handler; `arg` is the Context.
void comm_interrupt(void* arg);
void comm_send_byte(Context& ctx, uint16_t value);
int comm_send_string(Context& ctx, const char* s);
// For the keyboard interrupt: as comm_send_string (the bytes wait behind the
// host's XOFF, after those already waiting), but it never waits, since a
// wait would deliver keys inside a key's delivery.  So CTS is not waited
// for, and row 1's notice is left to the next comm_send_byte.
int comm_send_string_nowait(Context& ctx, const char* s);
// Sends a run of bytes (a data stream, an upload) a kilobyte at a time,
// letting the platform take in received bytes and keys after each, so a
// CAN from the peer or the user's Esc is seen while it sends.  A kilobyte
// goes into the transmit register in one write when nothing holds the
// transmitter, byte by byte through comm_send_byte otherwise.  False when
// the machine wants the program to end.
bool comm_send_block(Context& ctx, const uint8_t* data, size_t n);
// The same without the look after each kilobyte: the bytes wait in the
// transmit FIFO until it holds 4 KB, or until the next poll or wait.  For a
// sender that looks at the keys and the line itself and keeps within the
// line's backlog mark (comm_line_caught_up).  Falls back to comm_send_block
// while anything holds the transmitter.
bool comm_queue_block(Context& ctx, const uint8_t* data, size_t n);
// The line has taken all but its backlog mark of what was sent: a
// streaming sender may queue more.
bool comm_line_caught_up(Context& ctx);
// XON or XOFF received from the host (the terminal's controls): on a
// device line it lets go of or holds the transmitter; on a line that paces
// itself it means nothing.
void comm_host_flow(Context& ctx, uint8_t c);
// Lets go of the host's hold, as its XON does: the bytes that waited go
// out in order and row 1 says so.  False when nothing held them.
bool comm_release_tx(Context& ctx);
// The line loses no bytes and paces itself (a program, a network line):
// what the engines ask before they stream.
bool comm_line_lossless(const Context& ctx);
// The oldest received byte, or kNoByte when the ring is empty.
int comm_read_byte(Context& ctx);
// A byte within kByteWaitTicks (the escape interpreter's limit), or kNoByte.
constexpr uint32_t kByteWaitTicks = 54;
int comm_wait_byte(Context& ctx);
// The run of received bytes lying contiguously at the ring's read index
// (at most `max`), left in the ring; comm_take_run then takes the first
// `n` of them as read.
size_t comm_peek_run(Context& ctx, const uint8_t** data, size_t max);
// Bytes from `offset` past the oldest, looked at and left (a look ahead
// that must not take them from the terminal).
size_t comm_peek_from(Context& ctx, size_t offset, const uint8_t** data, size_t max);
// Removes n bytes from `offset` past the oldest, nobody taking them (a
// request the start-up screen answered, which the terminal must not
// answer again).
void comm_erase_from(Context& ctx, size_t offset, size_t n);
// Reception on the start-up port before the configuration is read: the
// receive handler and its interrupt, the line's format left as it is.  A
// telnet server is answered and a host's first bytes are kept in order.
void comm_receive_early(Context& ctx);
// The receive interrupt's filter (NULs dropped, bit 7 cleared below level
// 200, unless a transfer wants raw bytes), in place, for bytes that reach
// the terminal by another way (a replay); returns the bytes kept.
size_t comm_filter_received(Context& ctx, uint8_t* data, size_t n);
void comm_take_run(Context& ctx, size_t n);
// Puts a byte into the ring as if received (local echo).
void comm_echo_local(Context& ctx, uint8_t b);
// Hangs a tap on taken bytes beside the others; false when all the
// slots are taken.  Hanging one already there changes nothing.
bool comm_add_tap(Context& ctx, const RxTap& tap);
void comm_remove_tap(Context& ctx, const RxTap& tap);
bool comm_has_tap(const Context& ctx, const RxTap& tap);
// Takes every tap off (a reader that passes the bytes itself, later) and
// hangs them again.
RxTaps comm_take_taps(Context& ctx);
void comm_restore_taps(Context& ctx, const RxTaps& taps);
// Stops the host (XOFF, or RTS down with CTS flow) for `why`, unless it is
// already held; it goes on (XON, RTS up) when the last reason lets it go,
// so no owner's release undoes another's hold.
void comm_hold_host(Context& ctx, HostHold why);
void comm_release_host(Context& ctx, HostHold why);

void comm_setup_line(Context& ctx);
// Drops DTR for a quarter second; what waits in the ring is flushed unless
// the caller (a login script) keeps reading it.
void comm_hangup(Context& ctx, bool keep_input = false);
void comm_flush_input(Context& ctx);
// A break of `quarters` quarter seconds, then the line again.
constexpr int kBreakQuarters = 2;
void comm_send_break(Context& ctx, int quarters = kBreakQuarters);
void comm_install_handler(Context& ctx);
void comm_save_vector(Context& ctx);
// At start: the vectors of the first `ports` ports, whatever port_base
// says, and neither port's interrupt unmasked yet.
void comm_save_vectors(Context& ctx, int ports);
void comm_restore_vector(Context& ctx);
// Moves the session to the port at `new_base` (3F8h or 2F8h) and programs it.
void comm_switch_port(Context& ctx, uint16_t new_base);
// The same move when port_base has already changed, without programming
// the line: the port at `previous_base` stops interrupting, and the
// handler is installed where it is needed (the first time, at all).
void comm_hand_over_port(Context& ctx, uint16_t previous_base);
// Puts the current port back at the end: its interrupts off, its IRQ
// masked, its vector given back and, with `drop_dtr`, DTR down.
void comm_close_port(Context& ctx, bool drop_dtr);

int port_index(uint16_t base);
// The divisor of the UART's clock that makes `bps` (2400: 48), or 0 when
// none does and the speed goes to the machine's speed latch.
uint16_t speed_divisor(long bps);

}  // namespace orn
