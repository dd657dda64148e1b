// The keyboard hook's lock-key rules and the main loop's dispatch.
#include <gtest/gtest.h>

#include "core/program.h"
#include "terminal/terminal_state.h"
#include "tests/support/fixture.h"
#include "tests/support/show_ring.h"

namespace orn {
namespace {

struct Hooked : test::Session {
  Hooked() {
    open_line();
    install_keyboard_hook(ctx);
    ctx.settings.status_line_on = 1;
  }
  void press(uint8_t scan, KeyCode key = 0) { machine.deliver_key({scan, key}); }
  // A key typed and sent to the host, as the main loop sends it.
  void type(KeyCode key) {
    press(static_cast<uint8_t>(key >> 8), key);
    dispatch_key(ctx, kbd_get_key(ctx));
  }
  // Bytes from the host, shown by the terminal (an XOFF or XON acts).
  void host_sends(const std::string& bytes) {
    receive(bytes);
    test::show_ring(ctx);
  }
  void release(uint8_t scan) { machine.deliver_key({static_cast<uint8_t>(scan | 0x80), 0}); }
  char row1(int col) { return machine.char_at(1, col); }
};

TEST(KeyboardHook, NumAndScrollLockSendHelpAndDo) {
  Hooked h;
  h.ctx.settings.terminal_level = 52;  // sent even in VT52 mode
  h.press(0x45);
  h.release(0x45);
  h.press(0x46);
  EXPECT_EQ(h.sent(), "\x1b[28~\x1b[29~");
  KeyCode k;
  EXPECT_FALSE(h.machine.key_ready(k)) << "never passed to the BIOS";
}

// Help and Do take the typed keys' road: behind the host's XOFF they wait
// in the queue in the order pressed, and go with the host's XON.
TEST(KeyboardHook, HelpAndDoWaitBehindTheHostsXoffInOrder) {
  Hooked h;
  h.host_sends("\x13");
  h.type(0x1E61);
  h.press(0x45);
  h.release(0x45);
  h.type(0x3062);
  h.press(0x46);
  EXPECT_EQ(h.sent(), "") << "all held";
  h.host_sends("\x11");
  EXPECT_EQ(h.sent(),
            "a\x1b[28~"
            "b\x1b[29~");
}

// The hook runs inside the platform's wait: its send must not wait again
// (that would deliver this very key once more), not even for CTS.
TEST(KeyboardHook, HelpNeverWaits) {
  Hooked h;
  h.ctx.settings.flow_cts = 1;
  h.machine.line().cts_line = false;
  comm_setup_line(h.ctx);
  long waits = h.machine.waits;
  h.press(0x45);
  EXPECT_EQ(h.machine.waits, waits);
  EXPECT_EQ(h.sent(), "\x1b[28~");
}

TEST(KeyboardHook, LockKeysDroppedWhileKeysAreBuffered) {
  Hooked h;
  h.press(0x1E, 0x1E61);
  h.press(0x45);
  EXPECT_EQ(h.sent(), "");
  KeyCode k;
  ASSERT_TRUE(h.machine.key_ready(k));
  EXPECT_EQ(k, 0x1E61);
}

TEST(KeyboardHook, AltNumLockTogglesTheProgramsNumLock) {
  Hooked h;
  h.ctx.numlock_state = 0;
  h.machine.set_shift_flags(kShiftAlt);
  h.press(0x45);
  EXPECT_EQ(h.ctx.numlock_state, 1);
  EXPECT_EQ(h.row1(65), 'N');
  EXPECT_TRUE(h.machine.shift_flags() & kShiftNum);
  EXPECT_TRUE(h.machine.kbd_flags2() & 0x20);
  h.release(0x45);
  EXPECT_FALSE(h.machine.kbd_flags2() & 0x20);
  h.press(0x45);
  EXPECT_EQ(h.ctx.numlock_state, 0);
  EXPECT_EQ(h.row1(65), ' ');
  EXPECT_EQ(h.sent(), "") << "Alt-Num Lock sends nothing";
}

TEST(KeyboardHook, CapsLockIndicatorAndNumLockForcedAfterEveryKey) {
  Hooked h;
  h.press(0x3A);
  EXPECT_EQ(h.row1(64), 'C');
  EXPECT_TRUE(h.machine.shift_flags() & kShiftCaps);
  h.press(0x3A);
  EXPECT_EQ(h.row1(64), ' ');
  h.ctx.numlock_state = 1;
  h.machine.set_shift_flags(0);
  h.press(0x1E, 0x1E61);
  EXPECT_TRUE(h.machine.shift_flags() & kShiftNum);
  h.ctx.settings.status_line_on = 0;
  h.machine.video()[63 * 2] = 'x';
  h.press(0x3A);
  EXPECT_EQ(h.row1(64), 'x') << "no indicator without the status line";
}

TEST(MainLoop, BytesReachTheScreenAndKeysTheHost) {
  test::Session s;
  s.open_line();
  s.machine.line_in("hi");
  s.machine.key(0x1E61);
  s.machine.key(keys::kAltX);  // a local key: never sent to the host
  main_loop(s.ctx);            // returns when the script has run out
  EXPECT_EQ(s.machine.row_text(2).substr(0, 2), "hi");
  EXPECT_EQ(s.sent(), "a");
}

// Without a printer Alt-P says why nothing happens.
TEST(MainLoop, AltPTogglesAutoPrintOnlyWithAPrinter) {
  for (int printers : {0, 1}) {
    test::Session s(1, printers);
    s.ctx.printer_count = static_cast<uint16_t>(printers);
    s.open_line();
    std::string shown;
    s.machine.on_wait = [&] {
      for (int r = 5; r <= 11; ++r) shown += s.machine.row_text(r);
    };
    s.machine.keys({keys::kSpace, keys::kSpace});  // the messages, if any
    dispatch_key(s.ctx, keys::kAltP);
    EXPECT_EQ(s.ctx.printer.auto_print, printers);
    EXPECT_EQ(shown.find("No printer: start ORN with --printer") != std::string::npos,
              printers == 0)
        << shown;
    s.ctx.printer.print_control = 1;
    dispatch_key(s.ctx, keys::kAltP);
    EXPECT_EQ(s.ctx.printer.auto_print, printers) << "print control blocks it";
    EXPECT_EQ(s.sent(), "");
  }
}

TEST(MainLoop, ExitRequestEndsIt) {
  test::Session s;
  s.open_line();
  s.ctx.exit_requested = 1;
  s.machine.line_in("never shown", s.machine.tick_count() + 5);
  main_loop(s.ctx);
  EXPECT_EQ(s.machine.row_text(2), std::string(80, ' '));
}

}  // namespace
}  // namespace orn
