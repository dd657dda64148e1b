// The File pull-down: a Send and a Receive item for each row of the
// protocol table, then text upload, the log file and the screen image.
// ui/ cannot reach transfer/, so the rows come through the context's
// commands (their names and numbers) and each transfer item runs the one
// transfer command; a fifth protocol shows here without an edit.  A
// protocol's first letter only moves the highlight between its Send and
// Receive items; the other letters act.
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/context.h"
#include "platform/key_codes.h"
#include "ui/menus_pulldown.h"
#include "ui/screen.h"

namespace orn {

namespace {

constexpr int kTop = 2, kLeft = 5, kRight = 22;
constexpr int kItemWidth = kRight - kLeft - 1;
// Rows 2 to 24 hold a window of at most 20 items.
constexpr int kMostProtocols = 8;

// Items 2n and 2n+1 are row n's Send and Receive.
After transfer_item(Context& ctx, PullDownRun& run) {
  int protocol = 0;
  if (!ctx.commands.transfer_protocol_name(run.current / 2, protocol)) return After::kStay;
  run.close_and_pause();
  if (ctx.commands.transfer) ctx.commands.transfer(ctx, protocol, run.current % 2 == 0);
  return After::kLeave;
}

After text_upload_item(Context& ctx, PullDownRun& run) {
  run.close_and_pause();
  run.restore_cursor();
  if (ctx.commands.text_upload) ctx.commands.text_upload(ctx);
  run.remember_cursor();
  return After::kLeave;
}

// Capture starts or stops over the open pull-down.
After log_file(Context& ctx, PullDownRun& run) {
  if (ctx.commands.capture_toggle) ctx.commands.capture_toggle(ctx);
  run.close_and_pause();
  return After::kLeave;
}

After screen_image_item(Context& ctx, PullDownRun& run) {
  run.close_and_pause();
  if (ctx.commands.screen_image) ctx.commands.screen_image(ctx);
  return After::kLeave;
}

struct ToolItem {
  const char* text;
  ItemAction action;
  uint8_t scan;  // its letter
};

constexpr ToolItem kTools[] = {
    {" Text Upload    ", &text_upload_item, 0x14},
    {" Log File       ", &log_file, 0x26},
    {" Screen Image   ", &screen_image_item, 0x1F},
};

std::string item_text(const char* protocol, const char* direction) {
  std::string text = std::string(" ") + protocol + " " + direction;
  text.resize(kItemWidth, ' ');
  return text;
}

// The pull-down of this moment's protocol table; the texts live as long
// as it does.
struct FileMenu {
  std::vector<std::string> texts;
  std::vector<MenuItem> items;
  std::vector<MenuLetter> letters;
  PullDown menu{};

  explicit FileMenu(Context& ctx) {
    int protocol = 0;
    const char* name = nullptr;
    std::vector<uint8_t> protocol_scans;
    for (int i = 0; i < kMostProtocols && ctx.commands.transfer_protocol_name &&
                    (name = ctx.commands.transfer_protocol_name(i, protocol));
         ++i) {
      texts.push_back(item_text(name, "Send"));
      texts.push_back(item_text(name, "Receive"));
      protocol_scans.push_back(letter_scan(name[0]));
    }
    for (const std::string& t : texts) items.push_back({t.c_str(), &transfer_item});
    for (size_t i = 0; i < protocol_scans.size(); ++i)
      if (protocol_scans[i]) letters.push_back({protocol_scans[i], static_cast<int>(2 * i), true});
    for (const ToolItem& t : kTools) {
      letters.push_back({t.scan, static_cast<int>(items.size())});
      items.push_back({t.text, t.action});
    }
    int bottom = kTop + static_cast<int>(items.size()) + 3;
    menu = PullDown{" File ", 6,     kTop,    kLeft,       bottom,
                    kRight,   items, letters, keys::kAltX, keys::kAltS};
  }
};

}  // namespace

KeyCode file_menu(Context& ctx) {
  FileMenu m(ctx);
  return run_pulldown(ctx, m.menu);
}

}  // namespace orn
