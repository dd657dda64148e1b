// The phone list of Make Config File, five numbers a page.  Emptying an
// entry deletes it and moves the later ones up, so the list never has
// gaps; the number that moved into its place is edited next.
#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "ui/screen.h"
#include "ui/settings_edit.h"
#include "ui/windows.h"

namespace orn {

namespace {

constexpr int kEntries = 10;
enum class PageEnd { kDone, kEsc };

void show_page(Context& ctx, int first) {
  char label[8];
  for (int i = 0; i < 5; ++i) {
    std::snprintf(label, sizeof label, "%d:", first + i + 1);
    show_field(ctx, page_row(i), 10, label, 3);
    show_field(ctx, page_row(i), 15, ctx.settings.phone_numbers[first + i], 40);
  }
}

void delete_entry(Context& ctx, int i) {
  auto& n = ctx.settings.phone_numbers;
  for (int j = i; j + 1 < kEntries; ++j) std::memcpy(n[j], n[j + 1], sizeof n[j]);
  n[kEntries - 1][0] = 0;
}

PageEnd edit_page(Context& ctx, int first) {
  show_page(ctx, first);
  auto& n = ctx.settings.phone_numbers;
  for (int i = first; i < first + 5;) {
    if (!edit_field(ctx, page_row(i - first), 15, n[i], sizeof n[i], 40)) return PageEnd::kEsc;
    if (n[i][0]) {
      ++i;
      continue;
    }
    delete_entry(ctx, i);
    show_page(ctx, first);
    if (!n[i][0]) break;
  }
  return PageEnd::kDone;
}

}  // namespace

void edit_phone_numbers(Context& ctx) {
  bool colour = colour_display(ctx);
  set_colour(ctx, colour ? 0 : 7, colour ? 14 : 0);
  int w = win_open(ctx, 3, 7, 25, 59, 0);
  if (w < 0) return;
  write_text_at(ctx, 3, 8, "Phone Numbers");
  draw_page_boxes(ctx);
  if (edit_page(ctx, 0) == PageEnd::kDone && ctx.settings.phone_numbers[4][0]) {
    pause_quarters(ctx, 1);
    edit_page(ctx, 5);
  }
  win_close(ctx, w);
}

}  // namespace orn
