// The machine's serial devices, as `orn --list` shows them: every entry of
// /sys/class/tty that has a device behind it (an 8250 port the kernel
// found no UART for is left out), with the names udev gives it under
// /dev/serial, its driver, for USB its vendor:product, serial number and
// product string, and the process that holds its UUCP lock.  `root`
// stands before /sys, /dev and the lock directories, so a test reads a
// tree of its own.
#pragma once

#include <string>
#include <vector>

namespace orn::linuxhost {

struct SerialDevice {
  std::string dev;      // /dev/ttyUSB0
  std::string by_id;    // /dev/serial/by-id/..., or empty
  std::string by_path;  // /dev/serial/by-path/..., or empty
  std::string driver;   // ftdi_sio, cdc_acm, serial, ...
  std::string usb_id;   // 0403:6001, or empty
  std::string serial;   // the USB serial number, or empty
  std::string product;  // the USB product string, or empty
  long lock_pid = 0;    // a live process holding its lock, or 0
};

// In the order of their names (ttyACM0 before ttyS0 before ttyUSB0).
std::vector<SerialDevice> list_serial_devices(const std::string& root = "");
// One line: the /dev name, then key=value fields (values with blanks in
// double quotes), only those known.
std::string format_serial_device(const SerialDevice& d);

}  // namespace orn::linuxhost
