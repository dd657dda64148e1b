// A session for the window, prompt and menu tests: the machine and context
// on the heap, a patterned screen to restore, keys typed at spaced ticks,
// and snapshots of the page taken while the program waits for a key.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "platform/test_machine.h"
#include "serial/comm.h"
#include "terminal/terminal.h"
#include "ui/screen.h"

namespace orn::test {

using Page = std::array<uint8_t, kVideoBytes>;

// The protocol table as the File menu asks for it through the commands
// (transfer/ is above ui/): the four rows, numbered from 1.
inline const char* four_protocols(int index, int& protocol) {
  static const char* const kNames[] = {"Kermit", "Xmodem", "Ymodem", "Zmodem"};
  if (index < 0 || index >= 4) return nullptr;
  protocol = index + 1;
  return kNames[index];
}

struct UiSession {
  std::unique_ptr<TestMachine> machine;
  std::unique_ptr<Context> context;
  TestMachine& m;
  Context& ctx;
  uint32_t next_key_at;
  std::vector<Page> seen;  // the page at each wait, when it changed

  explicit UiSession(bool mono = false)
      : machine(std::make_unique<TestMachine>(1, 0, mono)),
        context(std::make_unique<Context>(*machine)),
        m(*machine),
        ctx(*context) {
    detect_display(ctx);
    reset_settings(ctx.settings);
    term_init(ctx);
    ctx.allocate_buffers();
    comm_switch_port(ctx, kCom1Base);
    ctx.commands.transfer_protocol_name = &four_protocols;
    next_key_at = m.tick_count();
    m.on_wait = [this] {
      Page p = page();
      if (seen.empty() || seen.back() != p) seen.push_back(p);
    };
  }

  Page page() const {
    Page p;
    std::memcpy(p.data(), m.video(), kVideoBytes);
    return p;
  }
  // Every cell different from its neighbours, so a misplaced copy shows.
  void fill_pattern() {
    uint8_t* v = m.video();
    for (int i = 0; i < kVideoBytes / 2; ++i) {
      v[i * 2] = static_cast<uint8_t>('!' + i % 90);
      v[i * 2 + 1] = static_cast<uint8_t>(i % 251);
    }
  }
  // Keys arrive 20 ticks apart, after every pause the tools make.
  void type(const std::vector<KeyCode>& keys) {
    for (KeyCode k : keys) {
      next_key_at += 20;
      m.key(k, next_key_at);
    }
  }
  void clear_seen() { seen.clear(); }

  static std::string text(const Page& p, int row, int col, int n) {
    std::string s;
    for (int c = col; c < col + n; ++c) s += static_cast<char>(p[((row - 1) * 80 + c - 1) * 2]);
    return s;
  }
  static uint8_t attr(const Page& p, int row, int col) {
    return p[((row - 1) * 80 + col - 1) * 2 + 1];
  }
  static uint8_t ch(const Page& p, int row, int col) { return p[((row - 1) * 80 + col - 1) * 2]; }
  // The first page seen that shows `s` at (row, col); nullptr when none.
  const Page* find_seen(int row, int col, const std::string& s) const {
    for (const Page& p : seen)
      if (text(p, row, col, static_cast<int>(s.size())) == s) return &p;
    return nullptr;
  }
};

}  // namespace orn::test
