// The dialer against a scripted modem: each result code and what follows
// it, the speed a CONNECT code reports, redialling across numbers, the
// initialisation string, the digits and the host label of an entry.
#include <gtest/gtest.h>

#include "dialer/dialer.h"
#include "dialer/dialer_state.h"
#include "tests/dialer/modem_fixture.h"

namespace orn {
namespace {

using test::ModemSession;

struct ResultCase {
  const char* name;
  std::string result;
  bool online;
  uint32_t bps;  // after the call
  const char* shown;
  int dials;
};

// One number, 9600 bit/s to begin with; a failed call is left at
// "Waiting" by a key.
TEST(Dialer, ResultCodes) {
  const ResultCase cases[] = {
      {"connect_2400", "10\r", true, 2400, "Connected at 2400 baud", 1},
      {"connect_1200", "5\r", true, 1200, "Connected at 1200 baud", 1},
      {"lone_connect_is_300", "1", true, 300, "Connected at 300 baud", 1},
      {"connect_then_other_keeps_speed", "12\r", true, 9600, "Connected at 9600 baud", 1},
      {"no_carrier", "3\r", false, 9600, "Waiting . . .", 1},
      {"busy", "7\r", false, 9600, "Waiting . . .", 1},
      {"no_answer_is_ignored", "8\r", false, 9600, "Waiting . . .", 1},
      {"no_dial_tone", "6\r", false, 9600, "No Dial Tone!", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModemSession s;
    s.ctx.settings.speed_bps = 9600;
    s.set_numbers({"5551234"});
    s.results = {c.result};
    s.when("Press Any Key to Quit", keys::kEnter);
    s.when("No Dial Tone!", keys::kEnter);
    dial(s.ctx);
    EXPECT_EQ(s.ctx.online, c.online);
    EXPECT_EQ(s.ctx.settings.speed_bps, c.bps);
    EXPECT_TRUE(s.seen(c.shown));
    EXPECT_EQ(static_cast<int>(s.dials().size()), c.dials);
    if (c.online) {
      EXPECT_EQ(s.machine.line(0).formats.back().bits_per_second, c.bps);
    }
  }
}

TEST(Dialer, IgnoredCodeWaitsTheWholeDialWait) {
  ModemSession s;
  s.set_numbers({"5551234"});
  s.ctx.settings.dial_wait = 20;
  s.results = {"8\r", "10\r"};
  dial(s.ctx);
  ASSERT_EQ(s.dial_times.size(), 2u);
  // 20 s of dial wait, the hang-up, and the 41 quarters of "Waiting".
  uint32_t gap = s.dial_times[1] - s.dial_times[0];
  EXPECT_GE(gap, 20u * 18 + 41 * 4);
  EXPECT_LE(gap, 20u * 18 + 41 * 5 + 40);
  EXPECT_TRUE(s.ctx.online);
}

TEST(Dialer, DigitsOnlyAndHostLabel) {
  ModemSession s;
  s.set_numbers({"(555) 123-4567:  Main host"});
  s.results = {"10\r"};
  dial(s.ctx);
  ASSERT_EQ(s.dials().size(), 1u);
  EXPECT_EQ(s.dials()[0], "ATDT5551234567");
  EXPECT_TRUE(s.seen("Host: Main host"));
  EXPECT_TRUE(s.seen("Dialing (555) 123-4567 . . ."));
}

TEST(Dialer, PulseDialling) {
  ModemSession s;
  s.ctx.settings.dial_pulse = 1;
  s.set_numbers({"123"});
  s.results = {"10\r"};
  dial(s.ctx);
  ASSERT_EQ(s.dials().size(), 1u);
  EXPECT_EQ(s.dials()[0], "ATDP123");
}

// Three numbers are called in turn without the waiting pause; the entry
// without a label shows the system name, or "(None)" without one.
TEST(Dialer, CyclesThroughNumbersAndLabels) {
  for (bool named : {true, false}) {
    ModemSession s;
    std::snprintf(s.ctx.settings.system_name, 21, "%s", named ? "Campus" : "");
    s.set_numbers({"1:First", "2", "3:Third"});
    s.results = {"3\r", "7\r", "3\r", "3\r", "10\r"};
    dial(s.ctx);
    std::vector<std::string> want = {"ATDT1", "ATDT2", "ATDT3", "ATDT1", "ATDT2"};
    EXPECT_EQ(s.dials(), want);
    EXPECT_FALSE(s.seen("Waiting"));
    EXPECT_TRUE(s.seen(named ? "Host: Campus" : "Host: (None)"));
    EXPECT_TRUE(s.seen("Host: Third"));
    EXPECT_TRUE(s.ctx.online);
    EXPECT_EQ(s.ctx.dialer.current_number, 1);
  }
}

TEST(Dialer, OneNumberWaitsBetweenCalls) {
  ModemSession s;
  s.set_numbers({"42"});
  s.results = {"3\r", "3\r", "10\r"};
  dial(s.ctx);
  EXPECT_EQ(s.dials().size(), 3u);
  EXPECT_TRUE(s.seen("Waiting . . ."));
  ASSERT_EQ(s.dial_times.size(), 3u);
  EXPECT_GE(s.dial_times[2] - s.dial_times[1], 41u * 4);
}

TEST(Dialer, InitStringOncePerRun) {
  ModemSession s;
  s.set_numbers({"42"});
  std::snprintf(s.ctx.settings.modem_init, 33, "ATZ^MATS7=60^M");
  s.results = {"10\r", "10\r"};
  dial(s.ctx);
  std::snprintf(s.ctx.settings.modem_init, 33, "AT&F^M");  // another configuration
  dial(s.ctx);
  EXPECT_EQ(s.count("ATZ"), 1);
  EXPECT_EQ(s.count("ATS7=60"), 1);
  EXPECT_EQ(s.count("AT&F"), 0);
  EXPECT_EQ(s.count("ATQ0V0"), 2);
  EXPECT_EQ(s.ctx.dialer.init_sent, 1);
}

TEST(Dialer, InitCaretAtEndSendsNul) {
  ModemSession s;
  s.set_numbers({"42"});
  std::snprintf(s.ctx.settings.modem_init, 33, "AT^");
  s.results = {"10\r"};
  dial(s.ctx);
  EXPECT_NE(s.machine.line(0).out.find(std::string("AT\0ATQ0V0", 9)), std::string::npos);
}

TEST(Dialer, NoResponseFromModem) {
  for (bool script : {false, true}) {
    ModemSession s;
    s.answers = false;
    s.ctx.dialer.script_running = static_cast<uint8_t>(script);
    s.set_numbers({"42"});
    s.when("Press any key to continue:", keys::kEnter);
    dial(s.ctx);
    EXPECT_EQ(s.seen("No Response From Modem!"), !script);
    EXPECT_TRUE(s.dials().empty());
    EXPECT_FALSE(s.ctx.online);
  }
}

TEST(Dialer, NoPhoneNumber) {
  ModemSession s;
  s.set_numbers({});
  dial(s.ctx);
  EXPECT_TRUE(s.seen("No Phone Number Specified!"));
  EXPECT_TRUE(s.commands.empty());
}

TEST(Dialer, EscCancelsAndYRedials) {
  ModemSession s;
  s.set_numbers({"42"});
  s.results = {"", "", ""};
  s.when("Press <Esc> to Cancel", keys::kEsc);
  s.when("Cancelled! Re-dial (Y/N)?", 'y');
  s.when("Press Any Key to Quit", keys::kEnter);
  dial(s.ctx);
  // Esc sends a CR to stop the modem; "y" dials again, and that call
  // runs out its wait.
  EXPECT_EQ(s.dials().size(), 2u);
  EXPECT_GE(s.count(""), 1);
  EXPECT_FALSE(s.ctx.online);
}

TEST(Dialer, CancelAndNoEnds) {
  ModemSession s;
  s.set_numbers({"42"});
  s.results = {""};
  s.when("Press <Esc> to Cancel", keys::kEsc);
  s.when("Cancelled! Re-dial (Y/N)?", 'n');
  dial(s.ctx);
  EXPECT_EQ(s.dials().size(), 1u);
  EXPECT_FALSE(s.ctx.online);
}

// Connected on the tenth call without a login script: two beeps, then a
// minute for a key; without one the line is hung up again.
TEST(Dialer, LongRedialWantsAcknowledgement) {
  for (bool key : {true, false}) {
    ModemSession s;
    s.set_numbers({"1", "2"});
    for (int i = 0; i < 9; ++i) s.results.push_back("3\r");
    s.results.push_back("10\r");
    if (key) s.when("Press Any Key to Continue:", keys::kEnter);
    dial(s.ctx);
    EXPECT_EQ(s.dials().size(), 10u);
    EXPECT_EQ(s.machine.beeps, 2);
    EXPECT_EQ(s.ctx.online, key);
  }
}

TEST(Dialer, RedialLimitStopsAfterLimitPlusOneCalls) {
  ModemSession s;
  s.set_numbers({"1", "2"});
  s.ctx.dialer.redial_limit = 2;
  s.results = {"3\r", "3\r", "3\r", "3\r", "3\r"};
  dial(s.ctx);
  EXPECT_EQ(s.dials().size(), 3u);
  EXPECT_FALSE(s.ctx.online);
}

TEST(Dialer, SelectedNumberIsTheOnlyOneDialled) {
  ModemSession s;
  s.set_numbers({"1:One", "2:Two"});
  std::snprintf(s.ctx.dialer.selected_number, 41, "2");
  s.results = {"3\r", "10\r"};
  dial(s.ctx);
  std::vector<std::string> want = {"ATDT2", "ATDT2"};
  EXPECT_EQ(s.dials(), want);
  EXPECT_TRUE(s.seen("Waiting . . ."));
}

TEST(Dialer, NextNumberRules) {
  ModemSession s;
  s.set_numbers({"1:A", "2:B"});
  std::string n = first_number(s.ctx);
  EXPECT_EQ(n, "1");
  EXPECT_STREQ(s.ctx.dialer.host_label, "A");
  EXPECT_TRUE(next_number(s.ctx, n));
  EXPECT_EQ(n, "2");
  EXPECT_TRUE(next_number(s.ctx, n));
  EXPECT_EQ(n, "1");
  s.set_numbers({"9:Only"});
  first_number(s.ctx);
  n = "unchanged";
  EXPECT_FALSE(next_number(s.ctx, n));
  EXPECT_EQ(n, "unchanged");
  EXPECT_STREQ(s.ctx.dialer.host_label, "Only");
}

}  // namespace
}  // namespace orn
