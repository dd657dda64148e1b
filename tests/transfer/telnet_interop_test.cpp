// The telnet: line against inetutils' telnetd (tests/support/telnet_host.h):
// the host sees ORN's terminal type and window, and ZMODEM and Kermit move
// a file holding every byte value, with long runs of FFh and CRs, both
// ways unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "serial/comm_wait.h"
#include "terminal/terminal.h"
#include "tests/support/pty_link.h"
#include "tests/support/telnet_host.h"
#include "transfer/engines.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_state.h"

namespace orn::test {
namespace {

// ORN's end of a call to a host running `script`.
struct Call {
  TempDir host_dir, orn_dir;
  TelnetHost host;
  HostRig rig;
  explicit Call(const std::string& script) : host(host_dir.path, script) {
    std::string error;
    EXPECT_TRUE(rig.open(host.spec(), error)) << error;
    EXPECT_TRUE(host.serve());
    term_init(rig.ctx());  // the terminal names its type to the lines
  }
  // What the host shows, up to and with `text`; less when 20 s pass first.
  std::string read_until(const std::string& text) {
    std::string got;
    uint32_t end = comm_deadline(rig.ctx(), ticks_from_seconds(20));
    while (got.find(text) == std::string::npos && !comm_deadline_passed(rig.ctx(), end)) {
      int b = comm_get_byte(rig.ctx(), ticks_from_seconds(1));
      if (b != kNoByte) got += static_cast<char>(b);
    }
    return got;
  }
  // ORN sends `path` or receives into its directory (XMODEM, which
  // names no file, into `path`).
  int transfer(int protocol, bool sending, const std::string& path) {
    char old[4096];
    if (!::getcwd(old, sizeof old)) old[0] = 0;
    EXPECT_EQ(::chdir(orn_dir.path.c_str()), 0);
    setenv("KERMIT_DIR", orn_dir.path.c_str(), 1);
    TransferJob job{.name = sending ? path : ""};
    std::FILE* file = nullptr;
    if (protocol == kProtoXmodem) file = job.file = std::fopen(path.c_str(), sending ? "rb" : "wb");
    int result =
        run_transfer(rig.ctx(), protocol, sending, job).result == TransferResult::kCompleted;
    if (file) std::fclose(file);
    if (old[0]) EXPECT_EQ(::chdir(old), 0);
    return result;
  }
};

// Every byte value, then what a telnet line could spoil: FFh doubled or
// not, CR followed by NUL, LF or nothing, and IAC commands spelt in data.
std::string hostile_bytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  s += std::string(3000, '\xff') + std::string(3000, '\r');
  for (int i = 0; i < 500; ++i) s += std::string("\r\0\r\n\xff\xfb\x01\xff\xfd\x18\r\xff", 12);
  return s + pattern_bytes(150000);
}

TEST(TelnetInterop, TheHostSeesTheTypeTheLevelMakesAndAWindowOf80x24) {
  struct Case {
    int level;
    const char* term;
  } cases[] = {{200, "vt220"}, {100, "vt100"}, {52, "vt52"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Call call("echo \"TERM=$TERM SIZE=$(stty size) END\"; sleep 5");
    call.rig.ctx().settings.terminal_level = static_cast<uint8_t>(c.level);
    std::string shown = call.read_until(" END");
    EXPECT_NE(shown.find(std::string("TERM=") + c.term + " SIZE=24 80 END"), std::string::npos)
        << shown;
  }
}

struct TransferCase {
  const char* name;
  int protocol;
  bool orn_sends;
  const char* host_program;
  bool padded;  // XMODEM: the last block is filled up
};

TEST(TelnetInterop, TransfersCarryEveryByteValueBothWays) {
  const TransferCase cases[] = {
      {"ZMODEM download", kProtoZmodem, false, "sz -q -b all.bin", false},
      {"ZMODEM upload", kProtoZmodem, true, "rz -q -b", false},
      {"Kermit download", kProtoKermit, false, "kermit -Y -q -i -s all.bin", false},
      {"Kermit upload", kProtoKermit, true, "kermit -Y -q -i -r", false},
      {"YMODEM download", kProtoYmodem, false, "sb -q -k all.bin", false},
      {"YMODEM upload", kProtoYmodem, true, "rb -q", false},
      {"XMODEM download", kProtoXmodem, false, "sx -q -k all.bin", true},
      {"XMODEM upload", kProtoXmodem, true, "rx -q -c all.bin", true},
  };
  const std::string data = hostile_bytes();
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    // As from a shell, the session outlives the program: telnetd ends a
    // session at once when its program exits, and the program's last
    // bytes (a receiver's last ACK) may not have left the pty by then.
    Call call(std::string(c.host_program) + "; sleep 5");
    write_file((c.orn_sends ? call.orn_dir : call.host_dir).file("all.bin"), data);
    Watchdog watchdog(120);
    // C-Kermit sends names in capitals, its normal form, which is stored
    // in lower case as every other protocol's name comes.
    std::string orn_file = call.orn_dir.file("all.bin");
    EXPECT_EQ(call.transfer(c.protocol, c.orn_sends, orn_file), 1);
    std::string got = read_file(c.orn_sends ? call.host_dir.file("all.bin") : orn_file);
    if (c.padded && got.size() > data.size() && got.size() < data.size() + 1024)
      got.resize(data.size());
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data) << "the file differs";
    EXPECT_FALSE(watchdog.fired);
  }
}

}  // namespace
}  // namespace orn::test
