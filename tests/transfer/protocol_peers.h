// Scripted XMODEM/YMODEM peers for the test machine.  Each looks at what
// ORN sent whenever ORN waits, and answers at once (the virtual clock jumps
// while nobody answers, so ORN's time-outs cost nothing).
//
//   SendingPeer   sends a list of frames (blocks and EOTs) one by one:
//                 the first on 'C' or NAK, the next on ACK (after block 0
//                 or an EOT only once 'C' follows), the same again on NAK;
//                 scripted faults damage or repeat a frame.
//   ReceivingPeer takes ORN's blocks apart and checks each, answering ACK,
//                 or a scripted NAK, silence or CAN CAN.
//   MessageLog    every text an engine's message field held while it ran
//                 (made after the peer, whose look it keeps).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/transfer/reference_crc.h"
#include "tests/transfer/transfer_fixture.h"
#include "transfer/transfer_state.h"

namespace orn::test {

constexpr char kSoh = 0x01, kStx = 0x02, kEot = 0x04, kAck = 0x06, kNak = 0x15, kCan = 0x18;

inline std::string frame(int number, const std::string& data, bool crc = true) {
  std::string f(1, data.size() == 1024 ? kStx : kSoh);
  f += static_cast<char>(number & 0xFF);
  f += static_cast<char>(255 - (number & 0xFF));
  f += data;
  if (crc) {
    uint16_t c = reference_crc16(data);
    f += static_cast<char>(c >> 8);
    f += static_cast<char>(c & 0xFF);
  } else {
    uint8_t sum = 0;
    for (char ch : data) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(ch));
    f += static_cast<char>(sum);
  }
  return f;
}

// `data` padded to `size` with `pad`.
inline std::string padded(const std::string& data, size_t size, char pad = 0) {
  return data + std::string(size - data.size(), pad);
}

class SendingPeer {
 public:
  SendingPeer(TransferSession& s, std::vector<std::string> frames)
      : s_(s), frames_(std::move(frames)) {
    s_.ctx.serial.rx_raw = 1;  // as the dialogs set it
    s_.machine.on_wait = [this] { look(); };
  }
  // Frame `i`'s first sending has one data byte changed.
  std::map<size_t, bool> damage_once;
  // The first ACK of frame `i` is taken as lost: the frame goes again.
  std::map<size_t, bool> lose_ack_once;
  // Before frame `i` goes, these bytes go instead, once.
  std::map<size_t, std::string> instead_once;
  // Nothing more is sent after frame `i` has gone this many times.
  size_t stop_after = SIZE_MAX;

  std::string replies;  // every byte ORN sent
  size_t sends = 0;
  bool done() const { return next_ >= frames_.size(); }

 private:
  void look() {
    std::string out = s_.machine.line_out();
    std::string fresh = out.substr(seen_);
    seen_ = out.size();
    for (char c : fresh) {
      replies += c;
      if (c == kAck && started_ && !done() && !await_c_) {
        if (lose_ack_once[next_]) {
          lose_ack_once[next_] = false;
          send(next_);
          continue;
        }
        // After block 0 and after an EOT a batch sender waits for 'C'.
        const std::string& f = frames_[next_];
        await_c_ = f == std::string(1, kEot) || (f.size() > 3 && f[1] == 0);
        if (++next_ < frames_.size() && !await_c_) send(next_);
      } else if (c == 'C' && (!started_ || await_c_)) {
        started_ = true;
        await_c_ = false;
        if (!done()) send(next_);
      } else if (c == kNak && !await_c_) {
        started_ = true;
        if (!done()) send(next_);
      }
    }
  }
  void send(size_t i) {
    if (sends >= stop_after) return;
    ++sends;
    auto in = instead_once.find(i);
    if (in != instead_once.end()) {
      std::string bytes = in->second;
      instead_once.erase(in);
      s_.machine.line_in(bytes);
      return;
    }
    std::string f = frames_[i];
    if (damage_once[i] && f.size() > 10) {
      damage_once[i] = false;
      f[5] = static_cast<char>(f[5] ^ 0x40);
    }
    s_.machine.line_in(f);
  }

  TransferSession& s_;
  std::vector<std::string> frames_;
  size_t next_ = 0;
  size_t seen_ = 0;
  bool started_ = false;
  bool await_c_ = false;
};

struct Received {
  int number;
  std::string data;  // 128 or 1024 bytes
  bool crc_ok;
};

class ReceivingPeer {
 public:
  // `start`: 'C' or NAK, sent at the first wait (0: nothing).
  ReceivingPeer(TransferSession& s, char start, bool crc) : s_(s), crc_(crc), start_(start) {
    s_.ctx.serial.rx_raw = 1;  // as the dialogs set it
    s_.machine.on_wait = [this] { look(); };
  }
  // How the peer answers the n-th block (0-based, counting repeats); ACK
  // when not listed, silence when empty.
  std::map<size_t, std::string> answer;
  // After each ACK of a block 0 with a name, and of an EOT, the peer asks
  // for the next part with 'C' (a batch receiver).
  bool batch = false;
  // EOTs are answered with this (ACK when empty); the n-th EOT with
  // eot_answers[n] while there is one.
  std::string eot_answer;
  std::vector<std::string> eot_answers;

  std::vector<Received> blocks;
  int eots = 0;
  std::string all;  // every byte ORN sent

 private:
  void look() {
    if (start_) {
      s_.machine.line_in(std::string(1, start_));
      start_ = 0;
    }
    std::string out = s_.machine.line_out();
    buf_ += out.substr(seen_);
    all += out.substr(seen_);
    seen_ = out.size();
    while (!buf_.empty()) {
      char c = buf_[0];
      if (c == kEot) {
        buf_.erase(0, 1);
        std::string a = static_cast<size_t>(eots) < eot_answers.size() ? eot_answers[eots]
                        : eot_answer.empty()                           ? std::string(1, kAck)
                                                                       : eot_answer;
        ++eots;
        if (batch && a == std::string(1, kAck)) a += 'C';
        s_.machine.line_in(a);
        continue;
      }
      if (c == kCan) {
        buf_.erase(0, 1);
        continue;
      }
      size_t size = c == kStx ? 1024 : 128;
      size_t n = 3 + size + (crc_ ? 2 : 1);
      if (buf_.size() < n) return;
      std::string f = buf_.substr(0, n);
      buf_.erase(0, n);
      Received r{static_cast<uint8_t>(f[1]), f.substr(3, size), false};
      r.crc_ok = f == frame(r.number, r.data, crc_);
      size_t index = blocks.size();
      blocks.push_back(r);
      auto it = answer.find(index);
      std::string a = it == answer.end() ? std::string(1, kAck) : it->second;
      if (batch && r.number == 0 && a == std::string(1, kAck) && r.data[0] != 0) a += 'C';
      if (!a.empty()) s_.machine.line_in(a);
    }
  }

  TransferSession& s_;
  bool crc_;
  char start_;
  std::string buf_;
  size_t seen_ = 0;
};

class MessageLog {
 public:
  MessageLog(TransferSession& s, const TransferMessage& m) : m_(m) {
    auto look = s.machine.on_wait;
    s.machine.on_wait = [this, look] {
      if (look) look();
      std::string t = m_.text;
      if (!t.empty() && (texts.empty() || texts.back() != t)) texts.push_back(t);
    };
  }
  // True when a text starting with `prefix` was shown.
  bool saw(const std::string& prefix) const {
    for (const auto& t : texts)
      if (t.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }
  std::vector<std::string> texts;

 private:
  const TransferMessage& m_;
};

}  // namespace orn::test
