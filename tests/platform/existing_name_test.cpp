// Which file a typed name opens: the name as typed, else the one file of
// its folder that matches in another case, never one of two that differ
// only in case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host_dir.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

struct Folder {
  std::string dir;
  Folder() {
    char t[] = "/tmp/orn-names-XXXXXX";
    dir = mkdtemp(t);
  }
  ~Folder() { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void write(const std::string& name) const { std::ofstream(path(name)) << "x"; }
};

TEST(ExistingName, TypedNamesInEachCaseAgainstWhatTheFolderHolds) {
  struct Case {
    const char* why;
    std::vector<std::string> files;  // what the folder holds
    std::string typed;
    ExistingName::Kind kind;
    std::string opened;  // the name opened (as typed when nothing matches)
    std::string choices;
  };
  const Case cases[] = {
      {"as typed", {"cap1.log"}, "cap1.log", ExistingName::kAsTyped, "cap1.log", ""},
      {"saved in capitals, typed in lower case",
       {"CAMPUS.VT"},
       "campus.VT",
       ExistingName::kOtherCase,
       "CAMPUS.VT",
       ""},
      {"typed in capitals", {"login.scr"}, "LOGIN.SCR", ExistingName::kOtherCase, "login.scr", ""},
      {"mixed case",
       {"LongFileName.data"},
       "longfilename.DATA",
       ExistingName::kOtherCase,
       "LongFileName.data",
       ""},
      {"the exact one wins over its twin",
       {"notes.txt", "NOTES.TXT"},
       "NOTES.TXT",
       ExistingName::kAsTyped,
       "NOTES.TXT",
       ""},
      {"two twins, neither typed",
       {"notes.txt", "NOTES.TXT"},
       "Notes.txt",
       ExistingName::kAmbiguous,
       "Notes.txt",
       "NOTES.TXT or notes.txt"},
      {"three twins",
       {"a.b", "A.B", "a.B"},
       "A.b",
       ExistingName::kAmbiguous,
       "A.b",
       "A.B, a.B or a.b"},
      {"nothing like it", {"other.txt"}, "cap1.log", ExistingName::kAsTyped, "cap1.log", ""},
      {"a folder is not a file", {}, "SUB", ExistingName::kAsTyped, "SUB", ""},
      {"a prefix is not a match",
       {"cap1.log.old"},
       "CAP1.LOG",
       ExistingName::kAsTyped,
       "CAP1.LOG",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Folder f;
    for (const std::string& name : c.files) f.write(name);
    fs::create_directory(f.path("sub"));
    ExistingName found = resolve_existing_name(f.path(c.typed));
    EXPECT_EQ(found.kind, c.kind);
    EXPECT_EQ(found.path, f.path(c.opened));
    EXPECT_EQ(found.choices(), c.choices);
  }
}

TEST(ExistingName, OnlyTheLastComponentIsMatched) {
  Folder f;
  fs::create_directory(f.path("Sub"));
  std::ofstream(f.path("Sub/FILE.TXT")) << "x";
  EXPECT_EQ(resolve_existing_name(f.path("Sub/file.txt")).path, f.path("Sub/FILE.TXT"));
  // The folder is taken as typed: nothing is guessed there.
  EXPECT_EQ(resolve_existing_name(f.path("sub/FILE.TXT")).kind, ExistingName::kAsTyped);
  EXPECT_EQ(resolve_existing_name(f.path("sub/FILE.TXT")).path, f.path("sub/FILE.TXT"));
  // A bare name is looked for in the current folder.
  fs::path here = fs::current_path();
  fs::current_path(f.path("Sub"));
  ExistingName bare = resolve_existing_name("file.TXT");
  fs::current_path(here);
  EXPECT_EQ(bare.kind, ExistingName::kOtherCase);
  EXPECT_EQ(bare.path, "FILE.TXT");
}

}  // namespace
}  // namespace orn
