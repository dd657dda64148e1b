// Kermit packets, Send-Init fields, data coding and names as pure
// functions: fixed vectors from the protocol, and round trips that show
// what a one-sided mistake would break.
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "transfer/kermit/kermit_attributes.h"
#include "transfer/kermit/kermit_coding.h"
#include "transfer/kermit/kermit_init.h"
#include "transfer/kermit/kermit_names.h"
#include "transfer/kermit/kermit_packet.h"
#include "transfer/kermit/kermit_window.h"

namespace orn::kermit {
namespace {

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string build(const Framing& f, char type, int seq, const std::string& data) {
  uint8_t out[kSendBuffer];
  size_t n = build_packet(f, type, seq, bytes(data), data.size(), out);
  return std::string(reinterpret_cast<char*>(out), n);
}

TEST(KermitPacket, KnownPacketsAndCheckValues) {
  Framing f;
  // The NAK for packet 0 with a type 1 check.
  EXPECT_EQ(build(f, 'N', 0, ""), "\x01# N3\r");
  // The catalogue check value of CRC-16/KERMIT.
  EXPECT_EQ(crc16_kermit(bytes("123456789"), 9, 0xFF), 0x2189);
  uint8_t c[3];
  ASSERT_EQ(block_check(3, bytes("123456789"), 9, 0xFF, c), 3u);
  EXPECT_EQ(c[0], tochar(0x2));
  EXPECT_EQ(c[1], tochar((0x2189 >> 6) & 0x3F));
  EXPECT_EQ(c[2], tochar(0x2189 & 0x3F));
  // Type 2: the 12-bit sum in two characters.
  ASSERT_EQ(block_check(2, bytes("\xff\xff"), 2, 0xFF, c), 2u);
  EXPECT_EQ(c[0], tochar((0x1FE >> 6) & 0x3F));
  EXPECT_EQ(c[1], tochar(0x1FE & 0x3F));
  // With parity, bit 7 does not count.
  for (int type = 1; type <= 3; ++type) {
    uint8_t a[3], b[3];
    block_check(type, bytes("A\xc1z"), 3, 0x7F, a);
    block_check(type, bytes("AAz"), 3, 0xFF, b);
    EXPECT_EQ(std::string(a, a + check_length(type)), std::string(b, b + check_length(type)));
  }
}

TEST(KermitPacket, EveryFormRoundTripsAndEveryGarbledByteIsRefused) {
  struct Case {
    int check;
    size_t len;
    bool long_form;
  };
  // A short packet's LEN names at most 94: data and check up to 92.
  const Case cases[] = {{1, 0, false},  {2, 10, false},  {3, 89, false},
                        {1, 91, false}, {1, 92, true},   {3, 90, true},
                        {2, 500, true}, {3, 2045, true}, {3, 9021, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.check << "/" << c.len);
    Framing f;
    f.check_type = c.check;
    std::string data;
    for (size_t i = 0; i < c.len; ++i) data += static_cast<char>(33 + i % 90);
    std::string p = build(f, 'D', 45, data);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[1] == ' ', c.long_form);
    if (!c.long_form) {
      EXPECT_LE(unchar(static_cast<uint8_t>(p[1])), 94);
    }
    std::string raw = p.substr(1, p.size() - 2);  // MARK and EOL off
    Packet got;
    ASSERT_TRUE(parse_packet(bytes(raw), raw.size(), c.check, 0xFF, got));
    EXPECT_EQ(got.type, 'D');
    EXPECT_EQ(got.seq, 45);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data), got.len), data);
    for (size_t i = 0; i < raw.size(); i += 1 + raw.size() / 40) {
      std::string bad = raw;
      bad[i] ^= 0x04;
      EXPECT_FALSE(parse_packet(bytes(bad), bad.size(), c.check, 0xFF, got)) << i;
    }
    EXPECT_FALSE(parse_packet(bytes(raw), raw.size() - 1, c.check, 0xFF, got));
  }
  Framing f;
  f.check_type = 3;
  EXPECT_EQ(build(f, 'D', 0, std::string(9022, 'x')), "");  // beyond the longest packet
}

TEST(KermitPacket, PaddingAndEolAsThePeerAsked) {
  Framing f;
  f.npad = 3;
  f.padc = 0x7F;
  f.eol = 10;
  std::string p = build(f, 'Y', 1, "");
  EXPECT_EQ(p.substr(0, 4), "\x7f\x7f\x7f\x01");
  EXPECT_EQ(p.back(), '\n');
}

// Long packets of 9024 and attributes always; streaming only when asked,
// and WHATAMI's binary bit for a binary transfer.
TEST(KermitInit, ThisEngineAnnounces) {
  struct Case {
    InitOffer offer;
    const char* init;
  };
  const Case cases[] = {
      {{'&', 3, false, false}, "~* @-#&3 * ~~0___B"},
      {{'Y', 1, false, true}, "~* @-#Y1 * ~~0___@"},
      {{'Y', 3, true, false}, "~* @-#Y3 * ~~0___J"},
      {{'Y', 2, true, true}, "~* @-#Y2 * ~~0___H"},
      // Windows: CAPAS bit 4, WINDO the slots.
      {{'Y', 3, false, false, 31}, "~* @-#Y3 .?~~0___B"},
  };
  for (const Case& c : cases) {
    uint8_t init[kInitLength];
    size_t n = build_send_init(c.offer, init);
    EXPECT_EQ(std::string(init, init + n), c.init);
    PeerParams back = parse_send_init(init, n);
    EXPECT_EQ(back.chkt, c.offer.chkt);
    EXPECT_EQ(back.streaming, c.offer.streaming) << c.init;
    EXPECT_EQ(back.window, c.offer.window) << c.init;
    EXPECT_TRUE(back.long_packets && back.attributes);
    EXPECT_EQ(back.maxlx, 9024);
  }
}

// The Send-Inits the real peers sent, as captured from them.
TEST(KermitInit, ReadsTheRealPeersSendInits) {
  struct Case {
    const char* name;
    std::string init;
    int time, chkt, maxlx;
    bool attributes, streaming;
    int window = 1;
  };
  const Case cases[] = {
      {"C-Kermit", "~/ @-#Y3~^>J)0___F\"U1@", 15, 3, 3999, true, false, 30},
      {"gkermit", "~' @-#Y3~*!J*0+++J\"U1@", 7, 3, 4000, true, true},
      {"WHATAMI not valid", "~' @-#Y3~*!J*0+++(", 7, 3, 4000, true, false},
      {"no attributes", "~' @-#Y1~\"!J*", 7, 1, 4000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerParams p = parse_send_init(bytes(c.init), c.init.size());
    EXPECT_EQ(p.time, c.time);
    EXPECT_EQ(p.chkt, c.chkt);
    EXPECT_EQ(p.maxlx, c.maxlx);
    EXPECT_TRUE(p.long_packets);
    EXPECT_EQ(p.attributes, c.attributes);
    EXPECT_EQ(p.streaming, c.streaming);
    EXPECT_EQ(p.window, c.window);
  }
}

TEST(KermitInit, CheckTypeIsTheOneBothNamedElseType1) {
  const int cases[][3] = {{3, 3, 3}, {3, 1, 1}, {3, 2, 1}, {1, 3, 1}, {2, 2, 2}, {1, 1, 1}};
  for (const auto& c : cases) EXPECT_EQ(chkt_agreed(c[0], c[1]), c[2]) << c[0] << c[1];
}

TEST(KermitInit, ReadsThePeersFields) {
  // Several CAPAS bytes (bit 0 set continues), then WINDO and the long length.
  std::string d = "P/#J$#&2~+# *jA";
  d[9] = static_cast<char>(tochar(2 | 8 | 1));
  d[10] = static_cast<char>(tochar(4 | 1));
  d[11] = static_cast<char>(tochar(0));
  d[12] = static_cast<char>(tochar(1));   // WINDO
  d[13] = static_cast<char>(tochar(9));   // MAXLX1
  d[14] = static_cast<char>(tochar(50));  // MAXLX2
  PeerParams p = parse_send_init(bytes(d), d.size());
  EXPECT_EQ(p.maxl, unchar('P'));
  EXPECT_EQ(p.time, unchar('/'));
  EXPECT_EQ(p.npad, 3);
  EXPECT_EQ(p.padc, ctl('J'));
  EXPECT_EQ(p.eol, 4);
  EXPECT_EQ(p.qctl, '#');
  EXPECT_EQ(p.qbin, '&');
  EXPECT_EQ(p.chkt, 2);
  EXPECT_TRUE(p.long_packets);
  EXPECT_EQ(p.maxlx, 9 * 95 + 50);
  EXPECT_EQ(send_packet_limit(p), 9 * 95 + 50);

  struct Short {
    std::string data;
    int chkt;
    uint8_t qbin;
    int limit;
  };
  const Short cases[] = {
      {"~*", 1, ' ', 94},                // QBIN and CHKT absent
      {"~* @-#N", 1, 'N', 94},           // CHKT absent
      {"~* @-#Y9", 1, 'Y', 94},          // an unknown check type counts as 1
      {"~* @-#Y3 \"", 3, 'Y', 500},      // long packets, no length: 500
      {"~* @-#Y3 \" ~~", 3, 'Y', 9024},  // the longest there is
      {"~* @-#Y3 \"  )", 3, 'Y', 80},    // below 10: 80
      {"~* @-#Y3 ! *j", 3, 'Y', 94},     // the peer has no long packets
  };
  for (const Short& c : cases) {
    SCOPED_TRACE(c.data);
    PeerParams q = parse_send_init(bytes(c.data), c.data.size());
    EXPECT_EQ(q.chkt, c.chkt);
    EXPECT_EQ(q.qbin, c.qbin);
    EXPECT_EQ(send_packet_limit(q), c.limit);
  }
  // A zero EOL and QCTL count as CR and '#' when sending.
  PeerParams z = parse_send_init(bytes("~*  \x20\x20"), 6);
  EXPECT_EQ(z.eol, 13);
  EXPECT_EQ(z.qctl, '#');
}

TEST(KermitInit, EighthBitPrefixAgreement) {
  struct Case {
    uint8_t mine, theirs, agreed;
  };
  const Case cases[] = {
      {'&', 'Y', '&'}, {'&', '&', '&'}, {'Y', '&', '&'}, {'Y', '!', '!'},
      {'Y', '`', '`'}, {'Y', 'Y', 0},   {'&', 'N', 0},   {'N', '&', 0},
      {'&', ' ', 0},   {'&', '!', 0},   {'Y', 'A', 0},   {'Y', '~', '~'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qbin_agreed(c.mine, c.theirs), c.agreed) << c.mine << " " << c.theirs;
  EXPECT_EQ(qbin_answer('&', false), 'Y');
  EXPECT_EQ(qbin_answer('Y', true), '&');
  EXPECT_EQ(qbin_answer('Y', false), 'Y');
  EXPECT_EQ(qbin_answer('N', true), 'Y');
}

std::string encode(const Coding& c, const std::string& in, size_t limit = 1000) {
  uint8_t out[2048];
  EncodeRun r = encode_data(c, bytes(in), in.size(), out, 0, limit);
  return std::string(reinterpret_cast<char*>(out), r.produced);
}

std::string decode(const Coding& c, const std::string& in) {
  uint8_t out[4096];
  size_t n = decode_data(c, bytes(in), in.size(), out);
  return std::string(reinterpret_cast<char*>(out), n);
}

TEST(KermitCoding, EncodesAsTheProtocolSays) {
  Coding bin, text, prefixed;
  text.text = true;
  prefixed.qbin = '&';
  struct Case {
    const Coding* c;
    std::string in, wire;
  };
  const Case cases[] = {
      {&text, "ab\ncd\n", "ab#M#Jcd#M#J"},
      {&text, "ab\r\ncd\r\n", "ab#M#Jcd#M#J"},
      {&text, "a\rb\r", "a#Mb#M"},
      {&text, "\r\r\n", "#M#M#J"},
      {&text, "\x8a", "#\xca"},
      {&text, "\t\x1b", "#I#["},
      {&bin, "a\r\n", "a#M#J"},
      {&bin, "\xa0\xfe", "\xa0\xfe"},
      {&bin, "\x8d", "#\xcd"},
      {&bin, "\x7f\xff", "#?#\xbf"},
      {&bin, "#\xa3", "###\xa3"},
      {&bin, "&", "&"},
      {&prefixed, "\xc1", "&A"},
      {&prefixed, "&\xa6", "#&&#&"},
      {&prefixed, "\x8d#", "&#M##"},
  };
  for (const Case& c : cases) EXPECT_EQ(encode(*c.c, c.in), c.wire) << c.wire;
}

// Text on disk has LF line ends: CR LF and a lone LF from the wire become
// LF, a CR that ends no line stays, also where a field ends between the
// CR and its LF.
TEST(KermitCoding, TextArrivesWithLinuxLineEnds) {
  Coding text;
  text.text = true;
  EXPECT_EQ(decode(text, "ab#M#Jcd#J"), "ab\ncd\n");
  EXPECT_EQ(decode(text, "a#Mb#M#M#J"), "a\rb\r\n");
  EXPECT_EQ(decode(text, "x#M"), "x\r");
  struct Case {
    std::vector<std::string> fields;
    std::string file;  // with the held CR written at the end
  };
  const Case cases[] = {
      {{"a#M", "#Jb"}, "a\nb"},
      {{"a#M", "b"}, "a\rb"},
      {{"a#M", "#M", "#J"}, "a\r\n"},
      {{"a#M"}, "a\r"},
  };
  for (const Case& c : cases) {
    bool held = false;
    std::string file;
    for (const std::string& f : c.fields) {
      uint8_t out[64];
      size_t n = decode_data(text, bytes(f), f.size(), out, &held);
      file.append(reinterpret_cast<char*>(out), n);
    }
    if (held) file += '\r';
    EXPECT_EQ(file, c.file) << c.fields[0];
  }
  std::string lines = "one\ntwo\r\nthree\rfour\n";
  EXPECT_EQ(decode(text, encode(text, lines)), "one\ntwo\nthree\rfour\n");
}

TEST(KermitCoding, EveryByteValueRoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (uint8_t qbin : {uint8_t(0), uint8_t('&')}) {
    Coding c;
    c.qbin = qbin;
    std::string wire = encode(c, all, 2048);
    EXPECT_EQ(decode(c, wire), all);
    for (unsigned char w : wire) {
      if (qbin) {
        EXPECT_LT(w, 0x80);
      }
      EXPECT_FALSE((w & 0x7F) < 0x20 || (w & 0x7F) == 0x7F) << int(w);
    }
  }
}

TEST(KermitCoding, FieldNeverReachesTheLimit) {
  Coding c;
  std::string in = "ab\x01\x02";  // 1 + 1 + 2 + 2 bytes on the wire
  uint8_t out[16];
  EncodeRun r = encode_data(c, bytes(in), in.size(), out, 0, 4);
  EXPECT_EQ(r.consumed, 2u);
  EXPECT_EQ(r.produced, 2u);
  EXPECT_TRUE(r.full);
  r = encode_data(c, bytes(in), in.size(), out, 0, 7);
  EXPECT_EQ(r.consumed, 4u);
  EXPECT_FALSE(r.full);
  // Bytes already in the field count.
  r = encode_data(c, bytes(in), in.size(), out, 3, 5);
  EXPECT_EQ(r.consumed, 1u);
  EXPECT_TRUE(r.full);
}

TEST(KermitNames, AnnouncedNameIsTheLastComponentInItsOwnCase) {
  EXPECT_EQ(announced_name("C:\\DATA\\REPORT.TXT"), "REPORT.TXT");
  EXPECT_EQ(announced_name("/tmp/Dir/FILE.BIN"), "FILE.BIN");
  EXPECT_EQ(announced_name("LongFileName.data"), "LongFileName.data");
  EXPECT_EQ(announced_name("A:X"), "X");
}

TEST(KermitNames, ANormalFormNameIsStoredInLowerCaseAChosenCaseIsKept) {
  struct Case {
    const char* sent;
    const char* local;
  };
  const Case cases[] = {
      {"LONGFILENAME.DATA", "longfilename.data"},
      {"REPORT_2.TXT", "report_2.txt"},
      {"12345", "12345"},
      {"LongFileName.data", "LongFileName.data"},
      {"README.md", "README.md"},
      {"R\xc3\x89SUM\xc3\x89.TXT", "R\xc3\x89SUM\xc3\x89.TXT"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(local_case(c.sent), c.local) << c.sent;
}

TEST(KermitAttributes, WhatTheSenderTellsReadsBack) {
  struct Case {
    bool text;
    long size, mtime;
    const char* type;
  };
  const Case cases[] = {
      {false, 60000, 1766302447, "\"\"B8"},
      {true, 0, 0, "\"#AMJ"},
      {false, -1, -1, "\"\"B8"},
      {false, 1025, 951782400, "\"\"B8"},  // 29 Feb 2000
  };
  for (const Case& c : cases) {
    uint8_t a[kAttributesLength];
    size_t n = build_attributes(c.text, c.size, c.mtime, a);
    std::string field(reinterpret_cast<char*>(a), n);
    EXPECT_EQ(field.find(c.type), 0u) << field;
    EXPECT_EQ(attribute_length(a, n), c.size) << field;
    EXPECT_EQ(attribute_date(a, n), c.mtime) << field;
    if (c.size >= 0) {
      std::string k = std::to_string((c.size + 1023) / 1024);
      EXPECT_NE(
          field.find("!" + std::string(1, static_cast<char>(tochar(static_cast<int>(k.size())))) +
                     k),
          std::string::npos)
          << field;
    }
  }
}

TEST(KermitAttributes, DateAsPeersWriteIt) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 21;
  t.tm_hour = 7;
  t.tm_min = 34;
  t.tm_sec = 7;
  t.tm_isdst = -1;
  long at = static_cast<long>(std::mktime(&t));
  struct Case {
    std::string field;
    long date;
  };
  const Case cases[] = {
      {".\"U1\"\"B8#120261221 07:34:07!\"591%60000", at},  // C-Kermit's
      {"#/261221 07:34:07", at},                           // two-digit year
      {"#,261221 07:34", at - 7},                          // no seconds
      {"#(20261221", at - (7 * 3600 + 34 * 60 + 7)},       // no time
      {"#120261321 07:34:07", -1},                         // month 13
      {"#'2026122", -1},                                   // too short
      {"1%60000", -1},                                     // none
  };
  for (const Case& c : cases)
    EXPECT_EQ(attribute_date(bytes(c.field), c.field.size()), c.date) << c.field;
}

TEST(KermitAttributes, LengthFromTheAttributeField) {
  struct Case {
    std::string field;
    long length;
  };
  const Case cases[] = {
      {"1%12345", 12345},                // bytes
      {"!!3", 3 * 1024},                 // kilobytes only
      {"!!9#!0", 9 * 1024},              // another tag after it
      {"!!91%12345", 12345},             // bytes win over kilobytes
      {".\"U81!0", 0},                   // an empty file
      {"#120240101 12:00:001\"42", 42},  // a date first
      {"", -1},
      {"1%12x45", -1},  // not a number
      {"1(123", -1},    // runs past the field
      {"A!B", -1},      // neither tag
  };
  for (const Case& c : cases)
    EXPECT_EQ(attribute_length(bytes(c.field), c.field.size()), c.length) << c.field;
}

}  // namespace
}  // namespace orn::kermit

namespace orn::kermit {
namespace {

// Numbers run mod 64: a window near 63 reaches past 0, and what lies
// behind it is what was already ACKed.
TEST(KermitWindow, WhereAPacketStands) {
  using P = ReceiveWindow::Place;
  struct Case {
    int size, next, seq;
    P place;
  };
  const Case cases[] = {
      {1, 5, 5, P::kNext},    {1, 5, 4, P::kBehind},    {1, 5, 6, P::kOutside},
      {31, 5, 35, P::kAhead}, {31, 5, 36, P::kOutside}, {31, 5, 38, P::kBehind},
      {31, 60, 2, P::kAhead}, {31, 2, 60, P::kBehind},  {31, 0, 63, P::kBehind},
  };
  for (const Case& c : cases) {
    ReceiveWindow w;
    w.size = c.size;
    EXPECT_EQ(w.place(c.next, c.seq), c.place) << c.size << " " << c.next << " " << c.seq;
  }
}

// Each number a packet ahead shows missing is named once, the expected one
// included, and packets leave in the order they are taken.
TEST(KermitWindow, MissingNumbersAreNamedOnceAndHeldPacketsComeBack) {
  ReceiveWindow w;
  w.size = 31;
  const uint8_t a[] = {'a'}, b[] = {'b'}, c[] = {'c'};
  std::vector<int> missing;
  w.hold(62, 1, a, 1, missing);  // 62, 63 and 0 missing
  EXPECT_EQ(missing, (std::vector<int>{62, 63, 0}));
  missing.clear();
  w.hold(62, 0, b, 1, missing);  // fills a gap: nothing new is missing
  EXPECT_TRUE(missing.empty());
  w.hold(62, 3, c, 1, missing);  // 2 is new; 62 and 63 were named
  EXPECT_EQ(missing, (std::vector<int>{2}));
  EXPECT_TRUE(w.holds(0) && w.holds(1) && w.holds(3));
  EXPECT_FALSE(w.holds(62) || w.holds(2));
  EXPECT_EQ(w.take(0), (std::vector<uint8_t>{'b'}));
  EXPECT_FALSE(w.holds(0));
  w.clear();
  EXPECT_FALSE(w.holds(1) || w.holds(3));
}

}  // namespace
}  // namespace orn::kermit
