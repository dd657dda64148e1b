// A name typed into the tools' file-name window is used whole, far past
// what the box shows: Log File writes it, Text Upload reads it, Screen
// Image writes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/context.h"
#include "serial/comm.h"
#include "tests/tools/tools_fixture.h"
#include "tools/capture.h"
#include "tools/screen_image.h"
#include "tools/text_upload.h"

namespace orn {
namespace {

using test::name_keys;
using test::read_file;
using test::TempDir;
using test::UiSession;
using test::write_file;

// 200 characters with its extension at the end, where a cut would show.
std::string long_name() {
  std::string name = "my-session-capture-with-a-very-long-name-2027";
  while (name.size() < 196) name += "-more";
  name.resize(196);
  return name + ".log";
}

TEST(LongName, EachToolUsesTheWholeTypedName) {
  struct Case {
    const char* tool;
    std::function<void(UiSession&, const std::string& path)> run;
  };
  const Case cases[] = {
      {"Log File",
       [](UiSession& s, const std::string& path) {
         capture_toggle(s.ctx);
         ASSERT_EQ(s.ctx.capture_on, 1);
         capture_bytes(s.ctx, reinterpret_cast<const uint8_t*>("logged"), 6);
         capture_close(s.ctx);
         EXPECT_EQ(read_file(path), "logged");
       }},
      {"Text Upload",
       [](UiSession& s, const std::string& path) {
         write_file(path, "sent");
         text_upload(s.ctx);
         EXPECT_EQ(s.m.line_out(), "sent");
       }},
      {"Screen Image",
       [](UiSession& s, const std::string& path) {
         screen_image(s.ctx);
         EXPECT_FALSE(read_file(path).empty());
       }},
  };
  const std::string name = long_name();
  ASSERT_EQ(name.size(), 200u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    UiSession s;
    TempDir tmp("long_name");
    s.m.dos_dir = tmp.dir.string();
    set_cursor(s.ctx, 1, 1);
    s.type(name_keys(name));
    c.run(s, tmp.path(name));
    EXPECT_EQ(s.m.beeps, 0);
  }
}

}  // namespace
}  // namespace orn
