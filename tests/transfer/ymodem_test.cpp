// The YMODEM engine against scripted peers on the test machine: block 0
// with odd names (reduced to a name in the current directory), lengths
// and times, a taken name, a file that cannot be created, the batch end
// (also one whose last ACK never comes), the sender's block sizes and
// padding, a receiver's banner, the error limit, EOT retries, a cancel
// part way, and a message field that tells the truth.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/context.h"
#include "tests/transfer/protocol_peers.h"
#include "transfer/engines.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_state.h"

namespace orn {
namespace {

using test::frame;
using test::MessageLog;
using test::padded;
using test::ReceivingPeer;
using test::SendingPeer;
using test::TransferSession;

// Two CANs serve both ways here: as a frame or an answer with which a scripted peer cancels, and
// as the last two bytes looked for after the user's own cancel.
constexpr char kCanCan[] = "\x18\x18";
// How ORN stops a peer: a run of CANs that a receiver speaking ZMODEM too
// does not take for noise.
const std::string kCancel(8, '\x18');

// Block 0 as a sender builds it: name, NUL, info. Under 128 bytes it goes in a short block,
// otherwise in a 1024-byte one: the 305-byte name below, with its NUL and "6 0", makes 309 and
// takes the large one. Exactly 128 also goes large, so a test that needs a full short block has to
// frame it by itself.
std::string header(const std::string& name, const std::string& info) {
  std::string h = name;
  h += '\0';
  h += info;
  return frame(0, padded(h, h.size() < 128 ? 128 : 1024));
}
// An empty name, so a zero first byte, is what tells the end of the batch from the header of one
// more file.
std::string end_of_batch() { return frame(0, std::string(128, '\0')); }
std::string eot() { return std::string(1, test::kEot); }

// Names with a leading dot are left out, which drops "." and ".." but would also hide a file
// stored as ".hidden". The sort is needed because readdir promises no order. A directory that
// cannot be opened gives an empty list.
std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A missing file gives -1, which is below any start time taken here, so the comparison with the
// current time fails for it too.
long mtime_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_mtime) : -1;
}

// One block 0 and the file it must produce. The same 2048 bytes of data follow in each case, so
// length says how much of them the receiver must keep.
struct NameCase {
  std::string sent;
  std::string info;  // length and time after the name's NUL
  std::string local;
  size_t length;  // of the file created
  long mtime;     // -1: the current time
};

TEST(YmodemReceive, BlockZeroNamesLengthsAndTimes) {
  // The time field is octal seconds, hence the octal literal in the first row; a time of 0, or
  // none, leaves the file at the current time. A length cuts the data: 1234 keeps the first block
  // and 210 bytes of the second, 9 keeps nothing of the second. With no length all 2048 bytes
  // stay. The overlong name loses letters before its extension: 250 and ".data" make 255 bytes,
  // the usual Linux limit for one name.
  const NameCase cases[] = {
      {"readme.doc", "1234 11145401322", "readme.doc", 1234, 011145401322},
      {"LongFileName.data", "9 0", "LongFileName.data", 9, -1},
      {"../../etc/passwd", "10 0", "passwd", 10, -1},
      {"/abs/dir/verylongname.text", "2000", "verylongname.text", 2000, -1},
      {"C:\\TMP\\FILE.TXT", "5 0", "FILE.TXT", 5, -1},
      {".hidden", "7 1", "hidden", 7, 1},
      {"noextensionatall", "", "noextensionatall", 2048, -1},
      {"a.b.c.d", "3 0", "a.b.c.d", 3, -1},
      {"$(reboot) `x`;.sh", "4 0", "$(reboot) `x`;.sh", 4, -1},
      {"My Report v2.bin", "8 0", "My Report v2.bin", 8, -1},
      {"r\xc3\xa9sum\xc3\xa9 (final).txt", "8 0", "r\xc3\xa9sum\xc3\xa9 (final).txt", 8, -1},
      {"bad\x1b[2J\xff.txt", "8 0", "bad[2J_.txt", 8, -1},
      {std::string(300, 'L') + ".data", "6 0", std::string(250, 'L') + ".data", 6, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent.substr(0, 40));
    TransferSession s;
    const std::string data = test::pattern_bytes(2048);
    SendingPeer peer(s, {header(c.sent, c.info), frame(1, data.substr(0, 1024)),
                         frame(2, data.substr(1024)), eot(), end_of_batch()});
    // Taken before the run, so that a file stamped with the current time cannot be older than
    // this.
    long before = static_cast<long>(std::time(nullptr));
    EXPECT_EQ(run_transfer(s.ctx, kProtoYmodem, false, {}).result, TransferResult::kCompleted)
        << s.ctx.transfer.ymodem.text;
    // The whole directory is compared, not just the expected name, so a second file or one under
    // the unreduced name fails the test as well.
    EXPECT_EQ(listing(s.dir.path), std::vector<std::string>{c.local});
    EXPECT_TRUE(test::read_file(s.dir.file(c.local)) == data.substr(0, c.length));
    if (c.mtime >= 0)
      EXPECT_EQ(mtime_of(s.dir.file(c.local)), c.mtime);
    else
      EXPECT_GE(mtime_of(s.dir.file(c.local)), before);
    // The name field starts at column 21 of row 10; of a longer name the first 32 bytes are
    // compared.
    size_t shown = std::min<size_t>(c.local.size(), 32);
    EXPECT_EQ(s.row(10).substr(21, shown), c.local.substr(0, shown));
  }
}

// Each of these is empty once the directory part and the leading dots are gone, so there is
// nothing to create.
TEST(YmodemReceive, ANameWithNothingLeftIsRefused) {
  for (const char* name : {"..", "dir/", "..."}) {
    SCOPED_TRACE(name);
    TransferSession s;
    SendingPeer peer(s, {header(name, "3 0"), frame(1, std::string(128, 'x')), eot()});
    TransferOutcome out = run_transfer(s.ctx, kProtoYmodem, false, {});
    EXPECT_EQ(out.result, TransferResult::kFailed);
    EXPECT_TRUE(listing(s.dir.path).empty());
    // The single 'C' asked for block 0. No ACK stands between it and the CANs: the refusal comes
    // before the header is acknowledged, and the sender never gets to its data.
    EXPECT_EQ(s.sent(), std::string("C") + kCancel);
    EXPECT_STREQ(s.ctx.transfer.ymodem.text, "No usable file name");
    EXPECT_EQ(out.note, "No usable file name");
  }
}

// A name that is taken, by a file or by a link planted there, is stored
// under a renaming number and the panel says so; nothing is replaced or
// written through.
TEST(YmodemReceive, ATakenNameGetsARenamingNumber) {
  struct Case {
    const char* name;
    // Run after the session has made its directory and before the transfer starts.
    std::function<void(const test::TempDir&)> plant;
  };
  const Case cases[] = {
      {"a file", [](const test::TempDir& d) { test::write_file(d.file("readme.doc"), "old"); }},
      {"a link to a file",
       [](const test::TempDir& d) {
         test::write_file(d.file("target"), "old");
         std::filesystem::create_symlink(d.file("target"), d.file("readme.doc"));
       }},
      {"a link to nothing",
       [](const test::TempDir& d) {
         // The target is never created, so an open that followed the link would make it. A check
         // for an existing file that follows links would see nothing here and take the name as
         // free.
         std::filesystem::create_symlink(d.file("target"), d.file("readme.doc"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferSession s;
    c.plant(s.dir);
    // Read through the link where there is one, and read the same way again after the run, so the
    // comparison holds for the link to nothing too.
    std::string before = test::read_file(s.dir.file("readme.doc"));
    SendingPeer peer(
        s, {header("readme.doc", "3 0"), frame(1, padded("new", 128)), eot(), end_of_batch()});
    TransferOutcome out = run_transfer(s.ctx, kProtoYmodem, false, {});
    EXPECT_TRUE(out.done);
    EXPECT_EQ(out.stored, 1);
    EXPECT_EQ(test::read_file(s.dir.file("readme-1.doc")), "new");
    EXPECT_EQ(test::read_file(s.dir.file("readme.doc")), before);
    // Either there is no target, as with the plain file and the dangling link, or it still holds
    // "old". A write through either link would leave "new" there and fail.
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("target")) &&
                 test::read_file(s.dir.file("target")) != "old");
    EXPECT_EQ(out.note, "Saved as readme-1.doc");
    EXPECT_STREQ(s.ctx.transfer.ymodem.text, "Saved as readme-1.doc");
    EXPECT_EQ(s.row(10).substr(21, 12), "readme-1.doc");
  }
}

// YMODEM cannot skip a file: one that cannot be created (here every
// renaming number is taken too) ends the batch, the sender told with CANs,
// the reason shown and kept.
TEST(YmodemReceive, AFileThatCannotBeCreatedCancelsTheBatch) {
  TransferSession s;
  test::write_file(s.dir.file("a.bin"), "old");
  // With a.bin itself this takes 100 names. The test depends on 99 being the last number tried: a
  // higher limit would let the file be stored as a-100.bin.
  for (int k = 1; k <= 99; ++k)
    test::write_file(s.dir.file("a-" + std::to_string(k) + ".bin"), "old");
  SendingPeer peer(s,
                   {header("a.bin", "3 0"), frame(1, padded("abc", 128)), eot(), end_of_batch()});
  TransferOutcome out = run_transfer(s.ctx, kProtoYmodem, false, {});
  EXPECT_EQ(out.result, TransferResult::kFailed);
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.note, "a.bin exists");
  EXPECT_STREQ(s.ctx.transfer.ymodem.text, "a.bin exists");
  EXPECT_EQ(s.sent(), std::string("C") + kCancel);
  // Still the 100 planted files, so the failed attempt left no new one behind.
  EXPECT_EQ(listing(s.dir.path).size(), 100u);
  EXPECT_EQ(test::read_file(s.dir.file("a.bin")), "old");
}

// The text a sender prints before block 0 costs a retry, which is not
// left in the message field of a good batch.
TEST(YmodemReceive, RecoveredErrorsAreClearedAtTheEndOfAGoodFile) {
  TransferSession s;
  const std::string data = test::pattern_bytes(2000);
  // 2000 bytes are 1024 and 976, the second block padded to full size; the length in block 0 cuts
  // that padding off again.
  SendingPeer peer(s, {header("a.bin", "2000 0"), frame(1, data.substr(0, 1024)),
                       frame(2, padded(data.substr(1024), 1024)), eot(), end_of_batch()});
  // Both keys are positions in the frame list, counted from 0: the text takes the place of block 0
  // once, and the damage hits data block 2 once. Each then costs one retry.
  peer.instead_once[0] = "Sending a.bin\r\n";
  peer.damage_once[2] = true;
  // The log must be attached before the run: the messages it looks for are gone from the field by
  // the end.
  MessageLog log(s, s.ctx.transfer.ymodem);
  TransferOutcome out = run_transfer(s.ctx, kProtoYmodem, false, {});
  EXPECT_TRUE(out.done);
  EXPECT_TRUE(log.saw("Bad SOH block 0"));
  EXPECT_TRUE(log.saw("Expected crc"));
  EXPECT_STREQ(s.ctx.transfer.ymodem.text, "");
  // The screen is checked as well as the text behind it, since an emptied string could still leave
  // old characters in the panel.
  EXPECT_EQ(s.row(18).substr(21, 32), std::string(32, ' '));
  EXPECT_TRUE(test::read_file(s.dir.file("a.bin")) == data);
}

TEST(YmodemReceive, ABatchOfFilesEndsWithAnEmptyBlockZero) {
  TransferSession s;
  const std::string a = test::pattern_bytes(300, 1), b = test::pattern_bytes(1500, 2);
  // Positions in this list are 0 to 2 for a.bin, 3 to 6 for b.bin and 7 for the end. Block numbers
  // start at 1 again with the second file.
  SendingPeer peer(s, {header("a.bin", "300 0"), frame(1, padded(a, 1024)), eot(),
                       header("b.bin", "1500 0"), frame(1, b.substr(0, 1024)),
                       frame(2, padded(b.substr(1024), 1024)), eot(), end_of_batch()});
  peer.lose_ack_once[0] = true;  // block 0 comes twice
  // Position 4 is the first data block of b.bin, so the retry falls in the second file, after the
  // numbering has started over.
  peer.damage_once[4] = true;
  TransferOutcome out = run_transfer(s.ctx, kProtoYmodem, false, {});
  EXPECT_TRUE(out.done);
  EXPECT_EQ(out.stored, 2);
  EXPECT_TRUE(test::read_file(s.dir.file("a.bin")) == a);
  EXPECT_TRUE(test::read_file(s.dir.file("b.bin")) == b);
}

// A 128-byte block 0 after a 1024-byte data block: its fields come from
// its own 128 bytes, never from what the data block left behind them.
TEST(YmodemReceive, AShortBlockZeroIsReadAtItsOwnLength) {
  struct Case {
    const char* name;
    std::string block0;  // exactly 128 bytes
    std::string stored_as;
    size_t length;  // of the file stored
  };
  // "c.bin" and its NUL take 6 bytes and these digits 7, so 115 zeros fill the gap and the last
  // digit is byte 128. No NUL or space ends the number.
  const std::string digits = "0000300";  // 300, padded to the block's end
  const Case cases[] = {
      {"a name that fills it", std::string(128, 'b'), std::string(128, 'b'), 1024},
      {"a length that runs to its end",
       "c.bin" + std::string(1, '\0') + std::string(128 - 6 - digits.size(), '0') + digits, "c.bin",
       300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.block0.size(), 128u);
    TransferSession s;
    // Sevens are valid in a name and in a number, so reading past the 128 bytes would show in both
    // cases: a name of b's with sevens after it, or a length of 3007 and more instead of 300.
    const std::string a(1024, '7'), b = test::pattern_bytes(1024, 3);
    SendingPeer peer(s, {header("a.bin", "1024 0"), frame(1, a), eot(), frame(0, c.block0),
                         frame(1, b), eot(), end_of_batch()});
    TransferOutcome out = run_transfer(s.ctx, kProtoYmodem, false, {});
    EXPECT_TRUE(out.done) << out.note;
    EXPECT_EQ(listing(s.dir.path), (std::vector<std::string>{"a.bin", c.stored_as}));
    EXPECT_TRUE(test::read_file(s.dir.file(c.stored_as)) == b.substr(0, c.length));
  }
}

TEST(YmodemReceive, ElevenTimeoutsEndTheTransfer) {
  TransferSession s;
  // An empty script: this peer never sends a byte, so each ask runs into its time-out.
  SendingPeer peer(s, {});
  EXPECT_EQ(run_transfer(s.ctx, kProtoYmodem, false, {}).result, TransferResult::kFailed);
  EXPECT_STREQ(s.ctx.transfer.ymodem.text, "Maximum number or errors exceeded!");
  EXPECT_EQ(s.sent(), std::string(12, 'C') + kCancel);
}

TEST(YmodemReceive, CanPartWayKeepsThePartReceived) {
  TransferSession s;
  const std::string data = test::pattern_bytes(3000);
  // The CANs come where block 3 should be, and the message names that block. The two blocks before
  // it are 2048 of the 3000 bytes, and they stay on disk.
  SendingPeer peer(s, {header("part.bin", "3000 0"), frame(1, data.substr(0, 1024)),
                       frame(2, data.substr(1024, 1024)), kCanCan});
  EXPECT_EQ(run_transfer(s.ctx, kProtoYmodem, false, {}).result, TransferResult::kFailed);
  EXPECT_TRUE(test::read_file(s.dir.file("part.bin")) == data.substr(0, 2048));
  EXPECT_STREQ(s.ctx.transfer.ymodem.text, "CAN block 3");
}

TEST(YmodemReceive, CtrlXCancelsAndKeepsThePart) {
  TransferSession s;
  SendingPeer peer(s, {header("k.bin", "3000 0"), frame(1, std::string(1024, 'k'))});
  // About three seconds at 18 ticks each. By then the peer's script has run out after block 1, so
  // the key finds the receiver waiting for a block that does not come.
  s.later(3 * 18);
  s.press({keys::kCtrlX});
  EXPECT_EQ(run_transfer(s.ctx, kProtoYmodem, false, {}).result, TransferResult::kFailed);
  std::string sent = s.sent();
  EXPECT_EQ(sent.substr(sent.size() - 2), kCanCan);
  EXPECT_EQ(test::read_file(s.dir.file("k.bin")), std::string(1024, 'k'));
  EXPECT_STREQ(s.ctx.transfer.ymodem.text, "Cancelled");
}

// What a file of this length must look like on the wire when the user has picked this block size.
struct SizeCase {
  size_t length;
  int block_size;
  std::vector<size_t> sizes;  // data blocks on the wire
};

TEST(YmodemSend, BlockZeroSizesAndPadding) {
  // A remainder that fits goes in a 128-byte block even when 1024 is chosen: 100 takes one short
  // block, and 1100 takes a large one and 76 bytes in a short one. 300 does not fit, so it takes
  // one large block, or three short ones when 128 is chosen. An empty file has no data block at
  // all.
  const SizeCase cases[] = {
      {100, 1024, {128}},        {300, 1024, {1024}}, {300, 128, {128, 128, 128}},
      {1100, 1024, {1024, 128}}, {0, 1024, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + "/" + std::to_string(c.block_size));
    TransferSession s;
    ::mkdir(s.dir.file("DIR").c_str(), 0755);
    const std::string data = test::pattern_bytes(c.length);
    test::write_file(s.dir.file("DIR/FILE.TXT"), data);
    // The second entry is the modification time; 1234567890 is 11145401322 in octal, the form
    // block 0 carries.
    struct timespec times[2] = {{0, 0}, {1234567890, 0}};
    ::utimensat(AT_FDCWD, s.dir.file("DIR/FILE.TXT").c_str(), times, 0);
    ReceivingPeer peer(s, 'C', true);
    peer.batch = true;
    EXPECT_EQ(
        run_transfer(s.ctx, kProtoYmodem, true, {.name = "DIR\\*.TXT", .block_size = c.block_size})
            .result,
        TransferResult::kCompleted);
    // The two extra blocks are the file's header and the empty block 0 that ends the batch.
    ASSERT_EQ(peer.blocks.size(), c.sizes.size() + 2);
    std::string h = peer.blocks[0].data;
    EXPECT_EQ(peer.blocks[0].number, 0);
    EXPECT_EQ(h.size(), 128u);
    std::string info = std::to_string(c.length) + " 11145401322";
    // The directory of the pattern is not sent, just the name. The explicit 9 keeps the NUL in the
    // string, which a plain literal would lose, and the final NUL shows that nothing follows the
    // time.
    EXPECT_EQ(h.substr(0, 9 + info.size() + 1), std::string("FILE.TXT\0", 9) + info + '\0');
    std::string got;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_EQ(peer.blocks[1 + i].number, static_cast<int>(i + 1));
      EXPECT_EQ(peer.blocks[1 + i].data.size(), c.sizes[i]);
      got += peer.blocks[1 + i].data;
    }
    EXPECT_TRUE(got == padded(data, got.size()));
    EXPECT_EQ(peer.blocks.back().data, std::string(128, '\0'));
    EXPECT_EQ(peer.eots, 1);
    for (const auto& b : peer.blocks) EXPECT_TRUE(b.crc_ok);
    EXPECT_TRUE(peer.blocks_written_whole());
  }
}

TEST(YmodemSend, ALongNameGoesInALargeBlockZero) {
  TransferSession s;
  // 150 letters and a NUL are 151 bytes, too many for a short block 0, so the header goes large
  // although 128 is chosen for the data.
  std::string name(150, 'n');
  test::write_file(s.dir.file(name), "x");
  ReceivingPeer peer(s, 'C', true);
  peer.batch = true;
  EXPECT_EQ(run_transfer(s.ctx, kProtoYmodem, true, {.name = "n*", .block_size = 128}).result,
            TransferResult::kCompleted);
  ASSERT_GE(peer.blocks.size(), 1u);
  EXPECT_EQ(peer.blocks[0].data.size(), 1024u);
  EXPECT_EQ(peer.blocks[0].data.substr(0, 151), name + '\0');
}

TEST(YmodemSend, EveryMatchGoesAndTheBatchEnds) {
  TransferSession s;
  // Created out of order on purpose of the check below: "three" must go before "two", so the
  // matches are sent sorted by name.
  for (const char* f : {"one.dat", "two.dat", "three.dat", "skip.txt"})
    test::write_file(s.dir.file(f), std::string(f));
  ReceivingPeer peer(s, 'C', true);
  peer.batch = true;
  EXPECT_EQ(run_transfer(s.ctx, kProtoYmodem, true, {.name = "*.dat", .block_size = 1024}).result,
            TransferResult::kCompleted);
  std::vector<std::string> names;
  // Each file here fits in one data block, numbered 1, so number 0 marks headers; the empty name
  // at the end of the list is the batch's end.
  for (const auto& b : peer.blocks)
    if (b.number == 0) names.push_back(b.data.substr(0, b.data.find('\0')));
  EXPECT_EQ(names, (std::vector<std::string>{"one.dat", "three.dat", "two.dat", ""}));
}

// A receiver may leave once it has stored the last file: its ACK of the
// empty block 0 is lost, and the batch, every file
// acknowledged, is still a success.  A NAK there has the block sent again.
TEST(YmodemSend, TheBatchEndsWellWhenItsLastAckNeverComes) {
  struct Case {
    const char* name;
    std::function<void(ReceivingPeer&)> setup;
    size_t end_blocks;  // empty blocks 0 sent
  };
  // Answers are counted by blocks received, repeats included: 0 is the header, 1 the single data
  // block, 2 the empty block 0 and 3 its second sending after the NAK.
  const Case cases[] = {
      {"no ack", [](ReceivingPeer& p) { p.answer[2] = ""; }, 1},
      {"a nak, then nothing", [](ReceivingPeer& p) { p.answer[2] = "\x15", p.answer[3] = ""; }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferSession s;
    test::write_file(s.dir.file("f.dat"), std::string(500, 'f'));
    ReceivingPeer peer(s, 'C', true);
    peer.batch = true;
    c.setup(peer);
    uint32_t t0 = s.machine.tick_count();
    TransferOutcome out =
        run_transfer(s.ctx, kProtoYmodem, true, {.name = "*.dat", .block_size = 1024});
    EXPECT_TRUE(out.done);
    EXPECT_EQ(out.stored, 1);
    size_t ends = 0;
    // The zero first byte tells the batch's end from the file's header, which has number 0 too.
    for (const auto& b : peer.blocks)
      if (b.number == 0 && b.data[0] == 0) ++ends;
    EXPECT_EQ(ends, c.end_blocks);
    EXPECT_STREQ(s.ctx.transfer.ymodem.text, "");
    // It does not wait out a whole block's time-outs first.
    EXPECT_LE(s.machine.tick_count() - t0, 30u * 18);
  }
}

TEST(YmodemSend, AReceiversBannerIsPassedOver) {
  TransferSession s;
  test::write_file(s.dir.file("f.dat"), std::string(500, 'f'));
  // A start of 0 keeps the peer from sending its own 'C'; the one at the end of the banner has to
  // start the batch.
  ReceivingPeer peer(s, 0, true);
  peer.batch = true;
  s.machine.line_in("rb waiting to receive.C", s.machine.tick_count() + 9);
  TransferOutcome out =
      run_transfer(s.ctx, kProtoYmodem, true, {.name = "*.dat", .block_size = 1024});
  EXPECT_TRUE(out.done);
  // Header, data and end, each once: no character of the banner was taken for an answer that has a
  // block sent again.
  ASSERT_EQ(peer.blocks.size(), 3u);
  EXPECT_EQ(peer.blocks[0].data.substr(0, 6), std::string("f.dat\0", 6));
}

// One way for a send to fail. The pattern picks the files, setup changes the peer's answers, and a
// start of 0 means that the peer never asks for the first block.
struct SendFailCase {
  const char* name;
  const char* pattern;
  std::function<void(ReceivingPeer&)> setup;
  char start;
  const char* message;
};

TEST(YmodemSend, Failures) {
  const SendFailCase cases[] = {
      {"no match", "*.zip", [](ReceivingPeer&) {}, 0, "No files match"},
      {"no start", "*.dat", [](ReceivingPeer&) {}, 0, "Missing startup character!"},
      {"no ack on eot", "*.dat", [](ReceivingPeer& p) { p.eot_answer = "\x15"; }, 'C',
       "No ACK on EOT!"},
      {"can after block 1", "*.dat", [](ReceivingPeer& p) { p.answer[1] = kCanCan; }, 'C',
       "CAN after block 1"},
      {"eleven naks", "*.dat",
       [](ReceivingPeer& p) {
         // Answer 0 is left alone so that the header is accepted; the eleven NAKs then all fall on
         // the same data block and use up its retries.
         for (size_t i = 1; i <= 11; ++i) p.answer[i] = "\x15";
       },
       'C', "Maximum number or errors exceeded!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferSession s;
    test::write_file(s.dir.file("f.dat"), std::string(500, 'f'));
    ReceivingPeer peer(s, c.start, true);
    peer.batch = true;
    c.setup(peer);
    EXPECT_EQ(
        run_transfer(s.ctx, kProtoYmodem, true, {.name = c.pattern, .block_size = 1024}).result,
        TransferResult::kFailed);
    EXPECT_STREQ(s.ctx.transfer.ymodem.text, c.message);
  }
}

}  // namespace
}  // namespace orn
