// Arbitrary login script files through the reader and the runner, on the
// test machine (its clock jumps over every wait).  Nothing may crash, and
// every run must end: a script that jumps in a circle ends when the
// machine wants to quit, as it does on a signal.  Files the script names
// all become one scratch file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/context.h"
#include "dialer/dialer.h"
#include "dialer/script_reader.h"
#include "dialer/script_runner.h"
#include "platform/test_machine.h"
#include "serial/comm.h"
#include "terminal/terminal.h"
#include "ui/screen.h"

namespace {

class FuzzMachine : public orn::TestMachine {
 public:
  // The machine ends after a budget of questions and waits, as on a
  // signal: a script may loop for ever by design.
  bool quit_requested() const override {
    return ++asked_ > 20000 || waited_ > 20000 || orn::TestMachine::quit_requested();
  }
  bool wait(uint32_t deadline) override {
    if (++waited_ > 20000) return false;
    return orn::TestMachine::wait(deadline);
  }
  std::string dos_path(const std::string&) const override { return scratch_; }
  std::string scratch_ = "/tmp/orn_fuzz_script_" + std::to_string(getpid());

 private:
  mutable long asked_ = 0;
  long waited_ = 0;
};

void check(bool ok) {
  if (!ok) std::abort();
}

void read_only(const std::string& text) {
  orn::ScriptText t(text);
  orn::ScriptLineBuf line;
  while (t.next_line(line)) {
    orn::ParsedLine p = orn::parse_script_line(line);
    check(p.args >= 0 && p.args <= orn::kScriptColumns);
    std::string s, hhmm;
    int end = 0;
    orn::scan_number(line, p.args, &end);
    if (orn::scan_string(line, p.args, s, &end)) check(end <= orn::kScriptColumns && s.size() < 80);
    orn::clock_argument(line, p.args, hhmm);
    orn::expand_carets(s);
    orn::label_argument(line, p.args);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  read_only(text);
  FuzzMachine m;
  orn::Context ctx(m);
  orn::detect_display(ctx);
  orn::reset_settings(ctx.settings);
  orn::term_init(ctx);
  ctx.allocate_buffers();
  orn::comm_switch_port(ctx, orn::kCom1Base);
  orn::set_cursor(ctx, 1, 1);
  m.line_in("login: Password: CONNECT\r\n", m.tick_count() + 5);
  orn::run_script_text(ctx, text);
  check(!orn::script_running(ctx));
  unlink(m.scratch_.c_str());
  return 0;
}
