// The file services every room uses for files it opens by name: what each
// open makes of a link, a FIFO, a device, a directory or nothing under the
// name; existence and status; file times; the directory listing.
#include "platform/host_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_status.h"
#include "platform/host_dir.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

struct Scratch {
  std::string dir;
  Scratch() {
    char t[] = "/tmp/orn-files-XXXXXX";
    dir = mkdtemp(t);
  }
  ~Scratch() { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream f(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

// What a case plants under the name NAME.
enum class Under { kNothing, kFile, kLinkToFile, kDanglingLink, kFifo, kDirectory, kDevice };

const char* under_name(Under u) {
  static const char* const names[] = {"nothing",         "a file", "a link to a file",
                                      "a dangling link", "a FIFO", "a directory",
                                      "a device"};
  return names[static_cast<int>(u)];
}

// The name to open: NAME, holding "old" as a file; a link's target is
// TARGET, holding "old"; a device is itself.
std::string plant(const Scratch& s, Under u) {
  std::string name = s.path("NAME");
  switch (u) {
    case Under::kNothing:
      break;
    case Under::kFile:
      s.write("NAME", "old");
      break;
    case Under::kLinkToFile:
      s.write("TARGET", "old");
      fs::create_symlink(s.path("TARGET"), name);
      break;
    case Under::kDanglingLink:
      fs::create_symlink(s.path("TARGET"), name);
      break;
    case Under::kFifo:
      EXPECT_EQ(mkfifo(name.c_str(), 0600), 0);
      break;
    case Under::kDirectory:
      fs::create_directory(name);
      break;
    case Under::kDevice:
      return "/dev/null";
  }
  return name;
}

void write_and_close(std::FILE* f, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

TEST(HostFiles, WritingOpensOnlyRegularFilesAndNeverFollowsALink) {
  using W = WriteMode;
  struct Case {
    Under under;
    WriteMode mode;
    const char* after;  // NAME's bytes after "new" is written; null: refused
  } cases[] = {
      {Under::kNothing, W::kReplace, "new"},      {Under::kNothing, W::kAppend, "new"},
      {Under::kNothing, W::kNew, "new"},          {Under::kFile, W::kReplace, "new"},
      {Under::kFile, W::kAppend, "oldnew"},       {Under::kFile, W::kNew, nullptr},
      {Under::kLinkToFile, W::kReplace, nullptr}, {Under::kLinkToFile, W::kAppend, nullptr},
      {Under::kLinkToFile, W::kNew, nullptr},     {Under::kDanglingLink, W::kReplace, nullptr},
      {Under::kDanglingLink, W::kNew, nullptr},   {Under::kFifo, W::kReplace, nullptr},
      {Under::kDirectory, W::kReplace, nullptr},  {Under::kDevice, W::kReplace, nullptr},
      {Under::kDevice, W::kAppend, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(under_name(c.under)) + ", mode " +
                 std::to_string(static_cast<int>(c.mode)));
    Scratch s;
    std::string name = plant(s, c.under);
    std::FILE* f = open_for_writing(name, c.mode);
    EXPECT_EQ(f != nullptr, c.after != nullptr);
    if (f) write_and_close(f, "new");
    if (c.after) {
      EXPECT_EQ(s.read("NAME"), c.after);
    }
    // Whatever a link points at is left as it was, or not made.
    if (c.under == Under::kLinkToFile) {
      EXPECT_EQ(s.read("TARGET"), "old");
    }
    if (c.under == Under::kDanglingLink) {
      EXPECT_FALSE(fs::exists(s.path("TARGET")));
    }
  }
}

// A FIFO with a reader waiting opens at once; it is still refused, and
// the reader gets nothing.
TEST(HostFiles, WritingRefusesAFifoThatHasAReader) {
  for (WriteMode mode : {WriteMode::kReplace, WriteMode::kAppend}) {
    Scratch s;
    std::string name = plant(s, Under::kFifo);
    int reader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(open_for_writing(name, mode), nullptr);
    char b;
    EXPECT_EQ(::read(reader, &b, 1), 0) << "no writer is left open";
    ::close(reader);
  }
}

TEST(HostFiles, ReadingOpensOnlyRegularFiles) {
  struct Case {
    Under under;
    bool follow_links, opens;
  } cases[] = {
      {Under::kNothing, true, false},     {Under::kFile, true, true},
      {Under::kFile, false, true},        {Under::kLinkToFile, true, true},
      {Under::kLinkToFile, false, false}, {Under::kDanglingLink, true, false},
      {Under::kFifo, true, false},  // without a writer: must not wait for one
      {Under::kDirectory, true, false},   {Under::kDevice, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(under_name(c.under)) + (c.follow_links ? "" : ", links refused"));
    Scratch s;
    std::FILE* f = open_regular_file(plant(s, c.under), c.follow_links);
    ASSERT_EQ(f != nullptr, c.opens);
    if (!f) continue;
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);
    EXPECT_STREQ(buf, "old");
    std::fclose(f);
  }
}

TEST(HostFiles, ExistsAndRegular) {
  struct Case {
    Under under;
    bool exists, regular, absent_or_regular;
  } cases[] = {
      {Under::kNothing, false, false, true},   {Under::kFile, true, true, true},
      {Under::kLinkToFile, true, true, false}, {Under::kDanglingLink, true, false, false},
      {Under::kFifo, true, false, false},      {Under::kDirectory, true, false, false},
      {Under::kDevice, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(under_name(c.under));
    Scratch s;
    std::string name = plant(s, c.under);
    EXPECT_EQ(file_exists(name), c.exists);
    EXPECT_EQ(is_regular_file(name), c.regular);
    EXPECT_EQ(absent_or_regular(name), c.absent_or_regular);
  }
}

TEST(HostFiles, StatusOfANameAndOfAnOpenFile) {
  Scratch s;
  s.write("DATA", "twelve bytes");
  std::string name = s.path("DATA");
  ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
  ASSERT_TRUE(set_file_times(name, 1000000000));
  std::optional<FileStatus> by_name = file_status(name);
  ASSERT_TRUE(by_name);
  EXPECT_EQ(by_name->size, 12);
  EXPECT_EQ(by_name->mtime, 1000000000);
  EXPECT_EQ(by_name->mode, 0640u);
  EXPECT_TRUE(by_name->regular);
  std::FILE* f = open_regular_file(name);
  ASSERT_NE(f, nullptr);
  std::optional<FileStatus> open = file_status(f);
  std::fclose(f);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->size, 12);
  EXPECT_EQ(open->mtime, 1000000000);
  EXPECT_EQ(open->mode, 0640u);

  EXPECT_FALSE(file_status(s.path("MISSING")));
  fs::create_directory(s.path("SUB"));
  ASSERT_TRUE(file_status(s.path("SUB")));
  EXPECT_FALSE(file_status(s.path("SUB"))->regular);
}

// The time a transfer was told goes to the name itself: through a link
// planted there after the file was written, the target keeps its own.
TEST(HostFiles, FileTimesStayOnTheName) {
  Scratch s;
  s.write("TARGET", "x");
  ASSERT_TRUE(set_file_times(s.path("TARGET"), 2000000000));
  fs::create_symlink(s.path("TARGET"), s.path("NAME"));
  EXPECT_TRUE(set_file_times(s.path("NAME"), 1234567890));
  struct stat st;
  ASSERT_EQ(::lstat(s.path("NAME").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1234567890);
  EXPECT_EQ(file_status(s.path("TARGET"))->mtime, 2000000000);
  EXPECT_FALSE(set_file_times(s.path("MISSING"), 1234567890));
}

// Cutting goes through what stdio still holds: the bytes before the cut
// are on disk, those after are gone.
TEST(HostFiles, TruncateCutsAfterWhatIsBuffered) {
  Scratch s;
  std::FILE* f = open_for_writing(s.path("PADDED"));
  ASSERT_NE(f, nullptr);
  std::fwrite("contentPADPADPAD", 1, 16, f);
  EXPECT_TRUE(truncate_file(f, 7));
  std::fclose(f);
  EXPECT_EQ(s.read("PADDED"), "content");
}

TEST(HostDir, NamesMatchDosPatterns) {
  struct Case {
    const char *pattern, *name;
    bool matches;
  } cases[] = {
      {"*.VT", "home.vt", true},   {"*.VT", "HOME.VT", true},     {"*.VT", "home.vtx", false},
      {"*.VT", "vt", false},       {"*.VT", "a.b.vt", true},      {"A?C", "abc", true},
      {"A?C", "ac", false},        {"A?C", "abcd", false},        {"*X*", "abxcd", true},
      {"*X*", "abcd", false},      {"F*.BIN", "file.bin", true},  {"F*.BIN", "afile.bin", false},
      {"*.*", "a.b", true},        {"*.*", "README", true},  // as on DOS
      {"READ*.*", "README", true}, {"*.TXT", "a.txt.bak", false}, {"**.TXT", "a.txt", true},
      {"EXACT", "exact", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(name_matches(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST(HostDir, ListingKeepsSortedRegularFilesThatMatch) {
  Scratch s;
  for (const char* name : {"bar.vt", "FOO.VT", ".hidden.vt", "other.txt"}) s.write(name, "x");
  fs::create_directory(s.path("sub.vt"));
  fs::create_symlink(s.path("FOO.VT"), s.path("link.vt"));
  fs::create_symlink(s.path("nowhere"), s.path("dangling.vt"));
  ASSERT_EQ(mkfifo(s.path("fifo.vt").c_str(), 0600), 0);
  std::optional<std::vector<std::string>> names = list_directory(s.dir, "*.VT");
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{"FOO.VT", "bar.vt", "link.vt"}));

  ASSERT_TRUE(list_directory(s.dir, "*.NONE"));
  EXPECT_TRUE(list_directory(s.dir, "*.NONE")->empty()) << "nothing matched is not an error";
  EXPECT_FALSE(list_directory(s.path("missing"), "*.*"));
  EXPECT_FALSE(list_directory(s.path("other.txt"), "*.*")) << "a file is not a directory";
}

}  // namespace
}  // namespace orn
