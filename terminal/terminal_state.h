// The terminal's program-wide records: the screen state, the character
// sets, the parser's saved cursor and prefixes, the compatibility level,
// the keyboard modes and the printer modes.  The screen itself is the video
// page; nothing here copies it (the scrollback holds only what has left it).
#pragma once

#include <cstdint>

#include "terminal/scrollback.h"
#include "terminal/vt_parser.h"

namespace orn {

struct TerminalState {
  uint16_t pending_wrap = 0;
  uint16_t columns = 80;
  uint16_t hidden_column = 0;
  uint16_t top_margin = 1, bottom_margin = 24;
  uint8_t origin_mode = 0;
  uint8_t insert_mode = 0;
  uint8_t newline_mode = 0;
  uint8_t reverse_screen = 0;
  uint8_t cursor_visible = 1;
  uint8_t sgr_flags = 0;  // bit 0 reverse, 1 bold, 2 blink, 3 underline
  uint16_t text_fg = 7, text_bg = 0;
  uint8_t tab_stops[80]{};
  uint8_t line_width[24]{};
  uint8_t* protect_map = nullptr;  // 1920 bytes, allocated at start-up
  // A line feed began a line on BIOS row `stamp_row`: its time stamp goes
  // before what the host writes next, while the cursor is still there.
  uint8_t stamp_due = 0;
  uint8_t stamp_row = 0;
  // Outlives a reset of the rest: what scrolled off is still history.
  Scrollback scrollback;
};

enum CharsetId : uint8_t {
  kSetAscii = 0,
  kSetGraphics = 1,
  kSetSupplemental = 2,
  kSetNational = 3
};

struct CharsetState {
  uint8_t g_sets[4] = {kSetAscii, kSetGraphics, kSetSupplemental, kSetNational};
  uint16_t gl_index = 0;
  uint16_t gr_index = 2;
  uint8_t active_table[256]{};
};

struct SavedCursor {
  int line = 1, column = 1;
  uint8_t sgr_flags = 0;
  uint16_t gl_index = 0, gr_index = 2;
  uint8_t g_sets[4] = {kSetAscii, kSetGraphics, kSetSupplemental, kSetNational};
  uint8_t autowrap = 1;
  uint8_t origin_mode = 0;
  uint8_t saved = 0;
};

// A ZMODEM sender's first header after a CAN, matched across runs: how
// many of its bytes have been seen (and held back from the screen), and
// until when the rest may come.
struct ZmodemWatch {
  uint8_t matched = 0;
  uint8_t armed = 0;
  uint32_t deadline = 0;
};

struct ParserState {
  VtParser vt;
  // The parameters and final of the sequence being acted on.
  VtParams params;
  uint8_t final = 0;
  // Set by the handlers that switch AutoPrint or printer controller mode:
  // such a sequence is never copied to the printer.
  uint8_t printer_switched = 0;
  SavedCursor saved;
  char csi_prefix[3] = {0x1B, '[', 0};
  char ss3_prefix[3] = {0x1B, 'O', 0};
  ZmodemWatch zmodem;
  // A full reset asked for the configuration to be read again; the main
  // loop does that between runs.
  uint8_t reread_wanted = 0;
};

struct LevelState {
  uint16_t saved_level = 0;
  uint8_t vt200_mode = 2;
  uint8_t seven_bit_controls = 1;
};

struct KeyboardModes {
  uint8_t local_echo = 0;
  uint8_t keypad_application = 0;
  uint8_t cursor_keys_application = 0;
};

struct PrinterState {
  uint8_t auto_print = 0;
  uint8_t print_control = 0;
  uint16_t print_form_feed = 0;
  uint16_t print_region_only = 0;
  // The printer stream's buffer; written out when full or flushed.
  uint8_t buffer[512]{};
  uint16_t buffered = 0;
};

}  // namespace orn
