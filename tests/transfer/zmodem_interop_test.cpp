// ZMODEM with lrzsz over pseudo-terminals: sz sending to ORN's receiver
// and ORN's sender to rz, through the relay (which can corrupt, drop or
// double one byte in N, in both directions).  The peers run with the
// flush shim: their closing tcflush would otherwise drop the last bytes
// on a pty, which a real UART would have sent.  Every file is compared
// byte for byte and by modification time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <memory>
#include <vector>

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

constexpr long kTime = 1500000000;  // the files' modification time

struct File {
  std::string name, data;
};

long mtime_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_mtime) : -1;
}

void put(const TempDir& d, const File& f, long time = kTime) {
  test::write_file(d.file(f.name), f.data);
  utimbuf t{time, time};
  ::utime(d.file(f.name).c_str(), &t);
}

std::vector<File> batch(int n, size_t base) {
  std::vector<File> fs;
  for (int i = 0; i < n; ++i)
    fs.push_back({"f" + std::to_string(i) + ".dat", test::pattern_bytes(base + 97 * i, i + 1)});
  return fs;
}

class ZmodemInterop : public ::testing::Test {
 protected:
  void link(long one_in = 0, unsigned seed = 1) {
    ASSERT_TRUE(a.ok() && b.ok());
    relay = std::make_unique<Relay>(a, b, one_in, seed);
    std::string error;
    ASSERT_TRUE(rig.open(b.slave_path, error)) << error;
  }
  // Runs an engine with ORN's directory as the current one.
  template <typename F>
  auto in_orn_dir(F f) {
    char old[4096];
    if (!::getcwd(old, sizeof old)) old[0] = 0;
    EXPECT_EQ(::chdir(orn.path.c_str()), 0);
    auto r = f();
    if (old[0]) {
      EXPECT_EQ(::chdir(old), 0);
    }
    return r;
  }
  int receive(bool text = false) {
    return in_orn_dir([&] {
      return run_transfer(rig.ctx(), kProtoZmodem, false, {.text = text}).result ==
             TransferResult::kCompleted;
    });
  }
  int send(const std::string& pattern) {
    return in_orn_dir([&] {
      return run_transfer(rig.ctx(), kProtoZmodem, true, {.name = pattern.c_str()}).result ==
             TransferResult::kCompleted;
    });
  }
  void expect_same(const TempDir& to, const std::vector<File>& fs) {
    for (const File& f : fs) {
      EXPECT_EQ(test::read_file(to.file(f.name)) == f.data, true) << f.name;
      EXPECT_EQ(mtime_of(to.file(f.name)), kTime) << f.name;
    }
  }
  // Names are stored as sent.
  static std::vector<File> as_stored(std::vector<File> fs) { return fs; }

  PtyPair a, b;  // a: the peer's, b: ORN's
  std::unique_ptr<Relay> relay;
  TempDir peer, orn;
  HostRig rig;
};

TEST_F(ZmodemInterop, SzToOrnCrc32AndCrc16) {
  for (const char* option : {"", "-o "}) {
    SCOPED_TRACE(option);
    PtyPair pa, pb;
    Relay r(pa, pb);
    HostRig host;
    std::string error;
    ASSERT_TRUE(host.open(pb.slave_path, error)) << error;
    TempDir from, to;
    File f{"big.bin", test::pattern_bytes(300000, 3)};
    put(from, f);
    PeerProcess sz(pa, std::string("sz -q ") + option + "big.bin", from.path);
    char old[4096];
    ASSERT_TRUE(::getcwd(old, sizeof old));
    ASSERT_EQ(::chdir(to.path.c_str()), 0);
    int result =
        run_transfer(host.ctx(), kProtoZmodem, false, {}).result == TransferResult::kCompleted;
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(sz.wait(60), 0) << sz.log();
    expect_same(to, as_stored({f}));
  }
}

TEST_F(ZmodemInterop, SzBatchToOrn) {
  link();
  auto fs = batch(12, 3000);
  fs.push_back({"LongFileName.data", test::pattern_bytes(4000, 77)});
  std::string names;
  for (const File& f : fs) {
    put(peer, f);
    names += " " + f.name;
  }
  PeerProcess sz(a, "sz -q" + names, peer.path);
  EXPECT_EQ(receive(), 1);
  EXPECT_EQ(sz.wait(60), 0) << sz.log();
  expect_same(orn, as_stored(fs));
}

// Spaces, brackets and letters beyond ASCII arrive as sent, without a
// rename to tell.
TEST_F(ZmodemInterop, SzNamesArriveAsSent) {
  link();
  const std::vector<File> fs = {{"My Report v2.bin", test::pattern_bytes(5000, 5)},
                                {"r\xc3\xa9sum\xc3\xa9 (final).txt", "text\n"},
                                {"notes[1].txt", "n\n"}};
  for (const File& f : fs) put(peer, f);
  PeerProcess sz(a, "sz -q 'My Report v2.bin' 'r\xc3\xa9sum\xc3\xa9 (final).txt' 'notes[1].txt'",
                 peer.path);
  TransferOutcome out =
      in_orn_dir([&] { return run_transfer(rig.ctx(), kProtoZmodem, false, {}); });
  EXPECT_TRUE(out.done) << out.note;
  EXPECT_EQ(out.note, "");
  EXPECT_EQ(sz.wait(60), 0) << sz.log();
  expect_same(orn, fs);
}

// Text both ways is stored with Linux line ends: sz -a to ORN, and ORN's
// file as it is to rz -a.
TEST_F(ZmodemInterop, TextWithSzAndRzKeepsLinuxLineEnds) {
  link();
  const std::string lf = "one\ntwo\n\nthree\n";
  put(peer, {"notes.txt", lf});
  put(peer, {"dos.txt", "one\r\ntwo\r\n"});
  PeerProcess sz(a, "sz -q -a notes.txt dos.txt", peer.path);
  EXPECT_EQ(receive(true), 1);
  EXPECT_EQ(sz.wait(60), 0) << sz.log();
  EXPECT_EQ(test::read_file(orn.file("notes.txt")), lf);
  EXPECT_EQ(test::read_file(orn.file("dos.txt")), "one\ntwo\n");
  TempDir to;
  put(orn, {"up.txt", lf});
  PeerProcess rz(a, "rz -q -a", to.path);
  EXPECT_EQ(send(orn.file("up.txt")), 1);
  EXPECT_EQ(rz.wait(60), 0) << rz.log();
  EXPECT_EQ(test::read_file(to.file("up.txt")), lf);
}

// A name that is taken gets a renaming number; sz -y replaces the file
// only when the settings allow it.
TEST_F(ZmodemInterop, SzExistingFileRenamedThenReplacedWhenAllowed) {
  link();
  put(orn, {"same.bin", "old contents"}, 1000);
  File fresh{"same.bin", test::pattern_bytes(5000, 9)};
  File other{"next.bin", test::pattern_bytes(7000, 10)};
  put(peer, fresh);
  put(peer, other);
  for (int allow : {0, 1}) {
    SCOPED_TRACE(allow ? "overwrite allowed" : "overwrite not allowed");
    rig.ctx().settings.allow_overwrite = static_cast<uint8_t>(allow);
    PeerProcess sz(a, allow ? "sz -q -y same.bin" : "sz -q -y same.bin next.bin", peer.path);
    TransferOutcome out =
        in_orn_dir([&] { return run_transfer(rig.ctx(), kProtoZmodem, false, {}); });
    EXPECT_TRUE(out.done);
    EXPECT_EQ(sz.wait(60), 0) << sz.log();
    if (allow) {
      expect_same(orn, {fresh});
      continue;
    }
    EXPECT_EQ(test::read_file(orn.file("same.bin")), "old contents");
    EXPECT_EQ(mtime_of(orn.file("same.bin")), 1000);
    EXPECT_EQ(out.note, "Saved as same-1.bin");
    expect_same(orn, as_stored({{"same-1.bin", fresh.data}, other}));
  }
}

// sz run from a shell: once the transfer is over the shell reads the rest
// of the line, and gets nothing from ORN but what the test sends after it.
// sz runs without the flush shim, as at a real shell: its closing flush
// may throw its "OO" away, and the receiver must not take that for a lost
// ZFIN.
TEST_F(ZmodemInterop, SzAtAShellPromptLeavesTheShellNothing) {
  link();
  File f{"shell.bin", test::pattern_bytes(20000, 12)};
  put(peer, f);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    std::filesystem::remove(orn.file("shell.bin"));
    PeerProcess sh(
        a, "env -u LD_PRELOAD sz -q shell.bin; echo SZ-ENDED; sed -n '/^END$/q;p' > rest.txt",
        peer.path);
    EXPECT_EQ(receive(), 1);
    // sz empties its input as it exits, and the receiver's wait for "OO"
    // takes what the shell prints after it: say END until the shell has it.
    for (int i = 0; i < 60 && sh.running(); ++i) {
      comm_send_string(rig.ctx(), "\nEND\n");
      rig.ctx().plat.poll();
      rig.ctx().plat.wait(rig.ctx().plat.tick_count() + 9);
    }
    EXPECT_EQ(sh.wait(5), 0) << sh.log();
    expect_same(orn, as_stored({f}));
    EXPECT_EQ(test::read_file(peer.file("rest.txt")), "\n");
  }
}

TEST_F(ZmodemInterop, OrnToRzSingleAndBatch) {
  link();
  File big{"big.bin", test::pattern_bytes(300000, 4)};
  put(orn, big);
  ::chmod(orn.file("big.bin").c_str(), 0640);
  {
    PeerProcess rz(a, "rz -q", peer.path);
    EXPECT_EQ(send(orn.file("big.bin")), 1);
    EXPECT_EQ(rz.wait(60), 0) << rz.log();
    expect_same(peer, {big});
    // The file's own mode goes with it.
    struct stat st {};
    ASSERT_EQ(::stat(peer.file("big.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  TempDir many;
  auto fs = batch(12, 2500);
  for (const File& f : fs) put(orn, f);
  PeerProcess rz(a, "rz -q", many.path);
  EXPECT_EQ(send(orn.path + "/F*.DAT"), 1);
  EXPECT_EQ(rz.wait(60), 0) << rz.log();
  expect_same(many, fs);
}

TEST_F(ZmodemInterop, OrnToRzExistingFileSkippedOrOverwritten) {
  link();
  File f{"keep.bin", test::pattern_bytes(4000, 5)};
  put(orn, f);
  put(peer, {"keep.bin", "theirs"}, 1000);
  {
    PeerProcess rz(a, "rz -q", peer.path);
    EXPECT_EQ(send(orn.file("keep.bin")), 1);
    rz.wait(60);
    EXPECT_EQ(test::read_file(peer.file("keep.bin")), "theirs");
    EXPECT_EQ(rig.ctx().transfer.zmodem.text, std::string("keep.bin skipped"));
  }
  PeerProcess rz(a, "rz -q -y", peer.path);
  EXPECT_EQ(send(orn.file("keep.bin")), 1);
  EXPECT_EQ(rz.wait(60), 0) << rz.log();
  expect_same(peer, {f});
}

// sz -r asks to resume.  The part ORN has is kept and completed only when
// it is the start of the file sz sends (its ZCRC says so); any other file
// under the name stays as it is and the file arrives under a new name.
TEST_F(ZmodemInterop, SzResumeCompletesOnlyTheStartOfTheSameFile) {
  const std::string whole = test::pattern_bytes(60000, 31);
  struct Case {
    const char* what;
    std::string there;  // ORN's file before the run
    bool resumed;
  } cases[] = {
      {"the first 20000 bytes", whole.substr(0, 20000), true},
      {"all of it", whole, true},
      {"nothing", "", true},
      {"another file's start", test::pattern_bytes(20000, 32), false},
      {"a longer file", whole + "more", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyPair pa, pb;
    Relay r(pa, pb);
    HostRig host;
    std::string error;
    ASSERT_TRUE(host.open(pb.slave_path, error)) << error;
    TempDir from, to;
    put(from, {"big.bin", whole});
    put(to, {"big.bin", c.there}, 1000);
    PeerProcess sz(pa, "sz -q -r big.bin", from.path);
    char old[4096];
    ASSERT_TRUE(::getcwd(old, sizeof old));
    ASSERT_EQ(::chdir(to.path.c_str()), 0);
    TransferOutcome out = run_transfer(host.ctx(), kProtoZmodem, false, {});
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_TRUE(out.done) << out.note;
    EXPECT_EQ(sz.wait(60), 0) << sz.log();
    if (c.resumed) {
      EXPECT_TRUE(test::read_file(to.file("big.bin")) == whole);
      EXPECT_LT(r.bytes(), static_cast<long>(whole.size() - c.there.size() + 4000));
    } else {
      EXPECT_TRUE(test::read_file(to.file("big.bin")) == c.there);
      EXPECT_TRUE(test::read_file(to.file("big-1.bin")) == whole);
      EXPECT_EQ(out.note, "Saved as big-1.bin");
    }
  }
}

// ORN's sender goes on from wherever the receiver asks: rz -r resumes by
// itself, plain rz when ORN asks it to (zresume=on).  Either way only the
// rest of the file crosses the line.
TEST_F(ZmodemInterop, OrnResumesToRzFromWhereItAsks) {
  link();
  const std::string whole = test::pattern_bytes(60000, 33);
  put(orn, {"big.bin", whole});
  struct Case {
    const char* rz;
    bool ask;
  } cases[] = {{"rz -q -r", false}, {"rz -q", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rz);
    TempDir to;
    put(to, {"big.bin", whole.substr(0, 30000)}, 1000);
    rig.ctx().settings.zmodem_resume = c.ask ? 1 : 0;
    long before = relay->bytes();
    PeerProcess rz(a, c.rz, to.path);
    EXPECT_EQ(send(orn.file("big.bin")), 1);
    EXPECT_EQ(rz.wait(60), 0) << rz.log();
    EXPECT_TRUE(test::read_file(to.file("big.bin")) == whole);
    EXPECT_LT(relay->bytes() - before, 36000);
  }
}

// Faults in both directions: data and the receiver's answers.
struct FaultCase {
  long one_in;
  size_t size;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << "one byte in " << c.one_in << ", " << c.size << " bytes";
}

class ZmodemFaults : public ZmodemInterop, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ZmodemFaults, EveryFileArrivesWholeBothWays) {
  const FaultCase c = GetParam();
  link(c.one_in, 11);
  File in{"in.bin", test::pattern_bytes(c.size, 21)};
  File out{"out.bin", test::pattern_bytes(c.size, 22)};
  put(peer, in);
  put(orn, out);
  {
    PeerProcess sz(a, "sz -q in.bin", peer.path);
    EXPECT_EQ(receive(), 1);
    sz.wait(120);
    expect_same(orn, as_stored({in}));
  }
  TempDir to;
  PeerProcess rz(a, "rz -q", to.path);
  EXPECT_EQ(send(orn.file("out.bin")), 1);
  rz.wait(120);
  expect_same(to, {out});
  EXPECT_GT(relay->faults(), 0);
}

INSTANTIATE_TEST_SUITE_P(Relay, ZmodemFaults,
                         ::testing::Values(FaultCase{20000, 600000}, FaultCase{2000, 120000}),
                         [](const auto& info) {
                           return "OneIn" + std::to_string(info.param.one_in);
                         });

}  // namespace
}  // namespace orn
