// The help viewer: a menu window of topics; Enter opens a full-screen page
// window over it and pages through the topic with PgDn until its last
// page, where Esc goes back to the menu.  The file stays open while the
// viewer runs and is rewound for each topic.
#include "tools/help_viewer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/context.h"
#include "platform/host_files.h"
#include "tools/help_file.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace orn {

namespace {

// `item` is the menu text, padded to 24 characters to fill columns 6 to 29 between the frames;
// `header` is what the reader looks for in the help file, so it must match a line there apart from
// case.
struct Topic {
  const char* item;
  const char* header;
};

constexpr Topic kTopics[] = {
    {" Exit/Suspend Program   ", "Exit/Suspend Program"},
    {" DOS Shell              ", "DOS Shell"},
    {" Kermit Uploads         ", "Kermit Uploads"},
    {" Kermit Downloads       ", "Kermit Downloads"},
    {" X/Y/Zmodem Uploads     ", "X/Y/Zmodem Uploads"},
    {" X/Y/Zmodem Downloads   ", "X/Y/Zmodem Downloads"},
    {" Text File Upload       ", "Text File Upload"},
    {" Log File               ", "Log File"},
    {" Capture Screen Image   ", "Capture Screen Image"},
    {" Terminal Setup         ", "Terminal Setup"},
    {" Communications Setup   ", "Communications Setup"},
    {" Function Key Setup     ", "Function Key Setup"},
    {" Make Config File       ", "Make Config File"},
    {" Load Config File       ", "Load Config File"},
    {" Automatic Dialing      ", "Automatic Dialing"},
    {" Login Scripts          ", "Login Scripts"},
    {" Modem Hangup           ", "Modem Hangup"},
    {" Phone Number Selection ", "Phone Number Selection"},
};
// Topics take rows 5 to 22 of a menu window that ends at row 24, so a longer table soon needs a
// taller window.
constexpr int kTopicCount = sizeof kTopics / sizeof kTopics[0];

// Page text runs from column 2 up to the frame at column 80.
constexpr int kPageTextWidth = 78;

// Key code 0, no keyboard left, counts as Esc, which lets the menu loop end instead of spinning.
uint8_t scan_of(KeyCode k) { return k == 0 ? key_scan(keys::kEsc) : key_scan(k); }

// Tests by opening under the help file's own rules, so a file that open_own_file refuses counts as
// absent and the search goes on to the next place.
bool file_exists(Context& ctx, const std::string& name) {
  std::FILE* f = open_own_file(ctx.plat.dos_path(name), OwnFile::kHelp);
  if (f) std::fclose(f);
  return f != nullptr;
}

void text_at(Context& ctx, int row, int col, const char* text, int fg, int bg) {
  set_colour(ctx, fg, bg);
  write_text_at(ctx, row, col, text);
}

struct HelpMenu {
  Context& ctx;
  int fg, bg;
  int window = -1;
  int current = 0;

  // The current item is drawn with the two colours swapped.
  void draw_item(int i) {
    bool on = i == current;
    text_at(ctx, 5 + i, 6, kTopics[i].item, on ? bg : fg, on ? fg : bg);
  }
  void draw_title() { text_at(ctx, 3, 7, "ORN Help Menu", fg, bg); }
  void open() {
    set_colour(ctx, fg, bg);
    window = win_open(ctx, 3, 5, 24, 30, 0);
    draw_title();
    for (int i = 0; i < kTopicCount; ++i) draw_item(i);
  }
  void move_to(int i) {
    int old = current;
    // `current` changes before either item is drawn, because draw_item picks the highlight from
    // it. Callers wrap the index: down from 17 gives 18 % 18 = 0, up from 0 gives 17.
    current = i;
    draw_item(old);
    draw_item(i);
  }
};

// Waits for `scan`; false when the keyboard has gone away.
bool wait_for(Context& ctx, uint8_t scan) {
  for (;;) {
    KeyCode k = kbd_get_key(ctx);
    // Tested before scan_of, which would turn 0 into Esc and make a lost keyboard look like the
    // awaited key.
    if (k == 0) return false;
    if (scan_of(k) == scan) return true;
  }
}

void show_page(Context& ctx, const HelpPage& page, int fg, int bg) {
  char shown[kPageTextWidth + 1];
  for (int i = 0; i < page.count; ++i) {
    // A page line may hold 80 characters; the copy is cut to 78, columns 2 to 79, to spare the
    // frame.
    std::snprintf(shown, sizeof shown, "%s", page.lines[i]);
    text_at(ctx, 3 + i, 2, shown, fg, bg);
  }
  // Both prompts are 24 characters long, so the last page's covers all of the one before it.
  text_at(ctx, 25, 3,
          page.last ? "Press <Esc> to Exit\xCD\xCD\xCD\xCD\xCD" : "Press <PgDn> to Continue", fg,
          bg);
}

void show_topic(Context& ctx, HelpReader& reader, HelpPage& page, const Topic& topic) {
  // Looked up before the window opens, so a missing topic gives a message over the menu. Success
  // leaves the reader just past the header, where read_page starts.
  if (!reader.find_topic(topic.header)) {
    message_box(ctx, "Unable to Find Help Text!");
    return;
  }
  bool colour = colour_display(ctx);
  int fg = colour ? 0 : 7, bg = colour ? 3 : 0;
  set_colour(ctx, fg, bg);
  int w = win_open(ctx, 1, 1, 25, 80, 0);
  text_at(ctx, 1, 3, topic.header, fg, bg);
  pause_quarters(ctx, 1);
  for (;;) {
    reader.read_page(page);
    show_page(ctx, page, fg, bg);
    // A last page leaves without waiting for PgDn. A lost keyboard leaves with `last` still false,
    // which skips the wait for Esc below.
    if (page.last || !wait_for(ctx, key_scan(keys::kPgDn))) break;
    // Without this a shorter page would leave lines of the previous one beneath it.
    win_clear(ctx, w);
  }
  if (page.last) wait_for(ctx, key_scan(keys::kEsc));
  win_close(ctx, w);
}

}  // namespace

std::string help_file_path(Context& ctx, const std::string& installed_dir) {
  if (!ctx.vtdir.empty() && file_exists(ctx, ctx.vtdir + "\\orn.hlp"))
    return ctx.plat.dos_path(ctx.vtdir + "\\orn.hlp");
  // With no installed folder the plain name is returned even when the file is absent; the caller's
  // open then fails and reports it.
  if (file_exists(ctx, "orn.hlp") || installed_dir.empty()) return ctx.plat.dos_path("orn.hlp");
  // Not probed here, and already a host path, so it does not go through dos_path.
  return installed_dir + "/orn.hlp";
}

// Beside the program (its build folder), else in its installed prefix's
// data folder (PREFIX/bin/orn reads PREFIX/share/orn), else the source tree.
std::string installed_help_dir(Context& ctx) {
  std::string dir = ctx.plat.program_dir();
  if (!dir.empty()) {
    // Normalizing works on the text alone, so the folder need not exist; the loop below finds out
    // whether it holds the file.
    std::string data = std::filesystem::path(dir + "/" ORN_HELP_FROM_BIN).lexically_normal();
    for (const std::string& place : {dir, data})
      if (file_exists(ctx, place + "/orn.hlp")) return place;
  }
  return ORN_DATADIR;
}

std::string help_file_path(Context& ctx) { return help_file_path(ctx, installed_help_dir(ctx)); }

void help_viewer(Context& ctx, const std::string& installed_dir) {
  // Taken before anything is drawn, and put back on both ways out.
  int row = ctx.plat.cursor_row(), col = ctx.plat.cursor_col();
  HelpReader reader;
  std::string path = help_file_path(ctx, installed_dir), why;
  if (!reader.open(path, &why)) {
    // Only a missing file is "not found"; anything else is named.
    bool there = orn::file_exists(path);
    message_box(ctx, there ? ("orn.hlp: " + why).c_str() : "On-line Help File Not Found!");
    ctx.plat.bios_set_cursor(row, col);
    return;
  }
  // One page buffer, 21 lines of 81 bytes, serves every topic; read_page resets its count and
  // `last` each time.
  auto page = std::make_unique<HelpPage>();
  bool colour = colour_display(ctx);
  HelpMenu menu{ctx, colour ? 10 : 0, colour ? 0 : 7};
  menu.open();
  pause_quarters(ctx, 1);
  for (;;) {
    uint8_t scan = scan_of(kbd_get_key(ctx));
    if (scan == key_scan(keys::kEsc)) break;
    if (scan == key_scan(keys::kDown))
      menu.move_to((menu.current + 1) % kTopicCount);
    else if (scan == key_scan(keys::kUp))
      menu.move_to((menu.current + kTopicCount - 1) % kTopicCount);
    else if (scan == key_scan(keys::kEnter) || scan == key_scan(keys::kKeypadPlus)) {
      // Returns at the topic's end or when the keyboard is lost; in the latter case the next key
      // read here decides whether the menu closes too.
      show_topic(ctx, reader, *page, kTopics[menu.current]);
      menu.draw_title();
    }
  }
  win_close(ctx, menu.window);
  ctx.plat.bios_set_cursor(row, col);
}

void help_viewer(Context& ctx) { help_viewer(ctx, installed_help_dir(ctx)); }

}  // namespace orn
