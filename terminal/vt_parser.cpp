// The states are DEC's.  Inside a sequence a control is acted on and the
// sequence goes on; CAN and SUB give it up, ESC (or a C1 introducer where
// 8-bit controls apply) starts another.  A byte that cannot end a sequence
// the DEC way (80h and above) ends it as a malformed one.
#include "terminal/vt_parser.h"

#include "platform/ascii.h"
#include "platform/ticks.h"

namespace orn {

using namespace ascii;

namespace {

bool is_c1(uint8_t b) { return (b & 0xE0) == 0x80; }
bool is_intermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// The final an ESC sequence has for a C1 byte that stands for one.
uint8_t c1_final(uint8_t b) {
  switch (b) {
    case 0x84:
      return 'D';
    case 0x85:
      return 'E';
    case 0x88:
      return 'H';
    case 0x8D:
      return 'M';
    case 0x8E:
      return 'N';
    case 0x8F:
      return 'O';
    case 0x9C:
      return '/';
    default:
      return b;
  }
}

struct StringIntroducer {
  uint8_t after_esc;
  uint8_t c1;
  VtString kind;
};

constexpr StringIntroducer kStrings[] = {
    {'P', 0x90, VtString::kDcs}, {']', 0x9D, VtString::kOsc}, {'_', 0x9F, VtString::kApc},
    {'^', 0x9E, VtString::kPm},  {'X', 0x98, VtString::kSos},
};

VtString string_after_esc(uint8_t b) {
  for (const StringIntroducer& s : kStrings)
    if (s.after_esc == b) return s.kind;
  return VtString::kNone;
}

VtString string_for_c1(uint8_t b) {
  for (const StringIntroducer& s : kStrings)
    if (s.c1 == b) return s.kind;
  return VtString::kNone;
}

}  // namespace

void VtParser::reset() {
  state_ = State::kGround;
  string_ = VtString::kNone;
  u_need_ = 0;
}

void VtParser::begin(State s) {
  state_ = s;
  // Only what a new sequence reads before writing: parameters past the
  // count are set as each is started.
  seq_.marker = 0;
  seq_.intermediate_count = 0;
  seq_.too_many_intermediates = false;
  seq_.ignored = false;
  seq_.final = 0;
  seq_.params.count = 1;
  seq_.params.value[0] = 0;
  seq_.params.digits[0] = 0;
  copy_[0] = kEsc;
  copy_len_ = 1;
}

void VtParser::record(uint8_t b) {
  if (copy_len_ < kVtCopy) copy_[copy_len_++] = b;
}

void VtParser::collect(uint8_t b) {
  if (seq_.intermediate_count < kVtIntermediates)
    seq_.intermediates[seq_.intermediate_count++] = b;
  else
    seq_.too_many_intermediates = true;
}

// The printable bytes at the start of a run in the ground state: the one
// place text is told from controls.
size_t VtParser::ground_run(const uint8_t* p, size_t n) const {
  size_t i = 0;
  if (utf8_) {
    while (i < n && p[i] >= 0x20 && p[i] < 0x80) ++i;
  } else if (c1_) {
    while (i < n && p[i] >= 0x20 && !is_c1(p[i])) ++i;
  } else {
    while (i < n && p[i] >= 0x20) ++i;
  }
  return i;
}

// Starts a sequence at lead byte `b`; false for a byte that cannot lead
// one (a continuation byte, C0, C1, F5h-FFh: overlong or beyond U+10FFFF).
// The ranges of the second byte keep out overlong forms and surrogates.
bool VtParser::utf8_lead(uint8_t b) {
  struct Lead {
    uint8_t first, last, need, low, high;
  };
  static constexpr Lead kLeads[] = {
      {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
      {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
      {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
  };
  for (const Lead& l : kLeads) {
    if (b < l.first || b > l.last) continue;
    u_need_ = l.need;
    u_low_ = l.low;
    u_high_ = l.high;
    u_code_ = b & (0x3F >> l.need);
    return true;
  }
  return false;
}

// Text from a byte 80h and above (or a sequence left open by the run
// before), decoded up to the first control or DEL; the printable ASCII
// among it goes along, so mixed text is one run.  A byte that breaks a
// sequence shows U+FFFD and is then read afresh, so no character or
// control is lost.  Decoded C1 controls are dropped: controls come as ESC
// sequences.
size_t VtParser::decode_run(const uint8_t* p, size_t n, VtSink& sink) {
  uint32_t out[kVtDecoded];
  size_t count = 0, i = 0;
  while (i < n) {
    uint8_t b = p[i];
    if (!u_need_ && count + 1 < kVtDecoded) {
      // The common forms whole in the run: ASCII, 2 bytes, 3 bytes
      // without the lead bytes that need a narrower second byte.
      if (b >= 0x20 && b < 0x7F) {
        // A long stretch of ASCII goes back to the byte runs' fast path.
        size_t end = i + 1;
        while (end < n && end - i < kVtAsciiStretch && p[end] >= 0x20 && p[end] < 0x7F) ++end;
        if (end - i == kVtAsciiStretch) break;
        while (i < end && count < kVtDecoded) out[count++] = p[i++];
        if (count == kVtDecoded) {
          sink.print_unicode(out, count);
          count = 0;
        }
        continue;
      }
      if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
        uint32_t cp = (b & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu);
        if (cp >= 0xA0) out[count++] = cp;
        i += 2;
        continue;
      }
      if (b >= 0xE1 && b <= 0xEF && b != 0xED && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 &&
          (p[i + 2] & 0xC0) == 0x80) {
        out[count++] = (b & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
        i += 3;
        continue;
      }
    }
    if (u_need_) {
      if (b < u_low_ || b > u_high_) {
        u_need_ = 0;
        out[count++] = kReplacementChar;
      } else {
        ++i;
        u_code_ = u_code_ << 6 | (b & 0x3F);
        u_low_ = 0x80, u_high_ = 0xBF;
        if (--u_need_ == 0 && u_code_ >= 0xA0) out[count++] = u_code_;
      }
    } else if (b < 0x80) {
      if (b < 0x20 || b == 0x7F || count + 1 >= kVtDecoded) break;
      ++i;
      out[count++] = b;
    } else {
      ++i;
      if (!utf8_lead(b)) out[count++] = kReplacementChar;
    }
    if (count == kVtDecoded) {
      sink.print_unicode(out, count);
      count = 0;
    }
  }
  if (count) sink.print_unicode(out, count);
  return i;
}

bool VtParser::breaks_on_text(State s) {
  switch (s) {
    case State::kEscape:
    case State::kEscapeIntermediate:
    case State::kCsiEntry:
    case State::kCsiParam:
    case State::kCsiIntermediate:
    case State::kCsiIgnore:
    case State::kVt52Escape:
      return true;
    default:
      return false;
  }
}

size_t VtParser::feed(const uint8_t* data, size_t n, uint32_t now, VtSink& sink) {
  halted_ = false;
  size_t i = 0;
  while (i < n && !halted_) {
    if (state_ == State::kGround) {
      if (utf8_ && (u_need_ || data[i] >= 0x80)) {
        i += decode_run(data + i, n - i, sink);
        continue;
      }
      size_t run = ground_run(data + i, n - i);
      if (run) {
        size_t taken = sink.print(data + i, run);
        i += taken;
        if (taken < run) break;
        continue;
      }
    } else if (state_ == State::kCsiParam) {
      // Digits in place: the common bytes of a control sequence.
      VtParams& p = seq_.params;
      int last = p.count - 1;
      while (i < n && data[i] >= '0' && data[i] <= '9') {
        uint8_t d = data[i++];
        record(d);
        if (p.digits[last] == kVtParamDigits) continue;
        ++p.digits[last];
        p.value[last] = static_cast<uint16_t>(p.value[last] * 10 + (d - '0'));
      }
      if (i == n) break;
    } else if (state_ == State::kString) {
      size_t j = i;
      while (j < n && data[j] >= 0x20 && !(c1_ && data[j] == 0x9C)) ++j;
      if (j > i) {
        for (size_t k = i; k < j && copy_len_ < kVtCopy; ++k) record(data[k]);
        sink.string_data(data + i, j - i);
        i = j;
        continue;
      }
    }
    if (utf8_ && data[i] >= 0x80 && breaks_on_text(state_)) {
      // A character inside an escape or control sequence: the sequence
      // is given up and the character shown.
      reset();
      sink.abandoned();
      continue;
    }
    byte(data[i++], sink);
  }
  if (pending()) deadline_ = deadline_after(now, kVtSequenceTicks);
  return i;
}

void VtParser::time_out(VtSink& sink) {
  if (!pending()) return;
  bool vt52_state =
      state_ == State::kVt52Escape || state_ == State::kVt52Row || state_ == State::kVt52Column;
  reset();
  if (!vt52_state) sink.abandoned();
}

// A control met inside an ANSI sequence or string; true when it ended it.
bool VtParser::sequence_control(uint8_t b, VtSink& sink) {
  if (b == kEsc) {
    if (state_ == State::kStringEsc) end_string(sink);
    begin(State::kEscape);
    return true;
  }
  sink.control(b);
  if (b == kCan || b == kSub) {
    reset();
    sink.abandoned();
    return true;
  }
  return false;
}

void VtParser::c1(uint8_t b, VtSink& sink) {
  if (b == 0x9B) {
    begin(State::kCsiEntry);
    record('[');
    return;
  }
  VtString kind = string_for_c1(b);
  if (kind != VtString::kNone) {
    begin(State::kString);
    record(static_cast<uint8_t>(b - 0x40));
    start_string(kind, sink);
    return;
  }
  begin(State::kEscape);
  escape_final(c1_final(b), sink);
}

void VtParser::start_string(VtString kind, VtSink& sink) {
  state_ = State::kString;
  string_ = kind;
  sink.string_start(kind);
}

void VtParser::end_string(VtSink& sink) {
  VtString kind = string_;
  reset();
  sink.string_end(kind);
}

void VtParser::escape_final(uint8_t b, VtSink& sink) {
  state_ = State::kGround;
  seq_.final = b;
  if (b >= 0x80) seq_.ignored = true;
  sink.esc_dispatch(seq_);
}

void VtParser::csi_final(uint8_t b, VtSink& sink) {
  state_ = State::kGround;
  seq_.final = b;
  if (b >= 0x80) seq_.ignored = true;
  sink.csi_dispatch(seq_);
}

void VtParser::param_byte(uint8_t b, VtSink& sink) {
  VtParams& p = seq_.params;
  state_ = State::kCsiParam;
  if (b == ';') {
    // The parameter list is full: this separator ends the sequence.
    if (p.count == kVtParams) return csi_final(b, sink);
    p.value[p.count] = 0;
    p.digits[p.count] = 0;
    ++p.count;
    return;
  }
  int last = p.count - 1;
  if (p.digits[last] == kVtParamDigits) return;
  ++p.digits[last];
  p.value[last] = static_cast<uint16_t>(p.value[last] * 10 + (b - '0'));
}

void VtParser::byte(uint8_t b, VtSink& sink) {
  switch (state_) {
    case State::kGround:
      if (b == kEsc)
        begin(vt52_ ? State::kVt52Escape : State::kEscape);
      else if (b < 0x20)
        sink.control(b);
      else
        c1(b, sink);  // the ground run takes every other byte
      return;
    case State::kVt52Escape:
      record(b);
      if (b == 'Y') {
        state_ = State::kVt52Row;
        return;
      }
      state_ = State::kGround;
      sink.vt52_dispatch(b, 0, 0);
      return;
    case State::kVt52Row:
      record(b);
      vt52_row_ = b;
      state_ = State::kVt52Column;
      return;
    case State::kVt52Column:
      record(b);
      state_ = State::kGround;
      sink.vt52_dispatch('Y', vt52_row_, b);
      return;
    default:
      break;
  }
  if (b < 0x20) {
    if (state_ == State::kString && b == kEsc) {
      state_ = State::kStringEsc;
    } else if (state_ == State::kString && string_ == VtString::kOsc && b == kBel) {
      end_string(sink);
    } else {
      sequence_control(b, sink);
    }
    return;
  }
  if (c1_ && is_c1(b) && state_ != State::kString) {
    if (state_ == State::kStringEsc) end_string(sink);
    c1(b, sink);
    return;
  }
  switch (state_) {
    case State::kString:  // only ST reaches here
      return end_string(sink);
    case State::kStringEsc:
      record(b);
      return end_string(sink);
    default:
      break;
  }
  if (b == 0x7F) return;
  record(b);
  switch (state_) {
    case State::kEscape:
      if (b == '[') {
        state_ = State::kCsiEntry;
      } else if (string_after_esc(b) != VtString::kNone) {
        start_string(string_after_esc(b), sink);
      } else if (is_intermediate(b)) {
        collect(b);
        state_ = State::kEscapeIntermediate;
      } else {
        escape_final(b, sink);
      }
      return;
    case State::kEscapeIntermediate:
      if (is_intermediate(b))
        collect(b);
      else
        escape_final(b, sink);
      return;
    case State::kCsiEntry:
      if (b >= 0x3C && b <= 0x3F) {
        seq_.marker = b;
        state_ = State::kCsiParam;
        return;
      }
      [[fallthrough]];
    case State::kCsiParam:
      if ((b >= '0' && b <= '9') || b == ';') return param_byte(b, sink);
      if (b >= 0x3A && b <= 0x3F) {
        state_ = State::kCsiIgnore;
        return;
      }
      [[fallthrough]];
    case State::kCsiIntermediate:
      if (is_intermediate(b)) {
        collect(b);
        state_ = State::kCsiIntermediate;
      } else if (is_final(b) || b >= 0x80) {
        csi_final(b, sink);
      } else {
        state_ = State::kCsiIgnore;  // a parameter byte after an intermediate
      }
      return;
    case State::kCsiIgnore:
      if (is_final(b) || b >= 0x80) {
        seq_.ignored = true;
        csi_final(b, sink);
      }
      return;
    default:
      return;
  }
}

}  // namespace orn
