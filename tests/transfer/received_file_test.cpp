// The received-file policy: the name a sent name is stored under, and
// what happens when that name is taken or cannot be created.
#include "transfer/received_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "tests/support/fixture.h"
#include "tests/support/pty_link.h"
#include "transfer/transfer_protocols.h"
#include "transfer/transfer_session.h"

namespace orn::test {
namespace {

// Names as long as the host allows: 255 bytes.
const std::string k250(250, 'n');

// `n` two-byte letters (U+00E9).
std::string utf8_run(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xc3\xa9";
  return s;
}

TEST(ReceivedFile, SentNamesAndTheNamesStored) {
  struct Case {
    std::string sent, stored;  // stored empty: refused
  };
  const Case cases[] = {
      {"foo.txt", "foo.txt"},
      {"LongFileName.data", "LongFileName.data"},
      {"FOO.TXT", "FOO.TXT"},
      {"report-2026-q1.pdf", "report-2026-q1.pdf"},
      {"x.tar.gz", "x.tar.gz"},
      {"name.", "name."},
      // Spaces, brackets, quotes and letters of any script stay.
      {"My Report v2.bin", "My Report v2.bin"},
      {"r\xc3\xa9sum\xc3\xa9 (final).txt", "r\xc3\xa9sum\xc3\xa9 (final).txt"},
      {"notes[1].txt", "notes[1].txt"},
      {"it's \"quoted\".txt", "it's \"quoted\".txt"},
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt"},
      {"\xf0\x9f\x98\x80 smile", "\xf0\x9f\x98\x80 smile"},
      {"$(rm -rf x);`reboot`&|*?", "$(rm -rf x);`reboot`&|*?"},
      {"a-b.txt", "a-b.txt"},
      {"10:30 notes.txt", "10:30 notes.txt"},
      // Separators: only the last component; a drive only at the start.
      {"../../etc/passwd", "passwd"},
      {"/etc/passwd", "passwd"},
      {"dir/sub\\name.c", "name.c"},
      {"C:\\DOS\\X.TXT", "X.TXT"},
      {"c:autoexec.bat", "autoexec.bat"},
      {"dir/a:b", "a:b"},
      // Hidden, option-like and control characters.
      {".profile", "profile"},
      {"..hidden/..Also", "Also"},
      {"-rf", "rf"},
      {"--.-x", "x"},
      {"a\x01"
       "b",
       "ab"},
      {"a\x1b/b c", "b c"},
      {"bell\x07\x7f.txt", "bell.txt"},
      {"c1\xc2\x9b"
       "31m.txt",
       "c131m.txt"},
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
      // Bytes that are no UTF-8 character: one '_' each.
      {"caf\xe9.txt", "caf_.txt"},
      {"\xff\xfe", "__"},
      {"over\xc0\xaflong", "over__long"},
      {"surrogate\xed\xa0\x80", "surrogate___"},
      {"cut\xe2\x82", "cut__"},
      {"lone\x80", "lone_"},
      // Nothing usable.
      {"", ""},
      {"...", ""},
      {"..", ""},
      {"sub/..\\..", ""},
      {"\x01\x02", ""},
      {"dir/", ""},
      // At the host's limit, over it (the extension kept), and over it
      // with nothing that looks like an extension.
      {k250 + ".data", k250 + ".data"},
      {k250 + "nn.data", k250 + ".data"},
      {k250 + "nnnnnnnnnn", k250 + "nnnnn"},
      {std::string(300, 'a') + ".tar.gz", std::string(248, 'a') + ".tar.gz"},
      {"x." + std::string(300, 'e'), "x." + std::string(253, 'e')},
      {"dir/" + std::string(2000, '/') + "short", "short"},
      // A cut never splits a character: 2-byte letters from an odd start.
      {"xx" + utf8_run(200) + ".txt", "xx" + utf8_run(124) + ".txt"},
      {std::string(251, 'n') + "\xe2\x82\xac\xe2\x82\xac", std::string(251, 'n') + "\xe2\x82\xac"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(received_name(c.sent), c.stored)
        << c.sent.substr(0, 40) << " (" << c.sent.size() << ")";
}

struct ReceivedFilePolicy : ::testing::Test {
  Session s;
  TempDir dir;
  // Empty until SetUp has opened the line. Declared last, so it is destroyed before the s whose
  // context it was given.
  std::optional<orn::TransferSession> session;

  void SetUp() override {
    s.open_line();
    session.emplace(s.ctx, *transfer_protocol(kProtoKermit), false);
  }
  // Opens `sent`, writes `data` and closes; the policy's answer.
  ReceivedFile store(const std::string& sent, const std::string& data,
                     WhenTaken asked = WhenTaken::kNewName, const std::string& in = "") {
    ReceivedFile r = open_received(*session, in.empty() ? dir.path : in, sent, asked);
    // The file is closed here so that buffered data is on disk before a test reads it back.
    // Afterwards r.file only tells whether the open succeeded; it must not be used as a stream.
    if (r.file) {
      std::fwrite(data.data(), 1, data.size(), r.file);
      std::fclose(r.file);
    }
    return r;
  }
};

// Both parent steps are dropped, and the file lands directly in the folder that was passed in.
TEST_F(ReceivedFilePolicy, ANameNeverLeavesTheFolder) {
  ReceivedFile r = store("../../x.txt", "in");
  ASSERT_NE(r.file, nullptr) << r.error;
  EXPECT_EQ(r.path, dir.file("x.txt"));
  EXPECT_EQ(read_file(dir.file("x.txt")), "in");
}

// A name stored otherwise than sent is told as a rename, so the user is
// never left looking for the name the sender used.
TEST_F(ReceivedFilePolicy, AChangedNameIsTold) {
  struct Case {
    std::string sent, stored;
    bool renamed;
  };
  const Case cases[] = {
      {"My Report v2.bin", "My Report v2.bin", false},
      {"r\xc3\xa9sum\xc3\xa9 (final).txt", "r\xc3\xa9sum\xc3\xa9 (final).txt", false},
      {"dir/in.txt", "in.txt", true},
      {".hidden", "hidden", true},
      {"caf\xe9.txt", "caf_.txt", true},
      {"tab\there", "tabhere", true},
  };
  // One session takes them all, as a batch would: each rename is added
  // to its note, a name kept as sent adds nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::string before = session->note();
    ReceivedFile r = store(c.sent, "x");
    ASSERT_NE(r.file, nullptr) << r.error;
    EXPECT_EQ(r.name, c.stored);
    EXPECT_EQ(r.renamed, c.renamed);
    EXPECT_EQ(read_file(dir.file(c.stored)), "x");
    const std::string note = session->note();
    if (c.renamed)
      EXPECT_NE(note.rfind(c.stored), std::string::npos) << note;
    else
      EXPECT_EQ(note, before);
  }
}

TEST_F(ReceivedFilePolicy, AnExistingFileIsKeptUnlessTheSettingAndTheSenderAllow) {
  struct Case {
    const char* name;
    bool allowed;
    WhenTaken asked;
    const char* stored;    // the name written
    const char* old_file;  // foo.txt afterwards
    bool renamed;
  };
  const Case cases[] = {
      {"off, new name", false, WhenTaken::kNewName, "foo-1.txt", "old", true},
      {"off, replace asked", false, WhenTaken::kReplace, "foo-1.txt", "old", true},
      {"off, append asked", false, WhenTaken::kAppend, "foo-1.txt", "old", true},
      {"on, new name", true, WhenTaken::kNewName, "foo-1.txt", "old", true},
      {"on, replace asked", true, WhenTaken::kReplace, "foo.txt", "new", false},
      {"on, append asked", true, WhenTaken::kAppend, "foo.txt", "oldnew", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    write_file(d.file("foo.txt"), "old");
    s.ctx.settings.allow_overwrite = c.allowed;
    ReceivedFile r = store("foo.txt", "new", c.asked, d.path);
    ASSERT_NE(r.file, nullptr) << r.error;
    EXPECT_EQ(r.name, c.stored);
    EXPECT_EQ(r.renamed, c.renamed);
    EXPECT_EQ(r.appended, c.asked == WhenTaken::kAppend && !c.renamed);
    EXPECT_EQ(read_file(d.file("foo.txt")), c.old_file);
    if (c.renamed) {
      EXPECT_EQ(read_file(d.file(c.stored)), "new");
      EXPECT_EQ(session->renames().back(), c.stored);
    }
  }
}

TEST_F(ReceivedFilePolicy, RenamingNumbersGoInTurnBeforeTheExtensionOrAtTheEnd) {
  struct Case {
    std::string taken, sent;
    std::vector<std::string> stored;  // in turn, one store each
  };
  // The number goes before ".tar.gz" as a whole, but in "v1.2.3.zip" only before ".zip". Forty
  // letters after a dot are no extension, so there it goes at the end. At the limit "-1" takes two
  // bytes from the stem: 248 + 2 + 5 = 255.
  const Case cases[] = {
      {"foo.txt", "foo.txt", {"foo-1.txt", "foo-2.txt", "foo-3.txt"}},
      {"name", "name", {"name-1", "name-2"}},
      {"x.tar.gz", "x.tar.gz", {"x-1.tar.gz"}},
      {"v1.2.3.zip", "v1.2.3.zip", {"v1.2.3-1.zip"}},
      {"Report.PDF", "Report.PDF", {"Report-1.PDF"}},
      {"x." + std::string(40, 'e'),
       "x." + std::string(40, 'e'),
       {"x." + std::string(40, 'e') + "-1"}},
      // At the limit the stem gives way: the name never gets longer.
      {k250 + ".data", k250 + ".data", {std::string(248, 'n') + "-1.data"}},
      {std::string(255, 'n'), std::string(255, 'n'), {std::string(253, 'n') + "-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent.substr(0, 20));
    TempDir d;
    write_file(d.file(c.taken), "old");
    // Every store leaves its file behind, so the next round finds that number taken as well. The
    // round's index is the content, which tells the files apart.
    for (size_t i = 0; i < c.stored.size(); ++i) {
      ReceivedFile r = store(c.sent, std::to_string(i), WhenTaken::kNewName, d.path);
      EXPECT_EQ(r.name, c.stored[i]);
      EXPECT_LE(r.name.size(), 255u);
      EXPECT_TRUE(r.renamed);
      EXPECT_EQ(read_file(d.file(c.stored[i])), std::to_string(i));
    }
    EXPECT_EQ(read_file(d.file(c.taken)), "old");
  }
}

// Files whose names differ only in case are different files here.
TEST_F(ReceivedFilePolicy, AnotherCaseIsAnotherName) {
  // This holds only on a case-sensitive file system; elsewhere the second name would meet the
  // first.
  write_file(dir.file("README"), "old");
  ReceivedFile r = store("readme", "new");
  EXPECT_EQ(r.name, "readme");
  EXPECT_FALSE(r.renamed);
  EXPECT_EQ(read_file(dir.file("README")), "old");
  EXPECT_EQ(read_file(dir.file("readme")), "new");
}

TEST_F(ReceivedFilePolicy, RefusedWhenEveryNumberIsTaken) {
  write_file(dir.file("foo.txt"), "old");
  // Takes foo-1.txt to foo-99.txt, the whole range of numbers tried.
  for (int k = 1; k <= 99; ++k) write_file(dir.file("foo-" + std::to_string(k) + ".txt"), "old");
  ReceivedFile r = store("foo.txt", "new");
  EXPECT_EQ(r.file, nullptr);
  // The error gives the name as sent, not the last one tried.
  EXPECT_EQ(r.error, "foo.txt exists");
  EXPECT_EQ(read_file(dir.file("foo.txt")), "old");
  // The last candidate is checked too: running out of numbers must not end in overwriting it.
  EXPECT_EQ(read_file(dir.file("foo-99.txt")), "old");
  EXPECT_EQ(session->files_lost(), 0);  // the receiver decides what it was
}

TEST_F(ReceivedFilePolicy, RefusedWhenNothingCanBeCreatedInTheFolder) {
  // A plain file where the folder should be: no one, not even root, can
  // create a file in it.
  write_file(dir.file("notadir"), "");
  ReceivedFile r = store("foo.txt", "new", WhenTaken::kNewName, dir.file("notadir"));
  EXPECT_EQ(r.file, nullptr);
  EXPECT_EQ(r.error, "No such folder: foo.txt not created");
  EXPECT_FALSE(r.renamed);
}

TEST_F(ReceivedFilePolicy, RefusedWhenNoUsableNameIsLeft) {
  // The folder itself is usable here, so the refusal comes from the name alone: nothing is left of
  // it after cleaning.
  ReceivedFile r = store("../..", "x");
  EXPECT_EQ(r.file, nullptr);
  // Only the presence of a reason is required, not its wording.
  EXPECT_FALSE(r.error.empty());
}

}  // namespace
}  // namespace orn::test
