// The keyboard map's last page: ORN's own keys, which never reach the
// host, one line each, from a table.
#include <cstring>

#include "keyboard/keymap_screens.h"

namespace orn {

namespace {

struct OwnKey {
  const char* key;
  const char* what;
};

constexpr OwnKey kOwnKeys[] = {
    {"Alt-X", "the square menu: Exit, Suspend, DOS, Help"},
    {"Alt-F", "the File menu: transfers, upload, capture, image"},
    {"Alt-S", "Settings: Terminal, Communications, keys, files"},
    {"Alt-M", "the Modem menu: Dial, Script, Hangup, Number"},
    {"Alt-H", "help"},
    {"Alt-K", "this keyboard map"},
    {"Alt-L", "the status line on or off"},
    {"Alt-P", "AutoPrint on or off (with a printer)"},
    {"Alt-T", "a time stamp on each received line, on or off"},
    {"Alt-V", "the hex view of received bytes, and back"},
    {"Alt-E", "local echo on or off"},
    {"Alt-N", "Enter sends CR or LF"},
    {"Alt-B", "Backspace sends DEL or BS"},
    {"Ctrl-Q", "sends the keys a device's XOFF holds back"},
    {"Shift-PgUp", "the scrollback"},
};

// The column of key names: "Shift-PgUp" has 10 characters and gets 3 blanks. A name longer than 13
// would make the unsigned subtraction below wrap to a huge count.
constexpr int kKeyWidth = 13;

}  // namespace

std::array<std::string, kKeymapLines> own_keys_page() {
  std::array<std::string, kKeymapLines> lines;
  for (std::string& l : lines) l.assign(kKeymapWidth, ' ');
  // Row 0 stays blank, the 15 keys take rows 1 to 15, row 16 is skipped and the notes take 17 and
  // 18. With 21 lines, two more keys fit before the notes would be written past the array.
  int y = 1;
  for (const OwnKey& k : kOwnKeys) {
    std::string text =
        std::string(k.key) + std::string(kKeyWidth - std::strlen(k.key), ' ') + k.what;
    // Overwrites as many blanks as the text is long, so the width holds; a text over 65 characters
    // makes the line grow, which the final resize cuts back.
    lines[y++].replace(2, text.size(), text);
  }
  const char* notes[] = {"timestamps=screen, log or both in the configuration file stamps",
                         "the screen's lines, the capture log's or both from the start."};
  y++;
  for (const char* n : notes) lines[y++].replace(2, std::strlen(n), n);
  for (std::string& l : lines) l.resize(kKeymapWidth);  // nothing past the frame
  return lines;
}

}  // namespace orn
