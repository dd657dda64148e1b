// The parser alone: bytes in, what it tells its sink out, written as one
// line of events.  No context, no machine.
#include "terminal/vt_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace orn {
namespace {

// P"text" print, C0d control, E(i)f escape, S(m p;p i)f control sequence,
// Vc r c VT52, <K string start, d"..." string data, >K string end, A given
// up.  Adjacent print and data runs are joined, so a run split anywhere
// reads the same.
class Log final : public VtSink {
 public:
  std::string text;
  size_t take_at_most = SIZE_MAX;  // print takes no more than this, once

  // Returning less than n makes feed stop and leave the rest with its caller. The limit is cleared
  // before the return, so the next call takes its whole run.
  size_t print(const uint8_t* run, size_t n) override {
    size_t taken = n < take_at_most ? n : take_at_most;
    take_at_most = SIZE_MAX;
    join('P', run, taken);
    return taken;
  }
  void control(uint8_t c) override { text += "C" + hex(c) + " "; }
  void esc_dispatch(const VtSequence& s) override { text += "E(" + inter(s) + ")" + fin(s) + " "; }
  void csi_dispatch(const VtSequence& s) override {
    std::string p;
    // An empty list still counts one parameter: ESC [ m reads S(0 )m.
    for (int i = 0; i < s.params.count; ++i) p += (i ? ";" : "") + std::to_string(s.params.get(i));
    std::string m = s.marker ? std::string(1, static_cast<char>(s.marker)) : "";
    // A sequence flagged as ignored still arrives with its final byte; the ! tells it from one to
    // act on.
    text += "S(" + m + p + " " + inter(s) + ")" + fin(s) + (s.ignored ? "!" : "") + " ";
  }
  void vt52_dispatch(uint8_t c, uint8_t r, uint8_t col) override {
    text += "V" + std::string(1, static_cast<char>(c));
    // Only Y has coordinates, logged as the numbers of the raw bytes: % and & read 37 38, with no
    // offset taken off.
    if (c == 'Y') text += " " + std::to_string(r) + " " + std::to_string(col);
    text += " ";
  }
  void string_start(VtString k) override { text += "<" + kind(k) + " "; }
  void string_data(const uint8_t* d, size_t n) override { join('d', d, n); }
  void string_end(VtString k) override { text += ">" + kind(k) + " "; }
  void abandoned() override { text += "A "; }
  // ASCII among decoded text reads as printed text, however it was handed.
  void print_unicode(const uint32_t* c, size_t n) override {
    for (size_t i = 0; i < n; ++i) {
      if (c[i] < 0x80) {
        uint8_t b = static_cast<uint8_t>(c[i]);
        join('P', &b, 1);
        continue;
      }
      // The longest text a 32-bit value can make is U, eight digits, a space and the terminator:
      // 11 bytes, within the 12.
      char u[12];
      std::snprintf(u, sizeof u, "U%04X ", static_cast<unsigned>(c[i]));
      text += u;
    }
  }

 private:
  static std::string hex(uint8_t c) {
    static const char* h = "0123456789abcdef";
    return std::string{h[c >> 4], h[c & 15]};
  }
  static std::string inter(const VtSequence& s) {
    std::string i;
    for (int k = 0; k < s.intermediate_count; ++k) i += static_cast<char>(s.intermediates[k]);
    // The + marks bytes beyond those kept: ESC ( ( ( B logs the two held and the mark, E(((+)B.
    return s.too_many_intermediates ? i + "+" : i;
  }
  static std::string fin(const VtSequence& s) {
    return s.final >= 0x20 && s.final < 0x7F ? std::string(1, static_cast<char>(s.final))
                                             : "x" + hex(s.final);
  }
  static std::string kind(VtString k) {
    // Indexed by the enum's value, so the names must stay in the order VtString gives its kinds.
    static const char* names[] = {"-", "DCS", "OSC", "APC", "PM", "SOS"};
    return names[static_cast<int>(k)];
  }
  // The open run's tag and where its text ends, so the next run of the
  // same kind continues it.
  char open_tag_ = 0;
  size_t open_end_ = 0;

  void join(char tag, const uint8_t* d, size_t n) {
    std::string body(reinterpret_cast<const char*>(d), n);
    // The run is still open only if nothing was added after it: any other event lengthens text
    // past open_end_. New bytes go in before the closing quote and space, the last two characters,
    // so P"ab" and then cd give P"abcd".
    if (open_tag_ == tag && open_end_ == text.size()) {
      text.insert(text.size() - 2, body);
    } else {
      text += std::string(1, tag) + "\"" + body + "\" ";
      open_tag_ = tag;
    }
    open_end_ = text.size();
  }
};

struct Fed {
  std::string events;
  size_t taken;
  bool pending;
};

// Feeds a set-up parser whole or a byte at a time.
Fed run(VtParser& p, const std::string& bytes, bool byte_at_a_time) {
  Log log;
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t taken = 0;
  if (byte_at_a_time) {
    for (size_t i = 0; i < bytes.size(); ++i) taken += p.feed(d + i, 1, 0, log);
  } else {
    taken = p.feed(d, bytes.size(), 0, log);
  }
  std::string e = log.text;
  // Each event ends in a space; dropping the last lets a table row end at its event. An input with
  // no events leaves the log empty, and pop_back on an empty string is undefined.
  if (!e.empty()) e.pop_back();
  return {e, taken, p.pending()};
}

// Each call has a parser of its own, its modes set before the first byte, so nothing one case
// leaves open reaches the next.
Fed feed(const std::string& bytes, bool vt52 = false, bool c1 = true, bool byte_at_a_time = false) {
  VtParser p;
  p.set_vt52(vt52);
  p.set_c1(c1);
  return run(p, bytes, byte_at_a_time);
}

struct Case {
  const char* name;
  std::string in;
  std::string events;
};

void expect_cases(const Case* begin, const Case* end, bool vt52 = false, bool c1 = true) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(feed(c->in, vt52, c1).events, c->events);
    // Cut anywhere, the same: the state lives in the parser, not the run.
    EXPECT_EQ(feed(c->in, vt52, c1, true).events, c->events) << "byte at a time";
  }
}

// Kept apart from the text after it: inside one literal, \x1b followed by D or c would be read as
// a longer hex number. It is a std::string so that + joins it to literals.
const std::string E = "\x1b";

TEST(VtParser, GroundTextControlsAndEscapes) {
  // A CAN is logged as a control before the sequence is given up, C18 A, while a second ESC just
  // starts over with no A. The NUL row gives its length, 3, since a string built from the bare
  // literal would end at the NUL.
  const Case cases[] = {
      {"text is one run", "hello world", "P\"hello world\""},
      {"a control splits runs", "ab\r\ncd", "P\"ab\" C0d C0a P\"cd\""},
      {"DEL and high bytes are text", "a\x7f\xe9", "P\"a\x7f\xe9\""},
      {"NUL is a control", std::string("a\0b", 3), "P\"a\" C00 P\"b\""},
      {"ESC final", E + "7x", "E()7 P\"x\""},
      {"ESC intermediate final", E + "(0" + E + "#8" + E + " F", "E(()0 E(#)8 E( )F"},
      {"three intermediates", E + "(()B", "E(((+)B"},
      {"ESC ESC restarts", E + E + "D", "E()D"},
      {"CAN abandons an escape",
       E + "(\x18"
           "B",
       "C18 A P\"B\""},
      {"SUB abandons",
       E + "\x1a"
           "x",
       "C1a A P\"x\""},
      {"a control inside is acted on", E + "(\r0", "C0d E(()0"},
      {"DEL inside is ignored",
       E + "(\x7f"
           "0",
       "E(()0"},
      {"a high byte ends as malformed", E + "\xe9x", "E()xe9 P\"x\""},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(VtParser, ControlSequences) {
  // Parameters keep their low 16 bits, read as signed: 65541 - 65536 = 5, and 99999 - 131072 =
  // -31073. Digits past the fourteenth are dropped, so thirteen zeros and 5999 give 5. A byte out
  // of place does not end the sequence: it is read on to its final byte, and only what follows
  // prints.
  const Case cases[] = {
      {"no parameters", E + "[m", "S(0 )m"},
      {"parameters", E + "[1;22;333H", "S(1;22;333 )H"},
      {"empty ones", E + "[;5H", "S(0;5 )H"},
      {"private marker", E + "[?25l", "S(?25 )l"},
      {"secondary DA", E + "[>0c", "S(>0 )c"},
      {"intermediate", E + "[61\"p" + E + "[!p", "S(61 \")p S(0 !)p"},
      {"sixteen bits kept, signed", E + "[65541;99999A", "S(5;-31073 )A"},
      {"fourteen digits kept", E + "[00000000000005999H", "S(5 )H"},
      {"a parameter byte after an intermediate", E + "[1$1px", "S(1 $)p! P\"x\""},
      {"a marker inside parameters", E + "[1?hx", "S(1 )h! P\"x\""},
      {"colon", E + "[4:3mx", "S(4 )m! P\"x\""},
      {"controls inside", E + "[1\r;2\bH", "C0d C08 S(1;2 )H"},
      {"CAN abandons",
       E + "[3\x18"
           "Cx",
       "C18 A P\"Cx\""},
      {"ESC restarts", E + "[3" + E + "[2C", "S(2 )C"},
      {"8-bit CSI",
       "\x9b"
       "5C",
       "S(5 )C"},
      {"C1 inside restarts",
       E + "[3\x9b"
           "2C",
       "S(2 )C"},
      {"C1 IND and NEL", "\x84\x85", "E()D E()E"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(VtParser, ThirtyParametersAndThenTheSeparatorEndsIt) {
  std::string many;
  for (int i = 0; i < 29; ++i) many += "1;";
  // 29 ones and the 7 make thirty parameters, and the last is still kept.
  Fed thirty = feed(E + "[" + many + "7m");
  EXPECT_EQ(thirty.events.substr(thirty.events.size() - 5), ";7 )m");
  // Here the thirtieth parameter is the last 1, so the separator after it is taken as the final
  // byte and logged as such. The sequence is over, and 7mx prints as text.
  Fed more = feed(E + "[" + many + "1;7mx");
  const std::string tail = ";1 ); P\"7mx\"";
  EXPECT_EQ(more.events.substr(more.events.size() - tail.size()), tail);
}

TEST(VtParser, EightBitControlsOnlyWhenTheyApply) {
  // With C1 on these bytes are CSI and IND; off, they stay in one run with the text between them.
  Fed off = feed(
      "\x9b"
      "5C\x84",
      false, false);
  EXPECT_EQ(off.events,
            "P\"\x9b"
            "5C\x84\"");
}

TEST(VtParser, StringsAreConsumedToTheirEnd) {
  // BEL ends an OSC but is only a control inside a DCS. An ESC ends either once a byte that is not
  // a control follows; that byte is swallowed, like the x of ESC x Y, unless it is another ESC,
  // which starts a new sequence. CAN gives the string up, so A stands where the > event would.
  const Case cases[] = {
      {"DCS to ST", E + "P1;2|abc" + E + "\\x", "<DCS d\"1;2|abc\" >DCS P\"x\""},
      {"OSC to BEL", E + "]0;title\aX", "<OSC d\"0;title\" >OSC P\"X\""},
      {"OSC to ST", E + "]2;t" + E + "\\X", "<OSC d\"2;t\" >OSC P\"X\""},
      {"APC", E + "_stuff" + E + "\\X", "<APC d\"stuff\" >APC P\"X\""},
      {"PM", E + "^pm" + E + "\\X", "<PM d\"pm\" >PM P\"X\""},
      {"SOS", E + "Xsos" + E + "\\X", "<SOS d\"sos\" >SOS P\"X\""},
      {"8-bit OSC to 8-bit ST",
       "\x9d"
       "0;t\x9cX",
       "<OSC d\"0;t\" >OSC P\"X\""},
      {"BEL rings inside DCS", E + "Pa\ab" + E + "\\", "<DCS d\"a\" C07 d\"b\" >DCS"},
      {"controls act inside", E + "]0;a\rb\a", "<OSC d\"0;a\" C0d d\"b\" >OSC"},
      {"CAN abandons",
       E + "]0;a\x18"
           "X",
       "<OSC d\"0;a\" C18 A P\"X\""},
      {"ESC then a new sequence", E + "Pab" + E + E + "[2C", "<DCS d\"ab\" >DCS S(2 )C"},
      {"ESC then any byte ends it", E + "Pab" + E + "xY", "<DCS d\"ab\" >DCS P\"Y\""},
      {"a control after its ESC acts", E + "Pa" + E + "\r\\Y", "<DCS d\"a\" C0d >DCS P\"Y\""},
      {"high bytes are body", E + "]0;r\xc3\xa9sum\xc3\xa9\a",
       "<OSC d\"0;r\xc3\xa9sum\xc3\xa9\" >OSC"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(VtParser, Vt52TakesAnyByteAsTheCommand) {
  // ESC takes the next byte whatever it is, so CR, ESC and [ are commands here. After Y two more
  // bytes are taken the same way: 1Bh and 18h read 27 and 24 and neither restarts nor abandons
  // anything.
  const Case cases[] = {
      {"a command", E + "Ax", "VA P\"x\""},
      {"direct cursor address", E + "Y%&x", "VY 37 38 P\"x\""},
      {"a control is the command", E + "\r", "V\r"},
      {"ESC is the command", E + E + "x", "V\x1b P\"x\""},
      {"coordinates may be anything", E + "Y\x1b\x18", "VY 27 24"},
      {"CSI is just a command", E + "[2C", "V[ P\"2C\""},
  };
  expect_cases(std::begin(cases), std::end(cases), true);
}

TEST(VtParser, AnUnfinishedSequenceHasADeadline) {
  VtParser p;
  Log log;
  const std::string part = E + "[3";
  p.feed(reinterpret_cast<const uint8_t*>(part.data()), part.size(), 1000, log);
  ASSERT_TRUE(p.pending());
  EXPECT_EQ(p.deadline(), 1000u + kVtSequenceTicks);
  // The deadline counts from the tick given to feed, so a byte at 1040 moves it on by 40.
  const std::string more = ";4";
  p.feed(reinterpret_cast<const uint8_t*>(more.data()), more.size(), 1040, log);
  EXPECT_EQ(p.deadline(), 1040u + kVtSequenceTicks) << "from the last byte";
  p.time_out(log);
  EXPECT_FALSE(p.pending());
  // The sequence was given up, so H does not finish it: the parser is back in its ground state and
  // prints it. The log keeps its trailing space, since run() is not used here.
  const std::string rest = "H";
  p.feed(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), 2000, log);
  EXPECT_EQ(log.text, "A P\"H\" ");
  // A VT52 sequence that times out ends without a word.
  VtParser v;
  v.set_vt52(true);
  Log vlog;
  const std::string y = E + "Y%";
  v.feed(reinterpret_cast<const uint8_t*>(y.data()), y.size(), 0, vlog);
  v.time_out(vlog);
  EXPECT_EQ(vlog.text, "");
  EXPECT_FALSE(v.pending());
}

TEST(VtParser, TheSinkStopsTheFeed) {
  VtParser p;
  Log log;
  log.take_at_most = 2;
  const std::string bytes = "abcd";
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
  // The sink took two of the four, so feed returns 2 and the caller offers the rest from there.
  // The log joins both runs into one.
  EXPECT_EQ(p.feed(d, bytes.size(), 0, log), 2u);
  EXPECT_EQ(p.feed(d + 2, 2, 0, log), 2u);
  EXPECT_EQ(log.text, "P\"abcd\" ");
  // halt() from a dispatch: the bytes after the sequence stay with the caller.
  struct Halting final : VtSink {
    VtParser* parser = nullptr;
    size_t print(const uint8_t*, size_t n) override { return n; }
    void control(uint8_t) override {}
    void esc_dispatch(const VtSequence&) override { parser->halt(); }
    void csi_dispatch(const VtSequence&) override {}
    void vt52_dispatch(uint8_t, uint8_t, uint8_t) override {}
  } halting;
  VtParser q;
  halting.parser = &q;
  const std::string reset = E + "cAFTER";
  EXPECT_EQ(q.feed(reinterpret_cast<const uint8_t*>(reset.data()), reset.size(), 0, halting), 2u);
}

TEST(VtParser, TheCopyKeepsTheSequenceWithoutItsControls) {
  VtParser p;
  Log log;
  // The CR is acted on and left out of the copy, which can still be read after feed has returned.
  // The next sequence starts the copy anew.
  const std::string bytes = E + "[1\r;2H";
  p.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, log);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.copy()), p.copy_length()), E + "[1;2H");
  // An 8-bit CSI goes into the copy in its two-byte form: 9Bh becomes ESC [.
  const std::string c1 =
      "\x9b"
      "5C";
  p.feed(reinterpret_cast<const uint8_t*>(c1.data()), c1.size(), 0, log);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.copy()), p.copy_length()), E + "[5C");
  const std::string huge = E + "P" + std::string(500, 'a') + E + "\\";
  p.feed(reinterpret_cast<const uint8_t*>(huge.data()), huge.size(), 0, log);
  EXPECT_EQ(p.copy_length(), kVtCopy) << "bounded";
}

// UTF-8 in the ground state: U+XXXX is a decoded character handed to the
// sink.  Each case is also fed a byte at a time, so a sequence split
// across runs must decode the same.
Fed feed_utf8(const std::string& bytes, bool byte_at_a_time) {
  VtParser p;
  // 80h to 9Fh are continuation bytes in UTF-8: the 9Bh in E2 9B 82 is part of U+26C2, not a CSI.
  p.set_c1(false);
  p.set_utf8(true);
  return run(p, bytes, byte_at_a_time);
}

TEST(VtParser, Utf8DecodedInTheGroundState) {
  // A sequence cut short after a good beginning gives one U+FFFD, as E2 82 before CR. Where the
  // second byte may not follow the lead, the lead is replaced alone and each byte after it is a
  // stray with its own, so E0 80 AF gives three. The byte that broke a sequence is read afresh, so
  // a letter, a control or an ESC keeps its meaning.
  const Case cases[] = {
      {"ASCII stays a run", "caf\xC3\xA9!", "P\"caf\" U00E9 P\"!\""},
      {"2, 3 and 4 bytes", "\xCE\xBB\xE2\x82\xAC\xF0\x9F\x98\x80", "U03BB U20AC U1F600"},
      {"the extremes", "\xC2\xA0\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "U00A0 UFFFF U10FFFF"},
      {"a stray continuation byte",
       "a\x80"
       "b",
       "P\"a\" UFFFD P\"b\""},
      {"a lead byte before a letter keeps the letter",
       "\xC3"
       "b",
       "UFFFD P\"b\""},
      {"a lead byte before a control keeps the control", "\xE2\x82\r", "UFFFD C0d"},
      {"a lead byte before ESC: the ESC acts", "\xC3\x1b[2J", "UFFFD S(2 )J"},
      {"two leads", "\xC3\xC3\xA9", "UFFFD U00E9"},
      {"overlong 2 bytes", "\xC0\xAF", "UFFFD UFFFD"},
      {"overlong 3 bytes", "\xE0\x80\xAF", "UFFFD UFFFD UFFFD"},
      {"overlong 4 bytes", "\xF0\x80\x80\xAF", "UFFFD UFFFD UFFFD UFFFD"},
      {"a surrogate", "\xED\xA0\x80", "UFFFD UFFFD UFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "UFFFD UFFFD UFFFD UFFFD"},
      {"F5h and above never lead", "\xF5\xFF", "UFFFD UFFFD"},
      {"a C1 byte is no control",
       "\x9B"
       "2J",
       "UFFFD P\"2J\""},
      {"an encoded C1 control is dropped",
       "a\xC2\x9B"
       "b",
       "P\"ab\""},
      {"a C1 byte inside a character is a continuation", "\xE2\x9B\x82", "U26C2"},
      {"a C1 byte inside an escape sequence", E + "[1\x9Bm", "A UFFFD P\"m\""},
      {"a character gives up an escape sequence", E + "[1\xC3\xA9x", "A U00E9 P\"x\""},
      {"ESC inside a character", "\xE2\x82" + E + "[m", "UFFFD S(0 )m"},
      {"a title keeps its UTF-8",
       E + "]0;\xC3\xA9\x07"
           "a",
       "<OSC d\"0;\xC3\xA9\" >OSC P\"a\""},
  };
  // Not expect_cases: that one goes through feed(), which does not turn UTF-8 on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(feed_utf8(c.in, false).events, c.events);
    EXPECT_EQ(feed_utf8(c.in, true).events, c.events) << "byte at a time";
  }
}

TEST(VtParser, Utf8OffLeavesEightBitControls) {
  // Without UTF-8 a 9Bh is CSI and the high bytes are one run, as always.
  EXPECT_EQ(feed("\x9b"
                 "2J\xC3\xA9")
                .events,
            "S(2 )J P\"\xC3\xA9\"");
  EXPECT_EQ(feed("\xC3\xA9", false, false).events, "P\"\xC3\xA9\"");
}

TEST(VtParser, Utf8SequenceOpenAtTheEndOfARunIsNoPendingSequence) {
  // Only an escape sequence has a deadline; a character waits for its
  // bytes however long they take.
  Fed f = feed_utf8("\xE2\x82", false);
  EXPECT_EQ(f.events, "");
  // Both bytes count as taken though no event came: the parser holds them, and the caller must not
  // feed them again.
  EXPECT_EQ(f.taken, 2u);
  EXPECT_FALSE(f.pending);
}

}  // namespace
}  // namespace orn
