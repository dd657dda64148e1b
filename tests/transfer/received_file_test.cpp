// The received-file policy: the name a sent name is stored under, and
// what happens when that name is taken or cannot be created.
#include "transfer/received_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "core/context.h"
#include "tests/support/fixture.h"
#include "tests/support/pty_link.h"
#include "transfer/transfer_protocols.h"
#include "transfer/transfer_session.h"

namespace orn::test {
namespace {

TEST(ReceivedFile, SentNamesAndTheNamesStored) {
  struct Case {
    std::string sent, stored;  // stored empty: refused
  };
  const Case cases[] = {
      {"foo.txt", "FOO.TXT"},
      {"longfilename.text", "LONGFILE.TEX"},
      {"a.bcde", "A.BCD"},
      {"abcdefghij", "ABCDEFGH"},
      {"x.tar.gz", "X.TAR"},
      {"name.", "NAME"},
      {"../../etc/passwd", "PASSWD"},
      {"/etc/passwd", "PASSWD"},
      {"dir/sub\\name.c", "NAME.C"},
      {"C:\\DOS\\X.TXT", "X.TXT"},
      {"c:autoexec.bat", "AUTOEXEC.BAT"},
      {".profile", "PROFILE"},
      {"a\x01"
       "b",
       "AB"},
      {"a\x1b/b c", "BC"},
      {"$(rm -rf x)", "RM-RFX"},
      {"`reboot`;x", "REBOOTX"},
      {"-rf", "RF"},
      {"", ""},
      {"...", ""},
      {"..", ""},
      {"sub/..\\..", ""},
      {"$();", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(received_name(c.sent), c.stored) << c.sent;
}

struct ReceivedFilePolicy : ::testing::Test {
  Session s;
  TempDir dir;
  std::optional<orn::TransferSession> session;

  void SetUp() override {
    s.open_line();
    session.emplace(s.ctx, *transfer_protocol(kProtoKermit), false);
  }
  // Opens `sent`, writes `data` and closes; the policy's answer.
  ReceivedFile store(const std::string& sent, const std::string& data,
                     WhenTaken asked = WhenTaken::kNewName, const std::string& in = "") {
    ReceivedFile r = open_received(*session, in.empty() ? dir.path : in, sent, asked);
    if (r.file) {
      std::fwrite(data.data(), 1, data.size(), r.file);
      std::fclose(r.file);
    }
    return r;
  }
};

TEST_F(ReceivedFilePolicy, ANameNeverLeavesTheFolder) {
  ReceivedFile r = store("../../x.txt", "in");
  ASSERT_NE(r.file, nullptr) << r.error;
  EXPECT_EQ(r.path, dir.file("X.TXT"));
  EXPECT_EQ(read_file(dir.file("X.TXT")), "in");
}

TEST_F(ReceivedFilePolicy, AnExistingFileIsKeptUnlessTheSettingAndTheSenderAllow) {
  struct Case {
    const char* name;
    bool allowed;
    WhenTaken asked;
    const char* stored;    // the name written
    const char* old_file;  // FOO.TXT afterwards
    bool renamed;
  };
  const Case cases[] = {
      {"off, new name", false, WhenTaken::kNewName, "FO0.TXT", "old", true},
      {"off, replace asked", false, WhenTaken::kReplace, "FO0.TXT", "old", true},
      {"off, append asked", false, WhenTaken::kAppend, "FO0.TXT", "old", true},
      {"on, new name", true, WhenTaken::kNewName, "FO0.TXT", "old", true},
      {"on, replace asked", true, WhenTaken::kReplace, "FOO.TXT", "new", false},
      {"on, append asked", true, WhenTaken::kAppend, "FOO.TXT", "oldnew", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    write_file(d.file("FOO.TXT"), "old");
    s.ctx.settings.allow_overwrite = c.allowed;
    ReceivedFile r = store("foo.txt", "new", c.asked, d.path);
    ASSERT_NE(r.file, nullptr) << r.error;
    EXPECT_EQ(r.name, c.stored);
    EXPECT_EQ(r.renamed, c.renamed);
    EXPECT_EQ(r.appended, c.asked == WhenTaken::kAppend && !c.renamed);
    EXPECT_EQ(read_file(d.file("FOO.TXT")), c.old_file);
    if (c.renamed) {
      EXPECT_EQ(read_file(d.file(c.stored)), "new");
      EXPECT_EQ(session->note(), std::string("Saved as ") + c.stored);
    }
  }
}

TEST_F(ReceivedFilePolicy, RenamingDigitsGoInTurnBeforeTheDotOrAtTheEnd) {
  write_file(dir.file("FOO.TXT"), "old");
  EXPECT_EQ(store("foo.txt", "1").name, "FO0.TXT");
  EXPECT_EQ(store("foo.txt", "2").name, "FO1.TXT");
  write_file(dir.file("NAME"), "old");
  EXPECT_EQ(store("name", "3").name, "NAM0");
  EXPECT_EQ(read_file(dir.file("FO1.TXT")), "2");
}

TEST_F(ReceivedFilePolicy, RefusedWhenAllTenDigitsAreTaken) {
  write_file(dir.file("FOO.TXT"), "old");
  for (char d = '0'; d <= '9'; ++d) write_file(dir.file(std::string("FO") + d + ".TXT"), "old");
  ReceivedFile r = store("foo.txt", "new");
  EXPECT_EQ(r.file, nullptr);
  EXPECT_EQ(r.error, "FOO.TXT exists");
  EXPECT_EQ(read_file(dir.file("FOO.TXT")), "old");
  for (char d = '0'; d <= '9'; ++d)
    EXPECT_EQ(read_file(dir.file(std::string("FO") + d + ".TXT")), "old");
  EXPECT_EQ(session->files_lost(), 0);  // the receiver decides what it was
}

TEST_F(ReceivedFilePolicy, RefusedWhenNothingCanBeCreatedInTheFolder) {
  // A plain file where the folder should be: no one, not even root, can
  // create a file in it.
  write_file(dir.file("notadir"), "");
  ReceivedFile r = store("foo.txt", "new", WhenTaken::kNewName, dir.file("notadir"));
  EXPECT_EQ(r.file, nullptr);
  EXPECT_EQ(r.error, "Unable to create FOO.TXT");
  EXPECT_FALSE(r.renamed);
}

TEST_F(ReceivedFilePolicy, RefusedWhenNoUsableNameIsLeft) {
  ReceivedFile r = store("../..", "x");
  EXPECT_EQ(r.file, nullptr);
  EXPECT_FALSE(r.error.empty());
}

}  // namespace
}  // namespace orn::test
