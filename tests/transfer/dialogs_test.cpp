// The transfer dialogs around an engine: the ways out before a transfer,
// what the window shows, the line format and raw receive around the
// engine, the panel writes, and the file list a sender walks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "core/context.h"
#include "tests/transfer/transfer_fixture.h"
#include "transfer/file_list.h"
#include "transfer/panel.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_protocols.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"

namespace orn {
namespace {

using Session = test::TransferSession;
using Keys = std::vector<KeyCode>;

// Any failure of stat counts as absent, and a directory counts as present, since only the return
// code is looked at.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// One row of the table below: what is on disk, what is typed, and what must hold afterwards. The
// last field has a default, so a row that leaves it out demands that nothing at all went to the
// line.
struct NoTransferCase {
  const char* name;
  void (*dialog)(Context&, int);
  int protocol;
  const char* existing;  // a file made first, or nullptr
  const char* typed;     // before the keys
  Keys keys;
  const char* left_behind;  // a file that must not exist afterwards, or nullptr
  // What went to the line: a receiver waiting for a send of nothing is
  // told in its protocol's own end.
  std::string told = "";
};

// The ends that tell a waiting receiver there is nothing to send.
const std::string kCancelRun(8, '\x18');
// Ten CAN bytes and then ten 0x7F bytes. The test compares the whole output for equality, so a
// missing or extra byte at either end fails it.
const std::string kZmodemCancel = std::string(10, '\x18') + std::string(10, '\x7F');
// The literal is split after \x01 because a hex escape takes in every hex digit that follows, and
// the packet's next character is '2'. That '2' is the Kermit length: code 50 less 32 is 18, for
// the sequence, the type, 15 characters of text and the check. The check 'G' covers everything
// from the length on, so a change to the text changes both.
const std::string kKermitNotFound =
    "\x01"
    "2 EFile Not Found!G\r";

TEST(TransferDialog, EndsWithoutTransferAndRestoresTheScreen) {
  constexpr KeyCode kEsc = keys::kEsc, kEnter = keys::kEnter;
  // A row whose keys end in 'x' expects a message that waits for a key; the others leave straight
  // from a prompt. Dropping an 'x' would leave the dialog waiting with no key queued.
  const NoTransferCase cases[] = {
      {"empty name", &send_file_dialog, kProtoXmodem, nullptr, "", {kEnter}, nullptr},
      {"esc at the name", &send_file_dialog, kProtoXmodem, nullptr, "ab", {kEsc}, nullptr},
      {"esc at the block size",
       &send_file_dialog,
       kProtoXmodem,
       "data.bin",
       "data.bin",
       {kEnter, kEsc},
       nullptr},
      {"file not found",
       &send_file_dialog,
       kProtoXmodem,
       nullptr,
       "none.bin",
       {kEnter, 'x'},
       nullptr,
       kCancelRun},
      {"esc at the crc question",
       &receive_file_dialog,
       kProtoXmodem,
       nullptr,
       "new.bin",
       {kEnter, kEsc},
       "new.bin"},
      {"empty receive name", &receive_file_dialog, kProtoXmodem, nullptr, "", {kEnter}, nullptr},
      {"no at the replace question",
       &receive_file_dialog,
       kProtoXmodem,
       "old.bin",
       "old.bin",
       {kEnter, 'n', 'x'},
       nullptr},
      {"esc at the replace question",
       &receive_file_dialog,
       kProtoXmodem,
       "old.bin",
       "old.bin",
       {kEnter, kEsc, 'x'},
       nullptr},
      {"no match for a batch pattern",
       &batch_send_dialog,
       kProtoZmodem,
       nullptr,
       "*.zip",
       {kEnter, 'x'},
       nullptr,
       kZmodemCancel},
      {"kermit send of nothing",
       &send_file_dialog,
       kProtoKermit,
       nullptr,
       "none.txt",
       {kEnter, 'x'},
       nullptr,
       kKermitNotFound},
      {"esc at the ymodem block size",
       &batch_send_dialog,
       kProtoYmodem,
       "a.bin",
       "*.bin",
       {kEnter, kEsc},
       nullptr},
      {"esc at kermit text or binary",
       &receive_file_dialog,
       kProtoKermit,
       nullptr,
       "",
       {kEsc},
       nullptr},
      {"esc at zmodem text or binary",
       &batch_receive_dialog,
       kProtoZmodem,
       nullptr,
       "",
       {kEsc},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Session for each row, so keys left over, files or bytes sent in one case can't reach
    // the next.
    Session s;
    if (c.existing) test::write_file(s.dir.file(c.existing), "abc");
    std::string before = s.screen();
    // An unusual cursor position, so the check after the dialog shows that the position was put
    // back and not merely left at some default.
    s.machine.bios_set_cursor(3, 7);
    // The dialog runs to its end inside one call, so every key it will read has to be queued
    // before that call.
    s.type_text(c.typed);
    s.press(c.keys);
    c.dialog(s.ctx, c.protocol);
    EXPECT_EQ(s.sent(), c.told);
    EXPECT_EQ(s.screen(), before);
    EXPECT_EQ(s.machine.cursor_row(), 3);
    EXPECT_EQ(s.machine.cursor_col(), 7);
    // Esc at a question that comes after the name must not leave an empty new file: the receive
    // may create it only once all is answered.
    if (c.left_behind) {
      EXPECT_FALSE(exists(s.dir.file(c.left_behind)));
    }
    // Refusing the replacement must leave the old contents alone, which also catches a file opened
    // for writing before the question was answered.
    if (c.existing) {
      EXPECT_EQ(test::read_file(s.dir.file(c.existing)), "abc");
    }
  }
}

TEST(TransferDialog, NotFoundIsShownUntilAKey) {
  Session s;
  std::string seen;
  // The dialog restores the screen before it returns, so the message can only be caught from this
  // hook, which runs while the dialog waits. The last screen that held the message is kept.
  s.machine.on_wait = [&] {
    if (s.row(13).find("File Not Found!") != std::string::npos) seen = s.screen();
  };
  s.type_text("none.bin");
  s.press({keys::kEnter});
  // The gap before the closing key gives the dialog time to wait with the message up; otherwise
  // the hook might have nothing to see.
  s.later(50);
  s.press({'x'});
  send_file_dialog(s.ctx, kProtoXmodem);
  // This must stop the test before the substr calls below, which throw when the start lies beyond
  // the end of an empty string.
  ASSERT_FALSE(seen.empty());
  // The screen is one string with 81 characters to a row, 80 columns and a separator. Offset 81 *
  // 12 + 9 is therefore row 13, column 10, counting both from 1.
  EXPECT_EQ(seen.substr(81 * 12 + 9, 15), "File Not Found!");
  EXPECT_NE(seen.find("Press Any Key to Continue:"), std::string::npos);
  EXPECT_EQ(seen.substr(81 * 5 + 15, 32), "XMODEM File Transfer: PC to Host");
}

// Of two files that differ only in case, a name that is neither is not
// taken for one of them: the dialog says which there are.
TEST(TransferDialog, TwoFilesDifferingOnlyInCaseAreNeverGuessed) {
  Session s;
  test::write_file(s.dir.file("Notes.txt"), "a");
  // The test needs a file system that tells case apart; on one that doesn't, this write would
  // replace the first file and nothing would be ambiguous.
  test::write_file(s.dir.file("NOTES.TXT"), "b");
  std::string seen;
  s.machine.on_wait = [&] {
    if (s.row(13).find("Which One?") != std::string::npos) seen = s.row(13);
  };
  s.type_text("notes.txt");
  s.press({keys::kEnter});
  s.later(50);
  s.press({'x'});
  send_file_dialog(s.ctx, kProtoXmodem);
  // Refusing to choose is still a send of nothing, so the waiting receiver gets the same cancel as
  // for a missing file.
  EXPECT_EQ(s.sent(), kCancelRun);
  // The names come in byte order: they first differ at the second letter, where 'O' sorts before
  // 'o'. The text is 33 characters, and the two blanks after it show that nothing follows.
  EXPECT_EQ(seen.substr(9, 35), "Which One? NOTES.TXT or Notes.txt  ");
}

// The panel shows the name as typed (here in another case than the file).
TEST(TransferDialog, PanelAndResultLine) {
  Session s;
  test::write_file(s.dir.file("data.bin"), std::string(300, 'x'));
  std::string result;
  s.machine.on_wait = [&] {
    if (s.row(22).find("Press Any Key") != std::string::npos) result = s.screen();
  };
  s.type_text("Data.Bin");
  // Enter takes the name and 'l' answers the block size question; the next key is then held back
  // until the engine has given up and the result line is up.
  s.press({keys::kEnter, 'l'});
  s.later(200);
  s.press({'x'});
  send_file_dialog(s.ctx, kProtoXmodem);
  ASSERT_FALSE(result.empty());
  // Turns a row and column counted from 1 into an offset: at(6, 16, n) starts at 81 * 5 + 15 =
  // 420.
  auto at = [&](int row, int col, size_t n) { return result.substr(81 * (row - 1) + col - 1, n); };
  EXPECT_EQ(at(6, 16, 32), "XMODEM File Transfer: PC to Host");
  EXPECT_EQ(at(10, 10, 11), "File Name: ");
  EXPECT_EQ(at(10, 22, 8), "Data.Bin");
  EXPECT_EQ(at(14, 10, 7), "Blocks:");
  EXPECT_EQ(at(14, 38, 6), "Bytes:");
  EXPECT_EQ(at(18, 10, 8), "Message:");
  // Where char is signed, a byte above 127 would compare as a negative number, hence the cast
  // before the border characters are checked.
  EXPECT_EQ(static_cast<uint8_t>(at(7, 5, 1)[0]), 199);
  EXPECT_EQ(static_cast<uint8_t>(at(21, 60, 1)[0]), 182);
  EXPECT_EQ(static_cast<uint8_t>(at(13, 21, 1)[0]), 218);
  // The line stays silent: no receiver ever asks for the first block.
  EXPECT_EQ(at(22, 15, 33), "Failed. Press Any Key to Continue");
  EXPECT_GE(s.machine.beeps, 2);
}

// What the window says when nothing is sent or stored: seen at row 13
// before the key that closes it.
TEST(TransferDialog, SaysWhyNothingHappens) {
  struct Case {
    const char* name;
    void (*dialog)(Context&, int);
    int protocol;
    const char* existing;
    const char* typed;
    Keys keys;
    const char* said;
    std::string told = "";  // the receiver's end, as above
  };
  const Case cases[] = {
      {"a send of a missing file",
       &send_file_dialog,
       kProtoXmodem,
       nullptr,
       "none.bin",
       {keys::kEnter},
       "File Not Found!",
       kCancelRun},
      {"a pattern without a match",
       &batch_send_dialog,
       kProtoYmodem,
       "a.txt",
       "*.bin",
       {keys::kEnter},
       "No files match",
       kCancelRun},
      {"a receive told not to replace",
       &receive_file_dialog,
       kProtoXmodem,
       "old.bin",
       "old.bin",
       {keys::kEnter, 'n'},
       "File Kept, Nothing Received"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    if (c.existing) test::write_file(s.dir.file(c.existing), "abc");
    std::string seen;
    s.machine.on_wait = [&] {
      // The prompt at row 15 is the signal that the window is complete; only then is row 13 taken,
      // so a half-drawn message is never compared.
      if (s.row(15).find("Press Any Key") != std::string::npos) seen = s.row(13);
    };
    s.type_text(c.typed);
    s.press(c.keys);
    s.later(50);
    s.press({'x'});
    c.dialog(s.ctx, c.protocol);
    EXPECT_EQ(seen.substr(9, std::strlen(c.said)), c.said);
    EXPECT_EQ(s.sent(), c.told);
  }
}

// Told to, the receive replaces the file: it asks the host to start and
// what was there is gone.
TEST(TransferDialog, XmodemReceiveReplacesAFileOnlyWhenToldTo) {
  Session s;
  test::write_file(s.dir.file("old.bin"), "abc");
  s.type_text("old.bin");
  // The first 'y' allows the replacement and the second chooses CRC, which is why the line must
  // carry a 'C' below.
  s.press({keys::kEnter, 'y', 'y'});
  // Leaves the receiver about 30 seconds, at some 18 ticks a second, to ask for a start before
  // Ctrl-X ends it. The second gap lets the result line come up before the key that closes it.
  s.later(30 * 18);
  s.press({keys::kCtrlX});
  s.later(50);
  s.press({'x'});
  receive_file_dialog(s.ctx, kProtoXmodem);
  EXPECT_NE(s.sent().find('C'), std::string::npos);
  // No block ever came, so the replaced file is left empty.
  EXPECT_EQ(test::read_file(s.dir.file("old.bin")), "");
}

// A row of the test's own: the dialog asks what the row asks, and the
// verdict and message field tell how its engine ended.
TransferJob g_job;

TransferResult engine_says_retry_then_completes(TransferSession& s, const TransferJob& j) {
  // Kept in a global because the dialog builds the job itself and the test has no other way to see
  // it. Tests that look at it reset it first, so a dialog that never ran the engine can't pass on
  // an older job.
  g_job = j;
  panel_message_text(s.ctx, s.ctx.transfer.xmodem, 0, "Retry 3");
  s.stored();
  return TransferResult::kCompleted;
}
// Leaves its reason in the message field before it fails; the dialog must not wipe it, as it does
// the retry message of a good run.
TransferResult engine_gives_up(TransferSession& s, const TransferJob&) {
  panel_message_text(s.ctx, s.ctx.transfer.xmodem, 0, "No startup NAK");
  return TransferResult::kFailed;
}
TransferResult engine_renames(TransferSession& s, const TransferJob&) {
  s.renamed("DATA0.BIN");
  s.stored();
  return TransferResult::kCompleted;
}
// Claims completion although one file failed, to show that the verdict weighs the recorded failure
// and not just the engine's return value.
TransferResult engine_fails_a_file(TransferSession& s, const TransferJob&) {
  s.stored();
  s.failed("Unable to create B.BIN");
  return TransferResult::kCompleted;
}
// Reads until the session ends it (the test's key or closed line).
TransferResult engine_reads_until_ended(TransferSession& s, const TransferJob&) {
  panel_message_text(s.ctx, s.ctx.transfer.xmodem, 0, "Retry 1");
  // The bound makes a session that never ends the transfer fail the test instead of hanging it.
  for (int i = 0; i < 100; ++i)
    if (xfer::ends_transfer(s.read(18))) return TransferResult::kFailed;
  return TransferResult::kFailed;
}

// Had all it needed (every file acknowledged) when the line closed.
TransferResult engine_completes_as_the_line_closes(TransferSession& s, const TransferJob&) {
  s.stored();
  // This loop has no bound: a case that uses this engine must schedule a cancel or a closed line.
  // The return value is the same for both, so it is the dialog that tells them apart: a closed
  // line still gives "Done.", a cancel "Failed.".
  while (!xfer::ends_transfer(s.read(18))) {
  }
  return TransferResult::kCompleted;
}

// Builds a protocol row around a given engine, the same one for both directions. The name isn't
// asked for by default, so a test that wants the name prompt sets send_asks or receive_asks
// itself. The refuse hook does nothing, so no bytes of its own reach the line.
TransferProtocol stub_row(TransferResult (*engine)(TransferSession&, const TransferJob&)) {
  return {.id = 99,
          .name = "Stub",
          .send_title = "STUB Send",
          .receive_title = "STUB Receive",
          .batch = true,
          .send_asks = {.text = true, .block_size = true, .crc = true},
          .receive_asks = {},
          .raw_send = false,
          .raw_receive = false,
          .eight_n_one = false,
          .send = engine,
          .receive = engine,
          .find = &file_list_first,
          .refuse = [](TransferSession&, const std::string&) {},
          .cancel_hint = "Press <Stub> to Cancel"};
}

TEST(TransferDialog, AsksTheRowsQuestionsInTheWindow) {
  Session s;
  TransferProtocol row = stub_row(&engine_says_retry_then_completes);
  std::string hint;
  s.machine.on_wait = [&] {
    if (s.row(22).find("Stub") != std::string::npos) hint = s.row(22);
  };
  g_job = {};
  // One key for each question, in the order text, block size, CRC. The checks below read them back
  // as text, 128 and no CRC, so a question asked out of turn shows up.
  s.press({'t', 's', 'n'});
  s.later(50);
  s.press({'x'});
  transfer_dialog(s.ctx, row, true);
  EXPECT_TRUE(g_job.text);
  EXPECT_EQ(g_job.block_size, 128);
  EXPECT_FALSE(g_job.use_crc);
  EXPECT_NE(hint.find("Press <Stub> to Cancel"), std::string::npos);
}

// A name far longer than the name box reaches the engine whole, sending
// and receiving.
TEST(TransferDialog, ATwoHundredCharacterNameIsTakenWhole) {
  // 196 letters and the four of ".bin" make 200, many times the 32 columns the panel has for a
  // name.
  const std::string name = std::string(196, 'n') + ".bin";
  for (bool sending : {true, false}) {
    SCOPED_TRACE(sending ? "send" : "receive");
    Session s;
    test::write_file(s.dir.file(name), "x");
    TransferProtocol row = stub_row(&engine_says_retry_then_completes);
    // Assigning a whole new set also drops the text, block size and CRC questions, for which no
    // keys are queued here.
    row.send_asks = {.name = true};
    row.receive_asks = {.name = true};
    g_job = {};
    s.type_text(name);
    s.press({keys::kEnter});
    if (!sending) s.press({'y'});  // it is there: replace it
    s.later(50);
    s.press({'x'});
    transfer_dialog(s.ctx, row, sending);
    EXPECT_EQ(g_job.name, name);
    EXPECT_EQ(s.machine.beeps, 2) << "the result's bells only: the field took every key";
  }
}

TEST(TransferDialog, VerdictAndMessageTellHowTheRunEnded) {
  struct Case {
    const char* name;
    TransferResult (*engine)(TransferSession&, const TransferJob&);
    // With neither set, the engine has to end by itself.
    bool cancel, close;  // Ctrl-X pressed, the line closed, while it reads
    const char* result;
    const char* message;
  };
  const Case cases[] = {
      {"a good run clears what it recovered from", &engine_says_retry_then_completes, false, false,
       "Done.", ""},
      {"a failed run keeps the engine's reason", &engine_gives_up, false, false, "Failed.",
       "No startup NAK"},
      {"a rename is told", &engine_renames, false, false, "Done.", "Saved as DATA0.BIN"},
      {"a file that failed fails the run", &engine_fails_a_file, false, false, "Failed.",
       "Unable to create B.BIN"},
      {"a cancel", &engine_reads_until_ended, true, false, "Failed.", "Cancelled"},
      {"a closed line", &engine_reads_until_ended, false, true, "Failed.", "Line Closed"},
      {"a line that closes after all was stored", &engine_completes_as_the_line_closes, false, true,
       "Done.", ""},
      {"a cancel after all was stored", &engine_completes_as_the_line_closes, true, false,
       "Failed.", "Cancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    TransferProtocol row = stub_row(c.engine);
    row.send_asks = {};
    std::string result, message;
    s.machine.on_wait = [&] {
      if (s.row(22).find("Press Any Key") != std::string::npos) {
        result = s.row(22);
        // The message field is 32 columns wide from column 22. It is read together with the result
        // line, since both are gone once the dialog returns.
        message = s.row(18).substr(21, 32);
      }
    };
    // The cancel or the closed line falls 40 ticks from now, far ahead of the closing 'x' at 60 *
    // 18 = 1080 ticks, so the engine has ended and the result is up when that key arrives.
    if (c.cancel) s.machine.key(keys::kCtrlX, s.machine.tick_count() + 40);
    if (c.close) s.machine.line_close(s.machine.tick_count() + 40);
    s.later(60 * 18);
    s.press({'x'});
    transfer_dialog(s.ctx, row, true);
    EXPECT_NE(result.find(c.result), std::string::npos) << result;
    std::string want = c.message;
    // Compares the full field, padded with blanks: "Cancelled" needs 23 after it, and an empty
    // message needs all 32. A leftover "Retry 3" or the tail of a longer text would fail.
    EXPECT_EQ(message, want + std::string(32 - want.size(), ' '));
  }
}

struct FormatCase {
  const char* name;
  std::function<void(Session&)> run;
  bool switched;  // the engine ran at 8N1
};

// The line at 7 bits and even parity: XMODEM and YMODEM run at 8N1 and the
// user's format comes back; Kermit runs on the user's format.  Each engine
// here waits on the line, so rx_raw is seen set while it runs.
TEST(TransferDialog, LineFormatAndRawReceiveAroundTheEngine) {
  const FormatCase cases[] = {
      {"xmodem receive",
       [](Session& s) {
         s.type_text("in.bin");
         s.press({keys::kEnter, 'y'});
         s.later(30 * 18);
         s.press({keys::kCtrlX});
         s.later(50);
         s.press({'x'});
         receive_file_dialog(s.ctx, kProtoXmodem);
       },
       true},
      {"ymodem receive",
       [](Session& s) {
         s.later(30 * 18);
         s.press({keys::kCtrlX});
         s.later(50);
         s.press({'x'});
         batch_receive_dialog(s.ctx, kProtoYmodem);
       },
       true},
      {"kermit receive",
       [](Session& s) {
         s.press({'b'});
         s.later(50);
         s.press({'x'});
         receive_file_dialog(s.ctx, kProtoKermit);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.ctx.settings.word_length_code = 2;  // 7 bits
    s.ctx.settings.parity_code = 3;       // even
    // The two codes reach the line only through this call, which also puts the user's format in
    // the log that the test reads next.
    comm_setup_line(s.ctx);
    // A reference, so the formats set while the dialog runs are seen through it.
    auto& formats = s.machine.line().formats;
    // Copied, because the log grows during the run and a reference to its last element could be
    // left dangling when the vector reallocates. The position is kept as an index for the same
    // reason.
    const LineFormat user = formats.back();
    ASSERT_EQ(user.data_bits, 7);
    ASSERT_EQ(user.parity, 'E');
    size_t first = formats.size();
    bool raw_in_engine = false;
    s.machine.on_wait = [&] {
      // The cancel hint is on row 22 while an engine runs, so rx_raw set at some other moment
      // doesn't count.
      if (s.row(22).find("Cancel") != std::string::npos && s.ctx.serial.rx_raw)
        raw_in_engine = true;
    };
    c.run(s);
    std::vector<LineFormat> changes(formats.begin() + static_cast<long>(first), formats.end());
    if (c.switched) {
      // Exactly two changes, to 8N1 and back. The count is asserted first because the lines below
      // index into the vector.
      ASSERT_EQ(changes.size(), 2u);
      EXPECT_EQ(changes[0].data_bits, 8);
      EXPECT_EQ(changes[0].parity, 'N');
      EXPECT_EQ(changes[0].stop_bits, 1);
      EXPECT_EQ(changes[1], user);
      EXPECT_TRUE(raw_in_engine);
    } else {
      EXPECT_TRUE(changes.empty());
    }
    // The switch must be made on the line alone; if it went through the settings, the user's
    // choice could be lost.
    EXPECT_EQ(s.ctx.settings.word_length_code, 2);
    EXPECT_EQ(s.ctx.settings.parity_code, 3);
    EXPECT_EQ(s.ctx.serial.rx_raw, 0);
  }
}

TEST(Panel, FieldsMessagesAndTheClearingRule) {
  Session s;
  TransferMessage& m = s.ctx.transfer.xmodem;
  panel_file_name(s.ctx, "A-NAME-LONGER-THAN-THIRTY-TWO-CHARACTERS");
  // The name is cut to 32 characters; the 33rd column is read too, to show that nothing spills
  // past the field.
  EXPECT_EQ(s.row(10).substr(21, 33), "A-NAME-LONGER-THAN-THIRTY-TWO-CH ");
  panel_counts(s.ctx, 3, 300);
  // Counts are set flush right, six columns for blocks and eight for bytes, so a shorter number
  // overwrites a longer one completely.
  EXPECT_EQ(s.row(14).substr(21, 6), "     3");
  EXPECT_EQ(s.row(14).substr(45, 8), "     300");
  panel_message(s.ctx, m, 4, "Timeout after block %d", 5);
  EXPECT_EQ(s.row(18).substr(21, 32), "Timeout after block 5           ");
  panel_message_age(s.ctx, m, 9);  // five blocks on: still shown
  EXPECT_NE(s.row(18).find("Timeout"), std::string::npos);
  // The message was set at block 4. At 9 it is five blocks old and stays; at 10 it is six blocks
  // old and goes, and its shown flag with it.
  panel_message_age(s.ctx, m, 10);
  EXPECT_EQ(s.row(18).substr(21, 32), std::string(32, ' '));
  EXPECT_FALSE(m.shown);
}

// The progress line, row 16: each case counts `from` bytes, lets `ticks`
// pass and counts `done` of `total`.
TEST(Panel, ProgressShowsPercentageRateAndTimeLeft) {
  struct Case {
    long from, done, total;
    uint32_t ticks;
    const char* line;
  };
  // The rate is the bytes moved since `from` times 18.2 ticks a second, divided by the ticks: 500
  // * 18.2 / 18 gives 505. Percentages round down (18200 of 1000000 is 1%), and time left rounds
  // up: 981800 / 1820 is 539.5 seconds, shown as 9:00. A total of -1 means the length is unknown,
  // so only the rate is shown.
  const Case cases[] = {
      {0, 500, 1000, 18, "Progress:  50%   505 B/s   0:01 left"},
      {0, 1820000, 18200000, 10, "Progress:  10%   3.2 MB/s   0:05 left"},
      {0, 18200, 1000000, 182, "Progress:   1%   1820 B/s   9:00 left"},
      {0, 1000, 100000000, 182, "Progress:   0%   100 B/s   277:46:30 left"},
      {0, 364000, -1, 182, "Progress:   35.5 KB/s"},
      // Resumed at 4000: the rate counts only what moved since.
      {4000, 5000, 10000, 18, "Progress:  50%   1011 B/s   0:05 left"},
      {0, 1000, 1000, 1, "Progress: 100%   17.8 KB/s   0:00 left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Session s;
    panel_file_name(s.ctx, "F.BIN");
    // The first call sets the starting point for the rate; without it the resumed case would count
    // the 4000 bytes that were already there.
    panel_progress(s.ctx, c.from, c.total);
    s.machine.advance(c.ticks);
    // Drawn in every case: all but the last wait at least five ticks, and the last has reached its
    // total.
    panel_progress(s.ctx, c.done, c.total);
    std::string want = c.line;
    EXPECT_EQ(s.row(16).substr(9, 49), want + std::string(49 - want.size(), ' '));
    EXPECT_EQ(s.row(14).substr(45, 8),
              std::string(8 - std::to_string(c.done).size(), ' ') + std::to_string(c.done));
  }
}

// At most one drawing in five ticks, but the end of a file is always shown;
// a new file counts its rate afresh.
TEST(Panel, ProgressDrawnAFewTimesASecond) {
  Session s;
  auto line = [&] { return s.row(16).substr(9, 24); };
  panel_file_name(s.ctx, "F.BIN");
  panel_progress(s.ctx, 0, 1000);
  EXPECT_EQ(line(), "Progress:   0%          ");
  // Four ticks after the first drawing the progress line holds still, while the byte count on row
  // 14 is updated at once. The fifth tick lets the line be drawn again.
  s.machine.advance(4);
  panel_progress(s.ctx, 100, 1000);
  EXPECT_EQ(line(), "Progress:   0%          ");
  EXPECT_EQ(s.row(14).substr(45, 8), "     100");
  s.machine.advance(1);
  panel_progress(s.ctx, 200, 1000);
  EXPECT_EQ(line().substr(0, 14), "Progress:  20%");
  s.machine.advance(1);
  // Only one tick after the last drawing, but the total is reached, so 100% must not be held back.
  panel_progress(s.ctx, 1000, 1000);
  EXPECT_EQ(line().substr(0, 14), "Progress: 100%");
  panel_file_name(s.ctx, "G.BIN");
  // Time passes before the new file's first count. That line shows no rate, so neither the old
  // file's bytes nor its ticks were carried over.
  s.machine.advance(100);
  panel_progress(s.ctx, 0, 50);
  EXPECT_EQ(line(), "Progress:   0%          ");
}

TEST(Panel, UntouchedForAQuietJob) {
  Session s;
  // With this flag set the panel calls below must leave the screen as it was, even those that
  // would otherwise draw at once.
  s.ctx.transfer.panel_quiet = true;
  std::string before = s.screen();
  panel_file_name(s.ctx, "X");
  panel_counts(s.ctx, 1, 2);
  panel_message(s.ctx, s.ctx.transfer.xmodem, 0, "CAN block %d", 1);
  panel_clear_message(s.ctx);
  panel_message_age(s.ctx, s.ctx.transfer.xmodem, 100);
  panel_progress(s.ctx, 10, 100);
  EXPECT_EQ(s.screen(), before);
}

// Collects what a sender would walk: first opens the list and next advances the same FileList,
// which holds the position between calls. Each path is copied out because the following step
// replaces it.
std::vector<std::string> walk(Context& ctx, const std::string& pattern) {
  std::vector<std::string> paths;
  FileList list;
  for (bool ok = file_list_first(ctx, list, pattern.c_str()); ok; ok = file_list_next(ctx, list))
    paths.push_back(list.path);
  return paths;
}

TEST(FileList, PatternsMatchWithoutRegardToCaseAndKeepTheDirectory) {
  Session s;
  for (const char* f : {"alpha.bin", "Beta.BIN", "gamma.txt", "noext", "a.b.c"})
    test::write_file(s.dir.file(f), "x");
  ::mkdir(s.dir.file("dir.bin").c_str(), 0755);
  struct Case {
    std::string pattern;
    std::vector<std::string> paths;
  };
  // An absolute directory in the pattern must come back in front of each match, so a sender can
  // open the path as it stands.
  const std::string d = s.dir.path + "/";
  // Results come in byte order, so "Beta.BIN" precedes "alpha.bin". "*.*" also takes "noext",
  // which has no dot, as DOS does. The directory dir.bin fits "*.bin" but is never listed, as only
  // files can be sent.
  const Case cases[] = {
      {"*.bin", {"Beta.BIN", "alpha.bin"}},
      {"*.BIN", {"Beta.BIN", "alpha.bin"}},
      {"?amma.*", {"gamma.txt"}},
      {"*.*", {"Beta.BIN", "a.b.c", "alpha.bin", "gamma.txt", "noext"}},
      {"noext", {"noext"}},
      {"*.c", {"a.b.c"}},
      {"*.zip", {}},
      {d + "*.TXT", {d + "gamma.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(walk(s.ctx, c.pattern), c.paths);
  }
}

// A name without * or ? is the file as typed, or the one file of another
// case; two that differ only in case are neither taken.
TEST(FileList, AnExactNameFindsOneFileInAnyCase) {
  Session s;
  for (const char* f : {"Report.pdf", "twin.txt", "TWIN.TXT", "Only.Dat"})
    test::write_file(s.dir.file(f), "x");
  ::mkdir(s.dir.file("folder").c_str(), 0755);
  struct Case {
    std::string typed;
    std::vector<std::string> paths;
    std::string ambiguous;
  };
  // An exact match wins even when a twin exists: "twin.txt" is taken although "TWIN.TXT" is there.
  // "Twin.txt" matches neither exactly, so no path is given and both names go into the ambiguous
  // text. A missing name and a directory leave that text empty.
  const Case cases[] = {
      {"Report.pdf", {"Report.pdf"}, ""},
      {"report.PDF", {"Report.pdf"}, ""},
      {"twin.txt", {"twin.txt"}, ""},
      {"TWIN.TXT", {"TWIN.TXT"}, ""},
      {"Twin.txt", {}, "TWIN.TXT or twin.txt"},
      {"only.dat", {"Only.Dat"}, ""},
      {"missing", {}, ""},
      {"folder", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(walk(s.ctx, c.typed), c.paths);
    // A second list is needed because walk keeps its own to itself and returns only the paths.
    FileList list;
    file_list_first(s.ctx, list, c.typed.c_str());
    EXPECT_EQ(list.ambiguous, c.ambiguous);
  }
}

TEST(FileList, DosDirectoryPartIsKeptAsTyped) {
  Session s;
  ::mkdir(s.dir.file("DATA").c_str(), 0755);
  test::write_file(s.dir.file("DATA/one.txt"), "1");
  // The backslash is followed as a directory separator to find the file, yet the path comes back
  // with the backslash as typed.
  EXPECT_EQ(walk(s.ctx, "DATA\\*.txt"), std::vector<std::string>{"DATA\\one.txt"});
  FileList list;
  // A directory part with no name after it matches nothing, and asking for the next entry after a
  // failed first must also give false.
  EXPECT_FALSE(file_list_first(s.ctx, list, "C:\\DATA\\"));
  EXPECT_FALSE(file_list_next(s.ctx, list));
}

}  // namespace
}  // namespace orn
