// The frame layer on the test machine: what goes on the wire for headers
// and subpackets, and what the readers make of received bytes, including
// the edge cases of escaping, cancelling and garbage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "serial/serial_state.h"
#include "tests/transfer/zmodem_support.h"
#include "transfer/transfer_protocols.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"
#include "transfer/zmodem/zm_layer.h"
#include "transfer/zmodem/zm_proto.h"

namespace orn::test::zmodem {
namespace {

// The layer z keeps its state for a whole test, so tests that loop over cases flush the input and
// reset the fields they depend on each time round.
struct FrameLayer : ZmodemTest {
  void SetUp() override {
    ZmodemTest::SetUp();
    s.ctx.serial.rx_raw = 1;
  }
  // Must stay above z: members are built in the order they are declared, and z is built from the
  // session.
  TransferSession session{s.ctx, *transfer_protocol(kProtoZmodem), false};
  Layer z{session, Role::kReceiver};
};

// Uses a new Escaper for each call, so the result depends only on the byte, the one sent before it
// and the controls flag. Two bytes of room are enough, for ZDLE and the changed byte.
std::string escaped(uint8_t b, uint8_t last, bool controls) {
  Escaper e;
  e.escape_controls = controls;
  e.last_sent = last;
  uint8_t out[2];
  size_t n = put_escaped(e, b, out);
  return std::string(reinterpret_cast<char*>(out), n);
}

TEST(ZmodemCodec, EscapesFlowCodesAlwaysAndCrOnlyAfterAt) {
  // An escaped byte goes as ZDLE (0x18) and the byte with bit 6 flipped: 0x11 becomes 0x51, 'Q',
  // and 0x8D becomes 0xCD. The '@' before a CR counts with bit 7 set too (0xC0). Of the two ZDLE
  // look-alikes only 0x18 is escaped, not 0x98.
  struct Case {
    uint8_t b, last;
    bool controls;
    std::string want;
  } cases[] = {
      {'A', 0, false, "A"},
      {0x7F, 0, false, "\x7F"},
      {0xFF, 0, false, "\xFF"},
      {0x18, 0, false, "\x18X"},
      {0x10, 0, false, "\x18P"},
      {0x11, 0, false, "\x18Q"},
      {0x13, 0, false, "\x18S"},
      {0x90, 0, false, "\x18\xD0"},
      {0x91, 0, false, "\x18\xD1"},
      {0x93, 0, false, "\x18\xD3"},
      {0x0D, 'A', false, "\r"},
      {0x0D, '@', false, "\x18M"},
      {0x0D, 0xC0, false, "\x18M"},
      {0x8D, '@', false, "\x18\xCD"},
      {0x8D, 'x', false, "\x8D"},
      {0x0D, 'A', true, "\x18M"},
      {0x01, 0, false, "\x01"},
      {0x01, 0, true,
       "\x18"
       "A"},
      {0x98, 0, false, "\x98"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(escaped(c.b, c.last, c.controls), c.want)
        << std::hex << int(c.b) << " after " << int(c.last);
}

// A subpacket's data is escaped byte for byte as put_escaped would: every
// byte after every byte, with and without escaped controls.
TEST(ZmodemCodec, SubpacketDataIsEscapedAsEachByteAlone) {
  // All 65536 pairs one after another, 131072 bytes. The pieces of 1000 below are even in length,
  // so no pair is split between two subpackets.
  std::vector<uint8_t> data;
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) data.insert(data.end(), {uint8_t(a), uint8_t(b)});
  for (bool controls : {false, true}) {
    // One Escaper encodes whole subpackets and the other single bytes; both must begin each piece
    // with the same last byte sent, or a CR at its start could be escaped by one and not by the
    // other.
    Escaper fast, each;
    fast.escape_controls = each.escape_controls = controls;
    std::vector<uint8_t> out(subpacket_room(1024));
    for (size_t at = 0; at < data.size(); at += 1000) {
      size_t len = std::min<size_t>(1000, data.size() - at);
      std::string want;
      for (size_t i = 0; i < len; ++i) {
        uint8_t two[2];
        size_t k = put_escaped(each, data[at + i], two);
        want.append(reinterpret_cast<char*>(two), k);
      }
      size_t n = encode_subpacket(fast, data.data() + at, len, ZCRCG, true, out.data());
      // At least two more bytes than the data: ZDLE and the end code, followed by the check bytes,
      // which are not compared here.
      ASSERT_GE(n, want.size() + 2);
      ASSERT_EQ(std::string(reinterpret_cast<char*>(out.data()), want.size()), want)
          << "controls " << controls << " from byte " << at;
      ASSERT_EQ(out[want.size()], ZDLE);
      ASSERT_EQ(out[want.size() + 1], ZCRCG);
      each.last_sent = fast.last_sent;  // after the end and the check bytes
    }
  }
}

TEST(ZmodemCodec, HeadersAndSubpacketsAsOnTheWire) {
  Escaper e;
  uint8_t out[64];
  std::string hex(reinterpret_cast<char*>(out),
                  encode_hex_header(e, ZRQINIT, store_position(0), out));
  // After the "**", ZDLE and 'B' come 14 hex digits: two for the type, eight for the four header
  // bytes and four for the CRC. CR, LF and an XON close it.
  EXPECT_EQ(hex, std::string("**\x18"
                             "B00000000000000\r\n\x11"));
  hex.assign(reinterpret_cast<char*>(out), encode_hex_header(e, ZRINIT, flags_header(0x27), out));
  // Flags fill the four bytes from the other end than a position does: 0x27 is the last byte here,
  // while the position 1024 below puts its 04 in the second.
  EXPECT_EQ(hex, std::string("**\x18"
                             "B0100000027fed4\r\n\x11"));
  // ZACK and ZFIN carry no XON.
  hex.assign(reinterpret_cast<char*>(out), encode_hex_header(e, ZFIN, store_position(0), out));
  EXPECT_EQ(hex.back(), '\n');
  // A ZRPOS to 1024: ZP1 = 4.
  hex.assign(reinterpret_cast<char*>(out), encode_hex_header(e, ZRPOS, store_position(1024), out));
  // Skips the four lead-in bytes: 09 is the type, 00040000 the position with its low byte first,
  // and 74bc the CRC.
  EXPECT_EQ(hex.substr(4, 14), "090004000074bc");

  // The position is made of three ZDLE bytes, so each must go out escaped as 0x18 'X'. The 'C'
  // marks a binary header with a 32-bit CRC.
  std::string bin(reinterpret_cast<char*>(out),
                  encode_binary_header(e, ZDATA, store_position(0x181818), true, out));
  EXPECT_EQ(bin.substr(0, 4), std::string("*\x18"
                                          "C\x0A"));
  EXPECT_EQ(bin.substr(4, 6), std::string("\x18X\x18X\x18X"));
  auto fs = frames_of(bin);
  ASSERT_EQ(fs.size(), 1u);
  EXPECT_TRUE(fs[0].good);
  EXPECT_EQ(fs[0].pos(), 0x181818u);

  std::string sub(
      reinterpret_cast<char*>(out),
      encode_subpacket(e, reinterpret_cast<const uint8_t*>("ab"), 2, ZCRCW, false, out));
  // The CRC covers the data and the end code but not the ZDLE between them, and goes out high byte
  // first. The expected string holds both check bytes as they are, so a different payload could
  // need escapes here.
  uint16_t crc = reference_crc16(std::string("ab") + static_cast<char>(ZCRCW));
  std::string want =
      std::string("ab\x18k") + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF) + "\x11";
  EXPECT_EQ(sub, want);
}

TEST_F(FrameLayer, ZdlreadUnescapes) {
  // End codes and the cancel come back as GOT values that cannot be mistaken for data bytes. Flow
  // codes are skipped with or without bit 7, even between ZDLE and the byte it escapes. Literals
  // are split where the next letter would be read as another hex digit.
  struct Case {
    std::string in;
    int want;
  } cases[] = {
      {"\x18l", 0x7F},
      {"\x18m", 0xFF},
      {"\x18"
       "A",
       0x01},
      {"\x18h", GOTCRCE},
      {"\x18i", GOTCRCG},
      {"\x18j", GOTCRCQ},
      {"\x18k", GOTCRCW},
      {"\x18\x18\x18\x18\x18", GOTCAN},
      {"\x11\x93Z", 'Z'},
      {"\x18\x11"
       "A",
       0x01},
      {"\x18\x05", ERROR},
      {"\x01", 0x01},
      {"\x18\xD1", 0x91},
  };
  for (const Case& c : cases) {
    comm_flush_input(s.ctx);
    s.receive(c.in);
    EXPECT_EQ(zdlread(z), c.want) << testing::PrintToString(c.in);
  }
  // With escape_controls, a bare control byte is line noise.
  comm_flush_input(s.ctx);
  // The reader goes by the same flag as the sending side. It stays set in z, so this check comes
  // after the table.
  z.tx.escape_controls = true;
  s.receive("\x01Q");
  EXPECT_EQ(zdlread(z), 'Q');
}

TEST_F(FrameLayer, ZdlreadTimesOutAfterTheReceiversLimit) {
  uint32_t t0 = now();
  EXPECT_EQ(zdlread(z), TIMEOUT);
  // Ten seconds, at 18 ticks a second.
  EXPECT_EQ(now() - t0, 10u * 18);
}

TEST_F(FrameLayer, HeadersOfEachKindReadBack) {
  // The four bytes of the position all differ, so a swapped byte order would show. The word in
  // front has to be skipped as garbage, and rx_kind must name the kind that was read.
  for (int kind : {ZHEX, ZBIN, ZBIN32}) {
    Wire w;
    w.crc32 = kind == ZBIN32;
    if (kind == ZHEX)
      w.hex(ZRPOS, 0x12345678);
    else
      w.bin(ZRPOS, 0x12345678);
    s.receive("noise" + w.bytes);
    Header h;
    EXPECT_EQ(zgethdr(z, h), ZRPOS) << char(kind);
    EXPECT_EQ(z.rx_position, 0x12345678u);
    EXPECT_EQ(z.rx_kind, kind);
    EXPECT_TRUE(z.header_seen);
  }
}

TEST_F(FrameLayer, BadHeadersAreErrors) {
  // Hex digits are accepted in lower case only, and the wrong CRC is off by one in its last digit.
  // A ZNAK is a good header: it is here because it leaves a message too.
  struct Case {
    const char* what;
    std::string in;
    int want;
    const char* message;
  } cases[] = {
      {"upper-case hex",
       std::string("**\x18"
                   "B0100000027FED4\r\n"),
       ERROR, "Got ERROR"},
      {"hex CRC wrong",
       std::string("**\x18"
                   "B0100000027fed5\r\n"),
       ERROR, "Got ERROR"},
      {"five CANs", std::string("\x18\x18\x18\x18\x18"), ZCAN, "Got ZCAN"},
      {"CAN then ZCRCW", std::string("\x18k"), ERROR, "Got ERROR"},
      {"a ZNAK", Wire{}.hex(ZNAK).bytes, ZNAK, "Got ZNAK"},
  };
  for (const Case& c : cases) {
    comm_flush_input(s.ctx);
    // Emptied for each case, so that a message left by the one before cannot pass for this one's.
    s.ctx.transfer.zmodem.text[0] = 0;
    s.receive(c.in);
    Header h;
    EXPECT_EQ(zgethdr(z, h), c.want) << c.what;
    EXPECT_STREQ(s.ctx.transfer.zmodem.text, c.message) << c.what;
  }
  // A binary header with a broken position byte; the pad came with bit 7.
  Wire w;
  w.bin(ZDATA, 7);
  std::string bad = w.bytes;
  bad[0] = static_cast<char>(0xAA);
  // Byte 5 is the second position byte: pad, ZDLE, kind and type come first, then the 7. Changing
  // it from 0 to 1 breaks the CRC, yet the bit 7 on the pad is still noted.
  bad[5] ^= 1;
  comm_flush_input(s.ctx);
  s.receive(bad);
  Header h;
  EXPECT_EQ(zgethdr(z, h), ERROR);
  EXPECT_TRUE(z.pad_had_bit7);
}

TEST_F(FrameLayer, GarbageBudgetIsWindowPlusLineSpeed) {
  // The line speed gives 2400 of the 3800 bytes and the window the other 1400. A header after 3799
  // bytes of garbage is still found; one more byte uses up the budget and the header behind it is
  // not reached.
  z.line_speed = 2400;
  Wire w;
  w.hex(ZRINIT);
  s.receive(std::string(3799, 'x') + w.bytes);
  Header h;
  EXPECT_EQ(zgethdr(z, h), ZRINIT);

  comm_flush_input(s.ctx);
  s.receive(std::string(3800, 'x') + w.bytes);
  EXPECT_EQ(zgethdr(z, h), ERROR);
  EXPECT_STREQ(s.ctx.transfer.zmodem.text, "Got ERROR");
}

TEST_F(FrameLayer, HeaderWaitEndsOnTimeoutOrCtrlX) {
  Header h;
  uint32_t t0 = now();
  EXPECT_EQ(zgethdr(z, h), TIMEOUT);
  EXPECT_EQ(now() - t0, 10u * 18);
  // The key is due 18 ticks on, well before the ten-second limit, and the wait must end on that
  // very tick.
  s.machine.key(keys::kCtrlX, now() + 18);
  t0 = now();
  EXPECT_EQ(zgethdr(z, h), USER_CANCEL);
  EXPECT_EQ(now() - t0, 18u);
}

TEST_F(FrameLayer, SubpacketsReadBackWithTheHeadersCrc) {
  std::string payload;
  for (int i = 0; i < 256; ++i) payload += static_cast<char>(i);
  for (bool c32 : {false, true}) {
    // The reader is not told the CRC size: it takes it from the header read before, so the header
    // and its subpackets must be made with the same setting.
    Wire w;
    w.crc32 = c32;
    // ZCRCG says that more data follows in the same frame, so the second subpacket is read without
    // another header. rx_count covers one subpacket only.
    w.bin(ZDATA, 0).data(payload, ZCRCG).data("end", ZCRCE);
    s.receive(w.bytes);
    Header h;
    ASSERT_EQ(zgethdr(z, h), ZDATA);
    uint8_t buf[1024];
    ASSERT_EQ(zrdata(z, buf, sizeof buf), GOTCRCG);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), z.rx_count), payload);
    ASSERT_EQ(zrdata(z, buf, sizeof buf), GOTCRCE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), z.rx_count), "end");
  }
}

// Bare bytes inside a subpacket are taken as zdlread takes them: a control
// is data unless the sender escapes controls, and flow codes are dropped.
TEST_F(FrameLayer, SubpacketsDropFlowCodesAndNoiseAmongTheirData) {
  std::string payload;
  for (int i = 0; i < 256; ++i) payload += static_cast<char>(i);
  struct Case {
    bool controls;
    std::string noise;
  } cases[] = {{false, "\x11"}, {false, "\x93"}, {true, "\x01"}, {true, "\x91"}};
  for (const Case& c : cases) {
    zm_flush_input(z);
    Wire w;
    w.crc32 = true;
    w.e.escape_controls = c.controls;
    // Set on both sides: the writer must escape the controls in the payload, or the reader would
    // drop them along with the noise.
    z.tx.escape_controls = c.controls;
    w.bin(ZDATA, 0);
    size_t start = w.bytes.size();
    w.data(payload, ZCRCE);
    // Offsets count from the start of the subpacket and go from back to front, so that an
    // insertion does not shift the places still to come.
    for (size_t at : {start + 200, start + 40, start + 3}) w.bytes.insert(at, c.noise);
    s.receive(w.bytes);
    Header h;
    ASSERT_EQ(zgethdr(z, h), ZDATA);
    uint8_t buf[1024];
    ASSERT_EQ(zrdata(z, buf, sizeof buf), GOTCRCE) << testing::PrintToString(c.noise);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), z.rx_count), payload)
        << testing::PrintToString(c.noise);
  }
}

TEST_F(FrameLayer, BrokenSubpackets) {
  uint8_t buf[16];
  struct Case {
    const char* what;
    std::string in;
    int want;
  } cases[] = {
      {"too long", std::string(17, 'x') + "\x18h\x00\x00", ERROR},
      {"bad CRC", std::string("abc\x18h\x00\x00", 7), ERROR},
      {"sender cancels", std::string("ab\x18\x18\x18\x18\x18"), ZCAN},
      {"bad escape", std::string("ab\x18\x05"), ERROR},
  };
  for (const Case& c : cases) {
    zm_flush_input(z);
    // No header is read in this test, so the kind is set by hand; it picks the 16-bit CRC, the two
    // zero bytes of the bad CRC case. A cancel, GOTCAN from zdlread, comes out of zrdata as ZCAN.
    z.rx_kind = ZBIN;
    s.receive(c.in);
    EXPECT_EQ(zrdata(z, buf, sizeof buf), c.want) << c.what;
  }
  zm_flush_input(z);
  uint32_t t0 = now();
  s.receive("ab");
  EXPECT_EQ(zrdata(z, buf, sizeof buf), TIMEOUT);
  EXPECT_EQ(now() - t0, 10u * 18);
}

TEST_F(FrameLayer, SendersEmitThroughTheLine) {
  Layer out(session, Role::kSender);
  // The three NULs go out ahead of the ZDATA header and are cut off before the frames are parsed.
  out.znulls = 3;
  out.send_crc32 = true;
  zsbhdr(out, ZDATA, store_position(5));
  zsdata(out, reinterpret_cast<const uint8_t*>("\r@\r"), 3, ZCRCW);
  std::string sent = s.sent();
  EXPECT_EQ(sent.substr(0, 3), std::string(3, '\0'));
  auto fs = frames_of(sent.substr(3));
  ASSERT_EQ(fs.size(), 2u);
  EXPECT_EQ(fs[0].kind, 'C');
  EXPECT_EQ(fs[1].data, "\r@\r");
  // The first CR goes as it is; the second follows an '@' and becomes ZDLE 'M'.
  EXPECT_NE(sent.find("\r@\x18M"), std::string::npos);
  s.machine.clear_out();
  send_cancel(out);
  // Ten CANs are twice the five that zdlread takes as a cancel.
  EXPECT_EQ(s.sent(), std::string(10, '\x18') + std::string(10, '\x7F'));
}

}  // namespace
}  // namespace orn::test::zmodem
