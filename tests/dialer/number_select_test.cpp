// The Number window: picking, Del, Esc, a stale selection, too few numbers.
#include <gtest/gtest.h>

#include "dialer/dialer.h"
#include "dialer/dialer_state.h"
#include "tests/dialer/modem_fixture.h"

namespace orn {
namespace {

using test::ModemSession;

// Feeds queued keys to select_number and checks its return value and the number and label it
// leaves in the dialer state. A PickCase row gives the selection before, the keys, and the state
// expected after; picked is true only where an entry was taken, so Esc gives false even when Del
// has changed the selection.
struct PickCase {
  const char* name;
  std::vector<KeyCode> keys;
  const char* selected_before;
  bool picked;
  const char* selected;
  const char* label;
};

TEST(NumberSelect, Keys) {
  // The old selection only sets the starting row and may be partial: "555-2" starts on 555-2000,
  // so one Down and Enter give 555-3000. "999" matches nothing and starts on the first.
  const PickCase cases[] = {
      {"enter_on_second", {keys::kDown, keys::kEnter}, "", true, "555-2000", "Second"},
      {"keypad_plus", {keys::kKeypadPlus}, "", true, "555-1000", "First host"},
      {"up_wraps_to_last", {keys::kUp, keys::kEnter}, "", true, "555-3000", ""},
      {"down_wraps_to_first",
       {keys::kDown, keys::kDown, keys::kDown, keys::kEnter},
       "",
       true,
       "555-1000",
       "First host"},
      {"starts_on_the_selection", {keys::kDown, keys::kEnter}, "555-2", true, "555-3000", ""},
      {"esc_keeps_the_choice", {keys::kDown, keys::kEsc}, "555-2000", false, "555-2000", "Kept"},
      {"del_then_esc_clears", {keys::kDel, keys::kEsc}, "555-2000", false, "", ""},
      {"stale_selection_starts_at_0", {keys::kEnter}, "999", true, "555-1000", "First host"},
      {"other_keys_do_nothing", {'x', keys::kF5, keys::kEnter}, "", true, "555-1000", "First host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModemSession s;
    s.set_numbers({"555-1000: First host", "555-2000:Second", "555-3000"});
    std::snprintf(s.ctx.dialer.selected_number, 41, "%s", c.selected_before);
    // "Kept" differs from the list's "Second", which shows that Esc leaves the label alone instead
    // of reading it again.
    std::snprintf(s.ctx.dialer.host_label, 41, "%s", c.selected_before[0] ? "Kept" : "");
    uint32_t at = s.machine.tick_count() + 1;
    // Keys are queued before the call at rising ticks, the first 6 ticks from now and the others 5
    // apart.
    for (KeyCode k : c.keys) s.machine.key(k, at += 5);
    EXPECT_EQ(select_number(s.ctx), c.picked);
    EXPECT_STREQ(s.ctx.dialer.selected_number, c.selected);
    EXPECT_STREQ(s.ctx.dialer.host_label, c.label);
    EXPECT_TRUE(s.seen("Numbers"));
  }
}

TEST(NumberSelect, TooFewNumbers) {
  for (int n : {0, 1}) {
    ModemSession s;
    s.set_numbers(n ? std::vector<std::string>{"123"} : std::vector<std::string>{});
    EXPECT_FALSE(select_number(s.ctx));
    EXPECT_TRUE(s.seen(n ? "There is only one number for this system!"
                         : "There are no numbers available!"));
    // The search is case-sensitive, so "numbers" in the message does not count as the window's
    // title.
    EXPECT_FALSE(s.seen("Numbers"));
  }
}

// The picked number is then the only one dialled, and its label is shown.
TEST(NumberSelect, PickedNumberIsDialled) {
  ModemSession s;
  s.set_numbers({"1:One", "2:Two"});
  s.machine.key(keys::kDown, s.machine.tick_count() + 2);
  s.machine.key(keys::kEnter, s.machine.tick_count() + 4);
  ASSERT_TRUE(select_number(s.ctx));
  // One result is enough: 10 reports a connection, which ends the dialling after the first call.
  s.results = {"10\r"};
  dial(s.ctx);
  std::vector<std::string> want = {"ATDT2"};
  EXPECT_EQ(s.dials(), want);
  EXPECT_TRUE(s.seen("Host: Two"));
}

}  // namespace
}  // namespace orn
