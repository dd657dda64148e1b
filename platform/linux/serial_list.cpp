/*
 * Builds the list of serial devices by walking sys/class/tty under a given root and following each
 * entry's device link into the device tree. Driver and USB details come from climbing that tree
 * towards its top, udev names from matching links, and the lock owner from the lock directories.
 * Details that cannot be found stay empty, or 0 for the lock, and format_serial_device leaves them
 * out of its line.
 */
#include "platform/linux/serial_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/linux/uucp_lock.h"

namespace orn::linuxhost {

namespace fs = std::filesystem;

namespace {

// How far above the tty's device its driver and its USB device lie.
constexpr int kMaxLevels = 6;
// The kernel's 8250 ports without a UART say so in `type`.
constexpr char kNoUart[] = "0";

// A file that is absent or unreadable gives an empty string, so a tty without `type` is not
// mistaken for one of type 0.
std::string first_line(const fs::path& p) {
  std::ifstream f(p);
  std::string line;
  std::getline(f, line);
  return line;
}

// The driver nearest the tty: the serial core's own port and controller
// devices (bus serial-base) stand between a UART and its driver.
std::string driver_of(const fs::path& device, const fs::path& sys) {
  // The climb starts at the device itself and stops after kMaxLevels directories or on leaving
  // sys.
  std::error_code ec;
  fs::path p = device;
  for (int i = 0; i < kMaxLevels && p.string().rfind(sys.string(), 0) == 0; ++i) {
    fs::path d = fs::canonical(p / "driver", ec);
    // The link resolves to bus/<bus>/drivers/<name>, so two parents up is the bus and the last
    // part is the driver.
    if (!ec && d.parent_path().parent_path().filename() != "serial-base")
      return d.filename().string();
    p = p.parent_path();
  }
  return {};
}

// Stops at the first directory upwards with an idVendor, so the device's own identity is taken and
// not that of a hub above it.
void usb_details(const fs::path& device, const fs::path& sys, SerialDevice& out) {
  fs::path p = device;
  for (int i = 0; i < kMaxLevels && p.string().rfind(sys.string(), 0) == 0; ++i) {
    std::error_code ec;
    if (fs::exists(p / "idVendor", ec)) {
      out.usb_id = first_line(p / "idVendor") + ":" + first_line(p / "idProduct");
      out.serial = first_line(p / "serial");
      out.product = first_line(p / "product");
      return;
    }
    p = p.parent_path();
  }
}

// The /dev/serial/by-id or by-path name whose link ends at `name`.
std::string udev_name(const fs::path& root, const char* kind, const std::string& name) {
  std::error_code ec;
  fs::path dir = root / "dev/serial" / kind;
  std::vector<std::string> found;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    std::error_code lec;
    // The link is read, not resolved: a target such as ../../ttyUSB0 is compared by its last part
    // alone.
    fs::path target = fs::read_symlink(e.path(), lec);
    if (!lec && target.filename() == name)
      found.push_back("/dev/serial/" + std::string(kind) + "/" + e.path().filename().string());
  }
  // Directory order is not fixed; sorting makes the choice repeatable when several links lead to
  // one tty.
  std::sort(found.begin(), found.end());
  return found.empty() ? "" : found.front();
}

long locked_by(const fs::path& root, const std::string& dev) {
  for (const char* dir : {"run/lock", "var/lock"})
    if (long pid = lock_holder(dev, (root / dir).string())) return pid;
  return 0;
}

// A USB device names itself: nothing it says may reach the user's
// terminal as a control, nor end the quotes early.
void field(std::string& line, const char* key, std::string value) {
  if (value.empty()) return;
  for (char& c : value) {
    // Where char is signed, bytes from 0x80 up would be negative and pass as below 0x20, turning
    // UTF-8 text into question marks.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
    if (c == '"') c = '\'';
  }
  bool blank = value.find(' ') != std::string::npos;
  line += std::string(" ") + key + "=" + (blank ? "\"" + value + "\"" : value);
}

// ttyS2 before ttyS10.
bool name_before(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    // "/dev/ttyS10" splits into "/dev/ttyS" and 10; a name without a number gets -1 and sorts
    // before its numbered kin. Nine digits at most keep stol within a 32-bit long.
    size_t i = s.find_last_not_of("0123456789") + 1;
    return std::make_pair(s.substr(0, i), i < s.size() ? std::stol(s.substr(i, 9)) : -1L);
  };
  return split(a) < split(b);
}

}  // namespace

std::vector<SerialDevice> list_serial_devices(const std::string& root_in) {
  fs::path root = root_in.empty() ? fs::path("/") : fs::path(root_in);
  // Device paths below are canonical, so this prefix must be too, or the climbs would stop at once
  // under a root reached through a link.
  fs::path sys = fs::weakly_canonical(root / "sys");
  std::vector<SerialDevice> out;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(root / "sys/class/tty", ec)) {
    std::error_code dec;
    // Ttys with no device behind them lack this link, so canonical fails and they are skipped.
    fs::path device = fs::canonical(e.path() / "device", dec);
    if (dec || first_line(e.path() / "type") == kNoUart) continue;
    std::string name = e.path().filename().string();
    SerialDevice d;
    d.dev = "/dev/" + name;
    d.by_id = udev_name(root, "by-id", name);
    d.by_path = udev_name(root, "by-path", name);
    d.driver = driver_of(device, sys);
    usb_details(device, sys, d);
    d.lock_pid = locked_by(root, d.dev);
    out.push_back(d);
  }
  std::sort(out.begin(), out.end(),
            [](const SerialDevice& a, const SerialDevice& b) { return name_before(a.dev, b.dev); });
  return out;
}

std::string format_serial_device(const SerialDevice& d) {
  std::string line = d.dev;
  field(line, "driver", d.driver);
  field(line, "usb", d.usb_id);
  field(line, "serial", d.serial);
  field(line, "product", d.product);
  field(line, "by-id", d.by_id);
  field(line, "by-path", d.by_path);
  // field drops only empty strings, so a lock_pid of 0 has to be held back here or it would print
  // as a process.
  if (d.lock_pid) field(line, "locked-by", std::to_string(d.lock_pid));
  return line;
}

}  // namespace orn::linuxhost
