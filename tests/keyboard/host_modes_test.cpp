// The keys as the host's modes leave them: the 7- or 8-bit introducers a
// host chose, and VT52 keypad modes.
#include <gtest/gtest.h>

#include <string>

#include "keyboard/send_key.h"
#include "terminal/terminal_state.h"
#include "tests/terminal/fixture.h"

namespace orn::test {
namespace {

const std::string kEsc = "\x1b";
const std::string kCsi = "\x1b[";
const std::string k8Csi = "\x9b";

TEST(Levels, KeysFollowTheIntroducers) {
  Term t;
  t.feed(kEsc + " G");
  send_key(t.ctx, keys::kUp);
  send_key(t.ctx, keys::kF1);
  EXPECT_EQ(t.replies(),
            "\x9b"
            "A\x8fP");
  t.feed(kEsc + " F");
  send_key(t.ctx, keys::kUp);
  EXPECT_EQ(t.replies(), kCsi + "A");
  t.feed(kEsc + " G");
  t.ctx.settings.terminal_level = 100;  // a settings change keeps the introducers
  send_key(t.ctx, keys::kUp);
  EXPECT_EQ(t.replies(), k8Csi + "A");
}

TEST(Vt52, IdentifyKeypadModesAndLeaving) {
  Term t;
  t.feed(kEsc + " G" + kCsi + "?2l" + kEsc + "Z");
  EXPECT_EQ(t.replies(), "\x1b/Z");
  t.feed(kEsc + "=");
  EXPECT_EQ(t.ctx.kbd.keypad_application, 1);
  send_key(t.ctx, keys::kKeypad5);
  send_key(t.ctx, keys::kUp);
  EXPECT_EQ(t.replies(),
            "\x1b?u\x1b"
            "A");
  t.feed(kEsc + ">");
  EXPECT_EQ(t.ctx.kbd.keypad_application, 0);
  t.feed(kEsc + "<");
  EXPECT_EQ(t.ctx.settings.terminal_level, 200);
  t.feed(kEsc + "Z");
  EXPECT_EQ(t.replies(), kCsi + "?62;2;6;9c");
}

}  // namespace
}  // namespace orn::test
