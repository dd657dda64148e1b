// The bytes each key sends, by level, keypad and cursor mode and the
// 7/8-bit prefixes.
#include "keyboard/send_key.h"

#include <gtest/gtest.h>

#include <cstring>

#include "serial/serial_state.h"
#include "terminal/terminal_state.h"
#include "tests/support/fixture.h"

namespace orn {
namespace {

// One key press to try: the terminal state it is pressed in, then the key and the bytes it should
// put on the line. The helpers below read everything except `bytes`, which is for the caller to
// compare.
struct KeyCase {
  int level;
  bool keypad_app, cursor_app, eight_bit;
  KeyCode key;
  std::string bytes;
};

// What the key sends; with `echo`, what local echo put into the ring.
std::string send(const KeyCase& c, bool echo = false) {
  // A new session for each call, so modes, prefixes and bytes from one case cannot leak into the
  // next.
  test::Session s;
  s.open_line();
  s.ctx.kbd.local_echo = echo;
  s.ctx.settings.terminal_level = static_cast<uint8_t>(c.level);
  s.ctx.kbd.keypad_application = c.keypad_app;
  s.ctx.kbd.cursor_keys_application = c.cursor_app;
  // The 8-bit introducers are written straight into the parser's prefix strings, so no host
  // sequence has to be fed first. They are set at level 52 too, where the expected bytes stay
  // 7-bit.
  if (c.eight_bit) {
    std::strcpy(s.ctx.parser.csi_prefix, "\x9b");
    std::strcpy(s.ctx.parser.ss3_prefix, "\x8f");
  }
  send_key(s.ctx, c.key);
  // The two results come from different places: `sent()` gives what went out on the line, while an
  // echo is read back from the receive ring, where bytes from the host would also arrive.
  if (!echo) return s.sent();
  // Reading takes bytes out of the ring, so the loop runs until the count is zero. With nothing
  // echoed the result is an empty string, which the tests use to mean no echo.
  std::string ring;
  while (s.ctx.serial.ring.count()) ring += char(comm_read_byte(s.ctx));
  return ring;
}

std::string echoed(const KeyCase& c) { return send(c, true); }

// Hand-picked cases, each with its literal bytes, so a mistake in the table-driven test further
// down cannot hide here. Some strings are split, as in "\x1b" "B", because a hex escape takes in
// every hex digit that follows it: written as one literal, the B would become part of the number.
TEST(SendKey, Table) {
  // Columns are level, keypad application, cursor application, 8-bit introducers, key and bytes.
  // In plain key codes the low byte is the character: 0x1E61 sends "a", 0x1E01 sends Ctrl-A, and
  // 0x1E00 sends a NUL. That NUL is built as std::string(1, '\0'), since a plain literal would end
  // at the NUL and compare as empty.
  const KeyCase cases[] = {
      // cursor keys
      {200, 0, 0, 0, keys::kUp, "\x1b[A"},
      {200, 0, 1, 0, keys::kUp, "\x1bOA"},
      {100, 0, 0, 0, keys::kLeft, "\x1b[D"},
      {52, 0, 1, 0, keys::kDown,
       "\x1b"
       "B"},
      {200, 0, 0, 1, keys::kUp,
       "\x9b"
       "A"},
      // PF keys
      {200, 0, 0, 0, keys::kF1, "\x1bOP"},
      {200, 1, 0, 1, keys::kF1, "\x8fP"},
      {52, 0, 0, 0, keys::kF4, "\x1bS"},
      // keypad
      {52, 1, 0, 0, keys::kKeypad5, "\x1b?u"},
      {52, 1, 0, 0, keys::kKeypadMinus, "\x1b?m"},
      {52, 0, 0, 0, keys::kKeypad5, "5"},
      {200, 1, 0, 0, keys::kKeypadPlus, "\x1bOM"},
      {200, 0, 0, 0, keys::kKeypadPlus, "\r"},
      {200, 0, 0, 0, keys::kKeypadStar, ","},
      {100, 1, 0, 0, keys::kKeypad0, "\x1bOp"},
      // editing and function keys
      {200, 0, 0, 0, keys::kHome, "\x1b[1~"},
      {100, 0, 0, 0, keys::kHome, ""},
      {200, 0, 0, 0, keys::kF6, "\x1b[17~"},
      {200, 0, 0, 0, keys::kShiftF10, "\x1b[34~"},
      {200, 0, 0, 1, keys::kDel,
       "\x9b"
       "3~"},
      {100, 0, 0, 0, keys::kF6, ""},
      {100, 0, 0, 0, keys::kF7, "\x1b[D"},
      {100, 0, 1, 0, keys::kF9, "\x1bOA"},
      {52, 0, 0, 0, keys::kF10,
       "\x1b"
       "B"},
      {100, 0, 0, 0, keys::kShiftF1, "\x1b"},
      {52, 0, 0, 0, keys::kShiftF2, "\x08"},
      {100, 0, 0, 0, keys::kShiftF3, "\n"},
      {100, 0, 0, 0, keys::kShiftF4, ""},
      {100, 0, 0, 0, keys::kShiftF10, ""},
      // plain keys
      {200, 0, 0, 0, 0x1E61, "a"},
      {200, 0, 0, 0, 0x1E01, "\x01"},
      {200, 0, 0, 0, keys::kEsc, "\x1b"},
      {200, 0, 0, 0, keys::kBackspace, "\x7f"},
      {200, 0, 0, 0, keys::kEnter, "\r"},
      {200, 0, 0, 0, 0x1E00, std::string(1, '\0')},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(send(c), c.bytes) << "level " << c.level << " key " << std::hex << c.key;
}

// Every key the tables name, at every level, in both of the modes that
// matter to it, with 7-bit and 8-bit introducers and with local echo.
// Entries are the 7-bit bytes; [1] is the bytes with the key's mode set
// (null: the mode does not matter).
enum class Dep { kNone, kCursor, kKeypad };
// What local echo puts into the ring, compared with what is sent. kSame is the same bytes;
// kNoneBelow200 is nothing unless the level is 200; kBackspace is "\b" at every level, whichever
// code went out.
enum class Echo { kSame, kNoneBelow200, kBackspace };
// A key's expected bytes at the three levels. An initialiser may leave out the second string of a
// pair, which then is null, and may leave out `echo`, which then is kSame.
struct Row {
  const char* name;
  KeyCode key;
  Dep dep;
  const char* l52[2];
  const char* l100[2];
  const char* l200[2];
  Echo echo = Echo::kSame;
};

// A row's `dep` names one mode for all its levels, and a missing second string switches it off for
// a single level. F7 to F10 follow the cursor mode at 52 and 100 only where two strings stand, and
// at 200 send their own numbered sequences. PF1 to PF4 are marked kKeypad with one string each,
// which checks that keypad mode leaves them alone. The "main" rows do the same for the ordinary
// keys whose characters the keypad shares.
const Row kRows[] = {
    {"Up",
     keys::kUp,
     Dep::kCursor,
     {"\x1b"
      "A"},
     {"\x1b[A", "\x1bOA"},
     {"\x1b[A", "\x1bOA"}},
    {"Down",
     keys::kDown,
     Dep::kCursor,
     {"\x1b"
      "B"},
     {"\x1b[B", "\x1bOB"},
     {"\x1b[B", "\x1bOB"}},
    {"Right",
     keys::kRight,
     Dep::kCursor,
     {"\x1b"
      "C"},
     {"\x1b[C", "\x1bOC"},
     {"\x1b[C", "\x1bOC"}},
    {"Left",
     keys::kLeft,
     Dep::kCursor,
     {"\x1b"
      "D"},
     {"\x1b[D", "\x1bOD"},
     {"\x1b[D", "\x1bOD"}},
    {"F1 PF1", keys::kF1, Dep::kKeypad, {"\x1bP"}, {"\x1bOP"}, {"\x1bOP"}},
    {"F2 PF2", keys::kF2, Dep::kKeypad, {"\x1bQ"}, {"\x1bOQ"}, {"\x1bOQ"}},
    {"F3 PF3", keys::kF3, Dep::kKeypad, {"\x1bR"}, {"\x1bOR"}, {"\x1bOR"}},
    {"F4 PF4", keys::kF4, Dep::kKeypad, {"\x1bS"}, {"\x1bOS"}, {"\x1bOS"}},
    {"KP0", keys::kKeypad0, Dep::kKeypad, {"0", "\x1b?p"}, {"0", "\x1bOp"}, {"0", "\x1bOp"}},
    {"KP1", keys::kKeypad1, Dep::kKeypad, {"1", "\x1b?q"}, {"1", "\x1bOq"}, {"1", "\x1bOq"}},
    {"KP2", keys::kKeypad2, Dep::kKeypad, {"2", "\x1b?r"}, {"2", "\x1bOr"}, {"2", "\x1bOr"}},
    {"KP3", keys::kKeypad3, Dep::kKeypad, {"3", "\x1b?s"}, {"3", "\x1bOs"}, {"3", "\x1bOs"}},
    {"KP4", keys::kKeypad4, Dep::kKeypad, {"4", "\x1b?t"}, {"4", "\x1bOt"}, {"4", "\x1bOt"}},
    {"KP5", keys::kKeypad5, Dep::kKeypad, {"5", "\x1b?u"}, {"5", "\x1bOu"}, {"5", "\x1bOu"}},
    {"KP6", keys::kKeypad6, Dep::kKeypad, {"6", "\x1b?v"}, {"6", "\x1bOv"}, {"6", "\x1bOv"}},
    {"KP7", keys::kKeypad7, Dep::kKeypad, {"7", "\x1b?w"}, {"7", "\x1bOw"}, {"7", "\x1bOw"}},
    {"KP8", keys::kKeypad8, Dep::kKeypad, {"8", "\x1b?x"}, {"8", "\x1bOx"}, {"8", "\x1bOx"}},
    {"KP9", keys::kKeypad9, Dep::kKeypad, {"9", "\x1b?y"}, {"9", "\x1bOy"}, {"9", "\x1bOy"}},
    {"KP.", keys::kKeypadDot, Dep::kKeypad, {".", "\x1b?n"}, {".", "\x1bOn"}, {".", "\x1bOn"}},
    {"KP-", keys::kKeypadMinus, Dep::kKeypad, {"-", "\x1b?m"}, {"-", "\x1bOm"}, {"-", "\x1bOm"}},
    {"KP* is ,",
     keys::kKeypadStar,
     Dep::kKeypad,
     {",", "\x1b?l"},
     {",", "\x1bOl"},
     {",", "\x1bOl"}},
    {"KP+ is ENTER",
     keys::kKeypadPlus,
     Dep::kKeypad,
     {"\r", "\x1b?M"},
     {"\r", "\x1bOM"},
     {"\r", "\x1bOM"}},
    {"Home Find", keys::kHome, Dep::kNone, {""}, {""}, {"\x1b[1~"}},
    {"Ins Insert Here", keys::kIns, Dep::kNone, {""}, {""}, {"\x1b[2~"}},
    {"Del Remove", keys::kDel, Dep::kNone, {""}, {""}, {"\x1b[3~"}},
    {"End Select", keys::kEnd, Dep::kNone, {""}, {""}, {"\x1b[4~"}},
    {"PgUp Prev Screen", keys::kPgUp, Dep::kNone, {""}, {""}, {"\x1b[5~"}},
    {"PgDn Next Screen", keys::kPgDn, Dep::kNone, {""}, {""}, {"\x1b[6~"}},
    {"F6", keys::kF6, Dep::kNone, {""}, {""}, {"\x1b[17~"}},
    {"F7",
     keys::kF7,
     Dep::kCursor,
     {"\x1b"
      "D"},
     {"\x1b[D", "\x1bOD"},
     {"\x1b[18~"}},
    {"F8",
     keys::kF8,
     Dep::kCursor,
     {"\x1b"
      "C"},
     {"\x1b[C", "\x1bOC"},
     {"\x1b[19~"}},
    {"F9",
     keys::kF9,
     Dep::kCursor,
     {"\x1b"
      "A"},
     {"\x1b[A", "\x1bOA"},
     {"\x1b[20~"}},
    {"F10",
     keys::kF10,
     Dep::kCursor,
     {"\x1b"
      "B"},
     {"\x1b[B", "\x1bOB"},
     {"\x1b[21~"}},
    {"Shift-F1", keys::kShiftF1, Dep::kNone, {"\x1b"}, {"\x1b"}, {"\x1b[23~"}, Echo::kNoneBelow200},
    {"Shift-F2", keys::kShiftF2, Dep::kNone, {"\b"}, {"\b"}, {"\x1b[24~"}, Echo::kNoneBelow200},
    {"Shift-F3", keys::kShiftF3, Dep::kNone, {"\n"}, {"\n"}, {"\x1b[25~"}, Echo::kNoneBelow200},
    {"Shift-F4", keys::kShiftF4, Dep::kNone, {""}, {""}, {"\x1b[26~"}},
    {"Shift-F5 Help", keys::kShiftF5, Dep::kNone, {""}, {""}, {"\x1b[28~"}},
    {"Shift-F6 Do", keys::kShiftF6, Dep::kNone, {""}, {""}, {"\x1b[29~"}},
    {"Shift-F7", keys::kShiftF7, Dep::kNone, {""}, {""}, {"\x1b[31~"}},
    {"Shift-F8", keys::kShiftF8, Dep::kNone, {""}, {""}, {"\x1b[32~"}},
    {"Shift-F9", keys::kShiftF9, Dep::kNone, {""}, {""}, {"\x1b[33~"}},
    {"Shift-F10", keys::kShiftF10, Dep::kNone, {""}, {""}, {"\x1b[34~"}},
    {"a", 0x1E61, Dep::kNone, {"a"}, {"a"}, {"a"}},
    {"Shift-A", 0x1E41, Dep::kNone, {"A"}, {"A"}, {"A"}},
    {"Ctrl-A", 0x1E01, Dep::kNone, {"\x01"}, {"\x01"}, {"\x01"}},
    {"Esc", keys::kEsc, Dep::kNone, {"\x1b"}, {"\x1b"}, {"\x1b"}},
    {"Tab", keys::kTab, Dep::kNone, {"\t"}, {"\t"}, {"\t"}},
    {"space", keys::kSpace, Dep::kNone, {" "}, {" "}, {" "}},
    {"Enter", keys::kEnter, Dep::kNone, {"\r"}, {"\r"}, {"\r"}},
    {"Ctrl-Enter", keys::kCtrlEnter, Dep::kNone, {"\n"}, {"\n"}, {"\n"}},
    {"Backspace", keys::kBackspace, Dep::kNone, {"\x7f"}, {"\x7f"}, {"\x7f"}, Echo::kBackspace},
    {"Ctrl-Backspace",
     keys::kCtrlBackspace,
     Dep::kNone,
     {"\x08"},
     {"\x08"},
     {"\x08"},
     Echo::kBackspace},
    {"main -", 0x0C2D, Dep::kNone, {"-"}, {"-"}, {"-"}},
    {"main *", 0x092A, Dep::kNone, {"*"}, {"*"}, {"*"}},
    {"main +", 0x0D2B, Dep::kNone, {"+"}, {"+"}, {"+"}},
    {"main 5", 0x0635, Dep::kNone, {"5"}, {"5"}, {"5"}},
};

// 7-bit bytes as sent after S8C1T: only the leading introducer changes.
std::string eight_bit(const std::string& s) {
  // `rfind(x, 0) == 0` asks whether the string starts with x. "\x1b[17~" becomes "\x9b" "17~" and
  // "\x1bOP" becomes "\x8fP", while a lone Esc or "\x1b" followed by a letter other than O passes
  // unchanged.
  if (s.rfind("\x1b[", 0) == 0) return "\x9b" + s.substr(2);
  if (s.rfind("\x1bO", 0) == 0) return "\x8f" + s.substr(2);
  return s;
}

// Works out the bytes for one row and one set of modes. Any level other than 52 and 200 reads the
// level 100 column. F9 at level 200 with cursor mode on and 8-bit introducers: `on` is true, but
// the second string is null, so "\x1b[20~" is taken and comes back as "\x9b" "20~". At level 52
// the introducer choice is ignored.
std::string expected(const Row& r, int level, bool keypad_app, bool cursor_app, bool eight) {
  const char* const* col = level == 52 ? r.l52 : level == 200 ? r.l200 : r.l100;
  bool on = r.dep == Dep::kCursor ? cursor_app : r.dep == Dep::kKeypad ? keypad_app : false;
  std::string s = on && col[1] ? col[1] : col[0];
  return eight && level != 52 ? eight_bit(s) : s;
}

// Runs each row at five levels and in all eight mode combinations, so a mode that should not
// matter to a key is shown not to. Levels 0 and 150 have no column of their own and must behave as
// level 100.
TEST(SendKey, EveryKeyAtEveryLevelModeAndIntroducer) {
  for (const Row& r : kRows)
    for (int level : {52, 100, 200, 0, 150})
      for (int modes = 0; modes < 8; ++modes) {
        // Each bit of `modes` is one switch: 5 (binary 101) means keypad application and 8-bit
        // introducers on, cursor application off.
        bool kp = modes & 1, ck = modes & 2, eight = modes & 4;
        // The level whose column applies. The key itself is still sent with the real `level`, so
        // 150 is tested as 150 but judged by the level 100 bytes.
        int as = level == 52 || level == 200 ? level : 100;
        std::string want = expected(r, as, kp, ck, eight);
        SCOPED_TRACE(std::string(r.name) + " level " + std::to_string(level) + " keypad " +
                     std::to_string(kp) + " cursor " + std::to_string(ck) + " 8-bit " +
                     std::to_string(eight));
        // The empty string only fills the `bytes` member, which `send` does not read.
        EXPECT_EQ(send({level, kp, ck, eight, r.key, ""}), want);
        // Shift-F1 at level 150 sends "\x1b" but echoes nothing, since `as` is 100; at level 200
        // it echoes the full "\x1b[23~". Backspace sends 0x7f here yet echoes "\b".
        std::string echo = r.echo == Echo::kBackspace                   ? "\b"
                           : r.echo == Echo::kNoneBelow200 && as != 200 ? ""
                                                                        : want;
        EXPECT_EQ(echoed({level, kp, ck, eight, r.key, ""}), echo);
      }
}

// Keys with no character still put one NUL byte on the line, at each of the three levels. The
// expected string is built by length, as "" would mean that nothing was sent.
TEST(SendKey, KeysWithoutACharacterSendNul) {
  const KeyCode keys[] = {0x1E00,          keys::kAltX,     keys::kShiftTab,
                          keys::kCtrlLeft, keys::kCtrlPgUp, 0x5F00};
  for (KeyCode k : keys)
    for (int level : {52, 100, 200})
      EXPECT_EQ(send({level, 0, 0, 0, k, ""}), std::string(1, '\0')) << std::hex << k;
}

// Enter and the keypad's + send the Enter Key setting; newline mode adds
// LF after a CR only.
TEST(SendKey, EnterSendsTheEnterCode) {
  // Both keys are pressed in one session, so `sent` holds their bytes joined. In "\r\r\n" the
  // first CR is the keypad's +, which gets no LF even in newline mode, and "\r\n" is Enter's. With
  // 0x0A as the code, newline mode changes nothing.
  struct Case {
    uint8_t code;
    uint8_t newline_mode;
    const char* sent;  // by keypad +, then Enter
  } cases[] = {
      {0x0D, 0, "\r\r"},
      {0x0A, 0, "\n\n"},
      {0x0D, 1, "\r\r\n"},
      {0x0A, 1, "\n\n"},
  };
  for (const Case& c : cases) {
    test::Session s;
    s.open_line();
    s.ctx.settings.enter_code = c.code;
    s.ctx.term.newline_mode = c.newline_mode;
    send_key(s.ctx, keys::kKeypadPlus);
    send_key(s.ctx, keys::kEnter);
    EXPECT_EQ(s.sent(), c.sent) << int(c.code) << " " << int(c.newline_mode);
  }
}

// The two codes swap: with 0x7F set, Backspace sends 0x7F and Ctrl-Backspace 0x08; with 0x08 set,
// it is the other way round.
TEST(SendKey, BackspaceWithCtrlSendsTheOtherCode) {
  for (uint8_t code : {uint8_t(0x7F), uint8_t(0x08)}) {
    test::Session s;
    s.open_line();
    s.ctx.settings.backspace_code = code;
    send_key(s.ctx, keys::kBackspace);
    // Ctrl has been let go by the time the key is read: the key says it.
    s.machine.set_shift_flags(0);
    send_key(s.ctx, keys::kCtrlBackspace);
    std::string want = {char(code), char(code == 0x7F ? 0x08 : 0x7F)};
    EXPECT_EQ(s.sent(), want);
  }
}

// A typed character beyond ASCII (a PC code page byte from the keyboard)
// goes out in the terminal's own set, or not at all.
TEST(SendKey, TypedCharactersBeyondAsciiInTheTerminalsSet) {
  // `pc` is the code page byte typed, `dec` chooses between DEC's set and the PC's own, and an
  // empty `sent` means the character cannot be sent. In IBM mode 0x82 goes out as it is; in the
  // DEC set the same key becomes 0xE9, which needs the eighth bit and so is refused at level 100.
  struct Case {
    const char* name;
    uint8_t pc;
    uint16_t dec, level;
    std::string sent;
  } cases[] = {
      {"e acute, IBM mode", 0x82, 0, 200, "\x82"},
      {"e acute, DEC level 200", 0x82, 1, 200, "\xE9"},
      {"pound, DEC level 200", 0x9C, 1, 200, "\xA3"},
      {"u diaeresis, DEC level 200", 0x81, 1, 200, "\xFC"},
      {"A ring, DEC level 200", 0x8F, 1, 200, "\xC5"},
      {"y diaeresis has its own place", 0x98, 1, 200, "\xFD"},
      {"division sign: not in the set", 0xF6, 1, 200, ""},
      {"box drawing: not in the set", 0xC4, 1, 200, ""},
      {"e acute, DEC level 100: 7 bits", 0x82, 1, 100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Session s;
    s.open_line();
    s.ctx.settings.dec_charset = c.dec;
    s.ctx.settings.terminal_level = c.level;
    send_key(s.ctx, c.pc);
    EXPECT_EQ(s.sent(), c.sent);
    // A character that cannot be sent gives exactly one beep, so the user learns that the key was
    // dropped; one that is sent gives none.
    EXPECT_EQ(s.machine.beeps, c.sent.empty() ? 1 : 0);
  }
}

// The LF that newline mode adds after Enter must be echoed as well as sent, or the local display
// would differ from what the host received. The "A" typed first shows that an ordinary character
// gets no LF.
TEST(SendKey, EnterWithNewlineModeAndLocalEcho) {
  test::Session s;
  s.open_line();
  s.ctx.term.newline_mode = 1;
  s.ctx.kbd.local_echo = 1;
  send_key(s.ctx, 0x1E41);
  send_key(s.ctx, keys::kEnter);
  EXPECT_EQ(s.sent(), "A\r\n");
  std::string echoed;
  while (s.ctx.serial.ring.count()) echoed += char(comm_read_byte(s.ctx));
  EXPECT_EQ(echoed, "A\r\n");
}

// Three keys share one ring: Up echoes its whole sequence, the string "hi" on Alt-F1 leaves
// nothing, and Backspace echoes 0x08. The expected bytes therefore run from "\x1b[A" straight to
// "\x08". Slot 0 of `function_keys` belongs to Alt-F1 and slot 9 to Alt-F10.
TEST(SendKey, EchoOfSequencesButNotOfUserStrings) {
  test::Session s;
  s.open_line();
  s.ctx.kbd.local_echo = 1;
  std::strcpy(s.ctx.settings.function_keys[0], "hi");
  send_key(s.ctx, keys::kUp);
  send_key(s.ctx, keys::kAltF1);
  send_key(s.ctx, keys::kBackspace);
  std::string echoed;
  while (s.ctx.serial.ring.count()) echoed += char(comm_read_byte(s.ctx));
  EXPECT_EQ(echoed, "\x1b[A\x08");
}

// A caret and the character after it make one control code, and letter case does not matter: ^M
// and ^m are both CR. In "^[[A^m" the first two characters give Esc, "[A" is sent as written, and
// ^m gives CR. A caret at the very end, with nothing to pair with, sends NUL.
TEST(SendKey, UserStringsWithCarets) {
  struct Case {
    const char* text;
    // A std::string built with an explicit length, since two of the cases contain a NUL that would
    // cut a C string short.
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
    send_key(s.ctx, keys::kAltF10);  // Alt-F10
    EXPECT_EQ(s.sent(), c.bytes) << c.text;
  }
}

TEST(SendKey, BreakAndHold) {
  test::Session s;
  s.open_line();
  send_key(s.ctx, keys::kF5);
  // F5 switches the break condition on and then off again, so the line is not left in break.
  EXPECT_EQ(s.machine.line().breaks, (std::vector<bool>{true, false}));
  s.ctx.settings.status_line_on = 1;
  std::string during;
  // Hold waits inside `send_key`, so its text can only be seen from this callback. The first text
  // read is kept; later waits do not overwrite it.
  s.machine.on_wait = [&] {
    if (during.empty()) during = s.machine.row_text(1).substr(39, 6);
  };
  // Queued before Hold starts, because `send_key` does not return until a key ends it. Setting it
  // three ticks ahead leaves time for the callback to see "(Hold)" on the status line.
  s.machine.key(0x1E61, s.machine.tick_count() + 3);
  send_key(s.ctx, keys::kCtrlF1);
  EXPECT_EQ(during, "(Hold)");
  EXPECT_EQ(s.machine.row_text(1).substr(32, 15), "COM1 1200 8N1  ") << "the field it stood in";
  // This is the first look at the sent bytes in this session, so it also shows that F5 put no
  // character on the line.
  EXPECT_EQ(s.sent(), "") << "the key that ends Hold is discarded";
}

// A UTF-8 host is sent a typed character's UTF-8 bytes, whatever the
// level and set; the text the platform read with the key says which.
TEST(SendKey, TypedCharactersToAUtf8Host) {
  // `key` is the key code and `text` the Unicode character that came with it. With kTextChar the
  // character is known from `text` alone; with 0x0082 and no text, the code page byte still leads
  // to e acute. The euro, 0x20AC, splits into the bits 0010, 000010 and 101100, which give E2 82
  // AC.
  struct Case {
    const char* name;
    KeyCode key;
    uint32_t text;  // what the user's terminal sent, 0: none known
    bool utf8;
    std::string sent;
  } cases[] = {
      {"e acute", 0x0082, 0xE9, true, "\xC3\xA9"},
      {"e acute without the platform's text", 0x0082, 0, true, "\xC3\xA9"},
      {"euro", keys::kTextChar, 0x20AC, true, "\xE2\x82\xAC"},
      {"a wide character", keys::kTextChar, 0x65E5, true, "\xE6\x97\xA5"},
      {"4 bytes", keys::kTextChar, 0x1F600, true, "\xF0\x9F\x98\x80"},
      {"box drawing, not in DEC's set", 0x00C4, 0x2500, true, "\xE2\x94\x80"},
      {"ASCII is itself", 0x1E61, 0, true, "a"},
      {"off: e acute in DEC Multinational", 0x0082, 0xE9, false, "\xE9"},
      {"off: euro has no byte", keys::kTextChar, 0x20AC, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Session s;
    s.open_line();
    s.ctx.settings.utf8 = c.utf8;
    // The key goes in through the platform and out through `take_key`, so that its text is in
    // place when `send_key` asks for it. Passing `c.key` directly would test the key code without
    // the text.
    s.machine.key_event(KeyEvent{0, c.key, c.text});
    s.machine.poll();
    KeyCode k = s.ctx.plat.take_key();
    ASSERT_EQ(k, c.key);
    send_key(s.ctx, k);
    EXPECT_EQ(s.sent(), c.sent);
  }
}

// The echo must hold all three bytes of the euro, the same UTF-8 form the host is sent, and not a
// single byte from the terminal's set.
TEST(SendKey, LocalEchoOfAUtf8CharacterShowsIt) {
  test::Session s;
  s.open_line();
  s.ctx.settings.utf8 = 1;
  s.ctx.kbd.local_echo = 1;
  s.machine.key_event(KeyEvent{0, keys::kTextChar, 0x20AC});
  s.machine.poll();
  send_key(s.ctx, s.ctx.plat.take_key());
  std::string ring;
  while (s.ctx.serial.ring.count()) ring += char(comm_read_byte(s.ctx));
  EXPECT_EQ(ring, "\xE2\x82\xAC");
}

}  // namespace
}  // namespace orn
