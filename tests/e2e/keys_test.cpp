// Keys typed into the host terminal (tmux) reach a real host on a
// pseudo-terminal as the DEC keyboard sends them.  The host is
// recorder.sh, which writes every byte it receives to a file; each key is
// typed only after the bytes of the one before it have arrived.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/orn_pane.h"

namespace orn {
namespace {

namespace fs = std::filesystem;

struct Key {
  const char* tmux;  // send-keys arguments
  std::string bytes;
};

struct Phase {
  const char* name;
  const char* host_says;  // printf escapes the recorder sends first
  std::vector<Key> keys;
};

void PrintTo(const Phase& p, std::ostream* os) {
  *os << p.name << ", " << p.keys.size() << " keys";
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Waits (generously) until the file holds at least n bytes.
std::string wait_for_bytes(const fs::path& p, size_t n) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::string s = read_file(p);
  while (s.size() < n && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s = read_file(p);
  }
  return s;
}

std::string printable(const std::string& s) {
  std::string out;
  char buf[8];
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "<%02X>", c);
      out += buf;
    }
  }
  return out;
}

class HostKeys : public ::testing::TestWithParam<Phase> {};

TEST_P(HostKeys, ReachTheHostAsTheTablesSay) {
  const Phase& ph = GetParam();
  fs::path dir = fs::temp_directory_path() / ("orn_keys_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path out = dir / (std::string(ph.name) + ".bytes");
  fs::remove(out);
  std::string host = std::string(ORN_SOURCE_DIR) + "/tests/e2e/recorder.sh " +
                     test::Tmux::quote(out.string()) + " " + test::Tmux::quote(ph.host_says);
  test::Tmux t(std::string(ORN_BINARY) + " --com1 " + test::Tmux::quote("exec:" + host));
  ASSERT_TRUE(test::leave_startup(t)) << t.capture();
  ASSERT_TRUE(t.wait_for("READY")) << t.capture();
  std::string all;
  for (const Key& k : ph.keys) {
    t.keys(k.tmux);
    all += k.bytes;
    std::string got = wait_for_bytes(out, all.size());
    ASSERT_EQ(printable(got), printable(all)) << "after " << k.tmux;
  }
  // A last key shows that nothing more came after the keys that send nothing.
  t.keys("-l .");
  EXPECT_EQ(printable(wait_for_bytes(out, all.size() + 1)), printable(all + "."));
  fs::remove_all(dir);
}

const std::string kCsi = "\x1b[", kSs3 = "\x1bO";

// Level 200, numeric keypad, normal cursor keys, 7-bit introducers.
const Phase kStart = {
    "start",
    "",
    {
        {"-l a", "a"},          {"-l Z", "Z"},          {"Enter", "\r"},
        {"Tab", "\t"},          {"C-a", "\x01"},        {"BSpace", "\x7f"},
        {"Up", kCsi + "A"},     {"Down", kCsi + "B"},   {"Right", kCsi + "C"},
        {"Left", kCsi + "D"},   {"F1", kSs3 + "P"},     {"F2", kSs3 + "Q"},
        {"F3", kSs3 + "R"},     {"F4", kSs3 + "S"},     {"Home", kCsi + "1~"},
        {"IC", kCsi + "2~"},    {"DC", kCsi + "3~"},    {"End", kCsi + "4~"},
        {"PPage", kCsi + "5~"}, {"NPage", kCsi + "6~"}, {"F6", kCsi + "17~"},
        {"F7", kCsi + "18~"},   {"F8", kCsi + "19~"},   {"F9", kCsi + "20~"},
        {"F10", kCsi + "21~"},  {"S-F1", kCsi + "23~"}, {"S-F4", kCsi + "26~"},
        {"S-F5", kCsi + "28~"}, {"S-F6", kCsi + "29~"}, {"S-F10", kCsi + "34~"},
        {"KP0", "0"},           {"KP1", "1"},           {"KP5", "5"},
        {"KP9", "9"},           {"KP.", "."},           {"KP-", "-"},
        {"KP*", ","},           {"KP+", "\r"},          {"KPEnter", "\r"},
        {"KP/", "/"},           {"Escape", "\x1b"},     {"-l q", "q"},
    },
};

// The host set DECKPAM and DECCKM.
const Phase kApplication = {
    "application",
    "\\033=\\033[?1h",
    {
        {"Up", kSs3 + "A"},
        {"Left", kSs3 + "D"},
        {"F1", kSs3 + "P"},
        {"KP0", kSs3 + "p"},
        {"KP5", kSs3 + "u"},
        {"KP9", kSs3 + "y"},
        {"KP.", kSs3 + "n"},
        {"KP-", kSs3 + "m"},
        {"KP*", kSs3 + "l"},
        {"KP+", kSs3 + "M"},
        {"KPEnter", "\r"},
        {"F7", kCsi + "18~"},
        {"Home", kCsi + "1~"},
    },
};

// The host chose 8-bit introducers.
const Phase kEightBit = {
    "eight_bit",
    "\\033 G",
    {
        {"Up",
         "\x9b"
         "A"},
        {"F1",
         "\x8f"
         "P"},
        {"Home",
         "\x9b"
         "1~"},
        {"F6",
         "\x9b"
         "17~"},
        {"KP5", "5"},
        {"-l a", "a"},
    },
};

// The host chose level 100 with DECSCL 61.
const Phase kLevel100 = {
    "level100",
    "\\033[61\"p",
    {
        {"Home", ""},
        {"F6", ""},
        {"F7", kCsi + "D"},
        {"F10", kCsi + "B"},
        {"S-F1", "\x1b"},
        {"S-F2", "\x08"},
        {"S-F3", "\n"},
        {"S-F4", ""},
        {"F1", kSs3 + "P"},
        {"Up", kCsi + "A"},
    },
};

// The host entered VT52 mode (DECANM) and then its keypad mode (ESC =).
const Phase kVt52 = {
    "vt52",
    "\\033[?2l\\033=",
    {
        {"Up",
         "\x1b"
         "A"},
        {"Down",
         "\x1b"
         "B"},
        {"Right",
         "\x1b"
         "C"},
        {"Left",
         "\x1b"
         "D"},
        {"F1", "\x1bP"},
        {"F4", "\x1bS"},
        {"KP5", "\x1b?u"},
        {"KP-", "\x1b?m"},
        {"KP+", "\x1b?M"},
        {"F7",
         "\x1b"
         "D"},
        {"F10",
         "\x1b"
         "B"},
        {"Home", ""},
        {"NPage", ""},
        {"-l a", "a"},
    },
};

INSTANTIATE_TEST_SUITE_P(Phases, HostKeys,
                         ::testing::Values(kStart, kApplication, kEightBit, kLevel100, kVt52),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orn
