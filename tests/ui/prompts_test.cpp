// The line editor's keys on a drawn field, the question box and the
// message box: what they show, where, in which colours, and what they
// give back.
#include "ui/prompts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/ui/ui_fixture.h"
#include "ui/windows.h"

namespace orn {
namespace {

using test::Page;
using test::UiSession;

using keys::kCtrlU, keys::kEnter, keys::kEsc, keys::kF1, keys::kTab;
using Keys = std::vector<KeyCode>;

// Makes key codes with a zero scan code. The cast through uint8_t keeps a character above 0x7F
// from being sign-extended into the high byte.
std::vector<KeyCode> typed(const std::string& s) {
  std::vector<KeyCode> keys;
  for (char c : s) keys.push_back(static_cast<uint8_t>(c));
  return keys;
}

// Joins key lists so that a case can mix typed text with named keys; the left list is taken by
// value and returned with the right one added.
std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The result and the screen are stated apart because they can differ: Enter after typing HE over
// hello returns "HE", while the field still shows "HEllo".
struct EditCase {
  const char* name;
  int capacity;  // the field holds capacity - 1 characters in as many columns
  const char* initial;
  std::vector<KeyCode> keys;
  bool accepted;       // false: Esc, nullptr returned
  const char* result;  // the text in the buffer afterwards
  const char* shown;   // the field on screen, capacity - 1 columns
  int beeps;
};

// Enter cuts the text at the cursor only if the last change was typing; on an untouched field, or
// after a cursor move, it keeps the whole text. Tab keeps the whole text in either case, and both
// drop trailing blanks. A key that can do nothing beeps: with "ab", the third Right is already at
// the end.
TEST(LineEdit, EditingKeys) {
  const EditCase cases[] = {
      {"enter first keeps a pre-filled field as shown",
       10,
       "hello",
       {kEnter},
       true,
       "hello",
       "hello    ",
       0},
      {"enter first drops trailing blanks as tab does",
       10,
       "abc  ",
       {kEnter},
       true,
       "abc",
       "abc      ",
       0},
      {"ctrl-u then enter empties the field",
       10,
       "hello",
       {kCtrlU, kEnter},
       true,
       "",
       "         ",
       0},
      {"a key that only beeps leaves the field untouched: enter keeps it",
       10,
       "hello",
       {kF1, keys::kDown, kEnter},
       true,
       "hello",
       "hello    ",
       2},
      {"end moves to the end: enter keeps the text",
       10,
       "hello",
       {keys::kEnd, kEnter},
       true,
       "hello",
       "hello    ",
       0},
      {"left at the start beeps and touches nothing",
       10,
       "hello",
       {keys::kLeft, kEnter},
       true,
       "hello",
       "hello    ",
       1},
      {"after a move enter keeps the whole text", 10, "hello",
       Keys{keys::kRight, keys::kRight} + typed("L") + Keys{keys::kLeft, kEnter}, true, "heLlo",
       "heLlo    ", 0},
      {"typing after a move cuts again", 10, "hello",
       Keys{keys::kEnd, keys::kHome} + typed("J") + Keys{kEnter}, true, "J", "Jello    ", 0},
      {"right stops at the text's end", 10, "ab",
       Keys{keys::kRight, keys::kRight, keys::kRight} + typed("c") + Keys{kTab}, true, "abc",
       "abc      ", 1},
      {"delete takes the character under the cursor", 10, "abcd",
       Keys{keys::kRight, keys::kDel, keys::kEnd, keys::kDel, kTab}, true, "acd", "acd      ", 1},
      {"tab keeps the text without trailing blanks",
       10,
       "abc  ",
       {kTab},
       true,
       "abc",
       "abc      ",
       0},
      {"typing overwrites, tab keeps the rest", 10, "hello", typed("HE") + Keys{kTab}, true,
       "HEllo", "HEllo    ", 0},
      {"enter cuts at the cursor", 10, "hello", typed("HE") + Keys{kEnter}, true, "HE", "HEllo    ",
       0},
      {"backspace at the start beeps",
       10,
       "abc",
       {keys::kBackspace, kTab},
       true,
       "abc",
       "abc      ",
       1},
      {"a full field beeps", 4, "", typed("abcd") + Keys{kEnter}, true, "abc", "abc", 1},
      {"backspace moves the tail left", 10, "abcdef", typed("xy") + Keys{keys::kBackspace, kTab},
       true, "xcdef", "xcdef    ", 0},
      {"backspace at the end of typed text", 10, "", typed("abc") + Keys{keys::kBackspace, kEnter},
       true, "ab", "ab       ", 0},
      {"ctrl-u blanks the field", 10, "abc", typed("z") + Keys{kCtrlU} + typed("q") + Keys{kTab},
       true, "q", "q        ", 0},
      {"esc keeps what was typed", 10, "", typed("ab") + Keys{kEsc}, false, "ab", "ab       ", 0},
      {"other keys beep", 10, "", Keys{kF1, kTab}, true, "", "         ", 1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    UiSession s;
    std::string text = c.initial;
    // Foreground 7 on background 1 is attribute 0x17, which the check after the edit expects.
    set_colour(s.ctx, 7, 1);
    // The field is drawn here, blanks first and the initial text over them, because line_edit is
    // called on a field already on the screen.
    write_text_at(s.ctx, 10, 20, std::string(c.capacity - 1, ' ').c_str());
    write_text_at(s.ctx, 10, 20, c.initial);
    // line_edit is given no position: the field starts where the cursor stands.
    set_screen_cursor(s.ctx, 10, 20);
    s.type(c.keys);
    // The two numbers are the longest text and the width of the box; being equal here, the text
    // never needs to scroll.
    EXPECT_EQ(line_edit(s.ctx, text, c.capacity - 1, c.capacity - 1), c.accepted);
    EXPECT_EQ(text, c.result);
    // Columns count from 1 but the string from 0, so column 20 is index 19.
    EXPECT_EQ(s.m.row_text(10).substr(19, c.capacity - 1), c.shown);
    EXPECT_EQ(s.m.attr_at(10, 20), 0x17) << "echo keeps the field's colour";
    EXPECT_EQ(s.m.beeps, c.beeps);
  }
}

// A name longer than its box scrolls within it, with an arrow on the box's
// edge on each side where more of it lies, and is kept whole.
TEST(LineEdit, ALongNameScrollsWithinItsBox) {
  UiSession s;
  set_colour(s.ctx, 7, 1);
  draw_single_frame(s.ctx, 9, 21, 11, 54);  // 32 columns, 22..53
  set_screen_cursor(s.ctx, 10, 22);
  // The numbered parts make each stretch of the name different, so a box scrolled to the wrong
  // place cannot match. 196 characters and ".log" make 200.
  std::string name;
  for (int i = 0; name.size() < 200; ++i) name += "part" + std::to_string(i) + "-";
  name.resize(196);
  name += ".log";
  auto field = [&] { return s.m.row_text(10).substr(20, 34); };  // with both edges

  s.type(typed(name));
  s.type({keys::kHome});
  // Collected at each wait for a key, so the last two entries are the box after Home and after
  // End.
  std::vector<std::string> seen;
  // What the field shows between keys, each change once.
  s.m.on_wait = [&] {
    if (seen.empty() || seen.back() != field()) seen.push_back(field());
  };
  s.type({keys::kEnd, keys::kEnter});
  std::string text;
  ASSERT_TRUE(line_edit(s.ctx, text, 255, 32));
  EXPECT_EQ(text, name);
  // Guards the index size() - 2 below. After End the box holds the last 31 characters, from index
  // 169, and one blank: 32 columns.
  ASSERT_GE(seen.size(), 2u);
  // After Home: the start, more to the right.
  EXPECT_EQ(seen[seen.size() - 2], "\xb3" + name.substr(0, 32) + "\x10");
  // After End: the tail and a blank for the cursor, more to the left.
  EXPECT_EQ(seen.back(), "\x11" + name.substr(200 - 31) + " \xb3");
  EXPECT_EQ(s.m.beeps, 0);
}

TEST(LineEdit, AFullLongFieldBeepsAndCtrlUGivesTheBoxBack) {
  UiSession s;
  set_colour(s.ctx, 7, 1);
  draw_single_frame(s.ctx, 9, 21, 11, 54);
  set_screen_cursor(s.ctx, 10, 22);
  std::string text;
  // 300 keys for a limit of 255: the 45 that do not fit beep and are dropped.
  s.type(typed(std::string(300, 'x')) + Keys{kEnter});
  ASSERT_TRUE(line_edit(s.ctx, text, 255, 32));
  EXPECT_EQ(text, std::string(255, 'x'));
  EXPECT_EQ(s.m.beeps, 45);
  // The box's edges come back when the edit ends.
  EXPECT_EQ(s.m.row_text(10).substr(20, 34), "\xb3" + std::string(32, 'x') + "\xb3");

  // The first edit moved the cursor, so it is put back at the field's start before the same text
  // is edited again.
  set_screen_cursor(s.ctx, 10, 22);
  s.type({kCtrlU, 'a', kEnter});
  ASSERT_TRUE(line_edit(s.ctx, text, 255, 32));
  EXPECT_EQ(text, "a");
  // The literal is split after \xb3 because a hex escape takes in all the hex digits that follow,
  // and 'a' is one.
  EXPECT_EQ(s.m.row_text(10).substr(20, 34),
            "\xb3"
            "a" +
                std::string(31, ' ') + "\xb3");
  // The count runs on from the first edit, so still 45 means that the second one did not beep.
  EXPECT_EQ(s.m.beeps, 45);
}

// The answer is the key's character in upper case, so y and Y both give 'Y'; Esc and Enter come
// back as their own codes, 0x1B and 0x0D, for the caller to judge.
TEST(AskYesNo, AnswersAndTheBox) {
  struct Case {
    KeyCode key;
    uint8_t answer;
  } cases[] = {
      {0x1579, 'Y'}, {0x1559, 'Y'}, {0x316E, 'N'}, {keys::kEsc, 0x1B}, {keys::kEnter, 0x0D}};
  for (bool mono : {false, true}) {
    for (const Case& c : cases) {
      UiSession s(mono);
      // These give the mono box its attribute: 7 and 1 swapped are 0x71. On colour the box is
      // 0x4F.
      s.ctx.settings.fore_colour = 7;
      s.ctx.settings.back_colour = 1;
      s.fill_pattern();
      Page before = s.page();
      set_screen_cursor(s.ctx, 20, 33);
      s.type({c.key});
      EXPECT_EQ(ask_yes_no(s.ctx, "OK to End ORN Session (Y/N)"), c.answer);
      // key_code keeps the character as typed: for 0x1579 it is 0x79, a small y, although the
      // answer is 'Y'.
      EXPECT_EQ(s.ctx.key_code, c.key & 0xFF) << "the scan code is cleared";
      EXPECT_EQ(s.page(), before);
      // The machine counts from 0, so row 20 and column 33 read back as 19 and 32.
      EXPECT_EQ(s.m.cursor_row(), 19);
      EXPECT_EQ(s.m.cursor_col(), 32);
      const Page* shown = s.find_seen(9, 11, "OK to End ORN Session (Y/N)? ");
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(UiSession::ch(*shown, 7, 7), 201);
      EXPECT_EQ(UiSession::ch(*shown, 11, 45), 188);
      EXPECT_EQ(UiSession::attr(*shown, 9, 11), mono ? 0x71 : 0x4F) << "reversed terminal colours";
    }
  }
}

TEST(MessageBox, ShowsBeepsWaitsAndRestores) {
  // The box grows with its text, between right edges 45 and 80: 50 characters from column 10 end
  // at 59 and put the edge at 65, and 100 are cut.
  struct Case {
    std::string text;
    int right;
  } cases[] = {{"Short", 45}, {std::string(50, 'x'), 65}, {std::string(100, 'y'), 80}};
  for (bool mono : {false, true}) {
    for (const Case& c : cases) {
      UiSession s(mono);
      s.fill_pattern();
      // Unlike set_screen_cursor, row 12 here reads back as 12 in the machine's count from 0, one
      // row lower on the screen.
      set_cursor(s.ctx, 12, 40);
      cursor_show(s.ctx);
      Page before = s.page();
      s.m.key('a');  // typed before the box: discarded
      // Moves the next key 200 ticks on, so that 'b' arrives while the box is already waiting; 'a'
      // is there before it opens.
      s.next_key_at += 200;
      s.type({'b'});
      message_box(s.ctx, c.text.c_str());
      EXPECT_EQ(s.page(), before);
      EXPECT_GE(s.m.tick_count(), s.next_key_at) << "answered by the later key";
      KeyCode k;
      // No key is left over: the box discarded 'a' and used up 'b', so neither reaches what runs
      // next.
      EXPECT_FALSE(s.m.key_ready(k));
      EXPECT_EQ(s.m.beeps, 1);
      EXPECT_FALSE(s.m.cursor_hidden());
      EXPECT_EQ(s.m.cursor_row(), 12);
      EXPECT_EQ(s.m.cursor_col(), 39);
      const Page* shown = s.find_seen(9, 10, "Press any key to continue... ");
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(UiSession::ch(*shown, 5, 5), 201);
      EXPECT_EQ(UiSession::ch(*shown, 5, c.right), 187) << c.text.size();
      EXPECT_EQ(UiSession::ch(*shown, 11, c.right), 188);
      // The text has columns 10 to right - 1: with the edge at 80, 70 of the 100 characters are
      // shown.
      int shown_len = std::min<int>(static_cast<int>(c.text.size()), c.right - 10);
      EXPECT_EQ(UiSession::text(*shown, 7, 10, shown_len), c.text.substr(0, shown_len));
      EXPECT_EQ(UiSession::attr(*shown, 7, 10), mono ? 0x70 : 0x4F);
    }
  }
}

}  // namespace
}  // namespace orn
