#include "platform/uart8250.h"

namespace orn {

using namespace uart;

Uart8250::Uart8250(std::unique_ptr<LineEndpoint> line) : line_(std::move(line)) {
  last_cts_ = line_->cts();
}

void Uart8250::replace_line(std::unique_ptr<LineEndpoint> line) {
  flush_tx();
  line_ = std::move(line);
  line_->set_format(fmt_);
  line_->set_modem(dtr(), rts());
  last_cts_ = line_->cts();
}

void Uart8250::apply_format() {
  LineFormat f;
  f.bits_per_second = divisor_ ? 115200L / divisor_ : 115200L;
  f.data_bits = 5 + (lcr_ & kLcrWordMask);
  f.stop_bits = (lcr_ & kLcrTwoStop) ? 2 : 1;
  static const char kParity[8] = {'N', 'O', 'N', 'E', 'N', 'M', 'N', 'S'};
  f.parity = kParity[(lcr_ >> kLcrParityShift) & 7];
  if (!(f == fmt_)) {
    flush_tx();  // bytes already written go out in the old format
    fmt_ = f;
    line_->set_format(fmt_);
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
      if (!(lcr_ & kLcrDivisorLatch)) apply_format();
      if (was_break != in_break()) {
        flush_tx();
        line_->set_break(in_break());
      }
      break;
    }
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
      return kLsrThrEmpty | kLsrIdle | (rx_pending_.empty() ? 0 : kLsrDataReady);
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

bool Uart8250::arm_receive() {
  if (rx_pending_.empty()) return false;
  rbr_ = rx_pending_.front();
  rx_pending_.pop_front();
  iir_ = kIirReceive;
  return true;
}

bool Uart8250::arm_modem_status() {
  bool c = line_->cts();
  if (c == last_cts_) return false;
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
