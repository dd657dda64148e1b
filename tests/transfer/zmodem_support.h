// ZMODEM tests on the test machine: a scratch directory as the current
// directory, a session whose line is ready for a transfer, frames built
// for scripted input, and a reader that splits what the program sent into
// headers and subpackets, checking each against a CRC of its own: a frame
// whose check bytes are wrong fails the test that read it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "tests/support/fixture.h"
#include "tests/transfer/reference_crc.h"
#include "transfer/zmodem/zm_codec.h"
#include "transfer/zmodem/zm_proto.h"

namespace orn::test::zmodem {

using namespace orn::zm;

struct ZmodemTest : ::testing::Test {
  void SetUp() override {
    old = std::filesystem::current_path();
    char tmpl[] = "/tmp/orn_zm_XXXXXX";
    dir = ::mkdtemp(tmpl);
    std::filesystem::current_path(dir);
    s.open_line();
  }
  void TearDown() override {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
  static void write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  uint32_t now() { return s.machine.tick_count(); }
  std::filesystem::path old, dir;
  Session s;
};

// What a peer sends, built with the encoders.
struct Wire {
  Escaper e;
  bool crc32 = false;
  std::string bytes;

  Wire& hex(int type, uint32_t pos = 0) { return hex_header(type, store_position(pos)); }
  Wire& hex_flags(int type, uint8_t zf0, uint8_t zf1 = 0) {
    Header h;
    h.b[ZF0] = zf0;
    h.b[ZF1] = zf1;
    return hex_header(type, h);
  }
  Wire& hex_header(int type, const Header& h) {
    uint8_t out[kHeaderRoom];
    bytes.append(reinterpret_cast<char*>(out), encode_hex_header(e, type, h, out));
    return *this;
  }
  Wire& bin(int type, uint32_t pos = 0) { return bin_header(type, store_position(pos)); }
  Wire& bin_flags(int type, uint8_t zf0, uint8_t zf1 = 0) {
    Header h;
    h.b[ZF0] = zf0;
    h.b[ZF1] = zf1;
    return bin_header(type, h);
  }
  Wire& bin_header(int type, const Header& h) {
    uint8_t out[kHeaderRoom];
    bytes.append(reinterpret_cast<char*>(out), encode_binary_header(e, type, h, crc32, out));
    return *this;
  }
  Wire& data(const std::string& d, uint8_t end) {
    std::vector<uint8_t> out(subpacket_room(d.size()));
    size_t n = encode_subpacket(e, reinterpret_cast<const uint8_t*>(d.data()), d.size(), end, crc32,
                                out.data());
    bytes.append(reinterpret_cast<char*>(out.data()), n);
    return *this;
  }
  Wire& raw(const std::string& r) {
    bytes += r;
    return *this;
  }
  // A ZFILE header and its subpacket: name, NUL, info, NUL.
  Wire& file(const std::string& name, const std::string& info, uint8_t zf0 = 0, uint8_t zf1 = 0) {
    bin_flags(ZFILE, zf0, zf1);
    std::string sub = name + std::string(1, '\0') + info;
    if (!info.empty()) sub += std::string(1, '\0');
    return data(sub, ZCRCW);
  }
};

// One thing the program sent: a header, or a data subpacket.
struct Frame {
  bool header = false;
  char kind = 0;  // 'A', 'B', 'C' for headers
  int type = -1;
  Header h;
  std::string data;
  uint8_t end = 0;
  bool good = true;  // the check sum matched
  uint32_t pos() const { return read_position(h); }
};

// Whether `check` (the bytes after `covered` on the wire) is the frame's
// CRC: CRC-16 most significant byte first, CRC-32 least significant first.
inline bool check_matches(const std::string& covered, const std::string& check, bool c32) {
  uint32_t want = c32 ? reference_crc32(covered) : reference_crc16(covered);
  uint32_t got = 0;
  for (size_t k = 0; k < check.size(); ++k) {
    uint8_t b = static_cast<uint8_t>(check[k]);
    got |= c32 ? uint32_t{b} << (8 * k) : uint32_t{b} << (8 * (check.size() - 1 - k));
  }
  bool ok = check.size() == (c32 ? 4u : 2u) && got == want;
  EXPECT_TRUE(ok) << "a " << (c32 ? "CRC-32" : "CRC-16") << " frame was sent with check "
                  << std::hex << got << ", its bytes give " << want;
  return ok;
}

// Splits the program's output into frames.  A binary ZFILE, ZDATA,
// ZSINIT or ZCOMMAND header is followed by subpackets up to a ZCRCE or
// ZCRCW end.
inline std::vector<Frame> frames_of(const std::string& out) {
  std::vector<Frame> fs;
  size_t i = 0;
  auto unescape = [&](int& v) -> bool {
    if (i >= out.size()) return false;
    uint8_t c = static_cast<uint8_t>(out[i++]);
    if (c != ZDLE) {
      v = c;
      return true;
    }
    if (i >= out.size()) return false;
    c = static_cast<uint8_t>(out[i++]);
    if (c >= ZCRCE && c <= ZCRCW)
      v = 0x100 | c;
    else if (c == ZRUB0)
      v = 0x7F;
    else if (c == ZRUB1)
      v = 0xFF;
    else
      v = c ^ 0x40;
    return true;
  };
  bool c32 = false;
  while (i < out.size()) {
    if (out.compare(i, 4,
                    "**\x18"
                    "B") == 0) {
      i += 4;
      Frame f;
      f.header = true;
      f.kind = 'B';
      uint8_t raw[7];
      for (uint8_t& b : raw) {
        b = static_cast<uint8_t>(std::stoi(out.substr(i, 2), nullptr, 16));
        i += 2;
      }
      std::string r(reinterpret_cast<char*>(raw), 7);
      f.good = check_matches(r.substr(0, 5), r.substr(5), false);
      f.type = raw[0];
      for (int k = 0; k < 4; ++k) f.h.b[k] = raw[k + 1];
      fs.push_back(f);
      continue;
    }
    if (out.compare(i, 3,
                    "*\x18"
                    "A") == 0 ||
        out.compare(i, 3,
                    "*\x18"
                    "C") == 0) {
      c32 = out[i + 2] == 'C';
      i += 3;
      Frame f;
      f.header = true;
      f.kind = c32 ? 'C' : 'A';
      uint8_t raw[9];
      size_t n = c32 ? 9 : 7;
      for (size_t k = 0; k < n; ++k) {
        int v = 0;
        if (!unescape(v)) return fs;
        raw[k] = static_cast<uint8_t>(v);
      }
      std::string r(reinterpret_cast<char*>(raw), n);
      f.good = check_matches(r.substr(0, 5), r.substr(5), c32);
      f.type = raw[0];
      for (int k = 0; k < 4; ++k) f.h.b[k] = raw[k + 1];
      fs.push_back(f);
      if (f.type == ZFILE || f.type == ZDATA || f.type == ZSINIT || f.type == ZCOMMAND) {
        for (;;) {
          Frame d;
          int v = 0;
          while (unescape(v) && v < 0x100) d.data += static_cast<char>(v);
          if (v < 0x100) return fs;
          d.end = static_cast<uint8_t>(v & 0xFF);
          std::string check;
          for (int k = 0; k < (c32 ? 4 : 2); ++k) {
            if (!unescape(v)) return fs;
            check += static_cast<char>(v);
          }
          d.good = check_matches(d.data + static_cast<char>(d.end), check, c32);
          fs.push_back(d);
          if (d.end == ZCRCE || d.end == ZCRCW) break;
        }
      }
      continue;
    }
    ++i;
  }
  return fs;
}

// The ways a run ends before its time, with the message each leaves.
struct EndCase {
  const char* what;
  KeyCode key;  // 0: the line closes instead
  const char* message;
};
constexpr EndCase kEndCases[] = {{"Esc", keys::kEsc, "Cancelled"},
                                 {"Ctrl-X", keys::kCtrlX, "Cancelled"},
                                 {"line closes", 0, "Line Closed"}};

inline std::vector<Frame> headers_of(const std::string& out) {
  std::vector<Frame> hs;
  for (const Frame& f : frames_of(out))
    if (f.header) hs.push_back(f);
  return hs;
}

}  // namespace orn::test::zmodem
