// What both machines share: two UART register files at 3F8h and 2F8h, the
// 8259 mask, and the delivery of receive, modem-status and keyboard
// interrupts through the installed vectors.
#pragma once

#include <memory>

#include "platform/platform.h"
#include "platform/uart8250.h"

namespace orn {

class PcMachine : public Platform {
 public:
  PcMachine();
  void io_out(uint16_t port, uint8_t value) override;
  uint8_t io_in(uint16_t port) override;
  size_t io_in_fifo(uint16_t port, uint8_t* buf, size_t max) override;
  void io_out_fifo(uint16_t port, const uint8_t* data, size_t n) override;
  LineState line_state(int index) override;
  bool line_outlives_program(int index) override;
  bool line_paces_itself(int index) const override { return com_[index & 1] && line_holds(index); }
  // What ORN started or connected to itself ends with ORN; what outlives it
  // is a device or a modem.
  bool line_loses_nothing(int index) const override {
    return com_[index & 1] && com_[index & 1]->line().loses_nothing();
  }
  int com_count() const override { return (com_[0] ? 1 : 0) + (com_[1] ? 1 : 0); }
  size_t line_backlog(int index) override;
  size_t line_backlog_mark(int index) const override;
  std::string take_line_refusal(int index) override {
    return com_[index & 1] ? com_[index & 1]->take_refusal() : std::string();
  }
  void keep_line_on_exit(bool keep) override {
    for (auto& u : com_)
      if (u) u->line().keep_dtr_on_close(keep);
  }

  // Wires COM1 (index 0) or COM2 (index 1) to a line.
  void attach_line(int index, std::unique_ptr<LineEndpoint> line);
  // Wires a port to another line; an existing UART keeps its registers.
  void replace_line(int index, std::unique_ptr<LineEndpoint> line);
  bool wire_line(int index, std::unique_ptr<LineEndpoint> line) override;
  void set_terminal_type(TerminalTypeQuery q) override;
  Uart8250* uart(int index) { return com_[index & 1].get(); }
  uint8_t pic_mask() const { return pic_mask_; }

  // A key event: raises the keyboard interrupt (vector 09h).
  void deliver_key(const KeyEvent& ev);

 protected:
  // Raises receive interrupts for bytes waiting in the UARTs while the ring
  // has room, and modem-status interrupts.  Returns the bytes delivered.
  size_t deliver_line_interrupts();
  bool irq_open(int index) const;
  bool line_holds(int index) const { return com_[index & 1]->line().holds_input(); }
  // Bytes the UART of `index` may still take from its line before the
  // program's ring is full.
  size_t line_room(int index) const;
  void flush_all_tx();

  std::unique_ptr<Uart8250> com_[2];

 private:
  TerminalTypeQuery terminal_type_;
  uint8_t pic_mask_ = 0xB8;  // IRQ3, 4, 5, 7 masked, as a PC boots
};

}  // namespace orn
