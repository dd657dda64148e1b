// Capture in the running program, from the File menu to shutdown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/program.h"
#include "tests/tools/tools_fixture.h"
#include "tools/tools_state.h"

namespace orn {
namespace {

using test::fill_disk_under;
using test::name_keys;
using test::read_file;
using test::seen_anywhere;
using test::TempDir;
using test::UiSession;

// Through the whole program: the File menu starts it, the main loop's
// bytes (the fast text path's runs too) go in, shutdown writes the rest; a
// full disk is told by the main loop in a message box.
TEST(Capture, InTheRunningProgram) {
  struct Case {
    const char* name;
    bool full_disk;
  } cases[] = {{"a file", false}, {"a full disk", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiSession s;
    TempDir tmp("capture");
    s.m.dos_dir = tmp.dir.string();
    // The disk fills once the File menu has opened the file.
    if (c.full_disk)
      s.m.on_wait = [&s, shown = s.m.on_wait, filled = false]() mutable {
        if (!filled && s.ctx.tools.capture_file) filled = fill_disk_under(s.ctx.tools.capture_file);
        shown();
      };
    int status;
    ASSERT_TRUE(startup(s.ctx, "", status));
    s.next_key_at = s.m.tick_count();
    s.type({keys::kAltF, 0x266C});
    s.type(name_keys("session.log"));
    std::string host;
    // More than a buffer, so a full disk is met while capture runs.
    for (int i = 0; host.size() <= kCaptureBufferSize; ++i)
      host += "line " + std::to_string(i) + " \x1b[7mof\x1b[m text\r\n";
    s.m.line_in(host, s.next_key_at + 40);
    s.next_key_at += 200;
    s.type({keys::kSpace});  // answers the message box, if any
    s.clear_seen();
    main_loop(s.ctx);
    shutdown(s.ctx);
    if (c.full_disk) {
      EXPECT_TRUE(seen_anywhere(s, "Disk Full: Capture File Closed!"));
      EXPECT_EQ(s.ctx.capture_on, 0);
    } else {
      EXPECT_FALSE(seen_anywhere(s, "Disk Full"));
      EXPECT_EQ(read_file(tmp.path("session.log")), host);
    }
  }
}

// A slow session's log is on disk about a second after each quiet spell
// begins, not only when the buffer fills or capture stops; the DOS shell
// finds it whole.
TEST(Capture, WhatIsHeldIsWrittenOnceTheLineHasBeenQuietASecond) {
  UiSession s;
  TempDir tmp("capture");
  s.m.dos_dir = tmp.dir.string();
  const std::string path = tmp.path("slow.log");
  std::vector<std::pair<uint32_t, size_t>> sizes;  // (tick, bytes on disk) at each wait
  s.m.on_wait = [&, shown = s.m.on_wait] {
    sizes.push_back({s.m.tick_count(), read_file(path).size()});
    shown();
  };
  auto first_tick_with = [&](size_t n) {
    for (auto [tick, size] : sizes)
      if (size >= n) return tick;
    return uint32_t{0};
  };
  int status;
  ASSERT_TRUE(startup(s.ctx, "", status));
  s.next_key_at = s.m.tick_count();
  s.type({keys::kAltF, 0x266C});
  s.type(name_keys("slow.log"));
  const uint32_t first = s.next_key_at + 40, second = first + 100;
  s.m.line_in("login: ", first);
  s.m.line_in("Password: ", second);
  std::string in_shell;
  s.m.on_command = [&](const std::string&) {
    in_shell = read_file(path);
    return 0;
  };
  s.m.line_in("$ ", second + 100);
  s.next_key_at = second + 101;
  s.type({keys::kAltX, 0x2064});  // the DOS shell, at once
  main_loop(s.ctx);
  uint32_t one = first_tick_with(7), two = first_tick_with(17);
  EXPECT_GE(one, first + kCaptureIdleTicks);
  EXPECT_LE(one, first + kCaptureIdleTicks + 2);
  EXPECT_GE(two, second + kCaptureIdleTicks);
  EXPECT_LE(two, second + kCaptureIdleTicks + 2);
  EXPECT_EQ(in_shell, "login: Password: $ ");
  shutdown(s.ctx);
  EXPECT_EQ(read_file(path), "login: Password: $ ");
}

}  // namespace
}  // namespace orn
