// Kermit through ORN's File menu, as a user runs it: the program inside
// tmux on one end of the link (pty pairs and the relay, the peer with the
// flush shim, as in the interop tests), C-Kermit on the other.
#include <gtest/gtest.h>

#include "tests/support/orn_pane.h"
#include "tests/support/pty_link.h"

namespace orn::test {
namespace {

// Holds one link for a test and brings ORN up to its open File menu. The order of the members
// matters: the relay is built on both pairs, so they come first, and ORN comes last so that it is
// destroyed before the directories and the line it uses. It starts only in start_orn(), which
// leaves a test time to put files in place.
struct MenuLink {
  PtyPair a, b;
  Relay relay{a, b};
  TempDir peer_dir, orn_dir;
  std::unique_ptr<Tmux> orn;

  void start_orn() {
    // The working directory and KERMIT_DIR are the same, so a bare name typed at the prompt and a
    // received file both belong to orn_dir.
    orn = std::make_unique<Tmux>("cd " + Tmux::quote(orn_dir.path) +
                                 " && KERMIT_DIR=" + Tmux::quote(orn_dir.path) + " exec " +
                                 ORN_BINARY + " --com1 " + Tmux::quote(b.slave_path));
  }
  // Opens the File menu once the start-up screen has gone.
  bool file_menu() {
    if (!leave_startup(*orn) || !orn->wait_for("Settings")) return false;
    orn->keys("M-f");
    return orn->wait_for("Kermit Receive");
  }
};

TEST(KermitMenu, ReceiveABinaryFileFromTheFileMenu) {
  MenuLink link;
  ASSERT_TRUE(link.a.ok() && link.b.ok());
  std::string data = pattern_bytes(200000, 3);
  write_file(link.peer_dir.file("menu.bin"), data);
  link.start_orn();
  ASSERT_TRUE(link.file_menu()) << link.orn->capture();
  // Down passes the first entry, the send one that the other test takes with Enter alone.
  link.orn->keys("Down Enter");
  ASSERT_TRUE(link.orn->wait_for("T)ext or B)inary")) << link.orn->capture();
  link.orn->keys("b");
  ASSERT_TRUE(link.orn->wait_for("Press <Esc> to Cancel")) << link.orn->capture();
  // The sender starts only now, when ORN is past its prompts.
  PeerProcess peer(link.a, "setsid -w -c kermit -Y -q -i -s menu.bin", link.peer_dir.path);
  ASSERT_TRUE(link.orn->wait_for("Done. Press Any Key to Continue", 90)) << link.orn->capture();
  std::string screen = link.orn->capture();
  EXPECT_NE(screen.find("menu.bin"), std::string::npos) << screen;
  EXPECT_NE(screen.find(std::to_string(data.size())), std::string::npos) << screen;
  EXPECT_EQ(peer.wait(30), 0) << peer.log();
  // Compared inside EXPECT_TRUE so that a mismatch does not print 200000 bytes.
  EXPECT_TRUE(read_file(link.orn_dir.file("menu.bin")) == data);
  link.orn->keys("Enter");
  EXPECT_TRUE(link.orn->wait_until(
      [](const std::string& s) { return s.find("KERMIT File Transfer") == std::string::npos; }));
}

TEST(KermitMenu, SendATextFileFromTheFileMenu) {
  MenuLink link;
  ASSERT_TRUE(link.a.ok() && link.b.ok());
  std::string crlf, lf;
  for (int i = 0; i < 2000; ++i) {
    std::string line = "line " + std::to_string(i) + " of the text";
    // The same line in both forms: text mode must turn ORN's CR LF into the peer's LF.
    crlf += line + "\r\n";
    lf += line + "\n";
  }
  write_file(link.orn_dir.file("notes.txt"), crlf);
  PeerProcess peer(link.a, "setsid -w -c kermit -Y -q -T -r", link.peer_dir.path);
  link.start_orn();
  ASSERT_TRUE(link.file_menu()) << link.orn->capture();
  link.orn->keys("Enter");
  ASSERT_TRUE(link.orn->wait_for("File Name:")) << link.orn->capture();
  link.orn->type("notes.txt");
  link.orn->keys("Enter");
  ASSERT_TRUE(link.orn->wait_for("T)ext or B)inary")) << link.orn->capture();
  link.orn->keys("t");
  ASSERT_TRUE(link.orn->wait_for("Done. Press Any Key to Continue", 90)) << link.orn->capture();
  EXPECT_EQ(peer.wait(30), 0) << peer.log();
  EXPECT_TRUE(read_file(link.peer_dir.file("notes.txt")) == lf);
}

}  // namespace
}  // namespace orn::test
