// ZMODEM auto-start on the test machine: a sender's ZRQINIT reaching the
// terminal starts a binary receive with the panel; a CAN that is not
// such a header leaves the bytes to the terminal; ZAUTO=off keeps the
// terminal a terminal.
#include <gtest/gtest.h>

#include "config/config_file.h"
#include "core/program.h"
#include "platform/com_ports.h"
#include "tests/transfer/zmodem_support.h"

namespace orn::test::zmodem {
namespace {

const std::string kZrqinit = std::string(
    "rz\r**\x18"
    "B00000000000000\r\x8a\x11");

struct Autostart : ZmodemTest {
  Autostart() { wire_commands(s.ctx.commands); }
  // Screens seen while the program waited, for what the panel showed.
  std::string seen;
  void watch() {
    s.machine.on_wait = [this] {
      for (int r = 1; r <= 25; ++r) seen += s.machine.row_text(r) + "\n";
    };
  }
  std::string screen() {
    std::string t;
    for (int r = 1; r <= 25; ++r) t += s.machine.row_text(r) + "\n";
    return t;
  }
};

TEST_F(Autostart, SendersFirstHeaderStartsABinaryReceive) {
  watch();
  s.machine.line_in(kZrqinit, now() + 1);
  Wire w;
  w.file("auto.bin", "6 0 100644").bin(ZDATA, 0).data("a\nb\r\nc", ZCRCE).bin(ZEOF, 6).hex(ZFIN);
  s.machine.line_in(w.bytes, now() + 20);
  s.machine.line_in("OO", now() + 40);
  s.machine.key(keys::kEnter, now() + 200);  // "Done. Press Any Key"
  main_loop(s.ctx);
  EXPECT_EQ(read("auto.bin"), "a\nb\r\nc");
  EXPECT_NE(seen.find("ZMODEM File Transfer: Host to PC"), std::string::npos);
  EXPECT_NE(seen.find("Done. Press Any Key to Continue"), std::string::npos);
  EXPECT_EQ(headers_of(s.sent()).front().type, ZRINIT);
  // The terminal shows what came before the header, not the header.
  EXPECT_NE(screen().find("**"), std::string::npos);
  EXPECT_EQ(screen().find("B0000"), std::string::npos);
}

TEST(ZmodemAutostart, OtherBytesAfterCanStayTheTerminals) {
  struct Case {
    const char* what;
    std::string in;
    std::string shown;
  } cases[] = {
      {"another header type",
       std::string("x\x18"
                   "B01y"),
       "xB01y"},
      {"binary header",
       std::string("x\x18"
                   "A00"),
       "xA00"},
      {"a lone CAN", std::string("x\x18"), "x"},
  };
  for (const Case& c : cases) {
    Session fresh;
    wire_commands(fresh.ctx.commands);
    fresh.open_line();
    fresh.machine.line_in(c.in, fresh.machine.tick_count() + 1);
    main_loop(fresh.ctx);
    EXPECT_EQ(fresh.machine.row_text(2).substr(0, c.shown.size()), c.shown) << c.what;
    EXPECT_EQ(fresh.sent(), "") << c.what;
    EXPECT_FALSE(fresh.ctx.zmodem_start_waiting);
  }
}

TEST_F(Autostart, OffInTheConfigurationKeepsTheTerminal) {
  PendingConfig p;
  apply_config_line("ZAUTO=off", s.ctx.settings, p, ReaderOptions{});
  s.machine.line_in(kZrqinit, now() + 1);
  main_loop(s.ctx);
  EXPECT_EQ(s.sent(), "");
  EXPECT_NE(screen().find("B00000000000000"), std::string::npos);
}

TEST(ZautoConfig, ReadAndWrittenOnlyWhenOff) {
  SessionSettings st;
  reset_settings(st);
  EXPECT_EQ(st.zmodem_autostart, 1);
  EXPECT_EQ(format_configuration(st, kCom1Base, 7, "").find("zauto"), std::string::npos);
  PendingConfig p;
  for (const char* line : {"zauto=OFF", "ZAUTO=bogus"}) apply_config_line(line, st, p, {});
  EXPECT_EQ(st.zmodem_autostart, 0);
  std::string text = format_configuration(st, kCom1Base, 7, "");
  EXPECT_NE(text.find("zauto=off\n"), std::string::npos);
  SessionSettings back;
  reset_settings(back);
  reset_for_load(back);
  apply_config_text(text, back, p, {});
  EXPECT_EQ(back.zmodem_autostart, 0);
  reset_for_load(back);
  EXPECT_EQ(back.zmodem_autostart, 1);  // a file without the line: on
  apply_config_line("ZAUTO=on", st, p, {});
  EXPECT_EQ(st.zmodem_autostart, 1);
}

}  // namespace
}  // namespace orn::test::zmodem
