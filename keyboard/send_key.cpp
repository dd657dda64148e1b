// PC keys become DEC keyboard sequences: F1-F4 are PF1-PF4, the numeric
// keypad is the DEC keypad, the gray keys are the cursor and editing
// keys, F6-F10 and Shift-F1..F10 are F6-F20, Alt-F1..F10 send the user's
// strings.  What a key sends depends on the level, the keypad and cursor
// modes and the 7/8-bit prefixes; the tables below hold it.
#include "keyboard/send_key.h"

#include <cstring>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "serial/comm.h"
#include "terminal/terminal.h"
#include "terminal/terminal_state.h"
#include "ui/display_state.h"
#include "ui/screen.h"
#include "ui/status_line.h"

namespace orn {

namespace {

using namespace keys;

enum class Prefix : uint8_t { kCsi, kSs3, kEsc };

struct Seq {
  Prefix prefix;
  const char* tail;
};

void send_formatted(Context& ctx, Seq s);

// --- cursor keys and the F7..F10 arrows below level 200
struct Arrow {
  KeyCode key;
  char final;
};
constexpr Arrow kArrows[] = {{kUp, 'A'}, {kDown, 'B'}, {kRight, 'C'}, {kLeft, 'D'}};
constexpr Arrow kArrowFkeys[] = {{kF7, 'D'}, {kF8, 'C'}, {kF9, 'A'}, {kF10, 'B'}};

// --- PF keys
constexpr Arrow kPfKeys[] = {{kF1, 'P'}, {kF2, 'Q'}, {kF3, 'R'}, {kF4, 'S'}};

// --- numeric keypad: application final, numeric-mode byte (0: enter_code)
struct Keypad {
  KeyCode key;
  char app;
  char numeric;
};
constexpr Keypad kKeypad[] = {
    {kKeypad0, 'p', '0'},    {kKeypad1, 'q', '1'},   {kKeypad2, 'r', '2'},
    {kKeypad3, 's', '3'},    {kKeypad4, 't', '4'},   {kKeypad5, 'u', '5'},
    {kKeypad6, 'v', '6'},    {kKeypad7, 'w', '7'},   {kKeypad8, 'x', '8'},
    {kKeypad9, 'y', '9'},    {kKeypadDot, 'n', '.'}, {kKeypadMinus, 'm', '-'},
    {kKeypadStar, 'l', ','}, {kKeypadPlus, 'M', 0},
};

// --- VT200 editing keys and function keys: CSI n ~ at level 200
struct Tilde {
  KeyCode key;
  const char* code;
};
constexpr Tilde kLevel200[] = {
    {kHome, "1"},      {kIns, "2"},      {kDel, "3"},      {kEnd, "4"},      {kPgUp, "5"},
    {kPgDn, "6"},      {kF6, "17"},      {kF7, "18"},      {kF8, "19"},      {kF9, "20"},
    {kF10, "21"},      {kShiftF1, "23"}, {kShiftF2, "24"}, {kShiftF3, "25"}, {kShiftF4, "26"},
    {kShiftF5, "28"},  {kShiftF6, "29"}, {kShiftF7, "31"}, {kShiftF8, "32"}, {kShiftF9, "33"},
    {kShiftF10, "34"},
};
// Keys that exist only at level 200 and send nothing below it.
constexpr KeyCode kOnly200[] = {kHome,    kIns,     kDel,     kEnd,     kPgUp,
                                kPgDn,    kF6,      kShiftF4, kShiftF5, kShiftF6,
                                kShiftF7, kShiftF8, kShiftF9, kShiftF10};
// Shift-F1..F3 below level 200: single bytes, not echoed.
constexpr Keypad kLowShiftF[] = {
    {kShiftF1, 0, ascii::kEsc}, {kShiftF2, 0, ascii::kBs}, {kShiftF3, 0, ascii::kLf}};

// A decoded string is never longer than its text.
constexpr size_t kFunctionKeyBytes = sizeof(SessionSettings::function_keys[0]);

template <typename T, size_t N>
const T* find(const T (&table)[N], KeyCode k) {
  for (const T& e : table)
    if (e.key == k) return &e;
  return nullptr;
}

bool contains(KeyCode k) {
  for (KeyCode c : kOnly200)
    if (c == k) return true;
  return false;
}

int level(const Context& ctx) {
  uint8_t l = ctx.settings.terminal_level;
  return l == 52 || l == 200 ? l : 100;
}

void send_one(Context& ctx, uint8_t b, bool echo) {
  comm_send_byte(ctx, b);
  if (echo && ctx.kbd.local_echo) echo_local(ctx, b);
}

void send_formatted(Context& ctx, Seq s) {
  char buf[10];
  const char* p = s.prefix == Prefix::kCsi   ? ctx.parser.csi_prefix
                  : s.prefix == Prefix::kSs3 ? ctx.parser.ss3_prefix
                                             : "\x1b";
  size_t n = std::strlen(p);
  std::memcpy(buf, p, n);
  size_t t = std::strlen(s.tail);
  if (n + t > sizeof buf - 1) t = sizeof buf - 1 - n;
  std::memcpy(buf + n, s.tail, t);
  buf[n + t] = 0;
  comm_send_string(ctx, buf);
  if (ctx.kbd.local_echo)
    for (size_t i = 0; buf[i]; ++i) echo_local(ctx, static_cast<uint8_t>(buf[i]));
}

void send_arrow(Context& ctx, char final) {
  char tail[2] = {final, 0};
  if (level(ctx) == 52)
    send_formatted(ctx, {Prefix::kEsc, tail});
  else
    send_formatted(ctx, {ctx.kbd.cursor_keys_application ? Prefix::kSs3 : Prefix::kCsi, tail});
}

void send_keypad(Context& ctx, const Keypad& k) {
  if (ctx.kbd.keypad_application) {
    char tail[3] = {'?', k.app, 0};
    if (level(ctx) == 52)
      send_formatted(ctx, {Prefix::kEsc, tail});
    else
      send_formatted(ctx, {Prefix::kSs3, tail + 1});
    return;
  }
  send_one(ctx, k.numeric ? static_cast<uint8_t>(k.numeric) : ctx.settings.enter_code, true);
}

void hold(Context& ctx) {
  int line, col;
  get_cursor(ctx, line, col);
  cursor_hide(ctx);
  int fg = 7, bg = 0;
  if (ctx.settings.status_line_on) {
    fg = 0;
    bg = ctx.display.video_mode == 3 ? 3 : 7;
  }
  set_screen_cursor(ctx, 1, 40);
  put_string(ctx, "(Hold)", fg, bg);
  set_cursor(ctx, line, col);
  if (ctx.term.cursor_visible) cursor_show(ctx);
  kbd_get_key(ctx);
  cursor_hide(ctx);
  set_screen_cursor(ctx, 1, 40);
  put_string(ctx, "      ", fg, bg);
  set_cursor(ctx, line, col);
  draw_line_state(ctx);  // "(Hold)" stood in the line's field
  if (ctx.term.cursor_visible) cursor_show(ctx);
}

// Ctrl-Backspace (or Ctrl-H) sends the other Backspace code.  The key says
// so itself: by the time it is read, Ctrl may have been let go.
void send_backspace(Context& ctx, bool ctrl) {
  uint8_t b = ctx.settings.backspace_code;
  if (ctrl) b = b == ascii::kDel ? ascii::kBs : ascii::kDel;
  comm_send_byte(ctx, b);
  if (ctx.kbd.local_echo) echo_local(ctx, ascii::kBs);
}

// DEC Multinational is Latin-1 but for these: reserved there, or another
// character in that place.
constexpr uint8_t kNotMultinational[] = {0xA4, 0xA6, 0xA8, 0xAC, 0xAD, 0xAE, 0xAF, 0xB4, 0xB8,
                                         0xBE, 0xD0, 0xD7, 0xDD, 0xDE, 0xF0, 0xF7, 0xFD, 0xFE};

// A typed character comes as a PC code page byte.  Beyond ASCII it is sent
// in the set the terminal uses: the PC code page in IBM mode, DEC
// Multinational at level 200 in DEC mode; -1 where that set has no such
// character (and at the 7-bit levels in DEC mode).
int typed_byte(const Context& ctx, uint8_t c) {
  if (c < 0x80 || !ctx.settings.dec_charset) return c;
  if (ctx.settings.terminal_level != 200) return -1;
  uint32_t u = cp437_to_unicode(c);
  if (u == 0xFF) return 0xFD;  // y with diaeresis has its own place
  if (u < 0xA1 || u > 0xFE) return -1;
  for (uint8_t n : kNotMultinational)
    if (u == n) return -1;
  return static_cast<int>(u);
}

// The character a key typed beyond ASCII: the platform's text for the
// key last read when it is this key's, else the code page byte's.
uint32_t typed_char(const Context& ctx, KeyCode key) {
  uint32_t text = ctx.plat.key_text();
  if (key == kTextChar) return text;
  uint8_t c = key_char(key);
  if (text && unicode_to_cp437_high(text) == c) return text;
  return cp437_to_unicode(c);
}

// A UTF-8 host is sent the character's UTF-8 bytes.
void send_utf8(Context& ctx, KeyCode key) {
  uint32_t cp = typed_char(ctx, key);
  if (cp == 0) return;
  char bytes[4];
  size_t n = utf8_encode(cp, bytes);
  for (size_t i = 0; i < n; ++i) send_one(ctx, static_cast<uint8_t>(bytes[i]), true);
}

// Enter sends what the Terminal dialog's Enter Key says (CR or LF), as the
// keypad's + does; a CR is followed by LF in newline mode.
void send_enter(Context& ctx) {
  uint8_t code = ctx.settings.enter_code == ascii::kLf ? ascii::kLf : ascii::kCr;
  send_one(ctx, code, true);
  if (code == ascii::kCr && ctx.term.newline_mode) send_one(ctx, ascii::kLf, true);
}

// Keys whose meaning is fixed whatever the level; true when handled.
bool send_special(Context& ctx, KeyCode key) {
  if (key == kF5) {
    comm_send_break(ctx);
  } else if (key_char(key) == ascii::kXon && comm_release_tx(ctx)) {
    // The user's Ctrl-Q lets go of what the host's XOFF holds; it is not
    // sent, as it would reach a host that never stopped reading.
  } else if (key == kCtrlF1) {
    hold(ctx);
  } else if (key >= kAltF1 && key <= kAltF10) {
    send_function_string(ctx, ctx.settings.function_keys[(key - kAltF1) / kStep]);
  } else if (key == kBackspace || key == keys::kCtrlBackspace) {
    send_backspace(ctx, key == keys::kCtrlBackspace);
  } else if (key == kEnter) {
    send_enter(ctx);
  } else {
    return false;
  }
  return true;
}

// Function, editing and PF keys by level; true when handled.
bool send_function_key(Context& ctx, KeyCode key) {
  int lv = level(ctx);
  if (const Arrow* a = find(kPfKeys, key)) {
    char tail[2] = {a->final, 0};
    send_formatted(ctx, {lv == 52 ? Prefix::kEsc : Prefix::kSs3, tail});
    return true;
  }
  if (lv == 200) {
    if (const Tilde* t = find(kLevel200, key)) {
      char tail[4];
      std::strcpy(tail, t->code);
      std::strcat(tail, "~");
      send_formatted(ctx, {Prefix::kCsi, tail});
      return true;
    }
    return false;
  }
  if (const Arrow* a = find(kArrowFkeys, key)) {
    send_arrow(ctx, a->final);
    return true;
  }
  if (const Keypad* k = find(kLowShiftF, key)) {
    comm_send_byte(ctx, static_cast<uint8_t>(k->numeric));
    return true;
  }
  return contains(key);  // exists only at level 200: nothing to send
}

}  // namespace

void echo_local(Context& ctx, uint8_t b) { comm_echo_local(ctx, b); }

void send_function_string(Context& ctx, const char* text) {
  uint8_t bytes[kFunctionKeyBytes];
  size_t n = caret_decode(text, bytes, sizeof bytes);
  for (size_t i = 0; i < n; ++i) comm_send_byte(ctx, bytes[i]);
}

void send_key(Context& ctx, KeyCode key) {
  // Without a scrollback to show, Shift does not change what they send.
  if (key == kShiftPgUp) key = kPgUp;
  if (key == kShiftPgDn) key = kPgDn;
  if (send_special(ctx, key)) return;
  if (const Arrow* a = find(kArrows, key)) {
    send_arrow(ctx, a->final);
    return;
  }
  if (const Keypad* k = find(kKeypad, key)) {
    send_keypad(ctx, *k);
    return;
  }
  if (send_function_key(ctx, key)) return;
  if (ctx.settings.utf8 && (key == kTextChar || key_char(key) >= 0x80)) return send_utf8(ctx, key);
  if (key == kTextChar) return;  // no byte of the 8-bit sets stands for it
  int b = typed_byte(ctx, key_char(key));
  if (b < 0) {
    ctx.plat.beep();
    return;
  }
  send_one(ctx, static_cast<uint8_t>(b), true);
}

}  // namespace orn
