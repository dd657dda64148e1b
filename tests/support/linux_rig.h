// A headless Linux host with the serial layer programmed on COM1 at
// 115200 8N1: real lines through the ring, without a screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/context.h"
#include "platform/linux/linux_host.h"
#include "serial/comm.h"
#include "serial/serial_state.h"

namespace orn::test {

// open() must succeed before the other methods are called, because they go through host and ctx
// without a null check. It builds the host, then the context on top of it, then the line, and the
// destructor gives the vector and buffers back.
struct LinuxRig {
  std::unique_ptr<LinuxHost> host;
  std::unique_ptr<Context> ctx;

  bool open(const std::string& spec, bool rts_cts, std::string& error) {
    HostOptions opt;
    opt.com1 = spec;
    opt.headless = true;
    host = make_linux_host(opt, error);
    if (!host) return false;
    ctx = std::make_unique<Context>(*host);
    if (!ctx->allocate_buffers()) return false;
    SessionSettings& s = ctx->settings;
    s.port_base = kCom1Base;
    s.speed_bps = 115200;
    s.word_length_code = 3;
    s.parity_code = 0;
    s.stop_bits_code = 0;
    s.flow_cts = rts_cts ? 1 : 0;
    s.terminal_level = 200;
    // Saved before the handler goes in, so the destructor has the earlier vector to restore.
    comm_save_vector(*ctx);
    comm_install_handler(*ctx);
    comm_setup_line(*ctx);
    return true;
  }
  ~LinuxRig() {
    if (ctx) {
      comm_restore_vector(*ctx);
      ctx->free_buffers();
    }
  }
  uint32_t deadline(int seconds) { return host->tick_count() + seconds * 18; }
  // The signed difference survives a wrap of the tick counter: with d = 5 and a count of
  // 0xFFFFFFFE it is -7, not yet past.
  bool past(uint32_t d) { return static_cast<int32_t>(host->tick_count() - d) >= 0; }
  // Waits for the peer's 'R'.
  bool await_ready() {
    uint32_t d = deadline(30);
    while (!past(d)) {
      // The first byte decides: anything but 'R' fails at once, without waiting out the deadline.
      if (ctx->serial.ring.count() > 0) return comm_read_byte(*ctx) == 'R';
      host->wait(host->tick_count() + 18);
    }
    return false;
  }
  bool carrier() { return host->uart(0)->line().dcd(); }
};

}  // namespace orn::test
