// The configuration reader's key and value rules, and the writer's round
// trip.
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/com_ports.h"

namespace orn {
namespace {

// One row of the reader's table: the text is read over fresh settings, and the check sees both
// places a key can land, the settings themselves and the values left pending.
struct ReadCase {
  const char* text;
  std::function<bool(const SessionSettings&, const PendingConfig&)> check;
  // Passed on as ReaderOptions::colour_adapter; it is false only in the last row, where colour
  // names are not taken and both colours stay at -1.
  bool colour = true;
};

// Reads `text` over freshly reset settings and returns them. `p` is filled but not cleared here,
// so the caller hands in a new one for each text.
SessionSettings read(const char* text, PendingConfig& p, bool colour = true) {
  SessionSettings s;
  reset_settings(s);
  ReaderOptions o;
  o.colour_adapter = colour;
  apply_config_text(text, s, p, o);
  return s;
}

TEST(ConfigReader, KeysAndValues) {
  using S = const SessionSettings&;
  using P = const PendingConfig&;
  // Keys match in either case but must match whole: "NAME " with its space is no key, and spaces
  // after the equals sign belong to a text value. How strict a value is depends on the key: baud=
  // wants nothing but digits, so "9600 bps" leaves 1200, while dialwait= skips leading blanks and
  // stops at the first other character, so "  -12x" gives -12. An empty value can have a meaning
  // of its own, as color= gives 7 and bold= gives 0. When a key comes twice the later line counts,
  // though an unknown word may leave the earlier value, as overwrite=yes does after overwrite=on.
  const ReadCase cases[] = {
      {"BITS=8N1\n", [](S s, P) { return s.word_length_code == 3; }},
      {"bits=7\n", [](S s, P) { return s.word_length_code == 2; }},
      {"PORT=COM2\n", [](S s, P) { return s.port_base == kCom1Base; }},
      {"port=2\n", [](S s, P) { return s.port_base == kCom2Base; }},
      {"FLOW=xon\n", [](S s, P) { return s.flow_cts == 0; }},
      {"flow=CTS\n", [](S s, P) { return s.flow_cts == 1; }},
      {"name=Host A\n", [](S s, P) { return std::strcmp(s.system_name, "Host A") == 0; }},
      {"NAME = Host\n", [](S s, P) { return s.system_name[0] == 0; }},
      {"name= padded \n", [](S s, P) { return std::strcmp(s.system_name, " padded ") == 0; }},
      // Every speed from 50 to 4000000 is taken as itself; anything else
      // leaves the 1200 of the start.
      {"baud=110\n", [](S s, P) { return s.speed_bps == 110; }},
      {"baud=50\n", [](S s, P) { return s.speed_bps == 50; }},
      {"baud=600\n", [](S s, P) { return s.speed_bps == 600; }},
      {"BAUD=19200\n", [](S s, P) { return s.speed_bps == 19200; }},
      {"baud=115200\n", [](S s, P) { return s.speed_bps == 115200; }},
      {"Baud=250000\n", [](S s, P) { return s.speed_bps == 250000; }},
      {"baud=1500000\n", [](S s, P) { return s.speed_bps == 1500000; }},
      {"baud=4000000\n", [](S s, P) { return s.speed_bps == 4000000; }},
      {"baud=4000001\n", [](S s, P) { return s.speed_bps == 1200; }},
      {"baud=49\n", [](S s, P) { return s.speed_bps == 1200; }},
      {"baud=0\n", [](S s, P) { return s.speed_bps == 1200; }},
      {"baud=-9600\n", [](S s, P) { return s.speed_bps == 1200; }},
      {"baud=9600 bps\n", [](S s, P) { return s.speed_bps == 1200; }},
      {"baud=99999999999999999999\n", [](S s, P) { return s.speed_bps == 1200; }},
      {"baud= 9600\n", [](S s, P) { return s.speed_bps == 1200; }},  // the space is part of it
      {"baud=\n", [](S s, P) { return s.speed_bps == 1200; }},
      {"line=\n", [](S, P p) { return p.line_spec.empty(); }},
      {"line=/dev/ttyS1\nline=exec:cat\n", [](S, P p) { return p.line_spec == "exec:cat"; }},
      {"parity=EVEN\n", [](S s, P) { return s.parity_code == 3; }},
      {"parity=mark\n", [](S s, P) { return s.parity_code == 0; }},
      {"stop=2\n", [](S s, P) { return s.stop_bits_code == 1; }},
      {"terminal=100\n", [](S s, P) { return s.terminal_level == 100; }},
      {"terminal=101\n", [](S s, P) { return s.terminal_level == 200; }},
      {"terminal=\n", [](S s, P) { return s.terminal_level == 200; }},
      {"dialwait=  -12x\n", [](S s, P) { return s.dial_wait == -12; }},
      {"dialwait=\n", [](S s, P) { return s.dial_wait == 45; }},
      {"dialmethod=Pulse\n", [](S s, P) { return s.dial_pulse == 1; }},
      {"backsp=bs\n", [](S s, P) { return s.backspace_code == 0x08; }},
      {"enter=LINEFEED\n", [](S s, P) { return s.enter_code == 0x0A; }},
      {"bell=off\nwrap=off\n", [](S s, P) { return !s.bell_on && !s.autowrap; }},
      {"cursor=line\n", [](S s, P) { return s.cursor_start_line == 6; }},
      {"charset=ibm\n", [](S s, P) { return s.dec_charset == 0; }},
      {"overwrite=ON\n", [](S s, P) { return s.allow_overwrite == 1; }},
      {"overwrite=on\noverwrite=yes\n", [](S s, P) { return s.allow_overwrite == 1; }},
      {"overwrite=off\n", [](S s, P) { return s.allow_overwrite == 0; }},
      {"scrollback=500\n", [](S s, P) { return s.scrollback_lines == 500; }},
      {"SCROLLBACK=0\n", [](S s, P) { return s.scrollback_lines == 0; }},
      {"scrollback=250000\n", [](S s, P) { return s.scrollback_lines == kMaxScrollbackLines; }},
      {"scrollback=lots\n", [](S s, P) { return s.scrollback_lines == kDefaultScrollbackLines; }},
      {"scrollback=-5\n", [](S s, P) { return s.scrollback_lines == kDefaultScrollbackLines; }},
      {"reconnect=off\n", [](S s, P) { return s.reconnect == 0; }},
      {"utf8=on\n", [](S s, P) { return s.utf8 == 1; }},
      {"UTF8=On\n", [](S s, P) { return s.utf8 == 1; }},
      {"utf8=on\nutf8=off\n", [](S s, P) { return s.utf8 == 0; }},
      {"utf8=yes\n", [](S s, P) { return s.utf8 == 0; }},
      {"reconnect=maybe\n", [](S s, P) { return s.reconnect == 1; }},
      {"timestamps=on\n", [](S s, P) { return s.timestamps == kStampScreen; }},
      {"TIMESTAMPS=Screen\n", [](S s, P) { return s.timestamps == kStampScreen; }},
      {"timestamps=log\n", [](S s, P) { return s.timestamps == kStampLog; }},
      {"timestamps=both\n", [](S s, P) { return s.timestamps == (kStampScreen | kStampLog); }},
      {"timestamps=both\ntimestamps=off\n", [](S s, P) { return s.timestamps == 0; }},
      {"timestamps=yes\n", [](S s, P) { return s.timestamps == 0; }},
      {"F10=^[OP\n", [](S s, P) { return std::strcmp(s.function_keys[9], "^[OP") == 0; }},
      {"F11=x\nF0=y\nF01=z\n",
       [](S s, P) {
         // F1 to F10 fill entries 0 to 9, so F10 is entry 9. F0, F11 and F01 with its leading zero
         // name no key, and every entry must still be empty.
         for (auto& f : s.function_keys)
           if (f[0]) return false;
         return true;
       }},
      {"login=a\tb\n", [](S s, P) { return std::strcmp(s.login_file, "a") == 0; }},
      {"/* name=comment\n", [](S s, P) { return s.system_name[0] == 0; }},
      {" /* name=x\n", [](S s, P) { return s.system_name[0] == 0; }},  // key " /* name"
      {"no equals sign\n", [](S s, P) { return s.system_name[0] == 0; }},
      {"name=a\r\nname=b\r\n", [](S s, P) { return std::strcmp(s.system_name, "b") == 0; }},
      {"color=\n", [](S, P p) { return p.normal_colour == 7; }},
      {"color=blue\ncolor=pink\n", [](S, P p) { return p.normal_colour == -1; }},
      {"bold=\n", [](S, P p) { return p.bold_colour == 0; }},
      {"status=ON\n", [](S, P p) { return p.status_line_on == 1; }},
      {"line=tcp:host:23\n", [](S, P p) { return p.line_spec == "tcp:host:23"; }},
      {"color=green\nbold=brown\n",
       [](S, P p) { return p.normal_colour == -1 && p.bold_colour == -1; }, false},
  };
  for (const ReadCase& c : cases) {
    // New for each row, because a check for -1 or an empty line_spec would otherwise see what an
    // earlier row left there.
    PendingConfig p;
    SessionSettings s = read(c.text, p, c.colour);
    EXPECT_TRUE(c.check(s, p)) << c.text;
  }
}

TEST(ConfigReader, PhoneAppendsUpToTen) {
  std::string text;
  // Eleven numbers, 100 to 110, for ten places.
  for (int i = 0; i < 11; ++i) text += "phone=" + std::to_string(100 + i) + "\n";
  PendingConfig p;
  SessionSettings s = read(text.c_str(), p);
  EXPECT_STREQ(s.phone_numbers[0], "100");
  // The tenth place still holds 109: the eleventh number, 110, is dropped and does not overwrite
  // the last one.
  EXPECT_STREQ(s.phone_numbers[9], "109");
}

// Text too long for its field is cut, not refused: of 60 digits the first 40 stay, and of 70
// letters the first 20.
TEST(ConfigReader, LongValuesAreCutToTheirFields) {
  std::string phone(60, '7'), name(70, 'n');
  PendingConfig p;
  SessionSettings s = read(("phone=" + phone + "\nNAME=" + name + "\n").c_str(), p);
  EXPECT_EQ(std::strlen(s.phone_numbers[0]), 40u);
  EXPECT_EQ(std::strlen(s.system_name), 20u);
}

TEST(ConfigReader, ALongLineContinuesAsTheNextLine) {
  // "login=" is 6 characters, so with kConfigLineMax - 6 letters the piece is exactly
  // kConfigLineMax long. The reader ends a line there even without a newline, and "name=tail" is
  // then read as a line with a key of its own.
  std::string text = "login=" + std::string(kConfigLineMax - 6, 'x') + "name=tail\n";
  PendingConfig p;
  SessionSettings s = read(text.c_str(), p);
  // The login value is longer than its field as well, so it is cut to 255 while the line after it
  // is still found.
  EXPECT_EQ(std::strlen(s.login_file), 255u);
  EXPECT_STREQ(s.system_name, "tail");
}

// A login name as long as a file name and a long program line read back.
TEST(ConfigReader, LongNamesAndCommandsReadBackWhole) {
  // 255 is the most login_file keeps, and the command is 405 characters with its "exec:". The
  // name= line after them shows that neither long line was split or swallowed what follows.
  const std::string login(255, 'l'), command = "exec:" + std::string(400, 'c');
  PendingConfig p;
  SessionSettings s = read(("login=" + login + "\nline=" + command + "\nname=after\n").c_str(), p);
  EXPECT_EQ(s.login_file, login);
  EXPECT_EQ(p.line_spec, command);
  EXPECT_STREQ(s.system_name, "after");
}

// Writes settings, reads the text over fresh ones and compares the two structs whole. A field left
// at its default proves little here, since the fresh settings hold the same value even if the
// writer skips it; a new setting should therefore be given another value below.
TEST(ConfigWriter, WhatIsWrittenReadsBack) {
  SessionSettings s;
  reset_settings(s);
  set_text(s.system_name, "Lab router");
  set_text(s.phone_numbers[0], "555-0100");
  set_text(s.phone_numbers[1], "555-0101");
  s.dial_wait = 30;
  s.dial_pulse = 1;
  set_text(s.login_file, "router.scr");
  set_text(s.modem_init, "AT&F^M");
  s.speed_bps = 1500000;
  s.parity_code = 1;
  s.word_length_code = 2;
  s.stop_bits_code = 1;
  s.flow_cts = 1;
  s.backspace_code = 0x08;
  s.enter_code = 0x0A;
  s.bell_on = 0;
  s.autowrap = 0;
  s.cursor_start_line = 6;
  s.terminal_level = 52;
  s.status_line_on = 1;
  s.bold_colour = 7;
  s.dec_charset = 0;
  s.allow_overwrite = 1;
  s.scrollback_lines = 500;
  s.reconnect = 0;
  s.utf8 = 1;
  s.timestamps = kStampScreen | kStampLog;
  set_text(s.function_keys[4], "ls -l^M");
  // The port base, the normal colour and the line are arguments of their own, not taken from `s`:
  // port 2, colour 3 and the device must come back through the file.
  std::string text = format_configuration(s, kCom2Base, 3, "/dev/ttyUSB0");
  SessionSettings r;
  reset_settings(r);
  PendingConfig p;
  apply_config_text(text, r, p, ReaderOptions{});
  // The port went in as an argument, so `s` has to be given the same base before the structs can
  // compare equal.
  s.port_base = kCom2Base;
  // The reader leaves the status line and the bold colour in PendingConfig, not in the settings,
  // so they are moved over by hand before the comparison.
  r.status_line_on = static_cast<uint8_t>(p.status_line_on);
  r.bold_colour = static_cast<uint16_t>(p.bold_colour);
  // Compares every byte, the unused ends of the text fields included, so both structs must start
  // from reset_settings and be filled the same way. On failure the written text is shown, as
  // memcmp does not tell which field differs.
  EXPECT_EQ(std::memcmp(&s, &r, sizeof s), 0) << text;
  EXPECT_EQ(p.normal_colour, 3);
  EXPECT_EQ(p.line_spec, "/dev/ttyUSB0");
  // The first and the last "line=" are the same one, so the line is written once.
  EXPECT_EQ(text.find("line="), text.rfind("line="));
}

// A device opened with its speed and format after the path is saved by
// its path: the speed and format the session runs at now are the file's
// own lines, and read back as they are.
TEST(ConfigWriter, ADevicesLineKeepsOnlyItsPath) {
  SessionSettings s;
  reset_settings(s);
  s.speed_bps = 9600;
  s.word_length_code = 3;
  // Only a device path loses what follows it, and only from the first comma after its last slash:
  // "./dir,with,commas/tty,2400" keeps the commas of its folder. The tcp: and exec: lines are kept
  // whole, since a comma there is part of the address or command.
  struct Case {
    const char* opened;
    const char* written;
  } cases[] = {{"/dev/ttyUSB0,1500000,7E1", "line=/dev/ttyUSB0\n"},
               {"/dev/ttyUSB0,1500000", "line=/dev/ttyUSB0\n"},
               {"./dir,with,commas/tty,2400", "line=./dir,with,commas/tty\n"},
               {"tcp:host:23", "line=tcp:host:23\n"},
               {"exec:stty 9600,cs8", "line=exec:stty 9600,cs8\n"}};
  for (const Case& c : cases) {
    std::string text = format_configuration(s, 0x3F8, 7, c.opened);
    EXPECT_NE(text.find(c.written), std::string::npos) << text;
    SessionSettings r;
    reset_settings(r);
    PendingConfig p;
    apply_config_text(text, r, p, ReaderOptions{});
    // Run on the line as read back, to show that it carries no speed or format that would displace
    // the 9600 and the code 3 of the file's own lines.
    apply_spec_format(r, p.line_spec);
    EXPECT_EQ(r.speed_bps, 9600u) << c.opened;
    EXPECT_EQ(r.word_length_code, 3) << c.opened;
  }
  // A speed without a path keeps the line as read: an empty line= would
  // not read back at all.
  EXPECT_NE(format_configuration(s, 0x3F8, 7, ",55").find("line=,55\n"), std::string::npos);
}

// Each speed goes into the file as itself and comes back so, those the
// old table lacked (600 was saved as 1200) and those beyond it.
TEST(ConfigWriter, EverySpeedIsSavedAsItself) {
  // Both ends of the range the reader takes, 50 and 4000000, are in the list.
  for (uint32_t bps : {50u, 110u, 150u, 600u, 9600u, 250000u, 921600u, 1500000u, 4000000u}) {
    SessionSettings s;
    reset_settings(s);
    s.speed_bps = bps;
    std::string text = format_configuration(s, 0x3F8, 7, "");
    // The text is checked as well as the value read back, for a writer and reader wrong in the
    // same way would still agree. The newline in the pattern keeps "baud=150" from being found in
    // "baud=1500000".
    EXPECT_NE(text.find("baud=" + std::to_string(bps) + "\n"), std::string::npos) << bps;
    SessionSettings r;
    reset_settings(r);
    PendingConfig p;
    apply_config_text(text, r, p, ReaderOptions{});
    EXPECT_EQ(r.speed_bps, bps);
  }
}

// Fresh settings show which lines are always written and which are left out at their default. The
// reader starts from the same defaults, so a line left out still reads back right.
TEST(ConfigWriter, OddValues) {
  SessionSettings s;
  reset_settings(s);
  std::string text = format_configuration(s, kCom1Base, 7, "");
  EXPECT_NE(text.find("baud=1200\n"), std::string::npos);
  // A bold colour of 0 is written as an empty value, which the reader turns back into 0; the
  // colour 7 is written as "white".
  EXPECT_NE(text.find("bold=\n"), std::string::npos);
  EXPECT_NE(text.find("color=white\n"), std::string::npos);
  EXPECT_EQ(text.find("line="), std::string::npos) << "only written when set";
  EXPECT_EQ(text.find("phone="), std::string::npos);
  EXPECT_EQ(text.find("overwrite"), std::string::npos) << "only written when on";
  EXPECT_EQ(text.find("scrollback"), std::string::npos) << "only written when not the default";
  EXPECT_EQ(text.find("reconnect"), std::string::npos) << "only written when off";
  EXPECT_EQ(text.find("utf8"), std::string::npos) << "only written when on";
  EXPECT_EQ(text.find("timestamps"), std::string::npos) << "only written when on";
  // With one of the two stamp bits set the line names that one alone; the round trip above has
  // both set.
  s.timestamps = kStampLog;
  text = format_configuration(s, kCom1Base, 7, "");
  EXPECT_NE(text.find("timestamps=log\n"), std::string::npos) << text;
}

// A file without the line leaves no file to be replaced, whatever the
// configuration before it allowed.
TEST(ConfigReader, OverwriteIsOffForAFileWithoutTheLine) {
  SessionSettings s;
  reset_settings(s);
  // Stands for a configuration loaded earlier that had overwriting switched on.
  s.allow_overwrite = 1;
  reset_for_load(s);
  EXPECT_EQ(s.allow_overwrite, 0);
}

// Nor does it keep the last file's scrollback size, reconnect choice or
// UTF-8 host.
TEST(ConfigReader, ScrollbackReconnectAndUtf8StartFromTheirDefaultsForEachFile) {
  SessionSettings s;
  reset_settings(s);
  // Each of the four is moved off its default first, or the checks below would pass even if
  // reset_for_load did nothing.
  s.scrollback_lines = 10;
  s.reconnect = 0;
  s.utf8 = 1;
  s.timestamps = kStampScreen;
  reset_for_load(s);
  EXPECT_EQ(s.scrollback_lines, kDefaultScrollbackLines);
  EXPECT_EQ(s.reconnect, 1);
  EXPECT_EQ(s.utf8, 0);
  EXPECT_EQ(s.timestamps, 0);
}

// The label is always 8 characters, padded with spaces or cut. Without a system name it comes from
// the file name, less folder and extension, with a capital first and small letters after: HOST1
// gives "Host1" and three spaces, verylongname gives "Verylong".
TEST(SessionLabel, NameOrFileBase) {
  SessionSettings s;
  reset_settings(s);
  EXPECT_EQ(session_label(s, "C:\\COMM\\HOST1.VT"), "Host1   ");
  EXPECT_EQ(session_label(s, "verylongname.vt"), "Verylong");
  // The name now wins over the file. It is 20 characters, just what the field holds, and its first
  // 8 are "Gateway" and the space after it.
  set_text(s.system_name, "Gateway to the north");
  EXPECT_EQ(session_label(s, "x.vt"), "Gateway ");
}

}  // namespace
}  // namespace orn
