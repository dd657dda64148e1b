// A session for the transfer tests: keys typed one tick apart (the BIOS
// buffer holds only 15), a scratch directory as the current directory,
// and a look at the screen at the moment a text appears.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/pty_link.h"

namespace orn::test {

class TransferSession : public Session {
 public:
  TransferSession() {
    open_line();
    if (::getcwd(old_cwd_, sizeof old_cwd_) == nullptr) old_cwd_[0] = 0;
    if (::chdir(dir.path.c_str()) != 0) {
    }
  }
  ~TransferSession() {
    if (old_cwd_[0] && ::chdir(old_cwd_) != 0) {
    }
  }
  // Keys from now on, one tick apart; text as plain characters.
  void press(const std::vector<KeyCode>& keys, uint32_t gap = 1) {
    for (KeyCode k : keys) machine.key(k, next_key(gap));
  }
  void type_text(const std::string& text) {
    for (char c : text) machine.key(static_cast<uint8_t>(c), next_key(1));
  }
  // The next keys come `ticks` later.
  void later(uint32_t ticks) { next_key(ticks); }
  std::string row(int r) const { return machine.row_text(r); }
  std::string screen() const {
    std::string s;
    for (int r = 1; r <= 25; ++r) s += machine.row_text(r) + "\n";
    return s;
  }

  TempDir dir;

 private:
  uint32_t next_key(uint32_t gap) {
    if (next_key_ < machine.tick_count()) next_key_ = machine.tick_count();
    return next_key_ += gap;
  }
  uint32_t next_key_ = 0;
  char old_cwd_[4096];
};

}  // namespace orn::test
