// The Send-Init exchange: the fields this engine announces (in its S
// packet as sender, in its ACK as receiver), reading the peer's, and what
// the two sides agree on.  Pure functions, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn::kermit {

// Up to WHATAMI: the classic fields, one CAPAS byte, WINDO, MAXLX1/2, the
// checkpoint field (none) and WHATAMI.
constexpr size_t kInitLength = 18;

// What this engine offers.
struct InitOffer {
  uint8_t qbin = 'Y';
  int chkt = 3;
  bool streaming = false;  // only on a link that loses nothing
  bool text = false;       // told in WHATAMI's binary-mode bit
  int window = 1;          // sliding-window slots offered; 1 offers none
};

// What the peer's Send-Init asks of this engine.
struct PeerParams {
  int maxl = 80;  // longest short packet to send it
  int time = 10;  // seconds to wait for each of its packets
  int npad = 0;   // padding before each packet sent
  uint8_t padc = 0;
  uint8_t eol = 13;    // byte after each packet sent
  uint8_t qctl = '#';  // control prefix in data sent
  uint8_t qbin = ' ';  // its 8th-bit answer or offer; ' ' when absent
  int chkt = 1;        // the check type it names
  bool long_packets = false;
  bool attributes = false;
  int maxlx = 0;  // its long packet length; 0 when not given
  bool streaming = false;
  int window = 1;  // the slots it offers when it does sliding windows, else 1
};

// This engine's Send-Init data; its length (kInitLength).
size_t build_send_init(const InitOffer& offer, uint8_t out[kInitLength]);
PeerParams parse_send_init(const uint8_t* d, size_t n);

// The window both sides can use: the smaller offer.
int window_agreed(int mine, int theirs);
// The check type after the exchange: the one both named, else type 1.
int chkt_agreed(int mine, int theirs);
// The 8th-bit prefix both sides agreed on, or 0 when prefixing is off.
uint8_t qbin_agreed(uint8_t mine, uint8_t theirs);
// What a receiver answers in QBIN to the sender's offer.
uint8_t qbin_answer(uint8_t offered, bool parity);

// The longest packet (LEN to CHECK) to send the peer.
int send_packet_limit(const PeerParams& p);

}  // namespace orn::kermit
