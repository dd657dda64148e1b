// An emulated Hayes modem as a line.  In command mode it answers AT
// command lines; ATD looks the number up (see modem_directory.h), lets it
// ring, and connects to the host over TCP, raw or telnet (without waiting:
// the connect is finished when its socket turns writable, and given up
// after S7 seconds, or at a key) or to a program on a pty; then
// bytes pass both ways until the host goes, DTR drops, or "+++" between
// two guard times brings the commands back.  DCD is up while a call is.
//
// fd() is an epoll descriptor holding a timer (ringing, the answer wait,
// the escape's trailing guard time) and the connecting socket or, while
// online, the call's line.
#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <memory>

#include "platform/host_files.h"
#include "platform/linux/fd_io.h"
#include "platform/linux/lines.h"
#include "platform/linux/modem_commands.h"
#include "platform/linux/modem_directory.h"

namespace orn::linuxhost {

namespace {

constexpr size_t kLongestCommand = 60;

class ModemLine : public LineEndpoint {
 public:
  ModemLine(int epoll, int timer, const LineOptions& options)
      : epoll_(epoll), timer_(timer), options_(options) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = timer_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, timer_, &ev);
  }
  ~ModemLine() override {
    end_call();
    close(timer_);
    close(epoll_);
  }
  int fd() const override { return epoll_; }
  bool buffered() const override {
    return !out_.empty() || (state_ == kOnline && call_ && call_->buffered());
  }
  // What the call has not taken yet; it goes on while the modem is back in
  // command mode.
  WriteQueue* write_queue() override { return call_ ? call_->write_queue() : nullptr; }
  bool dcd() const override { return call_ != nullptr; }
  // A call is a program or a connection ORN made: as whole as its line.
  bool loses_nothing() const override { return call_ && call_->loses_nothing(); }
  std::string set_format(const LineFormat& f) override {
    bps_ = f.bits_per_second;
    return {};
  }
  void set_modem(bool dtr, bool rts) override {
    if (dtr_ && !dtr && state_ != kCommand) {
      // DTR dropped: the call ends, quietly, as with &D2.
      end_call();
      enter_command();
    }
    dtr_ = dtr;
  }
  void keep_dtr_on_close(bool keep) override {
    if (call_) call_->keep_dtr_on_close(keep);
  }
  // A break reaches the host as its line sends one (telnet: IAC BRK).
  void set_break(bool on) override {
    if (state_ == kOnline && call_) call_->set_break(on);
  }
  void set_terminal_type(TerminalTypeQuery q) override {
    terminal_type_ = q;
    if (call_) call_->set_terminal_type(q);
  }

  long read_some(uint8_t* buf, size_t n) override {
    check_connect();
    check_timer();
    size_t got = 0;
    while (got < n && !out_.empty()) {
      buf[got++] = static_cast<uint8_t>(out_.front());
      out_.erase(0, 1);
    }
    if (got < n && state_ == kOnline) {
      long r = call_->read_some(buf + got, n - got);
      if (r < 0) {
        carrier_lost();
      } else {
        got += static_cast<size_t>(r);
      }
    }
    return static_cast<long>(got);
  }

  bool write_all(const uint8_t* buf, size_t n) override {
    for (size_t i = 0; i < n; ++i) {
      if (state_ == kOnline) {
        size_t run = online_run(buf + i, n - i);
        if (!call_->write_all(buf + i, run)) carrier_lost();
        i += run - 1;
        continue;
      }
      if (state_ == kRinging || state_ == kAwaitingAnswer || state_ == kConnecting) {
        // A key while the call is being made abandons it.
        disarm();
        drop_connect();
        reply(ModemResult::kNoCarrier);
        enter_command();
        continue;
      }
      command_byte(static_cast<char>(buf[i]));
    }
    return true;
  }

 private:
  enum State { kCommand, kRinging, kAwaitingAnswer, kConnecting, kOnline };

  // --- timer
  void arm(int ms) {
    itimerspec t{};
    t.it_value.tv_sec = ms / 1000;
    t.it_value.tv_nsec = (ms % 1000) * 1000000L + (ms == 0 ? 1 : 0);
    timerfd_settime(timer_, 0, &t, nullptr);
    armed_ = true;
  }
  void disarm() {
    itimerspec t{};
    timerfd_settime(timer_, 0, &t, nullptr);
    armed_ = false;
    uint64_t ticks;
    while (::read(timer_, &ticks, sizeof ticks) > 0) {
    }
  }
  void check_timer() {
    uint64_t ticks = 0;
    if (!armed_ || ::read(timer_, &ticks, sizeof ticks) != sizeof ticks || ticks == 0) return;
    armed_ = false;
    if (state_ == kRinging) {
      answer();
    } else if (state_ == kAwaitingAnswer || state_ == kConnecting) {
      drop_connect();
      reply(ModemResult::kNoAnswer);
      enter_command();
    } else if (state_ == kOnline && pluses_ == 3) {
      pluses_ = 0;
      leave_online();
      reply(ModemResult::kOk);
    }
  }

  // --- command mode
  void command_byte(char c) {
    if (cfg_.echo) out_ += c;
    if (c == cfg_.cr()) {
      std::string line = line_;
      line_.clear();
      if (line.size() >= 2 && (line[0] == 'A' || line[0] == 'a') &&
          (line[1] == 'T' || line[1] == 't'))
        run_line(line.substr(2));
      return;
    }
    if (c == cfg_.backspace()) {
      if (!line_.empty()) line_.pop_back();
      return;
    }
    if (c == '\n' || static_cast<unsigned char>(c) < 0x20) return;
    // Text before "AT" is not a command; an over-long line is an error.
    if (line_.size() == 1 && !(line_[0] == 'A' || line_[0] == 'a')) line_.clear();
    if (line_.size() >= kLongestCommand) {
      line_.clear();
      reply(ModemResult::kError);
      return;
    }
    line_ += c;
  }

  void run_line(const std::string& commands) {
    AtOutcome o = run_at_line(cfg_, commands);
    if (o.hang_up) end_call();
    // Verbose answers start on a line of their own, after the echoed CR.
    if (!o.info.empty() && cfg_.verbose && !cfg_.quiet) out_ += std::string{cfg_.cr(), cfg_.lf()};
    if (!cfg_.quiet) out_ += o.info;
    if (o.dial) return dial(o.number);
    if (o.online) {
      if (!call_) return reply(ModemResult::kNoCarrier);
      state_ = kOnline;
      add_call_to_poll();
      return reply(ModemResult::kConnect, bps_);
    }
    reply(o.result);
  }

  void reply(ModemResult r, long bps = 0) { out_ += format_result(cfg_, r, bps); }

  void dial(const std::string& number) {
    end_call();
    std::string text, why;
    const char* path = std::getenv("ORN_MODEM_DIRECTORY");
    bool have = path && *path && read_own_file(path, OwnFile::kPhoneDirectory, text, &why);
    target_ = find_modem_target(number, have ? &text : nullptr);
    // A directory that is there but refused (a FIFO, /dev/zero, a huge
    // file) is as good as none; a verbose modem says why.
    bool refused = !have && path && *path && file_exists(path);
    if (refused && target_.kind == ModemTarget::kNoDirectory && cfg_.verbose && !cfg_.quiet)
      out_ += std::string{cfg_.cr(), cfg_.lf()} + "DIRECTORY " + path + ": " + why;
    switch (target_.kind) {
      case ModemTarget::kBad:
        return reply(ModemResult::kError);
      case ModemTarget::kNoDirectory:
        return reply(ModemResult::kNoDialtone);
      case ModemTarget::kUnknown:
        state_ = kAwaitingAnswer;
        arm(cfg_.answer_seconds() * 1000);
        return;
      default:
        state_ = kRinging;
        arm(cfg_.ring_seconds() * 1000);
    }
  }

  void answer() {
    std::string error;
    if (target_.kind == ModemTarget::kExec)
      return connected(open_exec_line_with(target_.where, options_, error));
    connect_fd_ = start_tcp_connect(target_.where, error);
    if (connect_fd_ < 0) return connected(nullptr);
    epoll_event ev{};
    ev.events = EPOLLOUT;
    ev.data.fd = connect_fd_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, connect_fd_, &ev);
    state_ = kConnecting;
    arm(cfg_.answer_seconds() * 1000);
  }

  // The host has answered, or the connect is over.
  void check_connect() {
    if (state_ != kConnecting) return;
    pollfd p{connect_fd_, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    int fd = connect_fd_;
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    connect_fd_ = -1;
    disarm();
    std::string error;
    auto call = finish_tcp_connect(fd, error);
    if (call && target_.kind == ModemTarget::kTelnet) call = telnet_over(std::move(call));
    connected(std::move(call));
  }
  void drop_connect() {
    if (connect_fd_ < 0) return;
    epoll_ctl(epoll_, EPOLL_CTL_DEL, connect_fd_, nullptr);
    close(connect_fd_);
    connect_fd_ = -1;
  }

  void connected(std::unique_ptr<LineEndpoint> call) {
    call_ = std::move(call);
    if (!call_) {
      reply(ModemResult::kNoCarrier);
      enter_command();
      return;
    }
    call_->set_terminal_type(terminal_type_);
    call_->set_modem(true, true);
    state_ = kOnline;
    add_call_to_poll();
    last_data_ms_ = monotonic_ms();
    reply(ModemResult::kConnect, bps_);
  }

  // --- online
  // How many of the bytes go to the call before the escape needs a look;
  // counts "+++" framed by guard times.
  size_t online_run(const uint8_t* buf, size_t n) {
    int64_t now = monotonic_ms();
    size_t i = 0;
    for (; i < n; ++i) {
      bool plus = static_cast<char>(buf[i]) == cfg_.escape_char();
      bool quiet_before = now - last_data_ms_ >= cfg_.guard_ms();
      if (plus && (pluses_ == 0 ? quiet_before : pluses_ < 3 && !quiet_before))
        ++pluses_;
      else
        pluses_ = 0;
      last_data_ms_ = now;
    }
    if (pluses_ == 3)
      arm(cfg_.guard_ms());
    else if (armed_)
      disarm();
    return i;
  }

  void add_call_to_poll() {
    int fd = call_ ? call_->fd() : -1;
    if (fd < 0 || fd == polled_fd_) return;
    remove_call_from_poll();
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) == 0) polled_fd_ = fd;
  }
  void remove_call_from_poll() {
    if (polled_fd_ >= 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, polled_fd_, nullptr);
    polled_fd_ = -1;
  }
  void leave_online() {
    remove_call_from_poll();
    state_ = kCommand;
  }
  void enter_command() {
    remove_call_from_poll();
    state_ = kCommand;
    pluses_ = 0;
    line_.clear();
  }
  void carrier_lost() {
    end_call();
    enter_command();
    reply(ModemResult::kNoCarrier);
  }
  void end_call() {
    remove_call_from_poll();
    drop_connect();
    if (armed_) disarm();
    if (call_) call_->set_modem(false, false);
    call_.reset();
    state_ = kCommand;
  }

  int epoll_, timer_;
  bool armed_ = false;
  State state_ = kCommand;
  ModemConfig cfg_;
  std::string line_, out_;
  ModemTarget target_;
  std::unique_ptr<LineEndpoint> call_;
  TerminalTypeQuery terminal_type_;
  int polled_fd_ = -1;
  int connect_fd_ = -1;  // the call's socket while it connects
  long bps_ = 1200;
  bool dtr_ = false;
  int pluses_ = 0;
  int64_t last_data_ms_ = 0;
  LineOptions options_;  // a call to a program starts it with these
};

}  // namespace

std::string check_modem_spec(std::string_view options) {
  if (options.empty()) return {};
  return "modem: takes nothing after the colon (the directory is ORN_MODEM_DIRECTORY)";
}

std::unique_ptr<LineEndpoint> open_modem_line(const std::string& options, std::string& error) {
  return open_modem_line_with(options, LineOptions{}, error);
}

std::unique_ptr<LineEndpoint> open_modem_line_with(const std::string& options,
                                                   const LineOptions& line_options,
                                                   std::string& error) {
  if (std::string why = check_modem_spec(options); !why.empty()) {
    error = why;
    return nullptr;
  }
  int ep = epoll_create1(EPOLL_CLOEXEC);
  int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (ep < 0 || timer < 0) {
    error = "modem: cannot create its timer";
    if (ep >= 0) close(ep);
    if (timer >= 0) close(timer);
    return nullptr;
  }
  return std::make_unique<ModemLine>(ep, timer, line_options);
}

}  // namespace orn::linuxhost
