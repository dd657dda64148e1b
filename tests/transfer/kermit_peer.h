// A scripted Kermit peer for the engine tests on the test machine: it
// reads the packets ORN has written each time ORN waits and answers them
// at once, as a remote Kermit on a clean line would.  The peer keeps its
// own sequence numbers; hooks let a test lose, garble or replace answers.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/pty_link.h"
#include "transfer/engines.h"
#include "transfer/kermit/kermit_packet.h"
#include "transfer/run_transfer.h"

namespace orn::test {

using kermit::tochar;

struct SeenPacket {
  char type;
  int seq;
  std::string data;
  uint32_t at;  // the tick it was sent
  int checked;  // the check type it verified with
};

// Raw packet bytes as a remote Kermit sends them.
inline std::string kermit_packet(char type, int seq, const std::string& data, int check = 1,
                                 uint8_t mask = 0xFF) {
  kermit::Framing f;
  f.check_type = check;
  f.mask = mask;
  uint8_t out[kermit::kSendBuffer];
  size_t n = kermit::build_packet(f, type, seq, reinterpret_cast<const uint8_t*>(data.data()),
                                  data.size(), out);
  return std::string(reinterpret_cast<char*>(out), n);
}

// A Send-Init data field as a remote Kermit offers it.
// `long_len` 0: no long packets.  `attributes`: CAPAS says it takes A
// packets; `streaming`: WHATAMI says it streams; `window` above 1: the
// sliding-window slots it offers.
inline std::string peer_init(char qbin = 'Y', char chkt = '1', int maxl = 94, int long_len = 1000,
                             bool attributes = false, bool streaming = false, int window = 1) {
  std::string s;
  s += static_cast<char>(tochar(maxl));
  s += static_cast<char>(tochar(5));   // TIME
  s += static_cast<char>(tochar(0));   // NPAD
  s += '@';                            // PADC
  s += static_cast<char>(tochar(13));  // EOL
  s += '#';
  s += qbin;
  s += chkt;
  s += ' ';  // no repeat counts
  s += static_cast<char>(
      tochar((long_len ? 2 : 0) | (window > 1 ? 4 : 0) | (attributes ? 8 : 0)));  // CAPAS
  s += static_cast<char>(tochar(window > 1 ? window : 0));                        // WINDO
  s += static_cast<char>(tochar(long_len / 95));
  s += static_cast<char>(tochar(long_len % 95));
  if (streaming) s += "0___" + std::string(1, static_cast<char>(tochar(32 | 8)));
  return s;
}

struct KermitPeerSession {
  Session s;
  std::vector<SeenPacket> seen;  // every packet ORN sent
  // Called for each packet ORN sent; returns the bytes to answer with.
  std::function<std::string(const SeenPacket&)> answer;
  int check = 1;        // the check type ORN's packets are read with
  uint8_t mask = 0xFF;  // 0x7F on a line with parity
  size_t read_upto = 0;
  std::string dir;

  KermitPeerSession() {
    s.open_line();
    char tmpl[] = "/tmp/orn-kermit-XXXXXX";
    dir = mkdtemp(tmpl);
    s.machine.on_wait = [this] { pump(); };
  }
  ~KermitPeerSession() {
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  KermitPeerSession(const KermitPeerSession&) = delete;
  KermitPeerSession& operator=(const KermitPeerSession&) = delete;

  void pump() {
    std::string out = s.machine.line_out();
    while (read_upto < out.size()) {
      size_t mark = out.find('\x01', read_upto);
      if (mark == std::string::npos) {
        read_upto = out.size();
        break;
      }
      size_t eol = out.find('\r', mark);
      if (eol == std::string::npos) break;
      read_upto = eol + 1;
      const uint8_t* raw = reinterpret_cast<const uint8_t*>(out.data()) + mark + 1;
      kermit::Packet p;
      int used = check;
      if (!kermit::parse_packet(raw, eol - mark - 1, check, mask, p)) {
        used = 1;
        if (!kermit::parse_packet(raw, eol - mark - 1, 1, mask, p)) {
          ADD_FAILURE() << "ORN sent a packet that does not check: "
                        << out.substr(mark, eol - mark);
          continue;
        }
      }
      SeenPacket sp{p.type, p.seq, std::string(reinterpret_cast<const char*>(p.data), p.len),
                    s.machine.tick_count(), used};
      seen.push_back(sp);
      if (answer) {
        std::string reply = answer(sp);
        if (!reply.empty()) s.machine.line_in(reply);
      }
    }
  }

  // Runs the engine, then reads what it sent last.
  TransferOutcome outcome(int mode = 4, const char* pattern = nullptr) {
    TransferOutcome r =
        run_transfer(s.ctx, kProtoKermit, mode == 1 || mode == 3,
                     {.name = pattern ? pattern : "", .text = mode == 1 || mode == 2});
    pump();
    return r;
  }
  int transfer(int mode, const char* pattern = nullptr) {
    return outcome(mode, pattern).result == TransferResult::kCompleted;
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::vector<char> types() const {
    std::vector<char> t;
    for (const SeenPacket& p : seen) t.push_back(p.type);
    return t;
  }
};

// The peer as sender: `packets` go one after another (sequence numbers
// from 0), each once ORN has acknowledged the one before (an ACK for it,
// or a NAK for the next); a NAK for it sends it again.  `lose` names
// packets whose first acknowledgement is taken as lost: the peer sends
// the packet again, as after its time-out.
struct PeerSender {
  std::vector<std::pair<char, std::string>> packets;
  std::vector<size_t> lose;
  int check_after_init = 1;
  size_t at = 0;
  bool done = false;

  std::string packet(KermitPeerSession& k, size_t i) {
    return kermit_packet(packets[i].first, static_cast<int>(i & 63), packets[i].second, k.check,
                         k.mask);
  }
  void start(KermitPeerSession& k) {
    k.s.machine.line_in(packet(k, 0));
    k.answer = [this, &k](const SeenPacket& p) -> std::string {
      if (done) return {};
      int seq = static_cast<int>(at & 63);
      bool acked = (p.type == 'Y' && p.seq == seq) || (p.type == 'N' && p.seq == ((seq + 1) & 63));
      if (!acked) return p.type == 'N' && p.seq == seq ? packet(k, at) : std::string();
      for (size_t j = 0; j < lose.size(); ++j)
        if (lose[j] == at) {
          lose.erase(lose.begin() + j);
          return packet(k, at);
        }
      if (packets[at].first == 'S') k.check = check_after_init;
      if (++at == packets.size()) {
        done = true;
        return {};
      }
      return packet(k, at);
    };
  }
};

// Data as a remote Kermit encodes it in binary mode without 8th-bit
// prefixing (written here from the protocol, apart from the engine's).
inline std::string peer_binary_field(const std::string& bytes) {
  std::string s;
  for (unsigned char b : bytes) {
    unsigned char low = b & 0x7F;
    if (low < 32 || low == 127) {
      s += '#';
      s += static_cast<char>(b ^ 64);
    } else {
      if (low == '#') s += '#';
      s += static_cast<char>(b);
    }
  }
  return s;
}

// Decodes a data field as a remote Kermit does ('#' control prefix,
// `qbin` the 8th-bit prefix or 0).
inline std::string peer_decode(const std::string& field, char qbin = 0) {
  std::string s;
  for (size_t i = 0; i < field.size(); ++i) {
    unsigned char high = 0, b = static_cast<unsigned char>(field[i]);
    if (qbin && b == static_cast<unsigned char>(qbin) && i + 1 < field.size()) {
      high = 0x80;
      b = static_cast<unsigned char>(field[++i]);
    }
    if (b == '#' && i + 1 < field.size()) {
      b = static_cast<unsigned char>(field[++i]);
      unsigned char low = b & 0x7F;
      if (low == 0x3F || (low >= 0x40 && low <= 0x5F)) b ^= 64;
    }
    s += static_cast<char>(b | high);
  }
  return s;
}

// The peer as receiver: it acknowledges every packet ORN sends (the
// Send-Init with `init`) and keeps the decoded data of each file; a data
// packet under the sequence number of the one before is a repeat, answered
// and not kept again.  `silent` and `nak` name packets (counted from 0 in
// the order ORN sent them) left unanswered or answered with a NAK;
// `lost_ack` ones taken in whose ACK the line loses.
struct PeerReceiver {
  std::string init = peer_init();
  int check_after_init = 1;
  char qbin = 0;
  std::vector<size_t> silent, nak, lost_ack;
  std::vector<std::string> names, files;
  size_t count = 0;
  int last_data = -1;  // the sequence number of the last data packet kept

  static bool in(const std::vector<size_t>& v, size_t i) {
    for (size_t x : v)
      if (x == i) return true;
    return false;
  }
  void start(KermitPeerSession& k) {
    k.answer = [this, &k](const SeenPacket& p) -> std::string {
      size_t i = count++;
      if (in(silent, i)) return {};
      if (in(nak, i)) return kermit_packet('N', p.seq, "", k.check, k.mask);
      int check = k.check;
      std::string data;
      if (p.type == 'S') {
        data = init;
        k.check = check_after_init;
        check = 1;
      } else if (p.type == 'F') {
        names.push_back(peer_decode(p.data));
        files.emplace_back();
      } else if (p.type == 'D' && !files.empty() && p.seq != last_data) {
        files.back() += peer_decode(p.data, qbin);
        last_data = p.seq;
      }
      if (p.type != 'D') last_data = -1;
      if (p.type == 'E' || in(lost_ack, i)) return {};
      return kermit_packet('Y', p.seq, data, check, k.mask);
    };
  }
};

inline bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace orn::test
