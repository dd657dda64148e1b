// The bytes each key sends, by level, keypad and cursor mode and the
// 7/8-bit prefixes.
#include <gtest/gtest.h>

#include <cstring>

#include "keyboard/send_key.h"
#include "tests/support/fixture.h"

namespace orn {
namespace {

struct KeyCase {
  int level;
  bool keypad_app, cursor_app, eight_bit;
  KeyCode key;
  std::string bytes;
};

std::string send(const KeyCase& c) {
  test::Session s;
  s.open_line();
  s.ctx.settings.terminal_level = static_cast<uint8_t>(c.level);
  s.ctx.kbd.keypad_application = c.keypad_app;
  s.ctx.kbd.cursor_keys_application = c.cursor_app;
  if (c.eight_bit) {
    std::strcpy(s.ctx.parser.csi_prefix, "\x9b");
    std::strcpy(s.ctx.parser.ss3_prefix, "\x8f");
  }
  send_key(s.ctx, c.key);
  return s.sent();
}

TEST(SendKey, Table) {
  const KeyCase cases[] = {
      // cursor keys
      {200, 0, 0, 0, 0x4800, "\x1b[A"},
      {200, 0, 1, 0, 0x4800, "\x1bOA"},
      {100, 0, 0, 0, 0x4B00, "\x1b[D"},
      {52, 0, 1, 0, 0x5000, "\x1b" "B"},
      {200, 0, 0, 1, 0x4800, "\x9b" "A"},
      // PF keys
      {200, 0, 0, 0, 0x3B00, "\x1bOP"},
      {200, 1, 0, 1, 0x3B00, "\x8fP"},
      {52, 0, 0, 0, 0x3E00, "\x1bS"},
      // keypad
      {52, 1, 0, 0, 0x4C35, "\x1b?u"},
      {52, 1, 0, 0, 0x4A2D, "\x1b?m"},
      {52, 0, 0, 0, 0x4C35, "5"},
      {200, 1, 0, 0, 0x4E2B, "\x1bOM"},
      {200, 0, 0, 0, 0x4E2B, "\r"},
      {200, 0, 0, 0, 0x372A, ","},
      {100, 1, 0, 0, 0x5230, "\x1bOp"},
      // editing and function keys
      {200, 0, 0, 0, 0x4700, "\x1b[1~"},
      {100, 0, 0, 0, 0x4700, ""},
      {200, 0, 0, 0, 0x4000, "\x1b[17~"},
      {200, 0, 0, 0, 0x5D00, "\x1b[34~"},
      {200, 0, 0, 1, 0x5300, "\x9b" "3~"},
      {100, 0, 0, 0, 0x4000, ""},
      {100, 0, 0, 0, 0x4100, "\x1b[D"},
      {100, 0, 1, 0, 0x4300, "\x1bOA"},
      {52, 0, 0, 0, 0x4400, "\x1b" "B"},
      {100, 0, 0, 0, 0x5400, "\x1b"},
      {52, 0, 0, 0, 0x5500, "\x08"},
      {100, 0, 0, 0, 0x5600, "\n"},
      {100, 0, 0, 0, 0x5700, ""},
      {100, 0, 0, 0, 0x5D00, ""},
      // plain keys
      {200, 0, 0, 0, 0x1E61, "a"},
      {200, 0, 0, 0, 0x1E01, "\x01"},
      {200, 0, 0, 0, 0x011B, "\x1b"},
      {200, 0, 0, 0, 0x0E08, "\x7f"},
      {200, 0, 0, 0, 0x1C0D, "\r"},
      {200, 0, 0, 0, 0x1E00, std::string(1, '\0')},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(send(c), c.bytes) << "level " << c.level << " key " << std::hex << c.key;
}

TEST(SendKey, BackspaceWithCtrlSendsTheOtherCode) {
  for (uint8_t code : {uint8_t(0x7F), uint8_t(0x08)}) {
    test::Session s;
    s.open_line();
    s.ctx.settings.backspace_code = code;
    send_key(s.ctx, 0x0E08);
    s.machine.set_shift_flags(kShiftCtrl);
    send_key(s.ctx, 0x0E08);
    std::string want = {char(code), char(code == 0x7F ? 0x08 : 0x7F)};
    EXPECT_EQ(s.sent(), want);
  }
}

TEST(SendKey, EnterWithNewlineModeAndLocalEcho) {
  test::Session s;
  s.open_line();
  s.ctx.term.newline_mode = 1;
  s.ctx.kbd.local_echo = 1;
  send_key(s.ctx, 0x1E41);
  send_key(s.ctx, 0x1C0D);
  EXPECT_EQ(s.sent(), "A\r\n");
  std::string echoed;
  while (s.ctx.serial.ring.count) echoed += char(comm_read_byte(s.ctx));
  EXPECT_EQ(echoed, "A\r\n");
}

TEST(SendKey, EchoOfSequencesButNotOfUserStrings) {
  test::Session s;
  s.open_line();
  s.ctx.kbd.local_echo = 1;
  std::strcpy(s.ctx.settings.function_keys[0], "hi");
  send_key(s.ctx, 0x4800);
  send_key(s.ctx, 0x6800);
  send_key(s.ctx, 0x0E08);
  std::string echoed;
  while (s.ctx.serial.ring.count) echoed += char(comm_read_byte(s.ctx));
  EXPECT_EQ(echoed, "\x1b[A\x08");
}

TEST(SendKey, UserStringsWithCarets) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  const Case cases[] = {
      {"ATDT123^M", "ATDT123\r"},
      {"^[[A^m", "\x1b[A\r"},
      {"a^@b", std::string("a\0b", 3)},
      {"end^", std::string("end\0", 4)},
      {"", ""},
  };
  for (const Case& c : cases) {
    test::Session s;
    s.open_line();
    std::strcpy(s.ctx.settings.function_keys[9], c.text);
    send_key(s.ctx, 0x7100);  // Alt-F10
    EXPECT_EQ(s.sent(), c.bytes) << c.text;
  }
}

TEST(SendKey, BreakAndHold) {
  test::Session s;
  s.open_line();
  send_key(s.ctx, 0x3F00);
  EXPECT_EQ(s.machine.line().breaks, (std::vector<bool>{true, false}));
  s.ctx.settings.status_line_on = 1;
  std::string during;
  s.machine.on_wait = [&] {
    if (during.empty()) during = s.machine.row_text(1).substr(39, 6);
  };
  s.machine.key(0x1E61, s.machine.tick_count() + 3);
  send_key(s.ctx, 0x5E00);
  EXPECT_EQ(during, "(Hold)");
  EXPECT_EQ(s.machine.row_text(1).substr(39, 6), "      ");
  EXPECT_EQ(s.sent(), "") << "the key that ends Hold is discarded";
}

}  // namespace
}  // namespace orn
