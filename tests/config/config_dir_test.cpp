// The second folder configurations are found in: VT_DIR when it is set,
// else the user's configuration folder, from the XDG variables.
#include "config/config_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/config_load.h"
#include "config/config_state.h"
#include "tests/config/scratch.h"
#include "tests/support/fixture.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

// The base is the first of XDG_CONFIG_HOME and HOME that holds an absolute path; XDG_CONFIG_HOME
// takes "/orn" after it, HOME takes "/.config/orn". An empty or relative XDG_CONFIG_HOME counts as
// unset, and with HOME "/" the slash is not doubled.
TEST(UserConfigDir, FromXdgConfigHomeElseHome) {
  struct Case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> env;
    // Empty when neither variable gives an absolute path.
    std::string dir;
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}}, "/x/cfg/orn"},
      {"HOME without it", {{"HOME", "/home/u"}}, "/home/u/.config/orn"},
      {"an empty XDG_CONFIG_HOME",
       {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
       "/home/u/.config/orn"},
      {"a relative XDG_CONFIG_HOME is ignored",
       {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}},
       "/home/u/.config/orn"},
      {"HOME at the root", {{"HOME", "/"}}, "/.config/orn"},
      {"a relative HOME", {{"HOME", "u"}}, ""},
      {"neither", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new machine for each row, so no variable of the row before is left set.
    TestMachine m;
    m.env = c.env;
    EXPECT_EQ(user_config_dir(m), c.dir);
  }
}

TEST(ConfigDir, VtDirWinsAndTheUserFolderTakesOnlyRelativeNames) {
  TestMachine m;
  Context ctx(m);
  ctx.config.user_dir = "/home/u/.config/orn";
  EXPECT_EQ(in_config_dir(ctx, "lab.VT"), "/home/u/.config/orn/lab.VT");
  EXPECT_EQ(in_config_dir(ctx, "sub/lab.VT"), "/home/u/.config/orn/sub/lab.VT");
  // An absolute name already says where it is, so no folder is put before it and the answer is
  // empty.
  EXPECT_EQ(in_config_dir(ctx, "/etc/lab.VT"), "");
  EXPECT_EQ(offered_save_path(ctx, "lab.VT"), "/home/u/.config/orn/lab.VT");
  EXPECT_EQ(offered_save_path(ctx, "sub/lab.VT"), "") << "a folder of its own is not moved";
  ctx.vtdir = "/srv/vt";
  // VT_DIR is joined with a backslash, the user's folder with a slash.
  EXPECT_EQ(in_config_dir(ctx, "lab.VT"), "/srv/vt\\lab.VT");
  EXPECT_EQ(offered_save_path(ctx, "lab.VT"), "") << "VT_DIR set: the user folder is not used";
  // With neither folder known both calls answer with an empty string, not with the bare name.
  ctx.vtdir.clear();
  ctx.config.user_dir.clear();
  EXPECT_EQ(in_config_dir(ctx, "lab.VT"), "");
  EXPECT_EQ(offered_save_path(ctx, "lab.VT"), "");
}

TEST(ConfigDir, ShownUnderHomeWithATilde) {
  TestMachine m;
  m.env = {{"HOME", "/home/u"}};
  Context ctx(m);
  EXPECT_EQ(shown_folder(ctx, "/home/u/.config/orn"), "~/.config/orn");
  // "/home/user2" begins with the letters of "/home/u" but is another folder: HOME must match up
  // to a slash before the tilde replaces it.
  EXPECT_EQ(shown_folder(ctx, "/home/user2/.config/orn"), "/home/user2/.config/orn");
  EXPECT_EQ(shown_folder(ctx, "/x/orn"), "/x/orn");
}

using ConfigList = test::ScratchDir;

// The list falls back on the user's folder as on VT_DIR, and VT_DIR,
// when set, is the only second folder.
TEST_F(ConfigList, FallsBackOnTheUserFolderOnlyWithoutVtDir) {
  // These relative paths must land under `dir`, which the absolute paths below are built from.
  fs::create_directories("home/.config/orn");
  fs::create_directory("vt");
  write("home/.config/orn/mine.vt", "");
  write("vt/theirs.vt", "");
  test::Session s;
  s.ctx.config.user_dir = (dir / "home/.config/orn").string();
  list_configuration_files(s.ctx);
  ASSERT_EQ(s.ctx.config.files, std::vector<std::string>{"mine.vt"});
  EXPECT_TRUE(s.ctx.config.files_in_config_dir);

  s.ctx.vtdir = (dir / "vt").string();
  list_configuration_files(s.ctx);
  EXPECT_EQ(s.ctx.config.files, std::vector<std::string>{"theirs.vt"});

  // The user's folder still holds mine.vt, but a file in the current folder is enough to keep the
  // second folder out of the list and the flag false.
  s.ctx.vtdir.clear();
  write("here.vt", "");
  list_configuration_files(s.ctx);
  EXPECT_EQ(s.ctx.config.files, std::vector<std::string>{"here.vt"});
  EXPECT_FALSE(s.ctx.config.files_in_config_dir);
}

// Chosen from the list, the one file of the user's folder is read from
// there, and the session keeps its path.
TEST_F(ConfigList, AFileOfTheUserFolderLoadsFromThere) {
  fs::create_directories("home/.config/orn");
  write("home/.config/orn/lab.VT", "name=Lab\n");
  test::Session s;
  s.open_line();
  s.ctx.config.user_dir = (dir / "home/.config/orn").string();
  list_configuration_files(s.ctx);
  // Loading picks by position from the list made just above, so the listing has to come first; the
  // list has one entry, and 1 picks it.
  ASSERT_EQ(load_configuration(s.ctx, 1), 1);
  EXPECT_EQ(std::string(s.ctx.config_path), s.ctx.config.user_dir + "/lab.VT");
  EXPECT_STREQ(s.ctx.settings.system_name, "Lab");
}

}  // namespace
}  // namespace orn
