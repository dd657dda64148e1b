/*
 * Keeps the state a BIOS would: cursor, code-point plane, keyboard buffer and time of day. Keys
 * enter through bios_keyboard, which runs as an interrupt vector, and wait in a ring until
 * take_key removes them. The plane is reached through a row map, so scrolling whole rows reorders
 * map entries instead of copying cells.
 */
#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/bios_video.h"

namespace orn {

void Platform::bios_set_cursor(int row, int col) {
  cur_row_ = row < 0 ? 0 : (row > kScreenRows - 1 ? kScreenRows - 1 : row);
  cur_col_ = col < 0 ? 0 : (col > kScreenCols - 1 ? kScreenCols - 1 : col);
}

void Platform::bios_set_cursor_shape(uint8_t start, uint8_t end) {
  cur_start_ = start;
  cur_end_ = end;
}

// The page and its plane are cleared together, so no old character can reappear when the same byte
// and attribute are written again.
void Platform::bios_set_mode(int mode) {
  display_.current_mode = mode;
  bios_scroll(video_, 0, 0, kScreenRows - 1, kScreenCols - 1, 0, 0x07, false);
  plane_scroll(0, 0, kScreenRows - 1, kScreenCols - 1, 0, false);
  bios_set_cursor(0, 0);
}

void Platform::plane_scroll(int top, int left, int bottom, int right, int lines, bool down) {
  top = std::max(top, 0), left = std::max(left, 0);
  bottom = std::min(bottom, kScreenRows - 1), right = std::min(right, kScreenCols - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  // A count of zero or less, or one that covers the whole window, becomes 0, which blanks it all.
  if (lines <= 0 || lines >= height) lines = 0;
  const size_t width = static_cast<size_t>(right - left + 1) * sizeof(PlaneCell);
  // A blank plane cell is all zero bytes.
  auto blank = [&](int row) { std::memset(static_cast<void*>(plane_row(row) + left), 0, width); };
  if (lines == 0) {
    for (int r = top; r <= bottom; ++r) blank(r);
    return;
  }
  // The map stays a permutation of the 25 rows, so no two screen rows share storage. Scrolling
  // rows 0 to 24 up by one moves the first entry to the end, and row 24 is then blanked.
  if (left == 0 && right == kScreenCols - 1) {
    // The rows that come in are the ones that went out, blanked.
    uint8_t* first = plane_map_ + top;
    uint8_t moved[kScreenRows];
    const size_t kept = static_cast<size_t>(height - lines), gone = static_cast<size_t>(lines);
    if (down) {
      std::memcpy(moved, first + kept, gone);
      std::memmove(first + gone, first, kept);
      std::memcpy(first, moved, gone);
    } else {
      std::memcpy(moved, first, gone);
      std::memmove(first, first + gone, kept);
      std::memcpy(first + kept, moved, gone);
    }
    for (int r = down ? top : bottom - lines + 1, i = 0; i < lines; ++i, ++r) blank(r);
    return;
  }
  // Part of a row cannot be remapped, so its cells are copied. Upward scrolls go from the top and
  // downward ones from the bottom, so each row is read before it is overwritten.
  if (!down) {
    for (int r = top; r <= bottom - lines; ++r)
      std::memmove(plane_row(r) + left, plane_row(r + lines) + left, width);
    for (int r = bottom - lines + 1; r <= bottom; ++r) blank(r);
  } else {
    for (int r = bottom; r >= top + lines; --r)
      std::memmove(plane_row(r) + left, plane_row(r - lines) + left, width);
    for (int r = top; r < top + lines; ++r) blank(r);
  }
}

bool Platform::key_ready(KeyCode& key) const {
  if (kb_head_ == kb_tail_) return false;
  key = kb_buf_[kb_head_];
  return true;
}

// Returns 0 on an empty buffer and then leaves key_text_ as the previous key set it.
KeyCode Platform::take_key() {
  if (kb_head_ == kb_tail_) return 0;
  KeyCode k = kb_buf_[kb_head_];
  key_text_ = kb_text_[kb_head_];
  kb_head_ = (kb_head_ + 1) % 16;
  return k;
}

void Platform::push_key(KeyCode k, uint32_t text) {
  // One slot stays free to tell full from empty, so 16 slots hold 15 keys: with head 0 and tail
  // 15, the next key is dropped.
  int next = (kb_tail_ + 1) % 16;
  if (next == kb_head_) {  // buffer full: the BIOS beeps and drops it
    beep();
    return;
  }
  kb_buf_[kb_tail_] = k;
  kb_text_[kb_tail_] = text;
  kb_tail_ = next;
}

// What the ROM does with a keyboard interrupt: lock keys toggle their shift
// flags, other presses with a KeyCode enter the buffer.
void Platform::bios_keyboard(void* self) {
  auto* p = static_cast<Platform*>(self);
  uint8_t scan = p->kbd_scan_;
  bool release = (scan & 0x80) != 0;
  uint8_t code = scan & 0x7F;
  // Releases change nothing here. A lock key only toggles its flag and never enters the buffer,
  // even with a KeyCode pending.
  if (!release) {
    if (code == 0x3A)
      p->shift_flags_ ^= kShiftCaps;
    else if (code == 0x45)
      p->shift_flags_ ^= kShiftNum;
    else if (code == 0x46)
      p->shift_flags_ ^= kShiftScroll;
    else if (p->kbd_pending_key_)
      p->push_key(p->kbd_pending_key_, p->kbd_pending_text_);
  }
}

// Only the separators change; a drive letter or the case of the name passes through.
std::string Platform::dos_path(const std::string& name) const {
  std::string p = name;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::string Platform::getenv(const std::string& name) const {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

int Platform::local_minutes() {
  // The clock runs at 1193182 / 65536 ticks per second. The product needs 64 bits: 65544 ticks
  // give 3600 seconds, minute 60, while 65543 still give minute 59.
  uint64_t seconds = static_cast<uint64_t>(tick_count()) * 65536 / 1193182;
  return static_cast<int>(seconds / 60 % 1440);
}

uint32_t Platform::local_millis() {
  uint64_t millis = static_cast<uint64_t>(tick_count()) * 65536000 / 1193182;
  return static_cast<uint32_t>(millis % (24ull * 60 * 60 * 1000));
}

int Platform::run_command(const std::string& command) { return -1; }

}  // namespace orn
