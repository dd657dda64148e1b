// `orn --list` over a tree of its own laid out as sysfs and udev lay out a
// USB adapter, a USB modem-class board, an 8250 port behind the serial
// core's own devices, one without a UART and a console without a device.
#include "platform/linux/serial_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orn::linuxhost {
namespace {

namespace fs = std::filesystem;

struct FakeTree {
  FakeTree() {
    char tmpl[] = "/tmp/orn_serial_list_XXXXXX";
    root = ::mkdtemp(tmpl);
  }
  ~FakeTree() { fs::remove_all(root); }
  void file(const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text << "\n";
  }
  // A link at `rel` to `to` (relative to the link's folder), as sysfs has.
  void link(const std::string& rel, const std::string& to) {
    fs::create_directories((root / rel).parent_path());
    fs::create_symlink(to, root / rel);
  }
  // A device folder with its driver on `bus`.
  void device(const std::string& rel, const std::string& bus, const std::string& driver) {
    fs::create_directories(root / rel);
    fs::create_directories(root / "sys/bus" / bus / "drivers" / driver);
    link(rel + "/driver", fs::relative(root / "sys/bus" / bus / "drivers" / driver, root / rel));
  }
  void tty(const std::string& name, const std::string& device_rel, const char* type = nullptr) {
    fs::create_directories(root / "sys/class/tty" / name);
    if (!device_rel.empty())
      link("sys/class/tty/" + name + "/device",
           fs::relative(root / device_rel, root / "sys/class/tty" / name));
    if (type) file("sys/class/tty/" + name + "/type", type);
  }
  fs::path root;
};

TEST(SerialList, EveryDeviceWithWhatTheMachineKnowsOfIt) {
  FakeTree t;
  const std::string usb = "sys/devices/pci0000:00/0000:00:14.0/usb1/";
  t.file(usb + "1-2/idVendor", "0403");
  t.file(usb + "1-2/idProduct", "6001");
  t.file(usb + "1-2/serial", "A1B2");
  t.file(usb + "1-2/product", "FT232R USB UART");
  t.device(usb + "1-2/1-2:1.0", "usb", "ftdi_sio");
  t.device(usb + "1-2/1-2:1.0/ttyUSB0", "usb-serial", "ftdi_sio");
  t.tty("ttyUSB0", usb + "1-2/1-2:1.0/ttyUSB0");
  t.link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2-if00-port0", "../../ttyUSB0");
  t.link("dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "../../ttyUSB0");
  // A board that names itself with a control sequence in its product.
  t.file(usb + "1-3/idVendor", "2341");
  t.file(usb + "1-3/idProduct", "0043");
  t.file(usb + "1-3/serial", "7553");
  t.file(usb + "1-3/product", "Uno \x1b[2J\"x\"");
  t.device(usb + "1-3/1-3:1.0", "usb", "cdc_acm");
  t.tty("ttyACM0", usb + "1-3/1-3:1.0");
  // The serial core's port and controller stand between ttyS0 and its driver.
  t.device("sys/devices/pnp0/00:00", "pnp", "serial");
  t.device("sys/devices/pnp0/00:00/00:00:0", "serial-base", "ctrl");
  t.device("sys/devices/pnp0/00:00/00:00:0/00:00:0.0", "serial-base", "port");
  t.tty("ttyS0", "sys/devices/pnp0/00:00/00:00:0/00:00:0.0", "4");
  t.device("sys/devices/platform/serial8250/serial8250:0.1", "platform", "serial8250");
  t.tty("ttyS1", "sys/devices/platform/serial8250/serial8250:0.1", "0");  // no UART
  t.device("sys/devices/platform/serial8250/serial8250:0.10", "platform", "serial8250");
  t.tty("ttyS10", "sys/devices/platform/serial8250/serial8250:0.10", "4");
  t.tty("tty0", "");  // a console: no device
  char pid[16];
  std::snprintf(pid, sizeof pid, "%10ld", static_cast<long>(getpid()));
  t.file("run/lock/LCK..ttyUSB0", pid);
  t.file("var/lock/LCK..ttyACM0", "  99999999");  // its process is gone

  std::vector<std::string> lines;
  for (const SerialDevice& d : list_serial_devices(t.root.string()))
    lines.push_back(format_serial_device(d));
  std::vector<std::string> want = {
      "/dev/ttyACM0 driver=cdc_acm usb=2341:0043 serial=7553 product=\"Uno ?[2J'x'\"",
      "/dev/ttyS0 driver=serial",
      "/dev/ttyS10 driver=serial8250",
      "/dev/ttyUSB0 driver=ftdi_sio usb=0403:6001 serial=A1B2 product=\"FT232R USB UART\" "
      "by-id=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2-if00-port0 "
      "by-path=/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0 locked-by=" +
          std::to_string(getpid()),
  };
  EXPECT_EQ(lines, want);
}

TEST(SerialList, NoTreeNoDevices) {
  FakeTree t;
  EXPECT_TRUE(list_serial_devices(t.root.string()).empty());
}

}  // namespace
}  // namespace orn::linuxhost
