// The 8250 register file: offsets from the port's base and the bits the
// program and the emulation both use.
#pragma once

#include <cstdint>

namespace orn::uart {

// Offsets.  With the divisor latch open (LCR bit 7) offsets 0 and 1 hold
// the divisor's low and high byte.
constexpr uint16_t kRbr = 0;  // receive buffer (read)
constexpr uint16_t kThr = 0;  // transmit holding (write)
constexpr uint16_t kDll = 0;
constexpr uint16_t kIer = 1;
constexpr uint16_t kDlm = 1;
constexpr uint16_t kIir = 2;
constexpr uint16_t kLcr = 3;
constexpr uint16_t kMcr = 4;
constexpr uint16_t kLsr = 5;
constexpr uint16_t kMsr = 6;
// The scratch register.  This machine's own extension: with the divisor
// latch open and a divisor of 0 (which no 8250 runs on), four writes here,
// low byte first, give the speed in bits per second, for the rates no
// divisor of the 1.8432 MHz clock makes (above 115200, 250000, ...).
constexpr uint16_t kScr = 7;
constexpr long kUartClockBps = 115200;  // the speed of divisor 1
constexpr uint16_t kRegisterCount = 8;

// Interrupt enable.
constexpr uint8_t kIerReceive = 0x01;
constexpr uint8_t kIerModemStatus = 0x08;
constexpr uint8_t kIerMask = 0x0F;

// Interrupt identification: what the pending interrupt is.
constexpr uint8_t kIirModemStatus = 0x00;
constexpr uint8_t kIirNone = 0x01;
constexpr uint8_t kIirReceive = 0x04;

// Line control.
constexpr uint8_t kLcrWordMask = 0x03;  // 5 + n data bits
constexpr uint8_t kLcrTwoStop = 0x04;
constexpr uint8_t kLcrParityShift = 3;  // three parity bits from here
constexpr uint8_t kLcrBreak = 0x40;
constexpr uint8_t kLcrDivisorLatch = 0x80;

// Modem control.  OUT2 gates the UART's interrupt line to the PIC.
constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrRts = 0x02;
constexpr uint8_t kMcrOut2 = 0x08;
constexpr uint8_t kMcrMask = 0x1F;

// Line status.
constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrThrEmpty = 0x20;
constexpr uint8_t kLsrIdle = 0x40;  // transmitter shift register empty

// Modem status.
constexpr uint8_t kMsrDeltaCts = 0x01;
constexpr uint8_t kMsrCts = 0x10;
constexpr uint8_t kMsrDsr = 0x20;
constexpr uint8_t kMsrDcd = 0x80;

// The PIC: COM1 is IRQ4, COM2 IRQ3; a mask bit set keeps the IRQ out.
constexpr uint8_t pic_mask_bit(int port_index) { return port_index == 0 ? 0x10 : 0x08; }

}  // namespace orn::uart
