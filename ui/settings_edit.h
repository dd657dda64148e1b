// Text editing shared by the Function Keys editor and Make Config File:
// one field edited in place with line_edit, and the five boxes of a page.
#pragma once

#include <cstddef>
#include <string>

namespace orn {

struct Context;

// Edits `text` at (row, col), at most `limit` bytes in a field of `width`
// columns (a longer text scrolls), pre-filled with what it holds.  False
// on Esc.
bool edit_text(Context& ctx, int row, int col, std::string& text, size_t limit, int width);
// The same for a fixed field of `cap` bytes (the text cut to fit); the
// field is `limit` columns wide unless `width` says otherwise.
bool edit_field(Context& ctx, int row, int col, char* field, size_t cap, int limit, int width = 0);
// Shows `text` as "%-Ns" at (row, col) in the current colour.
void show_field(Context& ctx, int row, int col, const char* text, int width);

// The five single-line boxes of a page, rows 5-7 ... 21-23, columns 14-55;
// the text row of box i is 6 + 4 * i.
void draw_page_boxes(Context& ctx);
constexpr int page_row(int i) { return 6 + 4 * i; }

// The "Phone Numbers" window of Make Config File.
void edit_phone_numbers(Context& ctx);
// What Make Config File does to a typed file name: its case kept, ".VT".
std::string config_file_name(const std::string& typed);

}  // namespace orn
