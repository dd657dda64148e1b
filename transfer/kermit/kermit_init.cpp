/*
 * Packs an offer into printable bytes and turns a peer's bytes into numbers and flags, starting
 * from defaults so that a field left out keeps a usable value. A sender builds its offer, parses
 * the ACK and merges the two with chkt_agreed and qbin_agreed. A receiver parses first, then
 * builds its answer around qbin_answer and the peer's own check type. No state is kept between
 * calls.
 */
#include "transfer/kermit/kermit_init.h"

#include "transfer/kermit/kermit_packet.h"
#include "transfer/kermit/kermit_window.h"

namespace orn::kermit {

namespace {

// Both ranges leave out space, 'N' and 'Y', so an answer letter never passes for a prefix.
bool prefix_char(uint8_t c) { return (c >= 33 && c <= 62) || (c >= 96 && c <= 126); }

constexpr int kCapLong = 2, kCapWindows = 4, kCapAttributes = 8, kCapMore = 1;
constexpr int kWhatValid = 32, kWhatStreaming = 8, kWhatBinary = 2;

// What fields after the last CAPAS byte say, counted from it.
constexpr size_t kWindo = 1, kMaxlx1 = 2, kMaxlx2 = 3, kWhatami = 8;

}  // namespace

size_t build_send_init(const InitOffer& offer, uint8_t out[kInitLength]) {
  int what = kWhatValid | (offer.streaming ? kWhatStreaming : 0) | (offer.text ? 0 : kWhatBinary);
  const bool windows = offer.window > 1;
  // With a window of 1, CAPAS is 2 + 8 = 10, sent as '*'. The length 9024 splits into 94 * 95 +
  // 94, so both MAXLX bytes are '~'.
  const uint8_t fields[kInitLength] = {
      tochar(94),                                                       // MAXL
      tochar(10),                                                       // TIME
      tochar(0),                                                        // NPAD
      ctl(0),                                                           // PADC
      tochar(13),                                                       // EOL
      '#',                                                              // QCTL
      offer.qbin,                                                       // QBIN
      static_cast<uint8_t>('0' + offer.chkt),                           // CHKT
      ' ',                                                              // REPT: none
      tochar(kCapLong | kCapAttributes | (windows ? kCapWindows : 0)),  // CAPAS
      tochar(windows ? offer.window : 0),                               // WINDO
      tochar(static_cast<int>(kMaxReceive / 95)),                       // MAXLX1
      tochar(static_cast<int>(kMaxReceive % 95)),                       // MAXLX2
      '0',                                                              // CHKPNT: none
      '_',
      '_',
      '_',
      tochar(what),  // WHATAMI
  };
  for (size_t i = 0; i < kInitLength; ++i) out[i] = fields[i];
  return kInitLength;
}

namespace {

// The fields after CAPAS, which sits at `d[9]` and may run on.
void parse_capabilities(const uint8_t* d, size_t n, PeerParams& p) {
  size_t i = 9;
  int caps = unchar(d[i]);
  p.long_packets = (caps & kCapLong) != 0;
  p.attributes = (caps & kCapAttributes) != 0;
  while (i < n && (unchar(d[i]) & kCapMore)) ++i;
  // Here `i` is on the first CAPAS byte without kCapMore, or at `n` if the run never ended; then
  // none of the later fields is read.
  if ((caps & kCapWindows) && i + kWindo < n) {
    int w = unchar(d[i + kWindo]);
    p.window = w < 1 ? 1 : w > kMaxWindow ? kMaxWindow : w;
  }
  if (i + kMaxlx2 < n) {
    int v = unchar(d[i + kMaxlx1]) * 95 + unchar(d[i + kMaxlx2]);
    // Digits 5 and 25 give 5 * 95 + 25 = 500. The cap keeps the length within what build_packet
    // accepts.
    p.maxlx = v > static_cast<int>(kMaxSend) ? static_cast<int>(kMaxSend) : v < 10 ? 80 : v;
  } else if (p.long_packets) {
    p.maxlx = 500;
  }
  if (i + kWhatami < n) {
    int what = unchar(d[i + kWhatami]);
    // The streaming bit counts only when the peer also sets the valid bit.
    p.streaming = (what & kWhatValid) && (what & kWhatStreaming);
  }
}

}  // namespace

PeerParams parse_send_init(const uint8_t* d, size_t n) {
  PeerParams p;
  if (n > 0) p.maxl = unchar(d[0]);
  if (n > 1) p.time = unchar(d[1]);
  if (n > 2) p.npad = unchar(d[2]);
  if (n > 3) p.padc = ctl(d[3]);
  if (n > 4) p.eol = static_cast<uint8_t>(unchar(d[4]));
  if (n > 5) p.qctl = d[5];
  if (n > 6) p.qbin = d[6];
  if (n > 7) p.chkt = d[7] >= '1' && d[7] <= '3' ? d[7] - '0' : 1;
  // Out-of-range values from a peer would break the link, not bend it.
  if (p.maxl < 10 || p.maxl > 94) p.maxl = 80;
  if (p.time <= 0 || p.time > 94) p.time = 10;
  if (p.npad < 0 || p.npad > 94) p.npad = 0;
  if (p.eol == 0 || p.eol > 31) p.eol = 13;
  if (p.qctl == 0 || p.qctl == ' ') p.qctl = '#';
  // parse_capabilities reads `d[9]` unchecked, so ten bytes are its precondition.
  if (n > 9) parse_capabilities(d, n, p);
  return p;
}

int window_agreed(int mine, int theirs) { return mine < theirs ? mine : theirs; }

int chkt_agreed(int mine, int theirs) { return mine == theirs ? mine : 1; }

// One side must name a usable prefix and the other accept it: '&' against 'Y' gives '&', while 'Y'
// against 'Y' gives 0.
uint8_t qbin_agreed(uint8_t mine, uint8_t theirs) {
  if (prefix_char(mine) && (theirs == 'Y' || theirs == mine)) return mine;
  if (prefix_char(theirs) && mine == 'Y') return theirs;
  return 0;
}

uint8_t qbin_answer(uint8_t offered, bool parity) {
  if (prefix_char(offered)) return 'Y';
  // The sender is only willing, so on a parity line the receiver has to name the prefix itself.
  if (offered == 'Y' && parity) return '&';
  return 'Y';
}

int send_packet_limit(const PeerParams& p) {
  // A parsed `maxlx` can be set without the long-packet capability, so the flag decides.
  if (p.long_packets && p.maxlx > 0) return p.maxlx;
  return p.maxl;
}

}  // namespace orn::kermit
