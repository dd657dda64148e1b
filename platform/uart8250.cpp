/*
 * Emulates a serial port's registers on top of a line endpoint. Received bytes queue through
 * rx_push, move singly into the receive register by arm_receive, and are taken by in() or, with
 * the backlog behind them, by read_fifo. Written bytes gather in tx_ and leave through flush_tx,
 * which also runs before a format, break or modem-line change so that they go out under the old
 * settings. The divisor latch bit in lcr_ decides whether the first two registers reach data or
 * divisor.
 */
#include "platform/uart8250.h"

#include <algorithm>
#include <cstring>

namespace orn {

using namespace uart;

Uart8250::Uart8250(std::unique_ptr<LineEndpoint> line) : line_(std::move(line)) {
  last_cts_ = line_->cts();
}

void Uart8250::replace_line(std::unique_ptr<LineEndpoint> line) {
  flush_tx();
  rx_pending_.clear();  // what the old line sent is not the new one's
  rx_head_ = 0;
  rbr_full_ = false;
  line_ = std::move(line);
  // Called directly, since apply_format would find fmt_ unchanged and tell the new line nothing.
  refusal_ = line_->set_format(fmt_);
  line_->set_modem(dtr(), rts());
  last_cts_ = line_->cts();
}

void Uart8250::apply_format() {
  LineFormat f;
  f.bits_per_second = divisor_ ? kUartClockBps / divisor_ : speed_latch_;
  f.data_bits = 5 + (lcr_ & kLcrWordMask);
  f.stop_bits = (lcr_ & kLcrTwoStop) ? 2 : 1;
  // Indexed by the three parity bits, the lowest of which enables parity: even indexes give N, and
  // 1, 3, 5, 7 give O, E, M, S.
  static const char kParity[8] = {'N', 'O', 'N', 'E', 'N', 'M', 'N', 'S'};
  f.parity = kParity[(lcr_ >> kLcrParityShift) & 7];
  if (!(f == fmt_)) {
    flush_tx();  // bytes already written go out in the old format
    fmt_ = f;
    refusal_ = line_->set_format(fmt_);
  }
}

void Uart8250::out(uint16_t reg, uint8_t v) {
  reg &= kRegisterCount - 1;
  if (record_writes) writes.push_back({reg, v});
  bool dlab = (lcr_ & kLcrDivisorLatch) != 0;
  switch (reg) {
    case kThr:
      if (dlab) {
        divisor_ = (divisor_ & 0xFF00) | v;
      } else {
        tx_.push_back(v);
        if (tx_.size() >= 4096) flush_tx();
      }
      break;
    case kIer:
      if (dlab)
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (v << 8));
      else
        ier_ = v & kIerMask;
      break;
    case kLcr: {
      bool was_break = in_break();
      lcr_ = v;
      // While the latch bit is set the divisor may be half written, so the line hears of it only
      // once the bit clears.
      if (!(lcr_ & kLcrDivisorLatch)) apply_format();
      if (was_break != in_break()) {
        flush_tx();
        line_->set_break(in_break());
      }
      break;
    }
    case kScr:
      // Four writes fill the latch, low byte first: 00h, C2h, 01h, 00h leave 0001C200h, which is
      // 115200.
      if (dlab) speed_latch_ = (speed_latch_ >> 8) | (static_cast<uint32_t>(v) << 24);
      break;
    case kMcr: {
      uint8_t old = mcr_;
      mcr_ = v & kMcrMask;
      if ((old ^ mcr_) & (kMcrDtr | kMcrRts)) {
        flush_tx();
        line_->set_modem(dtr(), rts());
      }
      break;
    }
    default:
      break;
  }
}

uint8_t Uart8250::in(uint16_t reg) {
  reg &= kRegisterCount - 1;
  bool dlab = (lcr_ & kLcrDivisorLatch) != 0;
  switch (reg) {
    case kRbr:
      if (dlab) return divisor_ & 0xFF;
      iir_ = kIirNone;
      rbr_full_ = false;
      return rbr_;
    case kIer:
      return dlab ? divisor_ >> 8 : ier_;
    case kIir:
      return iir_;
    case kLcr:
      return lcr_;
    case kMcr:
      return mcr_;
    case kLsr:  // transmitter always ready: bytes are queued for the line
      return kLsrThrEmpty | kLsrIdle | (rx_has_data() ? kLsrDataReady : 0);
    case kMsr: {  // DSR follows our own DTR, as on a null-modem cable
      bool c = line_->cts();
      uint8_t msr = (c ? kMsrCts : 0) | (line_->dcd() ? kMsrDcd : 0) | (dtr() ? kMsrDsr : 0);
      if (c != last_cts_ || msr_delta_cts_) msr |= kMsrDeltaCts;
      last_cts_ = c;
      msr_delta_cts_ = false;
      iir_ = kIirNone;
      return msr;
    }
    default:
      return 0xFF;
  }
}

void Uart8250::rx_push(const uint8_t* p, size_t n) {
  // Waiting until half is taken means an erase never moves more bytes than it drops.
  if (rx_head_ > 0 && rx_head_ >= rx_pending_.size() / 2) {  // keep the store small
    rx_pending_.erase(rx_pending_.begin(), rx_pending_.begin() + static_cast<long>(rx_head_));
    rx_head_ = 0;
  }
  rx_pending_.insert(rx_pending_.end(), p, p + n);
}

bool Uart8250::arm_receive() {
  if (!rx_has_data()) return false;
  rbr_ = rx_pending_[rx_head_++];
  if (!rx_has_data()) rx_pending_.clear(), rx_head_ = 0;
  rbr_full_ = true;
  iir_ = kIirReceive;
  return true;
}

bool Uart8250::write_fifo(const uint8_t* data, size_t n) {
  if ((lcr_ & kLcrDivisorLatch) || record_writes) return false;
  tx_.insert(tx_.end(), data, data + n);
  if (tx_.size() >= 4096) flush_tx();
  return true;
}

size_t Uart8250::read_fifo(uint8_t* buf, size_t max) {
  if (!rbr_full_ || max == 0) return 0;
  buf[0] = rbr_;
  rbr_full_ = false;
  iir_ = kIirNone;
  // max is at least 1 here, so the subtraction cannot wrap; with max 16 and 20 waiting, 15 are
  // copied and 16 returned.
  size_t n = std::min(max - 1, rx_pending());
  std::memcpy(buf + 1, rx_pending_.data() + rx_head_, n);
  rx_head_ += n;
  if (!rx_has_data()) rx_pending_.clear(), rx_head_ = 0;
  return n + 1;
}

bool Uart8250::arm_modem_status() {
  bool c = line_->cts();
  if (c == last_cts_) return false;
  // last_cts_ stays as it was until the status register is read; this flag keeps the change
  // reportable even if CTS has swung back by then.
  msr_delta_cts_ = true;
  iir_ = kIirModemStatus;
  return true;
}

bool Uart8250::flush_tx() {
  if (tx_.empty()) return true;
  bool ok = line_->write_all(tx_.data(), tx_.size());
  tx_.clear();
  return ok;
}

}  // namespace orn
