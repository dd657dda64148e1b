// Host terminal bytes to PC keyboard events, as tables of cases.
#include "platform/linux/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orn::linuxhost {
namespace {

// Feeds bytes (then the Esc time-out when asked) and resolves keypad keys
// with the given Num Lock state, as the host does at delivery.
std::vector<DecodedKey> decode(KeyDecoder& d, const std::string& bytes, bool expire = true,
                               bool num_lock = true) {
  // Appended to by feed() and timeout() alike, so keys from both stand in order of arrival.
  std::vector<DecodedKey> out;
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  // A lone Esc, or a sequence cut short, gives no key until the time-out. With expire false those
  // bytes stay in d and join whatever is fed next.
  if (expire && d.pending()) d.timeout(out);
  // The decoder reports a keypad key only by its number, since its meaning hangs on Num Lock. The
  // code is worked out here, and bit 7 of the scan code already set (0x4F for a press, 0xCF for a
  // release) tells keypad_event() which of the two it was.
  for (auto& k : out)
    if (k.keypad != kKpNone)
      k.ev = keypad_event(k.keypad, k.mods_during, num_lock, (k.ev.scan & 0x80) != 0);
  return out;
}

// One row of a table: the bytes a terminal sends and the single key they must give.
struct Case {
  const char* what;
  std::string bytes;
  // Scan code in the high byte, character in the low one: 0x1E61 is scan 0x1E with 'a' (0x61). A
  // zero low byte means a key without a character, such as 0x3B00 for F1.
  KeyCode key;
  uint8_t mods;  // modifier bits held during delivery
};

// Codes are compared as four hex digits so that a failure prints 1E61 rather than 7777.
std::string hex(KeyCode k) {
  char b[8];
  snprintf(b, sizeof b, "%04X", k);
  return b;
}

// Runs each row on a fresh decoder, so bytes left over or modifiers held by one row cannot affect
// the next. Num Lock counts as on, decode()'s default.
void check_table(const std::vector<Case>& cases, bool kitty = false) {
  for (const Case& c : cases) {
    KeyDecoder d;
    // The terminal's answer to the kitty protocol query, fed first so that the row meets a decoder
    // that knows the protocol is there. It gives no key, so the result is not looked at.
    if (kitty) decode(d, "\x1b[?0u");
    auto out = decode(d, c.bytes);
    // Must be an ASSERT, as out[0] is read next. A failure leaves this function, so the later rows
    // of the same table are not run.
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(hex(out[0].ev.key), hex(c.key)) << c.what;
    // Bits outside kModMask are ignored: only the modifiers are compared.
    EXPECT_EQ(out[0].mods_during & kModMask, c.mods) << c.what;
  }
}

TEST(KeyDecoder, CharactersAndControlKeys) {
  // Shift has to be inferred from the character, because a plain terminal sends no modifier: '!'
  // is scan 0x02, the 1 key, with Shift held. Control characters work the same way: byte 0x01
  // becomes the A key, scan 0x1E, with Ctrl. The NUL row needs the counted string constructor,
  // since a literal would end at the NUL and feed nothing.
  check_table({
      {"a", "a", 0x1E61, 0},
      {"A", "A", 0x1E41, kModShift},
      {"z", "z", 0x2C7A, 0},
      {"1", "1", 0x0231, 0},
      {"0", "0", 0x0B30, 0},
      {"!", "!", 0x0221, kModShift},
      {"space", " ", 0x3920, 0},
      {"minus", "-", 0x0C2D, 0},
      {"underscore", "_", 0x0C5F, kModShift},
      {"backslash", "\\", 0x2B5C, 0},
      {"pipe", "|", 0x2B7C, kModShift},
      {"semicolon", ";", 0x273B, 0},
      {"quote", "'", 0x2827, 0},
      {"dquote", "\"", 0x2822, kModShift},
      {"backquote", "`", 0x2960, 0},
      {"tilde", "~", 0x297E, kModShift},
      {"comma", ",", 0x332C, 0},
      {"question", "?", 0x353F, kModShift},
      {"brace", "{", 0x1A7B, kModShift},
      {"Ctrl-A", "\x01", 0x1E01, kModCtrl},
      {"Ctrl-Z", "\x1a", 0x2C1A, kModCtrl},
      {"Ctrl-@", std::string(1, '\0'), 0x0300, kModCtrl},
      {"Ctrl-^", "\x1e", 0x071E, kModCtrl},
      {"Ctrl-_", "\x1f", 0x0C1F, kModCtrl},
      {"Ctrl-]", "\x1d", 0x1B1D, kModCtrl},
      {"Ctrl-J", "\n", 0x240A, kModCtrl},
      {"Backspace (DEL)", "\x7f", 0x0E08, 0},
      {"Ctrl-Backspace (BS)", "\x08", 0x0E7F, kModCtrl},
      {"Enter", "\r", 0x1C0D, 0},
      {"Tab", "\t", 0x0F09, 0},
      {"Shift-Tab", "\x1b[Z", 0x0F00, kModShift},
      {"Esc after the time-out", "\x1b", 0x011B, 0},
      {"e acute (UTF-8)", "\xc3\xa9", 0x0082, 0},
      {"pound sign (UTF-8)", "\xc2\xa3", 0x009C, 0},
  });
}

TEST(KeyDecoder, AltKeys) {
  // Alt codes have a zero low byte. Alt arrives as an ESC prefix or as the top bit: 0xF8 is 'x'
  // (0x78) plus 0x80. 0xE1 could also begin a UTF-8 character and ESC O a function key, so both
  // rows rely on the time-out in decode(). Some literals are split in two because "\x1bf" would be
  // read as one longer hex escape.
  check_table({
      {"Alt-x (ESC prefix)", "\x1bx", 0x2D00, kModAlt},
      {"Alt-f",
       "\x1b"
       "f",
       0x2100, kModAlt},
      {"Alt-X shifted", "\x1bX", 0x2D00, kModAlt | kModShift},
      {"Alt-1",
       "\x1b"
       "1",
       0x7800, kModAlt},
      {"Alt-9",
       "\x1b"
       "9",
       0x8000, kModAlt},
      {"Alt-0",
       "\x1b"
       "0",
       0x8100, kModAlt},
      {"Alt-=", "\x1b=", 0x8300, kModAlt},
      {"Alt-x (meta bit)", "\xf8", 0x2D00, kModAlt},
      {"Alt-a (meta bit, broken UTF-8 lead)", "\xe1", 0x1E00, kModAlt},
      {"Alt-O (ESC O then the time-out)", "\x1bO", 0x1800, kModAlt | kModShift},
      {"Ctrl-Alt-X", "\x1b\x18", 0x2D00, kModAlt},
  });
}

TEST(KeyDecoder, FunctionAndCursorKeys) {
  // The modifier parameter is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4, so ";5" is Ctrl, ";6"
  // Ctrl-Shift and ";7" Ctrl-Alt. Where several are held, Ctrl outranks Shift for PgUp, and
  // Alt-Shift falls back to the plain code. F11 still yields an event, though its key code is 0.
  check_table({
      {"F1 SS3", "\x1bOP", 0x3B00, 0},
      {"F4 SS3", "\x1bOS", 0x3E00, 0},
      {"F1 old xterm", "\x1b[11~", 0x3B00, 0},
      {"F1 Linux console", "\x1b[[A", 0x3B00, 0},
      {"F5", "\x1b[15~", 0x3F00, 0},
      {"F6", "\x1b[17~", 0x4000, 0},
      {"F10", "\x1b[21~", 0x4400, 0},
      {"Shift-F1", "\x1b[1;2P", 0x5400, kModShift},
      {"Shift-F10", "\x1b[21;2~", 0x5D00, kModShift},
      {"Ctrl-F1", "\x1b[1;5P", 0x5E00, kModCtrl},
      {"Ctrl-F10", "\x1b[21;5~", 0x6700, kModCtrl},
      {"Alt-F1", "\x1b[1;3P", 0x6800, kModAlt},
      {"Alt-F10", "\x1b[21;3~", 0x7100, kModAlt},
      {"Shift-F3 (CSI 1;2R)", "\x1b[1;2R", 0x5600, kModShift},
      {"Shift-F1 old SS3 form", "\x1bO2P", 0x5400, kModShift},
      {"F11 (no BIOS code)", "\x1b[23~", 0x0000, 0},
      {"Up CSI", "\x1b[A", 0x4800, 0},
      {"Up SS3", "\x1bOA", 0x4800, 0},
      {"Down", "\x1b[B", 0x5000, 0},
      {"Right", "\x1b[C", 0x4D00, 0},
      {"Left", "\x1b[D", 0x4B00, 0},
      {"Home CSI H", "\x1b[H", 0x4700, 0},
      {"Home CSI 1~", "\x1b[1~", 0x4700, 0},
      {"Home rxvt", "\x1b[7~", 0x4700, 0},
      {"End CSI F", "\x1b[F", 0x4F00, 0},
      {"End SS3", "\x1bOF", 0x4F00, 0},
      {"End CSI 4~", "\x1b[4~", 0x4F00, 0},
      {"PgUp", "\x1b[5~", 0x4900, 0},
      {"PgDn", "\x1b[6~", 0x5100, 0},
      {"Ins", "\x1b[2~", 0x5200, 0},
      {"Del", "\x1b[3~", 0x5300, 0},
      {"Ctrl-Left", "\x1b[1;5D", 0x7300, kModCtrl},
      {"Ctrl-Right", "\x1b[1;5C", 0x7400, kModCtrl},
      {"Ctrl-Home", "\x1b[1;5H", 0x7700, kModCtrl},
      {"Ctrl-End", "\x1b[1;5F", 0x7500, kModCtrl},
      {"Ctrl-PgUp", "\x1b[5;5~", 0x8400, kModCtrl},
      {"Ctrl-PgDn", "\x1b[6;5~", 0x7600, kModCtrl},
      {"Shift-PgUp (ORN's own code)", "\x1b[5;2~", keys::kShiftPgUp, kModShift},
      {"Shift-PgDn (ORN's own code)", "\x1b[6;2~", keys::kShiftPgDn, kModShift},
      {"Ctrl-Shift-PgUp is Ctrl-PgUp", "\x1b[5;6~", 0x8400, kModCtrl | kModShift},
      {"Alt-Shift-PgUp is PgUp", "\x1b[5;4~", 0x4900, kModAlt | kModShift},
      {"rxvt Shift-PgUp", "\x1b[5$", keys::kShiftPgUp, kModShift},
      {"Ctrl-Up (no BIOS code: plain Up)", "\x1b[1;5A", 0x4800, kModCtrl},
      {"Shift-Up", "\x1b[1;2A", 0x4800, kModShift},
      {"rxvt Ctrl-Left", "\x1bOd", 0x7300, kModCtrl},
      {"rxvt Shift-Del", "\x1b[3$", 0x5300, kModShift},
      {"xterm modifyOtherKeys Ctrl-Alt-a", "\x1b[27;7;97~", 0x1E00, kModAlt | kModCtrl},
  });
}

TEST(KeyDecoder, ApplicationKeypadWithNumLockOn) {
  // These pass through keypad_event() in decode(), so the digit comes from the Num Lock state
  // given there. That is why ESC [ E, sent when the terminal's own Num Lock is off, still gives
  // '5'.
  check_table({
      {"KP0", "\x1bOp", 0x5230, 0},
      {"KP1", "\x1bOq", 0x4F31, 0},
      {"KP2", "\x1bOr", 0x5032, 0},
      {"KP3", "\x1bOs", 0x5133, 0},
      {"KP4", "\x1bOt", 0x4B34, 0},
      {"KP5", "\x1bOu", 0x4C35, 0},
      {"KP6", "\x1bOv", 0x4D36, 0},
      {"KP7", "\x1bOw", 0x4737, 0},
      {"KP8", "\x1bOx", 0x4838, 0},
      {"KP9", "\x1bOy", 0x4939, 0},
      {"KP.", "\x1bOn", 0x532E, 0},
      {"KP-", "\x1bOm", 0x4A2D, 0},
      {"KP+", "\x1bOk", 0x4E2B, 0},
      {"KP*", "\x1bOj", 0x372A, 0},
      {"KP/", "\x1bOo", 0x352F, 0},
      {"KP Enter", "\x1bOM", 0x1C0D, 0},
      {"KP5 with the terminal's Num Lock off", "\x1b[E", 0x4C35, 0},
  });
}

TEST(KeyDecoder, KeypadFollowsTheBiosNumLock) {
  // num is the Num Lock state handed to keypad_event(), called directly here without a decoder.
  // Ctrl gives the Ctrl cursor codes whichever way Num Lock stands, and keypad 5 without Num Lock
  // has no code.
  struct {
    int kp;
    uint8_t mods;
    bool num;
    KeyCode key;
  } cases[] = {
      {kKp1, 0, false, 0x4F00},
      {kKp8, 0, false, 0x4800},
      {kKp0, 0, false, 0x5200},
      {kKpDot, 0, false, 0x5300},
      {kKp5, 0, false, 0x0000},
      {kKp7, 0, true, 0x4737},
      // Shift inverts Num Lock, as on the PC.
      {kKp7, kModShift, true, 0x4700},
      {kKp7, kModShift, false, 0x4737},
      {kKp4, kModCtrl, true, 0x7300},
      {kKp9, kModCtrl, false, 0x8400},
  };
  for (auto& c : cases) {
    KeyEvent ev = keypad_event(c.kp, c.mods, c.num, false);
    EXPECT_EQ(hex(ev.key), hex(c.key)) << "keypad " << c.kp << " num " << c.num;
  }
  // A release is the scan code plus 0x80, 0x4F + 0x80 = 0xCF, and carries no key code even with
  // Num Lock on.
  KeyEvent rel = keypad_event(kKp1, 0, true, true);
  EXPECT_EQ(rel.scan, 0xCF);
  EXPECT_EQ(rel.key, 0);
}

TEST(KeyDecoder, KittyReports) {
  // The form is code;modifiers:event, the modifiers again being 1 plus a bit sum in which Caps
  // Lock is 64 and Num Lock 128. So 65 turns 'a' into 'A' without reporting Shift, and 129 changes
  // nothing for a letter. The code is that of the unshifted key: 49;2 is the 1 key with Shift,
  // which must come out as '!'.
  check_table(
      {
          {"a", "\x1b[97u", 0x1E61, 0},
          {"A (shift)", "\x1b[97;2u", 0x1E41, kModShift},
          {"a with Caps Lock", "\x1b[97;65u", 0x1E41, 0},
          {"a with Num Lock", "\x1b[97;129u", 0x1E61, 0},
          {"Ctrl-a", "\x1b[97;5u", 0x1E01, kModCtrl},
          {"Alt-x", "\x1b[120;3u", 0x2D00, kModAlt},
          {"Ctrl-h is not Backspace", "\x1b[104;5u", 0x2308, kModCtrl},
          {"Esc", "\x1b[27u", 0x011B, 0},
          {"Enter", "\x1b[13u", 0x1C0D, 0},
          {"Ctrl-Enter", "\x1b[13;5u", 0x1C0A, kModCtrl},
          {"Backspace", "\x1b[127u", 0x0E08, 0},
          {"Ctrl-Backspace", "\x1b[127;5u", 0x0E7F, kModCtrl},
          {"Shift-Tab", "\x1b[9;2u", 0x0F00, kModShift},
          {"1 with shift: !", "\x1b[49;2u", 0x0221, kModShift},
          {"Alt-1", "\x1b[49;3u", 0x7800, kModAlt},
          {"KP1 (Num Lock on)", "\x1b[57400;129u", 0x4F31, 0},
          {"KP_END is keypad 1 too", "\x1b[57424u", 0x4F31, 0},
          {"KP.", "\x1b[57409u", 0x532E, 0},
          {"KP Enter", "\x1b[57414u", 0x1C0D, 0},
          {"KP-", "\x1b[57412u", 0x4A2D, 0},
          {"KP*", "\x1b[57411u", 0x372A, 0},
          {"Up with event type", "\x1b[1;1:1A", 0x4800, 0},
          {"F5 press", "\x1b[15;1:1~", 0x3F00, 0},
          {"Alt-F2", "\x1b[1;3Q", 0x6900, kModAlt},
          {"Shift-PgUp press", "\x1b[5;2:1~", keys::kShiftPgUp, kModShift},
          {"e acute as a code point", "\x1b[233u", 0x0082, 0},
      },
      true);
}

TEST(KeyDecoder, KittyLockKeysAndReleases) {
  // Both halves are checked because a lock key or a release has only a scan code, its key being 0.
  // Event type 3 is a release and sets bit 7: 0x1E becomes 0x9E. Type 2, a repeat, looks just like
  // a press.
  struct {
    const char* what;
    std::string bytes;
    uint8_t scan;
    KeyCode key;
  } cases[] = {
      {"Caps Lock press", "\x1b[57358u", 0x3A, 0},
      {"Caps Lock release", "\x1b[57358;1:3u", 0xBA, 0},
      {"Num Lock press", "\x1b[57360;129u", 0x45, 0},
      {"Num Lock release", "\x1b[57360;1:3u", 0xC5, 0},
      {"Scroll Lock press", "\x1b[57359u", 0x46, 0},
      {"a release", "\x1b[97;1:3u", 0x9E, 0},
      {"Up release", "\x1b[1;1:3A", 0xC8, 0},
      {"KP1 release", "\x1b[57400;1:3u", 0xCF, 0},
      {"repeat is a press", "\x1b[97;1:2u", 0x1E, 0x1E61},
  };
  for (auto& c : cases) {
    KeyDecoder d;
    // The report goes through the same decoder as the case, since what the terminal supports is
    // remembered there.
    decode(d, "\x1b[?15u");
    ASSERT_TRUE(d.kitty_reported());
    auto out = decode(d, c.bytes);
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(out[0].ev.scan, c.scan) << c.what;
    EXPECT_EQ(hex(out[0].ev.key), hex(c.key)) << c.what;
  }
}

TEST(KeyDecoder, KittyModifierKeysAreHeldUntilReleased) {
  KeyDecoder d;
  decode(d, "\x1b[?15u");
  // Left Ctrl goes down, c is pressed under it, then Ctrl comes up, all in one read. Each event
  // must carry the state as it stood at that point, not the state at the end of the read.
  auto out = decode(d, "\x1b[57442;5u\x1b[99;5u\x1b[57442;1:3u");
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].ev.scan, 0x1D);
  // Ctrl is still held after its own press and after the c; only its release, scan 0x1D + 0x80 =
  // 0x9D, clears it.
  EXPECT_EQ(out[0].mods_after, kModCtrl);
  EXPECT_EQ(hex(out[1].ev.key), "2E03");  // Ctrl-C
  EXPECT_EQ(out[1].mods_after, kModCtrl);
  EXPECT_EQ(out[2].ev.scan, 0x9D);
  EXPECT_EQ(out[2].mods_after, 0);
}

TEST(KeyDecoder, LegacyModifiersLastOneKey) {
  KeyDecoder d;
  // Ctrl-Left in the old form. No release will ever follow, so Ctrl must be in force for this key
  // and dropped right after, or it would stick to the next one.
  auto out = decode(d, "\x1b[1;5D");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].mods_during, kModCtrl);
  EXPECT_EQ(out[0].mods_after, 0);
}

TEST(KeyDecoder, EscTimeoutTellsEscFromAlt) {
  KeyDecoder d;
  std::vector<DecodedKey> out;
  // Fed directly, not through decode(), which would run the time-out and settle the question at
  // once.
  d.feed(reinterpret_cast<const uint8_t*>("\x1b"), 1, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.pending());
  // The letter comes before the timer: Alt-x.
  d.feed(reinterpret_cast<const uint8_t*>("x"), 1, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].ev.key, 0x2D00);
  EXPECT_FALSE(d.pending());
  // The timer first: Esc, then a plain x.
  out.clear();
  // With timeout() between the two bytes the same input gives two keys, 0x011B and 0x2D78, instead
  // of the one Alt-x.
  d.feed(reinterpret_cast<const uint8_t*>("\x1b"), 1, out);
  d.timeout(out);
  d.feed(reinterpret_cast<const uint8_t*>("x"), 1, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].ev.key, 0x011B);
  EXPECT_EQ(out[1].ev.key, 0x2D78);
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAndRuns) {
  KeyDecoder d;
  std::vector<DecodedKey> out;
  // One byte per feed() and no time-out at all, so every key must be settled by the bytes alone:
  // Ctrl-Left, a, b, Esc, Up.
  for (char c : std::string("\x1b[1;5Dab\x1b\x1b[A"))
    d.feed(reinterpret_cast<const uint8_t*>(&c), 1, out);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].ev.key, 0x7300);
  EXPECT_EQ(out[1].ev.key, 0x1E61);
  EXPECT_EQ(out[2].ev.key, 0x3062);
  EXPECT_EQ(out[3].ev.key, 0x011B);  // Esc Esc: the first was a key
  EXPECT_EQ(out[4].ev.key, 0x4800);
}

TEST(KeyDecoder, TerminalRepliesAreNotKeys) {
  KeyDecoder d;
  // A device attributes reply. It is noted in attributes_reported() and must not set the kitty
  // flag, which only the "?...u" reply below does.
  auto out = decode(d, "\x1b[?1;2c");
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.attributes_reported());
  EXPECT_FALSE(d.kitty_reported());
  out = decode(d, "\x1b[?31u");
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.kitty_reported());
}

TEST(KeyDecoder, OverlongOrBrokenSequencesAreDropped) {
  KeyDecoder d;
  // A sequence of 200 digits, far longer than any real key sends, followed by a plain x.
  std::string junk = "\x1b[" + std::string(200, '1') + "~x";
  auto out = decode(d, junk);
  // Only the last key is pinned down: the x must come through whatever the long sequence gave.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().ev.key, 0x2D78);  // the decoder recovers
  // A carriage return in the middle of a sequence ends it. The unfinished part gives no key, and
  // Enter and y both survive.
  out = decode(d, "\x1b[1\ry");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].ev.key, 0x1C0D);
  EXPECT_EQ(out[1].ev.key, 0x1579);
}

// A typed character beyond ASCII carries itself (for a UTF-8 host) and the
// PC code page byte that shows it, or ORN's kTextChar where there is none.
TEST(KeyDecoder, TypedCharactersCarryTheirText) {
  // text is the Unicode code point: the bytes C3 A9 give 0xE9, while key holds the code page byte
  // 0x82 with a zero scan code.
  struct {
    const char* what;
    std::string bytes;
    KeyCode key;
    uint32_t text;
  } cases[] = {
      {"e acute", "\xc3\xa9", 0x0082, 0xE9},
      {"euro: not in the PC code page", "\xe2\x82\xac", keys::kTextChar, 0x20AC},
      {"a wide character", "\xe6\x97\xa5", keys::kTextChar, 0x65E5},
      {"4 bytes", "\xf0\x9f\x98\x80", keys::kTextChar, 0x1F600},
      {"kitty: euro as a code point", "\x1b[?0u\x1b[8364u", keys::kTextChar, 0x20AC},
      {"ASCII has no text", "a", 0x1E61, 0},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    // The kitty row puts the terminal's report and the key in one string. The report gives no
    // event, so one key is still expected.
    auto out = decode(d, c.bytes);
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(hex(out[0].ev.key), hex(c.key)) << c.what;
    EXPECT_EQ(out[0].ev.text, c.text) << c.what;
  }
}

}  // namespace
}  // namespace orn::linuxhost
