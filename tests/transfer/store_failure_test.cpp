// A receive that cannot store its file, against the real senders over a
// pty pair: the verdict is "Failed." with the system's reason, the sender
// is told and ends, and none of the rest of its stream is left for the
// terminal (the host's shell would read the terminal's answers to it).
// And on the test machine: a file removed before its end is no success.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/context.h"
#include "serial/comm.h"
#include "tests/support/full_disk.h"
#include "tests/support/pty_link.h"
#include "tests/transfer/protocol_peers.h"
#include "transfer/engines.h"
#include "transfer/run_transfer.h"

namespace orn::test {
namespace {

constexpr int kLimit = 120;
constexpr size_t kFileSize = 200 * 1024;  // more than the full disk holds

struct PeerCase {
  const char* name;
  int protocol;
  const char* sender;  // the command line; the file is data.bin
};

constexpr PeerCase kSenders[] = {
    {"ZMODEM from sz", kProtoZmodem, "sz data.bin"},
    {"YMODEM from sb", kProtoYmodem, "sb -k data.bin"},
    {"XMODEM from sx", kProtoXmodem, "sx -k data.bin"},
    {"Kermit from C-Kermit", kProtoKermit, "setsid -w -c kermit -Y -q -i -s data.bin"},
};

enum class Folder { kFull, kReadOnly };

struct FolderCase {
  const char* name;
  Folder kind;
  const char* reason;
};

constexpr FolderCase kFolders[] = {
    {"a disk that fills", Folder::kFull, "Disk Full"},
    {"a read-only folder", Folder::kReadOnly, "Read-only folder"},
};

// What the terminal would take from the ring after the transfer.
std::string left_for_terminal(Context& ctx) {
  std::string s;
  for (int b; (b = comm_read_byte(ctx)) <= 0xFF;) s += static_cast<char>(b);
  return s;
}

TEST(StoreFailure, TheSenderIsStoppedAndTheReasonShown) {
  for (const FolderCase& f : kFolders) {
    for (const PeerCase& p : kSenders) {
      SCOPED_TRACE(std::string(p.name) + " into " + f.name);
      FullDisk disk;
      if (!disk.ok()) GTEST_SKIP() << "a small tmpfs needs root";
      if (f.kind == Folder::kReadOnly &&
          ::mount(nullptr, disk.dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "remount";
      PtyPair a, b;
      Relay relay(a, b);
      TempDir peer_dir;
      write_file(peer_dir.file("data.bin"), pattern_bytes(kFileSize, 7));
      HostRig rig;
      std::string error;
      ASSERT_TRUE(rig.open(b.slave_path, error)) << error;
      char cwd[4096];
      ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
      ASSERT_EQ(::chdir(disk.dir.c_str()), 0);
      setenv("KERMIT_DIR", disk.dir.c_str(), 1);
      PeerProcess peer(a, p.sender, peer_dir.path);
      TransferOutcome out;
      {
        Watchdog dog(kLimit);
        out = run_transfer(rig.ctx(), p.protocol, false, {.name = disk.path("data.bin")});
      }
      unsetenv("KERMIT_DIR");
      EXPECT_EQ(::chdir(cwd), 0);
      EXPECT_FALSE(out.done);
      EXPECT_EQ(out.note.rfind(f.reason, 0), 0u) << out.note;
      EXPECT_NE(peer.wait(30), -1) << "the sender was left running";
      std::string rest = left_for_terminal(rig.ctx());
      EXPECT_TRUE(rest.empty()) << rest.size() << " bytes of the stream left for the terminal";
    }
  }
}

// The file went (its folder was removed, or the file itself) while the
// sender's last blocks came: every byte arrived, but nowhere the user can
// find it.
TEST(StoreFailure, AFileRemovedBeforeItsEndIsNoSuccess) {
  TransferSession s;
  const std::string data = pattern_bytes(2048, 4);
  std::string h = "gone.bin";
  h += '\0';
  h += "2048 0";
  SendingPeer peer(
      s, {frame(0, padded(h, 128)), frame(1, data.substr(0, 1024)), frame(2, data.substr(1024)),
          std::string(1, kEot), std::string(1, kEot), frame(0, std::string(128, '\0'))});
  auto look = s.machine.on_wait;
  s.machine.on_wait = [&] {
    if (peer.sends == 3) ::unlink("gone.bin");
    look();
  };
  TransferOutcome out = run_transfer(s.ctx, kProtoYmodem, false, {});
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.note, "File gone: gone.bin not stored");
}

// A sender at its EOT (as sb) reads no CAN: it sends the EOT again for any
// answer but ACK and gives up after ten.  Each is answered, so it leaves
// and its shell's prompt reaches the terminal.
TEST(StoreFailure, ASenderAtItsEotIsAnsweredUntilItLeaves) {
  TransferSession s;
  const std::string data = pattern_bytes(1024, 5);
  std::string h = "gone.bin";
  h += '\0';
  h += "1024 0";
  const std::string eot(1, kEot), prompt = "\r\n$ ";
  SendingPeer peer(
      s, {frame(0, padded(h, 128)), frame(1, data), eot, eot, frame(0, std::string(128, '\0'))});
  auto look = s.machine.on_wait;
  size_t seen = 0;
  int tries = 0;
  s.machine.on_wait = [&] {
    if (peer.sends == 3) ::unlink("gone.bin");
    look();
    if (peer.sends < 4) return;
    std::string out = s.machine.line_out();
    bool answered = out.find(kCan, seen) != std::string::npos;
    seen = out.size();
    if (!answered) return;
    if (++tries < 10)
      s.machine.line_in(eot);
    else if (tries == 10)
      s.machine.line_in(prompt);
  };
  TransferOutcome out = run_transfer(s.ctx, kProtoYmodem, false, {});
  EXPECT_FALSE(out.done);
  EXPECT_EQ(tries, 10);
  EXPECT_EQ(left_for_terminal(s.ctx), prompt);
}

}  // namespace
}  // namespace orn::test
