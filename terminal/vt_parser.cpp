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
  if (c1_) {
    while (i < n && p[i] >= 0x20 && !is_c1(p[i])) ++i;
  } else {
    while (i < n && p[i] >= 0x20) ++i;
  }
  return i;
}

size_t VtParser::feed(const uint8_t* data, size_t n, uint32_t now, VtSink& sink) {
  halted_ = false;
  size_t i = 0;
  while (i < n && !halted_) {
    if (state_ == State::kGround) {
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
