// ORN's XMODEM and YMODEM engines against the lrzsz programs, both ways,
// over two pseudo-terminals joined by the relay (tests/support/pty_link.h;
// the peers run with the flush shim, since their tcflush on a pty would
// throw away bytes a real line would not have delivered yet or would
// already have sent).  Every file is compared byte for byte; batch names,
// lengths and times are checked on arrival.  The faulty-link runs drop,
// double or corrupt one byte in 20,000: a file either arrives whole or the
// transfer fails with the part received kept, never a wrong file reported
// as done.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "core/context.h"
#include "tests/support/pty_link.h"
#include "transfer/engines.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_state.h"

namespace orn {
namespace {

using test::HostRig;
using test::PeerProcess;
using test::PtyPair;
using test::Relay;
using test::TempDir;

constexpr int kLimit = 240;  // seconds: a fail-safe far beyond a run

// ORN's end in its own directory (the current one, where received files
// land), the peer's in another.
struct Link {
  explicit Link(long one_in = 0, unsigned seed = 1) : relay(a, b, one_in, seed) {
    if (::getcwd(old_cwd, sizeof old_cwd) == nullptr) old_cwd[0] = 0;
    if (::chdir(orn_dir.path.c_str()) != 0) ADD_FAILURE() << "chdir";
    std::string error;
    if (!rig.open(b.slave_path, error)) ADD_FAILURE() << error;
  }
  ~Link() {
    if (old_cwd[0] && ::chdir(old_cwd) != 0) ADD_FAILURE() << "chdir back";
  }
  Context& ctx() { return rig.ctx(); }

  PtyPair a, b;
  Relay relay;
  TempDir orn_dir, peer_dir;
  HostRig rig;
  char old_cwd[4096];
};

long mtime_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_mtime) : -1;
}

// An XMODEM receive keeps whole blocks: the data, then the sender's
// padding up to a multiple of 128.
void expect_padded(const std::string& got, const std::string& data, char pad) {
  ASSERT_GE(got.size(), data.size());
  EXPECT_EQ(got.size() % 128, 0u);
  EXPECT_LT(got.size() - data.size(), 1024u);
  EXPECT_TRUE(got.compare(0, data.size(), data) == 0) << "data differs";
  EXPECT_EQ(got.substr(data.size()), std::string(got.size() - data.size(), pad));
}

struct XmodemCase {
  const char* name;
  const char* peer;  // command line; the file is data.bin
  int block_size;    // ORN sending; 0: ORN receives
  int use_crc;       // ORN receiving
  size_t length;
};

TEST(XmodemInterop, WithLrzszBothWays) {
  const XmodemCase cases[] = {
      {"orn sends 128 checksum", "rx data.bin", 128, 0, 20000},
      {"orn sends 128 crc", "rx -c data.bin", 128, 0, 20000},
      {"orn sends 1k crc", "rx -c data.bin", 1024, 0, 150000},
      {"orn receives checksum", "sx data.bin", 0, 0, 20000},
      {"orn receives crc", "sx data.bin", 0, 1, 20000},
      {"orn receives 1k crc", "sx -k data.bin", 0, 1, 150001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Link link;
    const std::string data = test::pattern_bytes(c.length);
    const bool orn_sends = c.block_size != 0;
    if (orn_sends)
      test::write_file("data.bin", data);
    else
      test::write_file(link.peer_dir.file("data.bin"), data);
    PeerProcess peer(link.a, c.peer, link.peer_dir.path);
    int ok;
    {
      test::Watchdog dog(kLimit);
      std::FILE* f = std::fopen("data.bin", orn_sends ? "rb" : "wb");
      ASSERT_NE(f, nullptr);
      ok = orn_sends ? run_transfer(link.ctx(), kProtoXmodem, true,
                                    {.block_size = c.block_size, .file = f})
                               .result == TransferResult::kCompleted
                     : run_transfer(link.ctx(), kProtoXmodem, false,
                                    {.use_crc = c.use_crc != 0, .file = f})
                               .result == TransferResult::kCompleted;
      std::fclose(f);
    }
    EXPECT_EQ(ok, 1);
    // The sender's banner cost a retry; a good file leaves no error shown.
    EXPECT_STREQ(link.ctx().transfer.xmodem.text, "");
    EXPECT_EQ(peer.wait(kLimit), 0) << peer.log();
    if (orn_sends)
      expect_padded(test::read_file(link.peer_dir.file("data.bin")), data, '\0');
    else
      expect_padded(test::read_file("data.bin"), data, '\x1a');
  }
}

// rx prints "rx: ready to receive NAME" on its terminal before its first
// 'C'; here that terminal is the line, as on a host's shell.
TEST(XmodemInterop, ToRxThatPrintsItsBannerOnTheLine) {
  for (const char* name : {"data.bin", "PROG.C"}) {
    SCOPED_TRACE(name);
    Link link;
    const std::string data = test::pattern_bytes(20000);
    test::write_file("out.bin", data);
    std::FILE* f = std::fopen("out.bin", "rb");
    ASSERT_NE(f, nullptr);
    TransferOutcome out;
    {
      test::Watchdog dog(kLimit);
      // The receiver starts once ORN waits, as when the dialog is open.
      PeerProcess peer(link.a, std::string("sleep 0.2; exec rx -c ") + name + " 2>&1",
                       link.peer_dir.path);
      out = run_transfer(link.ctx(), kProtoXmodem, true, {.block_size = 1024, .file = f});
      EXPECT_EQ(peer.wait(kLimit), 0) << peer.log();
    }
    std::fclose(f);
    EXPECT_TRUE(out.done) << link.ctx().transfer.xmodem.text;
    expect_padded(test::read_file(link.peer_dir.file(name)), data, '\0');
  }
}

struct BatchFile {
  const char* sent_name;   // in the sender's directory
  const char* local_name;  // as the receiver creates it
  size_t length;
  long mtime;
};

// Names keep their case both ways (rb lower-cases only names in capitals).
const BatchFile kBatch[] = {
    {"alpha.bin", "alpha.bin", 70000, 1000000000L},
    {"longername.data", "longername.data", 300, 1234567890L},
    {"one", "one", 1, 1500000000L},
    {"empty.txt", "empty.txt", 0, 1600000000L},
    {"LongFileName.data", "LongFileName.data", 2000, 1700000000L},
};

void make_batch(const TempDir& dir, bool lower_names) {
  for (const auto& f : kBatch) {
    std::string path = dir.file(f.sent_name);
    test::write_file(path, test::pattern_bytes(f.length, static_cast<unsigned>(f.length)));
    struct timespec times[2] = {{f.mtime, 0}, {f.mtime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
}

void expect_batch(const TempDir& dir, bool orn_received) {
  for (const auto& f : kBatch) {
    SCOPED_TRACE(f.sent_name);
    std::string path = dir.file(orn_received ? f.local_name : f.sent_name);
    std::string got = test::read_file(path);
    EXPECT_EQ(got.size(), f.length);
    EXPECT_TRUE(got == test::pattern_bytes(f.length, static_cast<unsigned>(f.length)));
    EXPECT_EQ(mtime_of(path), f.mtime);
  }
}

TEST(YmodemInterop, OrnReceivesABatchFromSb) {
  for (const char* options : {"", "-k"}) {
    SCOPED_TRACE(options);
    Link link;
    make_batch(link.peer_dir, true);
    PeerProcess peer(
        link.a,
        std::string("sb ") + options + " alpha.bin longername.data one empty.txt LongFileName.data",
        link.peer_dir.path);
    int ok;
    {
      test::Watchdog dog(kLimit);
      ok = run_transfer(link.ctx(), kProtoYmodem, false, {}).result == TransferResult::kCompleted;
    }
    EXPECT_EQ(ok, 1);
    EXPECT_STREQ(link.ctx().transfer.ymodem.text, "");
    EXPECT_EQ(peer.wait(kLimit), 0) << peer.log();
    expect_batch(link.orn_dir, true);
  }
}

// What `dir` holds: each file's name and contents.
std::map<std::string, std::string> files_in(const std::string& dir) {
  std::map<std::string, std::string> files;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') files[e->d_name] = test::read_file(dir + "/" + e->d_name);
    ::closedir(d);
  }
  return files;
}

// sb cuts a name past 128 bytes to fill a 128-byte block 0 with no room
// for its length (so the long file's length is whole blocks here).  That
// block is read at its own length: its name is not run on into the bytes
// a block before left, nor a length taken from them.
TEST(YmodemInterop, AFullBlockZeroIsReadAtItsOwnLength) {
  for (const char* options : {"", "-k"}) {
    SCOPED_TRACE(options);
    Link link;
    const std::string long_name = std::string(126, 'n') + ".bin";
    const std::string first = test::pattern_bytes(5000, 2), second = test::pattern_bytes(4096, 1);
    test::write_file(link.peer_dir.file("first.bin"), first);
    test::write_file(link.peer_dir.file(long_name), second);
    PeerProcess peer(link.a, std::string("sb ") + options + " first.bin " + long_name,
                     link.peer_dir.path);
    TransferOutcome out;
    {
      test::Watchdog dog(kLimit);
      out = run_transfer(link.ctx(), kProtoYmodem, false, {});
    }
    EXPECT_TRUE(out.done) << out.note;
    EXPECT_EQ(peer.wait(kLimit), 0) << peer.log();
    std::map<std::string, std::string> got = files_in(link.orn_dir.path);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got["first.bin"] == first);
    got.erase("first.bin");
    EXPECT_EQ(got.begin()->first, long_name.substr(0, got.begin()->first.size()));
    EXPECT_GE(got.begin()->first.size(), 128u);
    EXPECT_TRUE(got.begin()->second == second);
  }
}

TEST(YmodemInterop, OrnSendsABatchToRb) {
  for (int block : {1024, 128}) {
    SCOPED_TRACE(block);
    Link link;
    make_batch(link.orn_dir, true);
    PeerProcess peer(link.a, "rb", link.peer_dir.path);
    int ok;
    {
      test::Watchdog dog(kLimit);
      ok =
          run_transfer(link.ctx(), kProtoYmodem, true, {.name = "*", .block_size = block}).result ==
          TransferResult::kCompleted;
    }
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(peer.wait(kLimit), 0) << peer.log();
    expect_batch(link.peer_dir, false);
  }
}

// rb leaves once it has acknowledged the empty block 0, and its last ACK
// may never reach us: every run still ends "Done." with every file whole.
// Ten runs, as ten tests that ctest runs side by side.
class YmodemToRb : public testing::TestWithParam<int> {};

TEST_P(YmodemToRb, EveryRunIsDoneAndWhole) {
  Link link;
  test::write_file("a.bin", test::pattern_bytes(3000, 1));
  test::write_file("b.bin", test::pattern_bytes(1, 2));
  PeerProcess peer(link.a, "rb", link.peer_dir.path);
  TransferOutcome out;
  {
    test::Watchdog dog(kLimit);
    out = run_transfer(link.ctx(), kProtoYmodem, true, {.name = "*.bin", .block_size = 1024});
  }
  EXPECT_TRUE(out.done) << link.ctx().transfer.ymodem.text;
  EXPECT_EQ(out.stored, 2);
  EXPECT_EQ(peer.wait(kLimit), 0) << peer.log();
  EXPECT_TRUE(test::read_file(link.peer_dir.file("a.bin")) == test::pattern_bytes(3000, 1));
  EXPECT_TRUE(test::read_file(link.peer_dir.file("b.bin")) == test::pattern_bytes(1, 2));
}

INSTANTIATE_TEST_SUITE_P(TenRuns, YmodemToRb, testing::Range(0, 10));

}  // namespace
}  // namespace orn

namespace orn {
namespace {

struct FaultyCase {
  const char* name;
  const char* peer;
  int (*orn)(Context&);
  bool orn_receives;
  bool batch;
  unsigned seed;
};

void PrintTo(const FaultyCase& c, std::ostream* os) {
  *os << c.name << ", peer " << c.peer << ", seed " << c.seed;
}

int send_xmodem_1k(Context& ctx) {
  std::FILE* f = std::fopen("data.bin", "rb");
  int r = run_transfer(ctx, kProtoXmodem, true, {.block_size = 1024, .file = f}).result ==
          TransferResult::kCompleted;
  std::fclose(f);
  return r;
}
int receive_xmodem_crc(Context& ctx) {
  std::FILE* f = std::fopen("data.bin", "wb");
  int r = run_transfer(ctx, kProtoXmodem, false, {.use_crc = true, .file = f}).result ==
          TransferResult::kCompleted;
  std::fclose(f);
  return r;
}
int receive_ymodem(Context& ctx) {
  return run_transfer(ctx, kProtoYmodem, false, {}).result == TransferResult::kCompleted;
}
int send_ymodem_1k(Context& ctx) {
  return run_transfer(ctx, kProtoYmodem, true, {.name = "data.bin", .block_size = 1024}).result ==
         TransferResult::kCompleted;
}

const FaultyCase kFaulty[] = {
    {"XmodemToRx", "rx -c data.bin", &send_xmodem_1k, false, false, 11},
    {"XmodemFromSx", "sx -k data.bin", &receive_xmodem_crc, true, false, 12},
    {"YmodemFromSb", "sb -k data.bin", &receive_ymodem, true, true, 13},
    {"YmodemToRb", "rb", &send_ymodem_1k, false, true, 14},
};

class FaultyLinkInterop : public testing::TestWithParam<FaultyCase> {};

// One byte in 20,000 dropped, doubled or changed, in both directions.
// Whatever ORN reports as done is whole; a failed receive keeps a part
// that is a true prefix of the file.
TEST_P(FaultyLinkInterop, OneByteInTwentyThousand) {
  const FaultyCase& c = GetParam();
  Link link(20000, c.seed);
  const std::string data = test::pattern_bytes(64 * 1024, c.seed);
  test::write_file(c.orn_receives ? link.peer_dir.file("data.bin") : "data.bin", data);
  PeerProcess peer(link.a, c.peer, link.peer_dir.path);
  int ok;
  {
    test::Watchdog dog(kLimit);
    ok = c.orn(link.ctx());
  }
  peer.wait(kLimit);
  EXPECT_GT(link.relay.faults(), 0) << "the relay injected nothing";
  if (!c.orn_receives) {
    // The peer judges what it got; ORN's "done" must not hide a fault.
    if (ok == 1) {
      std::string got = test::read_file(link.peer_dir.file("data.bin"));
      EXPECT_TRUE(got.compare(0, data.size(), data) == 0) << "sent file arrived wrong";
    }
    return;
  }
  std::string got = test::read_file("data.bin");
  if (ok != 1) {
    size_t n = std::min(got.size(), data.size());
    EXPECT_TRUE(data.compare(0, n, got, 0, n) == 0) << "the part kept is not the file's start";
  } else if (c.batch) {
    EXPECT_TRUE(got == data) << "a wrong file reported as done";
  } else {
    expect_padded(got, data, '\x1a');
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, FaultyLinkInterop, testing::ValuesIn(kFaulty),
                         [](const testing::TestParamInfo<FaultyCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace orn
