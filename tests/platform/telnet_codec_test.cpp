// The telnet codec: what the client answers to a server's requests, that
// no peer can draw it into a loop, the IAC and CR rules both ways, hostile
// subnegotiations, the terminal's type and the break.
#include "platform/telnet_codec.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace orn::telnet {
namespace {

std::string bytes(std::initializer_list<uint8_t> b) { return std::string(b.begin(), b.end()); }
std::string will(uint8_t o) { return bytes({kIac, kWill, o}); }
std::string wont(uint8_t o) { return bytes({kIac, kWont, o}); }
std::string do_(uint8_t o) { return bytes({kIac, kDo, o}); }
std::string dont(uint8_t o) { return bytes({kIac, kDont, o}); }
std::string sb(uint8_t o, const std::string& body) {
  return bytes({kIac, kSb, o}) + body + bytes({kIac, kSe});
}
std::string ttype_send() { return sb(kTtype, bytes({kTtypeSend})); }
std::string ttype_is(const std::string& name) { return sb(kTtype, bytes({kTtypeIs}) + name); }
const std::string kNawsSb = sb(kNaws, bytes({0, 80, 0, 24}));

// One end of a connection: the codec, and what it said and showed.
struct Client {
  explicit Client(bool started = true) {
    if (started) {
      Bytes out;
      codec.start(out);
    }
  }
  // What the client answers to `in`; the data shown is added to `shown`.
  std::string feed(const std::string& in) {
    Bytes out;
    std::vector<uint8_t> data(in.size());
    size_t n =
        codec.receive(reinterpret_cast<const uint8_t*>(in.data()), in.size(), data.data(), out);
    EXPECT_LE(n, in.size());
    shown.append(data.begin(), data.begin() + static_cast<long>(n));
    return std::string(out.begin(), out.end());
  }
  std::string send(const std::string& data) {
    Bytes out;
    codec.send(reinterpret_cast<const uint8_t*>(data.data()), data.size(), out);
    return std::string(out.begin(), out.end());
  }
  // BINARY on both ways, as a server that agrees to the opening makes it.
  void binary() { feed(do_(kBinary) + will(kBinary)); }
  Codec codec;
  std::string shown;
};

// The bytes as hex, so a failure shows them.
std::string hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) h += std::string{' ', d[c >> 4], d[c & 15]};
  return h;
}

TEST(TelnetCodec, OpensAskingForBinarySgaTypeAndWindow) {
  Codec c;
  Bytes out;
  c.start(out);
  std::string want =
      will(kBinary) + do_(kBinary) + will(kSga) + do_(kSga) + will(kTtype) + will(kNaws);
  EXPECT_EQ(hex(std::string(out.begin(), out.end())), hex(want));
}

TEST(TelnetCodec, AnswersEachServerRequest) {
  struct Case {
    const char* name;
    bool started;  // the client has sent its opening requests
    std::string request, answer;
  } cases[] = {
      {"a server's opening", true,
       will(37) + will(38) + do_(kTtype) + do_(32) + do_(35) + do_(39) + do_(36),
       dont(37) + dont(38) + wont(32) + wont(35) + wont(39) + wont(36)},
      {"agreement to the client's own requests is not answered", true,
       do_(kBinary) + will(kBinary) + do_(kSga) + will(kSga) + do_(kTtype), ""},
      {"the type once agreed", true, do_(kTtype) + ttype_send(), ttype_is("VT220")},
      {"every request for the type gets the one name", true,
       do_(kTtype) + ttype_send() + ttype_send(), ttype_is("VT220") + ttype_is("VT220")},
      {"the type before it is agreed", true, ttype_send(), ""},
      {"the type of a client that offered none", false, ttype_send(), ""},
      {"the type asked of a client that offered none", false, do_(kTtype) + ttype_send(),
       will(kTtype) + ttype_is("VT220")},
      {"the window once agreed", true, do_(kNaws), kNawsSb},
      {"the window asked of a client that offered none", false, do_(kNaws), will(kNaws) + kNawsSb},
      {"the server's echo", true, will(kEcho), do_(kEcho)},
      {"echo asked of the client", true, do_(kEcho), wont(kEcho)},
      {"binary asked of a client that asked nothing", false, do_(kBinary) + will(kBinary),
       will(kBinary) + do_(kBinary)},
      {"refusals of the client's requests", true, wont(kBinary) + dont(kBinary) + dont(kNaws), ""},
      {"a request repeated while on", true, will(kEcho) + will(kEcho) + will(kEcho), do_(kEcho)},
      {"off after on, twice", true, do_(kBinary) + dont(kBinary) + dont(kBinary), wont(kBinary)},
      {"a server turning its echo on, off, on", true, will(kEcho) + wont(kEcho) + will(kEcho),
       do_(kEcho) + dont(kEcho) + do_(kEcho)},
      {"off for what was never on", true, wont(kEcho) + dont(kEcho) + wont(200), ""},
      {"linemode, timing mark, flow, status", true, do_(34) + do_(6) + do_(33) + will(5),
       wont(34) + wont(6) + wont(33) + dont(5)},
      {"unknown options", true, do_(200) + will(200) + do_(255), wont(200) + dont(200) + wont(255)},
      {"options after other commands", true,
       bytes({kIac, kGa, kIac, kNop, kIac, kDm, kIac, 246}) + will(kEcho), do_(kEcho)},
      {"a verb split from its option", true, bytes({kIac}) + bytes({kWill}) + bytes({kEcho}),
       do_(kEcho)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fed a byte at a time as well: the answer must not depend on where
    // reads end.
    for (bool bytewise : {false, true}) {
      Client one(c.started);
      std::string answer;
      if (bytewise) {
        for (char b : c.request) answer += one.feed(std::string(1, b));
      } else {
        answer = one.feed(c.request);
      }
      EXPECT_EQ(hex(answer), hex(c.answer)) << (bytewise ? "byte by byte" : "at once");
      EXPECT_EQ(one.shown, "");
    }
  }
}

// A peer that opens with requests of its own, crossing the client's, and
// then answers every command of the client by a fixed rule.  A naive pair
// of ends that acknowledge acknowledgements talks for ever; the client must
// fall silent after the first rounds whatever the peer does.
TEST(TelnetCodec, NoPeerDrawsItIntoALoop) {
  struct Peer {
    const char* name;
    uint8_t (*answer)(uint8_t verb);  // the verb the peer sends back
  } peers[] = {
      {"agrees to all and acknowledges every answer",
       [](uint8_t v) -> uint8_t {
         return v == kWill ? kDo : v == kDo ? kWill : v == kWont ? kDont : kWont;
       }},
      {"refuses all and acknowledges every answer",
       [](uint8_t v) -> uint8_t {
         return v == kWill ? kDont : v == kDo ? kWont : v == kWont ? kDont : kWont;
       }},
  };
  const std::string opening = will(kEcho) + do_(kEcho) + do_(kTtype) + do_(kNaws) + will(kSga) +
                              do_(kBinary) + will(kBinary) + do_(34);
  for (const Peer& p : peers) {
    SCOPED_TRACE(p.name);
    Client client(false);
    Bytes out;
    client.codec.start(out);
    std::string said(out.begin(), out.end());
    std::string reply = opening;
    int rounds = 0;
    for (; !said.empty() && rounds < 10; ++rounds) {
      for (size_t i = 0; i + 2 < said.size(); ++i) {
        if (static_cast<uint8_t>(said[i]) != kIac) continue;
        auto verb = static_cast<uint8_t>(said[i + 1]);
        if (verb >= kWill)
          reply += bytes({kIac, p.answer(verb), static_cast<uint8_t>(said[i + 2])});
        i += 2;
      }
      said = client.feed(reply);
      reply.clear();
    }
    EXPECT_LE(rounds, 3) << hex(said);
  }
}

TEST(TelnetCodec, DoublesIacAndKeepsNvtLineEndsOnSend) {
  struct Case {
    const char* name;
    bool binary;
    std::string data, wire;
  } cases[] = {
      {"FFh", false,
       "a\xff"
       "b",
       "a\xff\xff"
       "b"},
      {"FFh in binary", true, "\xff\xff", "\xff\xff\xff\xff"},
      {"a bare CR", false, "a\rb", std::string("a\r\0b", 4)},
      {"CR LF", false, "a\r\nb", "a\r\nb"},
      {"CR ending the write", false, "a\r", std::string("a\r\0", 3)},
      {"CR CR LF", false, "\r\r\n", std::string("\r\0\r\n", 4)},
      {"a bare CR in binary", true, "a\rb", "a\rb"},
      {"CR NUL in binary", true, std::string("\r\0", 2), std::string("\r\0", 2)},
      {"LF alone", false, "a\nb", "a\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client;
    if (c.binary) client.binary();
    EXPECT_EQ(hex(client.send(c.data)), hex(c.wire));
  }
}

TEST(TelnetCodec, UndoublesIacAndUndoesCrNulOnReceive) {
  struct Case {
    const char* name;
    bool binary;
    std::vector<std::string> reads;  // as the connection delivers them
    std::string shown;
  } cases[] = {
      {"IAC IAC",
       false,
       {"a\xff\xff"
        "b"},
       "a\xff"
       "b"},
      {"IAC IAC split",
       false,
       {"a\xff",
        "\xff"
        "b"},
       "a\xff"
       "b"},
      {"IAC IAC in binary", true, {"\xff\xff\xff\xff"}, "\xff\xff"},
      {"CR NUL", false, {std::string("a\r\0b", 4)}, "a\rb"},
      {"CR NUL split", false, {"a\r", std::string("\0b", 2)}, "a\rb"},
      {"CR LF", false, {"a\r\nb"}, "a\r\nb"},
      {"a NUL not after CR", false, {std::string("a\0b", 3)}, std::string("a\0b", 3)},
      {"CR NUL NUL", false, {std::string("\r\0\0", 3)}, std::string("\r\0", 2)},
      {"CR IAC IAC", false, {"\r\xff\xff"}, "\r\xff"},
      {"CR NUL in binary", true, {std::string("\r\0", 2)}, std::string("\r\0", 2)},
      {"commands among data",
       false,
       {"a" + bytes({kIac, kGa}) + "b" + bytes({kIac, kNop}) + "c" + bytes({kIac, kDm}) + "d"},
       "abcd"},
      {"a lone IAC SE", false, {bytes({kIac, kSe}) + "ok"}, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client;
    if (c.binary) client.binary();
    for (const std::string& r : c.reads) EXPECT_EQ(client.feed(r), "");
    EXPECT_EQ(hex(client.shown), hex(c.shown));
  }
}

// What one end sends the other shows as it was, in either mode, with every
// byte value, runs of FFh and CRs next to NUL and LF.
TEST(TelnetCodec, EveryByteValueCrossesUnchanged) {
  std::string data;
  for (int i = 0; i < 256; ++i) data += static_cast<char>(i);
  data += std::string("\xff\xff\xff\r\r\0\r\n\r\xff\n\r", 12) + std::string(300, '\xff');
  for (int i = 0; i < 4000; ++i) data += static_cast<char>((i * 37) ^ (i >> 3));
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "NVT");
    Client from, to;
    if (binary) {
      from.binary();
      to.binary();
    }
    std::string wire = from.send(data);
    // Delivered in pieces that split IAC IAC and CR NUL somewhere.
    for (size_t at = 0; at < wire.size(); at += 7) EXPECT_EQ(to.feed(wire.substr(at, 7)), "");
    EXPECT_TRUE(to.shown == data) << to.shown.size() << " of " << data.size();
  }
}

TEST(TelnetCodec, HostileSubnegotiationsAreBoundedAndEndByCommands) {
  const std::string send_body = bytes({kTtypeSend});
  struct Case {
    const char* name;
    std::string input, answer, shown;
  } cases[] = {
      {"far longer than the limit", sb(kTtype, send_body + std::string(100000, 'x')) + "ok", "",
       "ok"},
      {"at the limit", sb(kTtype, send_body + std::string(kSbLimit - 2, 'x')) + "ok",
       ttype_is("VT220"), "ok"},
      {"one past the limit", sb(kTtype, send_body + std::string(kSbLimit - 1, 'x')) + "ok", "",
       "ok"},
      {"doubled IACs past the limit", sb(kTtype, send_body + std::string(2 * kSbLimit, '\xff')), "",
       ""},
      {"never ended, then a command",
       bytes({kIac, kSb, kTtype, kTtypeSend}) + "xyz" + will(kEcho) + "ok", do_(kEcho), "ok"},
      {"never ended, then another", bytes({kIac, kSb, kNaws, 1}) + ttype_send() + "ok",
       ttype_is("VT220"), "ok"},
      {"empty", bytes({kIac, kSb, kIac, kSe}) + "ok", "", "ok"},
      {"only an option", sb(kTtype, "") + "ok", "", "ok"},
      {"a type given to the client", ttype_is("XTERM") + "ok", "", "ok"},
      {"a window given to the client", kNawsSb + "ok", "", "ok"},
      {"an option never agreed", sb(200, std::string(10, '\x01')) + "ok", "", "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client;
    client.feed(do_(kTtype) + do_(kNaws));
    EXPECT_EQ(hex(client.feed(c.input)), hex(c.answer));
    EXPECT_EQ(client.shown, c.shown);
  }
}

TEST(TelnetCodec, NamesTheTerminalAsTheQueryGivesIt) {
  struct Terminal {
    const char* name;
  } term{"VT100"};
  Client client;
  client.feed(do_(kTtype));
  client.codec.set_terminal_type({[](void* t) { return static_cast<Terminal*>(t)->name; }, &term});
  EXPECT_EQ(hex(client.feed(ttype_send())), hex(ttype_is("VT100")));
  term.name = "vt52";  // the level changed; names go in capitals
  EXPECT_EQ(hex(client.feed(ttype_send())), hex(ttype_is("VT52")));
  term.name = "";
  EXPECT_EQ(hex(client.feed(ttype_send())), hex(ttype_is("VT220")));
  std::string long_name(60, 'a');
  term.name = long_name.c_str();
  EXPECT_EQ(hex(client.feed(ttype_send())), hex(ttype_is(std::string(40, 'A'))));
}

// A break goes as IAC BRK.  The server's Synch in answer may come as a lone
// DM when its IAC was sent as urgent data and lost on the way; only that
// first byte is dropped.
TEST(TelnetCodec, BreakAndTheSynchThatAnswersIt) {
  struct Case {
    const char* name;
    std::string after_break, shown;
  } cases[] = {
      {"a lone DM first", "\xf2^\\", "^\\"},
      {"a DM later", "a\xf2", "a\xf2"},
      {"a whole Synch, then DM as data", bytes({kIac, kDm}) + "\xf2", "\xf2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client;
    client.binary();
    Bytes out;
    client.codec.send_break(out);
    EXPECT_EQ(hex(std::string(out.begin(), out.end())), hex(bytes({kIac, kBrk})));
    client.feed(c.after_break);
    EXPECT_EQ(hex(client.shown), hex(c.shown));
  }
  Client without;
  without.binary();
  without.feed("\xf2");
  EXPECT_EQ(without.shown, "\xf2") << "a DM with no break before it is data";
}

}  // namespace
}  // namespace orn::telnet
