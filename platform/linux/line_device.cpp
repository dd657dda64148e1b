// A serial device (or one end of a pty pair) as a line.  The device's
// termios at open is kept and put back at close; the line runs raw with the
// format the UART registers ask for.  DTR and RTS through TIOCMBIS/TIOCMBIC,
// CTS and DCD from TIOCMGET (a pty has neither: they read as up), break
// through TIOCSBRK/TIOCCBRK.  A UUCP lock and flock() keep other programs
// off the device while it is open.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/device_spec.h"
#include "platform/line_kinds.h"
#include "platform/linux/device_format.h"
#include "platform/linux/fd_io.h"
#include "platform/linux/lines.h"
#include "platform/linux/uucp_lock.h"

namespace orn::linuxhost {

namespace {

class DeviceLine : public LineEndpoint {
 public:
  ~DeviceLine() override {
    if (fd_ < 0) return;
    if (have_orig_) {
      termios t = orig_;
      if (keep_dtr_) t.c_cflag &= ~HUPCL;
      tcsetattr(fd_, TCSANOW, &t);
      restore_device_speed(fd_, orig_bps_);
    }
    close(fd_);
  }

  bool open_device(const std::string& path, const LineFormat& format, std::string& error) {
    // Locked by its real name, so /dev/serial/by-id links and pty links
    // meet the same lock as the device node.
    // A device that has gone away (tried again every second) leaves no
    // lock file behind, not even for a moment.
    if (access(path.c_str(), F_OK) != 0) {
      error = "cannot open " + path + ": " + std::strerror(errno);
      return false;
    }
    char real[PATH_MAX];
    std::string lock_as = realpath(path.c_str(), real) ? real : path;
    if (!lock_.acquire(lock_as, error)) return false;
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    io_.set_fd(fd_);
    if (fd_ < 0) {
      error = "cannot open " + path + ": " + std::strerror(errno);
      return false;
    }
    if (!isatty(fd_) || tcgetattr(fd_, &orig_) != 0) {
      error = path + " is not a serial device";
      return false;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      error = path + " is in use by another program";
      return false;
    }
    have_orig_ = true;
    orig_bps_ = device_speed(fd_);
    termios t = orig_;
    cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL | HUPCL;
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &t);
    int m;
    pty_ = ioctl(fd_, TIOCMGET, &m) != 0;
    // Not whatever the last program left: the UART's registers start at
    // this, and a speed named with the path is the line's from the start.
    if (std::string why = set_format(format); !why.empty()) {
      error = path + " cannot run at " + std::to_string(format.bits_per_second) + " bit/s: " + why;
      return false;
    }
    return true;
  }

  int fd() const override { return ended_ ? -1 : fd_; }
  long read_some(uint8_t* buf, size_t n) override {
    // EIO (a pty whose other end has closed) ends the line like EOF.
    long r = io_.read(buf, n);
    if (r < 0) ended_ = true;
    return r;
  }
  // A pty's writer waits while ORN does not read; a serial port's does not.
  bool holds_input() const override { return pty_; }
  bool ended() const override { return ended_; }
  bool write_all(const uint8_t* buf, size_t n) override { return io_.write(buf, n); }
  bool buffered() const override { return !ended_ && io_.stashed(); }
  WriteQueue* write_queue() override { return &io_; }

  std::string set_format(const LineFormat& f) override {
    return ended_ ? std::string() : set_device_format(fd_, f);
  }

  void set_modem(bool dtr, bool rts) override {
    int dtr_bit = TIOCM_DTR, rts_bit = TIOCM_RTS;
    ioctl(fd_, dtr ? TIOCMBIS : TIOCMBIC, &dtr_bit);
    ioctl(fd_, rts ? TIOCMBIS : TIOCMBIC, &rts_bit);
  }
  void set_break(bool on) override { ioctl(fd_, on ? TIOCSBRK : TIOCCBRK); }
  bool cts() const override { return modem_bit(TIOCM_CTS); }
  bool dcd() const override { return !ended_ && modem_bit(TIOCM_CAR); }
  void keep_dtr_on_close(bool keep) override { keep_dtr_ = keep; }
  bool modem_lines_change() const override {
    int m;
    return ioctl(fd_, TIOCMGET, &m) == 0;
  }

 private:
  bool modem_bit(int bit) const {
    int m;
    if (ioctl(fd_, TIOCMGET, &m) != 0) return true;  // a pty: no modem lines
    return (m & bit) != 0;
  }

  UucpLock lock_;
  int fd_ = -1;
  DuplexFd io_;
  termios orig_{};
  long orig_bps_ = 0;
  bool have_orig_ = false;
  bool keep_dtr_ = false;
  bool pty_ = false;
  bool ended_ = false;
};

}  // namespace

// Any path opens; what the user types must look like one, since every
// SPEC that no other kind claims comes here.
std::string check_device_spec(std::string_view spec) {
  if (spec.empty()) return "no line named (" + line_forms() + ")";
  DeviceSpec device;
  if (std::string why = parse_device_spec(spec, device); !why.empty()) return why;
  const std::string& path = device.path;
  if (path.empty()) return "no device named before ','";
  if (path[0] == '/' || path[0] == '.') return {};
  std::string others;
  for (const LineKind& k : line_kinds()) {
    if (!*k.prefix) continue;
    if (!others.empty()) others += ", ";
    others += k.prefix;
  }
  size_t last = others.rfind(", ");
  if (last != std::string::npos) others.replace(last, 2, " or ");
  return "a device path starts with '/' or '.', other lines with " + others;
}

std::unique_ptr<LineEndpoint> open_device_line(const std::string& spec, std::string& error) {
  DeviceSpec device;
  std::string why = parse_device_spec(spec, device);
  if (spec.empty() || device.path.empty() || !why.empty()) {
    error = why.empty() ? check_device_spec(spec) : why;
    return nullptr;
  }
  auto line = std::make_unique<DeviceLine>();
  if (!line->open_device(device.path, device.format, error)) return nullptr;
  return line;
}

}  // namespace orn::linuxhost
