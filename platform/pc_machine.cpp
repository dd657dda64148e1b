/*
 * Turns port reads and writes into calls on one of two UART objects, and turns waiting line bytes,
 * modem changes and keys into calls of the installed vectors. A port number is first mapped to a
 * UART and a register offset; ports that match neither go to the mask or the keyboard latch.
 * Received bytes reach the program only if the UART wants interrupts, the mask bit is clear and
 * the program's ring has room.
 */
#include "platform/pc_machine.h"

#include <algorithm>

#include "platform/uart_regs.h"

namespace orn {

PcMachine::PcMachine() { set_vector(kVecKeyboard, Vector{&Platform::bios_keyboard, this}); }

void PcMachine::attach_line(int index, std::unique_ptr<LineEndpoint> line) {
  line->set_terminal_type(terminal_type_);
  com_[index & 1] = std::make_unique<Uart8250>(std::move(line));
}

// The terminal type is set before the line is handed over, because `line` is empty once moved. A
// port without a UART gets a new one with fresh registers.
void PcMachine::replace_line(int index, std::unique_ptr<LineEndpoint> line) {
  line->set_terminal_type(terminal_type_);
  if (com_[index & 1])
    com_[index & 1]->replace_line(std::move(line));
  else
    attach_line(index, std::move(line));
}

void PcMachine::set_terminal_type(TerminalTypeQuery q) {
  terminal_type_ = q;
  for (auto& u : com_)
    if (u) u->line().set_terminal_type(q);
}

bool PcMachine::wire_line(int index, std::unique_ptr<LineEndpoint> line) {
  replace_line(index, std::move(line));
  return true;
}

// Leaves `reg` untouched when it returns -1. For example, port 2FBh gives UART 1 and register 3.
static int port_index(uint16_t port, uint16_t& reg) {
  if (port >= kCom1Base && port < kCom1Base + uart::kRegisterCount) {
    reg = port - kCom1Base;
    return 0;
  }
  if (port >= kCom2Base && port < kCom2Base + uart::kRegisterCount) {
    reg = port - kCom2Base;
    return 1;
  }
  return -1;
}

void PcMachine::io_out(uint16_t port, uint8_t value) {
  uint16_t reg = 0;
  int i = port_index(port, reg);
  if (i >= 0) {
    if (com_[i]) com_[i]->out(reg, value);
    return;
  }
  // The end of interrupt (kPicEoi) changes nothing on this machine.
  if (port == kPicMask) pic_mask_ = value;
}

// A port with no UART, or one not handled here, reads 0xFF, so a probe finds all bits set.
uint8_t PcMachine::io_in(uint16_t port) {
  uint16_t reg = 0;
  int i = port_index(port, reg);
  if (i >= 0) return com_[i] ? com_[i]->in(reg) : 0xFF;
  if (port == kPicMask) return pic_mask_;
  if (port == kKbdData) return kbd_scan_;
  return 0xFF;
}

size_t PcMachine::io_in_fifo(uint16_t port, uint8_t* buf, size_t max) {
  uint16_t reg = 0;
  int i = port_index(port, reg);
  if (i < 0 || !com_[i] || reg != uart::kRbr) return 0;
  // No further than the room the line is given: a held line stops short.
  int room = rx_room(line_holds(i));
  if (room > 0 && max > static_cast<size_t>(room)) max = static_cast<size_t>(room);
  return com_[i]->read_fifo(buf, max);
}

// A port that is not a wired UART's transmit register, or a refusal by write_fifo, falls back to
// one io_out per byte.
void PcMachine::io_out_fifo(uint16_t port, const uint8_t* data, size_t n) {
  uint16_t reg = 0;
  int i = port_index(port, reg);
  if (i >= 0 && com_[i] && reg == uart::kThr && com_[i]->write_fifo(data, n)) return;
  Platform::io_out_fifo(port, data, n);
}

// Counts both the bytes still in the UART and those queued at the line, since a byte leaves the
// first for the second.
size_t PcMachine::line_backlog(int index) {
  Uart8250* u = com_[index & 1].get();
  if (!u) return 0;
  WriteQueue* q = u->line().write_queue();
  return u->tx_buffer().size() + (q ? q->pending() : 0);
}

size_t PcMachine::line_backlog_mark(int index) const {
  const Uart8250* u = com_[index & 1].get();
  if (!u) return 0;
  // Far enough for large writes, and far below the backlog at which ORN's
  // own answers are dropped and a writer is held.
  constexpr size_t kFarEnough = 32 << 10;
  if (line_paces_itself(index)) return kFarEnough;
  // About a second of a device's bytes, so a cancel is not stuck behind
  // minutes of data on a slow line; no more than the above on a fast one.
  long bytes_per_second = u->format().bits_per_second / 10;
  // Ten bits per byte: 9600 bits per second gives 960, 300 gives 30 and is raised to 128, and
  // 115200 gives 11520.
  return std::clamp<size_t>(static_cast<size_t>(bytes_per_second), 128, kFarEnough);
}

// An ended line still counts as open while the UART holds received bytes, so the last output is
// read before the port is reported closed.
Platform::LineState PcMachine::line_state(int index) {
  Uart8250* u = com_[index & 1].get();
  if (!u) return LineState::kNone;
  return u->line().ended() && !u->rx_has_data() ? LineState::kClosed : LineState::kOpen;
}

bool PcMachine::line_outlives_program(int index) {
  Uart8250* u = com_[index & 1].get();
  return !u || u->line().outlives_program();
}

// The index is not masked to 0 or 1 here, so callers must pass a valid one.
bool PcMachine::irq_open(int index) const {
  const Uart8250* u = com_[index].get();
  if (!u || !u->interrupts_wanted()) return false;
  return (pic_mask_ & uart::pic_mask_bit(index)) == 0;
}

size_t PcMachine::line_room(int index) const {
  if (!irq_open(index) || !com_[index]->rx_interrupt_enabled()) return 0;
  int room = rx_room(line_holds(index));
  size_t pending = com_[index]->rx_pending();
  // Bytes already pending in the UART will use ring room too: with room for 100 and 30 pending, 70
  // more may be taken.
  return room > static_cast<int>(pending) ? room - pending : 0;
}

size_t PcMachine::deliver_line_interrupts() {
  size_t delivered = 0;
  for (int i = 0; i < 2; ++i) {
    Uart8250* u = com_[i].get();
    if (!irq_open(i)) continue;
    int vec = i == 0 ? kVecCom1 : kVecCom2;
    if (u->ms_interrupt_enabled() && u->arm_modem_status()) raise(vec);
    if (!u->rx_interrupt_enabled()) continue;
    // The handler may take a run of bytes per interrupt.
    while (u->rx_has_data() && rx_room(line_holds(i)) > 0) {
      // The handler runs inside raise(), so the fall in the pending count is what it took.
      size_t before = u->rx_pending();
      u->arm_receive();
      raise(vec);
      delivered += before - u->rx_pending();
    }
  }
  return delivered;
}

void PcMachine::flush_all_tx() {
  for (auto& u : com_)
    if (u) u->flush_tx();
}

// The scan code and key are latched before the vector runs, as a handler can read them only from
// there. The key and text are cleared afterwards so that a later keyboard interrupt cannot enter
// them twice; the scan code stays readable.
void PcMachine::deliver_key(const KeyEvent& ev) {
  kbd_scan_ = ev.scan;
  kbd_pending_key_ = ev.key;
  kbd_pending_text_ = ev.text;
  raise(kVecKeyboard);
  kbd_pending_key_ = 0;
  kbd_pending_text_ = 0;
}

}  // namespace orn
