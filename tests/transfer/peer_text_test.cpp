// After a cancel at a shell prompt the peer's last protocol bytes and the
// shell's next prompt arrive together; only the prompt is the terminal's.
#include "transfer/peer_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/transfer/kermit_peer.h"
#include "transfer/kermit/kermit_tail.h"
#include "transfer/zmodem/zm_tail.h"

namespace orn {
namespace {

using namespace std::string_literals;

// The pointer borrows the string's own buffer, so it is good only while that string lives
// unchanged.
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// What the finder leaves as text; "?" when it cannot tell.
std::string zmodem_text(const std::string& s, bool crc32, bool sends_data = true) {
  // The offset must be compared with kNoUnitEnd before it reaches substr. An empty result is a
  // different answer from "?": the stream ended exactly where the bytes end.
  size_t at = zm::text_after_stream(bytes(s), s.size(), crc32, sends_data);
  return at == kNoUnitEnd ? "?" : s.substr(at);
}

// Ten CANs, then ten backspaces. The prompt below opens with an escape sequence, which must come
// back as part of the text.
const std::string kCancelRun = std::string(10, '\x18') + std::string(10, '\b');
const std::string kPrompt = "\x1b[?2004hPROMPT> ";

TEST(PeerText, ZmodemStreamEndsAfterItsLastUnit) {
  struct Case {
    const char* what;
    std::string drained;
    // Sets how many CRC bytes follow a frame end, four or two. In the first case CAN h is followed
    // by e7, 06, k and the escaped pair 18 d1, which counts as one byte, so the text starts after
    // five raw bytes.
    bool crc32;
    std::string text;
  } cases[] = {
      // What sz wrote after a cancel, as it came off a pty: the rest of a
      // subpacket, its cancel run, the subpacket closed, then bash.
      {"sz's own end", "\x93\xf2\x18Q#." + kCancelRun + "\x18h\xe7\x06k\x18\xd1" + kPrompt, true,
       kPrompt},
      {"a CRC-16 frame end", "data\x18k\x01\x02\x11" + kPrompt, false, kPrompt},
      {"a hex header",
       "**\x18"
       "B0800000000022d\r\n" +
           kPrompt,
       false, kPrompt},
      {"a binary header",
       "*\x18"
       "C\x0a\x00\x00\x00\x00\x18\x41\x02\x03\x04"s +
           kPrompt,
       true, kPrompt},
      {"the cancel run alone", kCancelRun + kPrompt, true, "?"},
      {"cut inside a CRC", kCancelRun + "\x18h\xe7\x01", true, "?"},
      {"data after an escaped byte",
       "\x18h\x01\x02\x03\x04"
       "ab\x18\x4d"
       "cd",
       true, "?"},
      {"no frame at all", "plain data", true, "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(zmodem_text(c.drained, c.crc32), c.text);
  }
  // A receiver sends only headers: after the last one, all is text.
  EXPECT_EQ(zmodem_text("$ ", false, false), "$ ");
  // The same run gives "?" above, where the peer sends data: sz can still close its subpacket
  // after the run, as the first case shows.
  EXPECT_EQ(zmodem_text(kCancelRun + "$ ", false, false), "$ ");
  // The literal is split because \x would otherwise swallow the hex digits after it.
  EXPECT_EQ(zmodem_text("**\x18"
                        "B0800000000022d\r\n$ ",
                        false, false),
            "$ ");
}

TEST(PeerText, KermitPacketsEndAfterTheLastWholeOne) {
  const std::string d = test::kermit_packet('D', 5, "abc");
  // A one-character Kermit length cannot state 200 data bytes, so this brings in a long packet as
  // well.
  const std::string longer = test::kermit_packet('D', 6, std::string(200, 'x'));
  struct Case {
    const char* what;
    std::string drained;
    std::string text;
  } cases[] = {
      {"a prompt after packets", d + longer + "\r\n$ ", "\r\n$ "},
      {"nothing after", d + d, ""},
      {"the last packet cut short", d + longer.substr(0, 40), "?"},
      {"text without a packet", "\r\n$ ", "\r\n$ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A whole packet followed by a cut one still gives "?", while bytes with no packet at all are
    // text from offset 0.
    size_t at = kermit::text_after_packets(bytes(c.drained), c.drained.size());
    EXPECT_EQ(at == kNoUnitEnd ? "?" : c.drained.substr(at), c.text);
  }
}

TEST(PeerText, AStreamCutShortLeavesOnlyAPromptAtItsEnd) {
  struct Case {
    const char* what;
    std::string drained;
    std::string text;
  } cases[] = {{"binary, then a prompt", "\x93\x01\xfe" + kPrompt, kPrompt},
               {"binary, then a line and a prompt", "\x93\x01\r\n$ ", "\r\n$ "},
               {"text data running into a prompt", std::string(600, 't') + "\r\n$ ", "\r\n$ "},
               {"a long text at the end", "\x01\r" + std::string(600, 't'), ""},
               {"a prompt without a line end", "\x93\x01$ ", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // There is no "cannot tell" here: a tail that is refused starts at the end of the bytes and
    // gives "".
    EXPECT_EQ(c.drained.substr(text_tail_start(bytes(c.drained), c.drained.size())), c.text);
  }
}

TEST(PeerText, OnlyWhatAShellPrintsIsText) {
  EXPECT_TRUE(is_terminal_text(bytes(kPrompt), kPrompt.size()));
  const std::string utf8 = "\xe2\x9e\x9c ~ \r\n\a\t\b";
  EXPECT_TRUE(is_terminal_text(bytes(utf8), utf8.size()));
  // The last two are broken UTF-8: a continuation byte with no lead, and a lead byte with nothing
  // after it.
  for (char c : {'\0', '\x01', '\x11', '\x18', '\x7f', '\x93', '\xe2'}) {
    std::string s = std::string("ab") + c;
    EXPECT_FALSE(is_terminal_text(bytes(s), s.size())) << int(c);
  }
}

}  // namespace
}  // namespace orn
