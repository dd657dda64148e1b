// The DEC parser as a pure state machine: it is pushed runs of received
// bytes and tells a sink what they are (runs of printable bytes, controls,
// complete escape and control sequences, strings, VT52 commands).  It reads
// no line and keeps no clock: whoever feeds it passes the time and applies
// the deadline of an unfinished sequence.  Memory is fixed; nothing is
// allocated per byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orn {

constexpr int kVtParams = 30;       // parameters kept; a 30th ';' ends the sequence
constexpr int kVtParamDigits = 14;  // digits kept per parameter; more are dropped
constexpr int kVtIntermediates = 2;
constexpr int kVtCopy = 79;  // bytes of a sequence kept for the printer copy
// A byte of a sequence may follow the one before it by at most this long.
constexpr uint32_t kVtSequenceTicks = 54;
// What a malformed UTF-8 sequence shows.
constexpr uint32_t kReplacementChar = 0xFFFD;
// Decoded characters handed to the sink at once.
constexpr int kVtDecoded = 64;
// Printable ASCII among decoded text goes along with it, up to this long.
constexpr size_t kVtAsciiStretch = 16;

struct VtParams {
  uint16_t value[kVtParams]{};  // kept modulo 2^16
  uint8_t digits[kVtParams]{};
  int count = 1;  // an empty list counts as one empty parameter

  // Parameter i as a signed 16-bit number; absent or empty is 0.
  int get(int i) const { return i < 0 || i >= count ? 0 : static_cast<int16_t>(value[i]); }
};

struct VtSequence {
  uint8_t marker = 0;  // private marker of a CSI ('<' '=' '>' '?'), or 0
  uint8_t intermediates[kVtIntermediates]{};
  uint8_t intermediate_count = 0;
  bool too_many_intermediates = false;
  bool ignored = false;  // malformed (CSI ignore): dispatched only to be dropped
  uint8_t final = 0;
  VtParams params;

  // The first intermediate, or 0.
  uint8_t intermediate() const { return intermediate_count ? intermediates[0] : 0; }
};

enum class VtString : uint8_t { kNone, kDcs, kOsc, kApc, kPm, kSos };

class VtSink {
 public:
  virtual ~VtSink() = default;
  // Printable bytes (not yet translated); returns how many were taken.  A
  // sink that takes fewer stops the feed there.
  virtual size_t print(const uint8_t* run, size_t n) = 0;
  // Text decoded from UTF-8 (only while it is on): characters beyond
  // ASCII and the printable ASCII between them, not yet translated.
  virtual void print_unicode(const uint32_t* chars, size_t n) {}
  // C0 controls, also those met inside a sequence (which goes on).
  virtual void control(uint8_t c) = 0;
  virtual void esc_dispatch(const VtSequence& s) = 0;
  virtual void csi_dispatch(const VtSequence& s) = 0;
  // VT52: the command byte, and for 'Y' the row and column bytes.
  virtual void vt52_dispatch(uint8_t command, uint8_t row, uint8_t column) = 0;
  virtual void string_start(VtString) {}
  virtual void string_data(const uint8_t*, size_t) {}
  virtual void string_end(VtString) {}
  // A sequence or string given up: CAN, SUB or the time-out.
  virtual void abandoned() {}
};

class VtParser {
 public:
  // How ESC and the bytes 80h-9Fh are read; the sink may change either
  // from inside a callback, and the next byte is read the new way.
  void set_vt52(bool on) { vt52_ = on; }
  void set_c1(bool on) { c1_ = on; }
  // Text in the ground state is UTF-8: bytes 80h and above are never C1
  // controls, and a sequence split across runs is finished by the next.
  void set_utf8(bool on) { utf8_ = on; }
  bool vt52() const { return vt52_; }

  // Feeds n bytes at tick `now`; returns how many were taken (fewer only
  // when the sink stopped the feed).
  size_t feed(const uint8_t* data, size_t n, uint32_t now, VtSink& sink);
  // Stops the feed in progress after the byte being handled.
  void halt() { halted_ = true; }

  // An unfinished sequence or string, and when it is given up.
  bool pending() const { return state_ != State::kGround; }
  uint32_t deadline() const { return deadline_; }
  // The deadline has passed: the unfinished sequence is given up.
  void time_out(VtSink& sink);
  // Back to the ground state, nothing pending.
  void reset();

  // The bytes of the sequence being read or just dispatched (at most
  // kVtCopy), controls that were acted on left out.
  const uint8_t* copy() const { return copy_; }
  int copy_length() const { return copy_len_; }

 private:
  enum class State : uint8_t {
    kGround,
    kEscape,
    kEscapeIntermediate,
    kCsiEntry,
    kCsiParam,
    kCsiIntermediate,
    kCsiIgnore,
    kString,
    kStringEsc,
    kVt52Escape,
    kVt52Row,
    kVt52Column,
  };

  size_t ground_run(const uint8_t* p, size_t n) const;
  size_t decode_run(const uint8_t* p, size_t n, VtSink& sink);
  bool utf8_lead(uint8_t b);
  static bool breaks_on_text(State s);
  void byte(uint8_t b, VtSink& sink);
  bool sequence_control(uint8_t b, VtSink& sink);
  void c1(uint8_t b, VtSink& sink);
  void begin(State s);
  void record(uint8_t b);
  void collect(uint8_t b);
  void param_byte(uint8_t b, VtSink& sink);
  void start_string(VtString kind, VtSink& sink);
  void end_string(VtSink& sink);
  void escape_final(uint8_t b, VtSink& sink);
  void csi_final(uint8_t b, VtSink& sink);

  State state_ = State::kGround;
  VtString string_ = VtString::kNone;
  bool vt52_ = false;
  bool c1_ = true;
  bool utf8_ = false;
  bool halted_ = false;
  // A UTF-8 sequence begun: the code point so far, the continuation bytes
  // still wanted and the range the next one must fall in.
  uint32_t u_code_ = 0;
  uint8_t u_need_ = 0, u_low_ = 0x80, u_high_ = 0xBF;
  uint8_t vt52_command_ = 0, vt52_row_ = 0;
  uint32_t deadline_ = 0;
  VtSequence seq_;
  uint8_t copy_[kVtCopy + 1]{};
  int copy_len_ = 0;
};

}  // namespace orn
