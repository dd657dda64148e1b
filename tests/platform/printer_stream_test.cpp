// The printer stream on Linux: a file or a command, written without ever
// blocking the program, reported not ready once it has stalled.
#include "platform/linux/printer_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace orn::linuxhost {
namespace {

namespace fs = std::filesystem;

struct ScratchDir {
  fs::path path;
  ScratchDir() {
    char tmpl[] = "/tmp/orn_printer_XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~ScratchDir() { fs::remove_all(path); }
  std::string read(const std::string& name) {
    std::ifstream f(path / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

std::string pattern(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

void put(PrinterStream& p, const std::string& s) {
  p.write(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

using Clock = std::chrono::steady_clock;

TEST(PrinterStream, FilesAndCommandsGetEveryByte) {
  ScratchDir dir;
  const std::string text = pattern(300000);
  for (std::string spec :
       {(dir.path / "out").string(), "|cat > " + (dir.path / "piped").string() + "; echo done >> " +
                                         (dir.path / "piped").string()}) {
    SCOPED_TRACE(spec);
    {
      PrinterStream p(spec);
      for (size_t i = 0; i < text.size(); i += 512) put(p, text.substr(i, 512));
      EXPECT_TRUE(p.ready());
    }  // closing drains the queue
  }
  EXPECT_EQ(dir.read("out"), text);
  EXPECT_EQ(dir.read("piped"), text + "done\n");
}

// A command that never reads: writes go on returning, the printer turns
// not ready after its stall limit, and closing does not wait for it.
TEST(PrinterStream, ACommandThatNeverReadsStallsNothing) {
  auto start = Clock::now();
  // The command is left running when the stream closes; its output goes
  // elsewhere so that the test's own output closes when the test ends.
  PrinterStream p("|exec sleep 300 >/dev/null 2>&1");
  const std::string chunk = pattern(512);
  for (int i = 0; i < 2000; ++i) put(p, chunk);  // far more than a pipe holds
  EXPECT_TRUE(p.ready()) << "not yet stalled for long";
  EXPECT_GE(p.pending_fd(), 0) << "the rest waits in the queue";
  while (p.ready() && Clock::now() - start < std::chrono::seconds(60))
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(p.ready());
  auto closing = Clock::now();
  p.close(PrinterStream::kCloseGraceMs);
  EXPECT_LT(Clock::now() - closing, std::chrono::seconds(30)) << "closing waited for the command";
}

TEST(PrinterStream, APrinterThatCannotBeOpenedIsNotReady) {
  PrinterStream p("/nonexistent-dir/printer");
  put(p, "x");
  EXPECT_FALSE(p.ready());
}

}  // namespace
}  // namespace orn::linuxhost
