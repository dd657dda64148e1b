// The 8250 register file of one COM port, wired to a line endpoint.
// Register writes change the line (speed, format, DTR/RTS, break); a byte
// written to the transmit register is queued for the line; received bytes
// wait in `rx_pending` until the platform raises the receive interrupt.
// The bytes behind the receive register can be drained in one read, as from
// a receive FIFO.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/line.h"
#include "platform/uart_regs.h"

namespace orn {

struct RegWrite {
  uint16_t reg;  // offset 0..7
  uint8_t value;
};

class Uart8250 {
 public:
  explicit Uart8250(std::unique_ptr<LineEndpoint> line);

  void out(uint16_t reg, uint8_t v);
  uint8_t in(uint16_t reg);

  // Receive side, driven by the platform.
  bool rx_has_data() const { return rx_head_ < rx_pending_.size(); }
  void rx_push(const uint8_t* p, size_t n);
  size_t rx_pending() const { return rx_pending_.size() - rx_head_; }
  // Prepares the register file for a receive interrupt: the identification
  // register reads 04h and the receive register holds the next byte.
  bool arm_receive();
  // The byte in the receive register, then up to `max` - 1 of those
  // waiting behind it; 0 when the receive register is empty.
  size_t read_fifo(uint8_t* buf, size_t max);
  // Queues a run of transmit-register writes; false (nothing done) when the
  // writes must go one at a time (divisor latch set, writes recorded).
  bool write_fifo(const uint8_t* data, size_t n);
  // Modem-status change detection: true when CTS changed since last look.
  bool arm_modem_status();
  bool interrupts_wanted() const { return (mcr_ & uart::kMcrOut2) != 0; }
  bool rx_interrupt_enabled() const { return (ier_ & uart::kIerReceive) != 0; }
  bool ms_interrupt_enabled() const { return (ier_ & uart::kIerModemStatus) != 0; }

  // Transmit side: bytes written to THR, flushed to the line by the platform.
  std::vector<uint8_t>& tx_buffer() { return tx_; }
  bool flush_tx();

  LineEndpoint& line() { return *line_; }
  // Another line behind the same registers: it gets their format and
  // modem lines; bytes already written go out on the old line first.
  void replace_line(std::unique_ptr<LineEndpoint> line);
  const LineFormat& format() const { return fmt_; }
  // Why the line refused the last format change, once; empty when none.
  std::string take_refusal() { return std::exchange(refusal_, {}); }
  bool dtr() const { return (mcr_ & uart::kMcrDtr) != 0; }
  bool rts() const { return (mcr_ & uart::kMcrRts) != 0; }
  bool in_break() const { return (lcr_ & uart::kLcrBreak) != 0; }
  uint8_t lcr() const { return lcr_; }
  uint8_t mcr() const { return mcr_; }
  uint8_t ier() const { return ier_; }
  uint16_t divisor() const { return divisor_; }

  // Every register write, in order (tests read it).
  std::vector<RegWrite> writes;
  bool record_writes = false;

 private:
  void apply_format();
  std::unique_ptr<LineEndpoint> line_;
  std::vector<uint8_t> rx_pending_;
  size_t rx_head_ = 0;  // rx_pending_ before this has been taken
  std::vector<uint8_t> tx_;
  LineFormat fmt_;
  std::string refusal_;
  uint16_t divisor_ = 96;
  uint32_t speed_latch_ = uart::kUartClockBps;  // the speed of divisor 0 (kScr)
  uint8_t ier_ = 0, lcr_ = uart::kLcrWordMask, mcr_ = 0, iir_ = uart::kIirNone, rbr_ = 0;
  bool rbr_full_ = false;
  bool last_cts_ = true;
  bool msr_delta_cts_ = false;
};

}  // namespace orn
