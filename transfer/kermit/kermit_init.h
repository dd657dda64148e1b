// The Send-Init exchange: the 13 bytes this engine announces (in its S
// packet as sender, in its ACK as receiver), reading the peer's, and what
// the two sides agree on.  Pure functions, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn::kermit {

constexpr size_t kInitLength = 13;

// What the peer's Send-Init asks of this engine.
struct PeerParams {
  int maxl = 80;  // longest short packet to send it
  int time = 10;  // seconds to wait for each of its packets
  int npad = 0;   // padding before each packet sent
  uint8_t padc = 0;
  uint8_t eol = 13;    // byte after each packet sent
  uint8_t qctl = '#';  // control prefix in data sent
  uint8_t qbin = ' ';  // its 8th-bit answer or offer; ' ' when absent
  int chkt = 1;        // block check type after the exchange
  bool long_packets = false;
  int maxlx = 0;  // its long packet length; 0 when not given
};

// This engine's Send-Init data.
void build_send_init(uint8_t qbin, int chkt, uint8_t out[kInitLength]);
PeerParams parse_send_init(const uint8_t* d, size_t n);

// The 8th-bit prefix both sides agreed on, or 0 when prefixing is off.
uint8_t qbin_agreed(uint8_t mine, uint8_t theirs);
// What a receiver answers in QBIN to the sender's offer.
uint8_t qbin_answer(uint8_t offered, bool parity);

// The longest packet (LEN to CHECK) to send the peer.
int send_packet_limit(const PeerParams& p);

}  // namespace orn::kermit
