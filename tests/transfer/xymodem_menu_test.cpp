// XMODEM and YMODEM through ORN's File menu, as a user runs them: the
// program inside tmux on one end of the link (pty pairs and the relay,
// the peer with the flush shim, as in the interop tests), lrzsz on the
// other.  Each case picks its item with the protocol letter, answers the
// dialog's questions and waits for "Done."; the files are then compared.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/orn_pane.h"
#include "tests/support/pty_link.h"

namespace orn::test {
namespace {

struct MenuCase {
  const char* name;
  const char* item_keys;  // after Alt-F
  const char* title;
  const char* typed;   // into the name field, or nullptr when not asked
  const char* answer;  // to the question, or nullptr
  const char* peer;
  bool orn_sends;
  const char* shown;  // the name in the panel
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name << ", peer " << c.peer; }

// Names are shown and stored as typed or sent; a typed name in another
// case finds the one file it matches.
const MenuCase kMenuCases[] = {
    {"XmodemSend", "x", "XMODEM File Transfer: PC to Host", "MENU.BIN", "l", "rx -c menu.bin", true,
     "MENU.BIN"},
    {"XmodemReceive", "x x", "XMODEM File Transfer: Host to PC", "Menu.Bin", "y", "sx -k menu.bin",
     false, "Menu.Bin"},
    {"YmodemSend", "y", "YMODEM File Transfer: PC to Host", "*.bin", "l", "rb", true, "menu.bin"},
    {"YmodemReceive", "y y", "YMODEM File Transfer: Host to PC", nullptr, nullptr, "sb menu.bin",
     false, "menu.bin"},
};

class XYModemMenu : public testing::TestWithParam<MenuCase> {};

TEST_P(XYModemMenu, TransferFromTheFileMenu) {
  const MenuCase& c = GetParam();
  PtyPair a, b;
  ASSERT_TRUE(a.ok() && b.ok());
  Relay relay(a, b);
  TempDir peer_dir, orn_dir;
  const std::string data = pattern_bytes(30000, 5);
  const long mtime = 1400000000;
  std::string source = (c.orn_sends ? orn_dir : peer_dir).file("menu.bin");
  write_file(source, data);
  struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  ::utimensat(AT_FDCWD, source.c_str(), times, 0);
  std::unique_ptr<PeerProcess> peer;
  // A receiving peer waits for ORN; a sending one starts once ORN's panel
  // is up, as a user would start it.
  if (c.orn_sends) peer = std::make_unique<PeerProcess>(a, c.peer, peer_dir.path);
  Tmux orn("cd " + Tmux::quote(orn_dir.path) + " && exec " + ORN_BINARY + " --com1 " +
           Tmux::quote(b.slave_path));
  ASSERT_TRUE(leave_startup(orn)) << orn.capture();
  ASSERT_TRUE(orn.wait_for("Settings")) << orn.capture();
  orn.keys("M-f");
  ASSERT_TRUE(orn.wait_for("Xmodem Receive")) << orn.capture();
  orn.keys(c.item_keys);
  orn.keys("Enter");
  ASSERT_TRUE(orn.wait_for(c.title)) << orn.capture();
  if (c.typed) {
    orn.type(c.typed);
    orn.keys("Enter");
  }
  if (c.answer) {
    ASSERT_TRUE(orn.wait_for("? ")) << orn.capture();
    orn.type(c.answer);
  }
  ASSERT_TRUE(orn.wait_for("Press <Ctrl-X> to Cancel")) << orn.capture();
  if (!c.orn_sends) peer = std::make_unique<PeerProcess>(a, c.peer, peer_dir.path);
  ASSERT_TRUE(orn.wait_for("Done. Press Any Key to Continue", 120)) << orn.capture();
  std::string screen = orn.capture();
  EXPECT_EQ(peer->wait(60), 0) << peer->log();
  orn.keys("Enter");
  EXPECT_TRUE(orn.wait_until([](const std::string& s) {
    return s.find("File Transfer:") == std::string::npos;
  })) << orn.capture();

  const bool batch = c.name[0] == 'Y';
  std::string got;
  if (c.orn_sends)
    got = read_file(peer_dir.file("menu.bin"));
  else
    got = read_file(orn_dir.file(batch ? "menu.bin" : c.typed));
  if (batch) {
    EXPECT_TRUE(got == data);
    struct stat st;
    std::string arrived = (c.orn_sends ? peer_dir : orn_dir).file("menu.bin");
    ASSERT_EQ(::stat(arrived.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, mtime);
  } else {
    // Whole blocks: the data, then the sender's padding.
    ASSERT_GE(got.size(), data.size());
    EXPECT_TRUE(got.compare(0, data.size(), data) == 0);
    EXPECT_EQ(got.size() % 128, 0u);
  }
  EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, XYModemMenu, testing::ValuesIn(kMenuCases),
                         [](const testing::TestParamInfo<MenuCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace orn::test
