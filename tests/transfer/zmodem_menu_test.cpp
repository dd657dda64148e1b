// ZMODEM as a user runs it, ORN inside tmux against lrzsz: both ways
// through the File menu (the peer on a pty pair behind the relay, with
// the flush shim), a sender's command refused at the question, and the
// auto-start when `sz FILE` is typed at a shell on an exec: line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/orn_pane.h"
#include "tests/support/pty_link.h"

namespace orn::test {
namespace {

// A fixed time long past: a received file that merely got the time it was written at could not
// match it.
constexpr long kTime = 1400000000;

void put(const std::string& path, const std::string& data) {
  write_file(path, data);
  // Access and modification time are both set, with zero nanoseconds, since mtime_of compares
  // whole seconds.
  struct timespec times[2] = {{kTime, 0}, {kTime, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Gives -1 when the file cannot be read, so a missing file fails the comparison with kTime.
long mtime_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_mtime) : -1;
}

// Members are destroyed in reverse order: ORN's tmux session goes first, then the directories and
// the relay, and last the pty pairs the relay was built on.
struct Menu : ::testing::Test {
  PtyPair a, b;
  std::unique_ptr<Relay> relay;
  TempDir peer_dir, orn_dir;
  std::unique_ptr<Tmux> orn;

  void start_orn() {
    ASSERT_TRUE(a.ok() && b.ok());
    relay = std::make_unique<Relay>(a, b);
    // The cd makes ORN's directory the current one, so a bare pattern or a received name resolves
    // there; exec puts ORN in the shell's place.
    orn = std::make_unique<Tmux>("cd " + Tmux::quote(orn_dir.path) + " && exec " + ORN_BINARY +
                                 " --com1 " + Tmux::quote(b.slave_path));
    ASSERT_TRUE(leave_startup(*orn)) << orn->capture();
    ASSERT_TRUE(orn->wait_for("Settings")) << orn->capture();
  }
  // Opens the File menu and runs the ZMODEM item `keys` picks.
  void item(const char* keys, const char* title) {
    // Each step waits for its text on the screen before the next key, as a key sent early could
    // reach the wrong window.
    orn->keys("M-f");
    ASSERT_TRUE(orn->wait_for("Zmodem Receive")) << orn->capture();
    orn->keys(keys);
    orn->keys("Enter");
    ASSERT_TRUE(orn->wait_for(title)) << orn->capture();
  }
  // Both directions' titles contain "File Transfer:", so its absence shows that the key closed the
  // window, whichever way the file went.
  void finish() {
    orn->keys("Enter");
    EXPECT_TRUE(orn->wait_until([](const std::string& s) {
      return s.find("File Transfer:") == std::string::npos;
    })) << orn->capture();
  }
};

TEST_F(Menu, SendToRz) {
  const std::string data = pattern_bytes(40000, 6);
  put(orn_dir.file("menu.bin"), data);
  PeerProcess rz(a, "rz -q", peer_dir.path);
  start_orn();
  item("z", "ZMODEM File Transfer: PC to Host");
  // ORN expands the pattern itself; menu.bin is the one file put in its directory.
  orn->type("*.bin");
  orn->keys("Enter");
  ASSERT_TRUE(orn->wait_for("Done. Press Any Key to Continue", 120)) << orn->capture();
  // Checked before finish(), while the transfer window with the file's name is still up.
  EXPECT_NE(orn->capture().find("menu.bin"), std::string::npos) << orn->capture();
  EXPECT_EQ(rz.wait(60), 0) << rz.log();
  finish();
  EXPECT_TRUE(read_file(peer_dir.file("menu.bin")) == data);
  EXPECT_EQ(mtime_of(peer_dir.file("menu.bin")), kTime);
}

// The file keeps the name it was sent under, long and in mixed case.
TEST_F(Menu, ReceiveFromSz) {
  const std::string data = pattern_bytes(40000, 7);
  put(peer_dir.file("LongFileName.data"), data);
  start_orn();
  // One z picks the send item, as in SendToRz; the second z moves on to the receive item.
  item("z z", "ZMODEM File Transfer: Host to PC");
  ASSERT_TRUE(orn->wait_for("? ")) << orn->capture();
  orn->type("b");
  ASSERT_TRUE(orn->wait_for("Press <Ctrl-X> to Cancel")) << orn->capture();
  // sz starts only once the receiver is up: its opening seen at the terminal would set off the
  // auto-start instead of testing the menu.
  PeerProcess sz(a, "sz -q LongFileName.data", peer_dir.path);
  ASSERT_TRUE(orn->wait_for("Done. Press Any Key to Continue", 120)) << orn->capture();
  EXPECT_NE(orn->capture().find("LongFileName.data"), std::string::npos) << orn->capture();
  EXPECT_EQ(sz.wait(60), 0) << sz.log();
  finish();
  EXPECT_TRUE(read_file(orn_dir.file("LongFileName.data")) == data);
  EXPECT_EQ(mtime_of(orn_dir.file("LongFileName.data")), kTime);
}

TEST_F(Menu, SendersCommandRefused) {
  start_orn();
  item("z z", "ZMODEM File Transfer: Host to PC");
  ASSERT_TRUE(orn->wait_for("? ")) << orn->capture();
  orn->type("b");
  ASSERT_TRUE(orn->wait_for("Press <Ctrl-X> to Cancel")) << orn->capture();
  // With -c sz sends a command, not a file. The relative name would make "ran" appear in the
  // directory of whichever side ran it, so both are checked at the end.
  PeerProcess sz(a, "sz -q -c 'touch ran'", peer_dir.path);
  ASSERT_TRUE(orn->wait_for("touch ran")) << orn->capture();
  orn->type("n");
  ASSERT_TRUE(orn->wait_for("Done. Press Any Key to Continue", 60)) << orn->capture();
  // Only the end of sz matters here, so its exit status is not compared.
  sz.wait(60);
  finish();
  EXPECT_FALSE(std::filesystem::exists(orn_dir.file("ran")));
  EXPECT_FALSE(std::filesystem::exists(peer_dir.file("ran")));
}

TEST(ZmodemAutostartE2e, TypingSzAtAShellStartsTheReceive) {
  TempDir host_dir, orn_dir;
  const std::string data = pattern_bytes(30000, 8);
  put(host_dir.file("auto.bin"), data);
  // The shell is ORN's line itself, with no pty pair or relay. The preload is set on the shell so
  // that the sz typed later inherits it.
  std::string shell =
      "exec:cd " + host_dir.path + " && LD_PRELOAD=" + ORN_FLUSH_SHIM + " exec /bin/sh";
  Tmux orn("cd " + Tmux::quote(orn_dir.path) + " && exec " + ORN_BINARY + " --com1 " +
           Tmux::quote(shell));
  ASSERT_TRUE(leave_startup(orn)) << orn.capture();
  ASSERT_TRUE(orn.wait_for("Settings")) << orn.capture();
  // Typed into ORN's terminal, this goes down the line to the shell; no menu is opened, so the
  // title awaited next can only come from the auto-start.
  orn.type("sz -q auto.bin");
  orn.keys("Enter");
  ASSERT_TRUE(orn.wait_for("ZMODEM File Transfer: Host to PC")) << orn.capture();
  ASSERT_TRUE(orn.wait_for("Done. Press Any Key to Continue", 60)) << orn.capture();
  orn.keys("Enter");
  EXPECT_TRUE(orn.wait_until([](const std::string& s) {
    return s.find("File Transfer:") == std::string::npos;
  })) << orn.capture();
  EXPECT_TRUE(read_file(orn_dir.file("auto.bin")) == data);
  EXPECT_EQ(mtime_of(orn_dir.file("auto.bin")), kTime);
}

}  // namespace
}  // namespace orn::test
