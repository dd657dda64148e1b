// The file services every room uses for files it opens by name: what each
// open makes of a link, a FIFO, a device, a directory or nothing under the
// name; existence and status; file times; the directory listing.
#include "platform/host_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_status.h"
#include "platform/host_dir.h"
#include "tests/support/full_disk.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

// Each case builds its own Scratch, so nothing planted for one row is seen by the next. The
// destructor deletes the folder with all it holds, and a copy would delete it a second time under
// the original; helpers therefore take it by const reference.
struct Scratch {
  std::string dir;
  Scratch() {
    char t[] = "/tmp/orn-files-XXXXXX";
    // mkdtemp fills in the X's in place, so the template has to be a writable array. Its result
    // points into that array and is copied to dir before the array goes away.
    dir = mkdtemp(t);
  }
  ~Scratch() { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next call looks at it. An empty text still makes the file, which the size tests then
  // stretch with resize_file.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  // A missing file reads as an empty string, so comparing with "old" fails both when the bytes
  // changed and when the file is gone.
  std::string read(const std::string& name) const {
    std::ifstream f(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

// What a case plants under the name NAME.
enum class Under { kNothing, kFile, kLinkToFile, kDanglingLink, kFifo, kDirectory, kDevice };

const char* under_name(Under u) {
  // Indexed by the value of Under, so the words must stay in the order of the enumerators; a new
  // kind needs its words at the same place.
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
      // TARGET is not made here. If it exists after the call under test, that call went through
      // the link.
      fs::create_symlink(s.path("TARGET"), name);
      break;
    case Under::kFifo:
      // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
      // returning a string cannot do.
      EXPECT_EQ(mkfifo(name.c_str(), 0600), 0);
      break;
    case Under::kDirectory:
      fs::create_directory(name);
      break;
    case Under::kDevice:
      // The only name outside the scratch folder. NAME is never made in this case, so a row for a
      // device cannot check its bytes through s.read("NAME").
      return "/dev/null";
  }
  return name;
}

// Takes over f and closes it. The close also flushes stdio's buffer, without which a read of the
// file straight afterwards could miss the text.
void write_and_close(std::FILE* f, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

TEST(HostFiles, WritingOpensOnlyRegularFilesAndNeverFollowsALink) {
  using W = WriteMode;
  struct Case {
    Under under;
    WriteMode mode;
    // One field carries both expectations: whether the open succeeds and what it leaves. A file
    // holding "old" ends as "new" under kReplace and as "oldnew" under kAppend, while kNew is
    // refused because the name is taken.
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
    // EXPECT lets the case go on after a mismatch, so the checks on the link's target below still
    // run and show whether a wrong open did damage.
    EXPECT_EQ(f != nullptr, c.after != nullptr);
    if (f) write_and_close(f, "new");
    if (c.after) {
      // Scratch::read follows links, but the rows with bytes to compare start from nothing or from
      // a plain file, so this reads NAME itself.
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
    // O_NONBLOCK does two jobs: the open returns without waiting for a writer, and the read below
    // cannot hang if a writer was left open.
    int reader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(open_for_writing(name, mode), nullptr);
    char b;
    // On an empty FIFO, 0 means that no writer has it open. A writer still open would give -1 with
    // EAGAIN, and a byte let through would give 1.
    EXPECT_EQ(::read(reader, &b, 1), 0) << "no writer is left open";
    ::close(reader);
  }
}

TEST(HostFiles, ReadingOpensOnlyRegularFiles) {
  struct Case {
    Under under;
    // The flag decides the outcome for a link to a file: the same link opens with true and is
    // refused with false. A plain file opens either way.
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
    // Eight zeroed bytes for a file of three: fread stopping at 3 shows that the file ends there,
    // and the zeros left behind terminate the string for the comparison.
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);
    EXPECT_STREQ(buf, "old");
    std::fclose(f);
  }
}

// The program's own files: read whole only when they are regular, not a
// link, and within their kind's size; each refusal says what stands there.
TEST(HostFiles, OwnFilesAreRegularUnlinkedAndWithinTheirSize) {
  struct Case {
    Under under;
    const char* why;  // null: read
  } cases[] = {
      {Under::kFile, nullptr},
      {Under::kNothing, "No such file"},
      {Under::kLinkToFile, "a link, not followed"},
      {Under::kDanglingLink, "a link, not followed"},
      {Under::kFifo, "a FIFO, not a file"},  // without a writer: must not wait for one
      {Under::kDirectory, "a directory"},
      {Under::kDevice, "a device, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(under_name(c.under));
    Scratch s;
    // text starts with something in it so that a refusal can be seen to clear it: the expected
    // value is then "", not "left".
    std::string text = "left", why;
    bool read = read_own_file(plant(s, c.under), OwnFile::kLoginScript, text, &why);
    EXPECT_EQ(read, c.why == nullptr);
    EXPECT_EQ(text, c.why ? "" : "old");
    if (c.why) {
      // Only part of the message is compared, so the reason may carry more words than the table
      // gives.
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

// An endless device or a huge file is refused before it is read: memory
// stays as it was.
TEST(HostFiles, EndlessOrHugeFilesAreNotRead) {
  // ru_maxrss is a peak that does not fall when memory is freed, so a buffer that was filled and
  // dropped before the refusal would still show in the difference at the end.
  struct rusage before;
  ::getrusage(RUSAGE_SELF, &before);
  Scratch s;
  for (OwnFile kind :
       {OwnFile::kConfiguration, OwnFile::kLoginScript, OwnFile::kPhoneDirectory, OwnFile::kHelp}) {
    SCOPED_TRACE(static_cast<int>(kind));
    std::string text, why;
    // /dev/zero has no end, so a reader that waited for end of file would not come back from this
    // call.
    EXPECT_FALSE(read_own_file("/dev/zero", kind, text, &why));
    EXPECT_EQ(why, "a device, not a file");
    size_t limit = own_file_limit(kind);
    s.write("BIG", "");
    // The limit comes from own_file_limit, so the test follows a change of it. One byte over must
    // be refused and exactly the limit must be read; resize_file sets the size without the test
    // writing that much.
    fs::resize_file(s.path("BIG"), limit + 1);
    EXPECT_FALSE(read_own_file(s.path("BIG"), kind, text, &why));
    EXPECT_NE(why.find("too big for a"), std::string::npos) << why;
    // Checked after two refusals in a row, the device and the file one byte too big: neither may
    // leave part of its input in text.
    EXPECT_TRUE(text.empty());
    fs::resize_file(s.path("BIG"), limit);
    EXPECT_TRUE(read_own_file(s.path("BIG"), kind, text, &why)) << "the limit itself is read";
    EXPECT_EQ(text.size(), limit);
    std::FILE* f = open_own_file(s.path("BIG"), kind);
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
  }
  s.write("HUGE", "");
  // 256 << 20 is 268435456 bytes, far above the 1048576 bytes (1024 KB) that the message below
  // names.
  fs::resize_file(s.path("HUGE"), size_t{256} << 20);
  std::string text, why;
  EXPECT_FALSE(read_own_file(s.path("HUGE"), OwnFile::kLoginScript, text, &why));
  EXPECT_EQ(why, "too big for a login script (over 1024 KB)");
  struct rusage after;
  ::getrusage(RUSAGE_SELF, &after);
  // Linux counts ru_maxrss in KB, so 32 << 10 is 32768 KB, or 32 MB. Reading HUGE whole would add
  // up to 256 MB and break this; the files read at their exact limits above have to fit within it
  // too.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 << 10) << "KB more at the peak";
}

// Replacing writes a temporary and renames it: a link is replaced itself,
// a FIFO, device or directory is refused, a full disk leaves the old file.
TEST(HostFiles, ReplaceWritesWholeOrLeavesTheNameAlone) {
  struct Case {
    Under under;
    const char* why;  // null: NAME holds "new"
  } cases[] = {
      {Under::kNothing, nullptr},           {Under::kFile, nullptr},
      {Under::kLinkToFile, nullptr},        {Under::kDanglingLink, nullptr},
      {Under::kFifo, "a FIFO, not a file"}, {Under::kDirectory, "a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(under_name(c.under));
    Scratch s;
    std::string name = plant(s, c.under);
    // symlink_status looks at the name itself. Plain status would follow a link and report its
    // target's type, and the check that a link has become a regular file would prove nothing.
    auto type = fs::symlink_status(name).type();
    std::string why;
    EXPECT_EQ(replace_file(name, "new", 3, &why), c.why == nullptr);
    if (c.why) {
      EXPECT_EQ(why, c.why);
      EXPECT_EQ(fs::symlink_status(name).type(), type) << "left as it was";
    } else {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
      EXPECT_EQ(s.read("NAME"), "new");
    }
    if (c.under == Under::kLinkToFile) {
      EXPECT_EQ(s.read("TARGET"), "old");
    }
    if (c.under == Under::kDanglingLink) {
      EXPECT_FALSE(fs::exists(s.path("TARGET")));
    }
    // rfind with position 0 matches only at the start of the name, so npos means that the entry
    // does not begin with .orn-save. This runs for refused cases as well: they must leave no
    // temporary either.
    for (auto& e : fs::directory_iterator(s.dir))
      EXPECT_EQ(e.path().filename().string().rfind(".orn-save", 0), std::string::npos);
  }
}

// The rename would pass over a file's own mode: one its user may not
// write is not replaced.  Run as another user, since root may write all.
TEST(HostFiles, ReplaceLeavesAReadOnlyFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  Scratch s;
  constexpr uid_t kNobody = 65534;
  // The folder belongs to the other user too, so making a temporary and renaming it there would be
  // allowed. Only the file's own mode, 0444, is left as a reason to refuse.
  ASSERT_EQ(::chown(s.dir.c_str(), kNobody, kNobody), 0);
  s.write("KEEP", "old");
  ASSERT_EQ(::chown(s.path("KEEP").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(s.path("KEEP").c_str(), 0444), 0);
  // Giving up root with setuid cannot be undone, so a child does it and the parent stays root for
  // the remaining tests and the cleanup. The child leaves through _exit, which skips the Scratch
  // destructor and gtest's own ending.
  pid_t child = ::fork();
  if (child == 0) {
    std::string why;
    // setuid comes first in the chain: if it fails, replace_file is not called as root, refused is
    // false and the child exits with 1.
    bool refused = ::setuid(kNobody) == 0 && !replace_file(s.path("KEEP"), "new", 3, &why) &&
                   why == "Permission denied";
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code means something only after WIFEXITED; a child killed by a signal fails here as
  // well.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(s.read("KEEP"), "old");
}

TEST(HostFiles, AFullDiskSaysSoAndKeepsTheOldFile) {
  test::FullDisk disk;
  if (!disk.ok()) GTEST_SKIP() << "a small tmpfs needs root";
  // KEEP has to be stored before fill() uses up the space, or there would be no old file to
  // preserve.
  disk.put("KEEP", "old");
  disk.fill();
  std::string why;
  std::string big(8192, 'n');
  EXPECT_FALSE(replace_file(disk.path("KEEP"), big.data(), big.size(), &why));
  EXPECT_EQ(why, "Disk Full");
  EXPECT_FALSE(replace_file(disk.path("NEW"), big.data(), big.size(), &why));
  EXPECT_EQ(why, "Disk Full");
  std::ifstream f(disk.path("KEEP"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "old");
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(disk.dir)) left.push_back(e.path().filename());
  // directory_iterator gives entries in no set order, so they are sorted before comparing; '.'
  // sorts before 'K'.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".filler", "KEEP"})) << "no empty file, no temporary";
}

// A refused write open says what stands under the name.
TEST(HostFiles, WritingSaysWhatIsUnderTheName) {
  const std::pair<Under, const char*> cases[] = {
      {Under::kLinkToFile, "a link, not followed"}, {Under::kDanglingLink, "a link, not followed"},
      {Under::kFifo, "a FIFO, not a file"},         {Under::kDirectory, "a directory"},
      {Under::kDevice, "a device, not a file"},
  };
  for (auto [under, words] : cases) {
    SCOPED_TRACE(under_name(under));
    Scratch s;
    std::string why;
    EXPECT_EQ(open_for_writing(plant(s, under), WriteMode::kAppend, &why), nullptr);
    EXPECT_EQ(why, words);
  }
}

TEST(HostFiles, ExistsAndRegular) {
  struct Case {
    Under under;
    // The three questions differ on links. A link to a file exists and counts as regular, since
    // its target is, yet absent_or_regular says false because the name itself is a link. A
    // dangling link still exists, though nothing stands behind it.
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
  // The mode is set outright so that the umask cannot change the expected 0640, and the time is
  // set after the write, which would otherwise move it.
  ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
  ASSERT_TRUE(set_file_times(name, 1000000000));
  std::optional<FileStatus> by_name = file_status(name);
  ASSERT_TRUE(by_name);
  EXPECT_EQ(by_name->size, 12);
  EXPECT_EQ(by_name->mtime, 1000000000);
  // The mode holds the permission bits alone; the raw st_mode would also carry the file type and
  // not equal 0640.
  EXPECT_EQ(by_name->mode, 0640u);
  EXPECT_TRUE(by_name->regular);
  std::FILE* f = open_regular_file(name);
  ASSERT_NE(f, nullptr);
  std::optional<FileStatus> open = file_status(f);
  // Closed before the ASSERT, which would leave the test and the file open if it failed.
  std::fclose(f);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->size, 12);
  EXPECT_EQ(open->mtime, 1000000000);
  EXPECT_EQ(open->mode, 0640u);

  EXPECT_FALSE(file_status(s.path("MISSING")));
  fs::create_directory(s.path("SUB"));
  // A directory has a status and is merely not regular, unlike the missing name above, which gives
  // an empty optional.
  ASSERT_TRUE(file_status(s.path("SUB")));
  EXPECT_FALSE(file_status(s.path("SUB"))->regular);
}

// The time a transfer was told goes to the name itself: through a link
// planted there after the file was written, the target keeps its own.
TEST(HostFiles, FileTimesStayOnTheName) {
  Scratch s;
  s.write("TARGET", "x");
  // The two times differ, 2000000000 here and 1234567890 for the link, so the checks below can
  // tell which of the two was changed.
  ASSERT_TRUE(set_file_times(s.path("TARGET"), 2000000000));
  fs::create_symlink(s.path("TARGET"), s.path("NAME"));
  EXPECT_TRUE(set_file_times(s.path("NAME"), 1234567890));
  struct stat st;
  // lstat reads the link's own time; stat would go through to TARGET and report 2000000000.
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
  // The 16 bytes are "content" (7) and nine of padding, and may still sit in stdio's buffer.
  // Cutting the descriptor without flushing first would let fclose write all 16 afterwards, so the
  // file is read only after the close.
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
  // Each entry but other.txt fits *.VT by name, so what keeps the others out is their kind or, for
  // .hidden.vt, the leading dot.
  Scratch s;
  for (const char* name : {"bar.vt", "FOO.VT", ".hidden.vt", "other.txt"}) s.write(name, "x");
  fs::create_directory(s.path("sub.vt"));
  fs::create_symlink(s.path("FOO.VT"), s.path("link.vt"));
  fs::create_symlink(s.path("nowhere"), s.path("dangling.vt"));
  ASSERT_EQ(mkfifo(s.path("fifo.vt").c_str(), 0600), 0);
  std::optional<std::vector<std::string>> names = list_directory(s.dir, "*.VT");
  ASSERT_TRUE(names);
  // The order is by byte value: 'F' (70) comes before 'b' (98). An order that ignored case would
  // put bar.vt first.
  EXPECT_EQ(*names, (std::vector<std::string>{"FOO.VT", "bar.vt", "link.vt"}));
  EXPECT_EQ(*list_directory(s.dir, "*.VT", false), (std::vector<std::string>{"FOO.VT", "bar.vt"}))
      << "links left out";

  // The optional keeps two answers apart: an empty list for a folder where nothing matched, and no
  // list at all for a name that cannot be listed as a folder.
  ASSERT_TRUE(list_directory(s.dir, "*.NONE"));
  EXPECT_TRUE(list_directory(s.dir, "*.NONE")->empty()) << "nothing matched is not an error";
  EXPECT_FALSE(list_directory(s.path("missing"), "*.*"));
  EXPECT_FALSE(list_directory(s.path("other.txt"), "*.*")) << "a file is not a directory";
}

}  // namespace
}  // namespace orn

namespace orn {
namespace {

// A stored file is looked at where it was stored: the folder or the file
// may have gone meanwhile, or the file may hold less than was written.
TEST(HostFiles, AStoredFileIsLookedAtWhereItWasStored) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; they
    // get the folder as their argument.
    void (*change)(const std::filesystem::path& dir);
    // The length the file should have, 5 for "hello". Cut to 3 bytes, it is reported short by 5 -
    // 3 = 2.
    long length;
    const char* problem;
  } cases[] = {
      {"there whole", [](const std::filesystem::path&) {}, 5, ""},
      {"the file gone", [](const std::filesystem::path& d) { std::filesystem::remove(d / "f"); }, 5,
       "File gone"},
      {"the folder gone", [](const std::filesystem::path& d) { std::filesystem::remove_all(d); }, 5,
       "No such folder"},
      {"shorter", [](const std::filesystem::path& d) { std::filesystem::resize_file(d / "f", 3); },
       5, "Short by 2 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char tmpl[] = "/tmp/orn-stored-XXXXXX";
    std::filesystem::path dir = ::mkdtemp(tmpl);
    std::ofstream(dir / "f") << "hello";
    c.change(dir);
    EXPECT_EQ(stored_file_problem((dir / "f").string(), c.length), c.problem);
    // In the row where the folder is already gone this removes nothing and does not throw.
    std::filesystem::remove_all(dir);
  }
}

TEST(HostFiles, AFileThatCannotBeStoredSaysWhy) {
  // These four need no special rights, so they come before the skip and run for an ordinary user
  // too.
  EXPECT_EQ(storing_failure("/tmp/x", ENOSPC), "Disk Full");
  EXPECT_EQ(storing_failure("/tmp/x", EROFS), "Read-only folder");
  EXPECT_EQ(create_failure("/nonexistent/orn/x"), "No such folder");
  EXPECT_EQ(create_failure("/tmp/x"), "");
  test::FullDisk disk;
  if (!disk.ok()) GTEST_SKIP() << "a small tmpfs needs root";
  // MS_REMOUNT changes the flags of the mount already at this path, so source, type and data can
  // be null. The folder is still there but takes no new file, which tells "Read-only folder" from
  // "No such folder".
  ASSERT_EQ(::mount(nullptr, disk.dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  EXPECT_EQ(create_failure(disk.path("x")), "Read-only folder");
}

}  // namespace
}  // namespace orn
