// The machine ORN runs on, as the rest of the program sees it: a PC text
// page, a BIOS cursor and keyboard buffer, a tick clock, port I/O for the
// 8250 UARTs and the 8259 mask, interrupt vectors, a speaker, a printer and
// the DOS file and program services.
//
// Two implementations: LinuxHost (platform/linux/) drives the user's
// terminal and real lines; TestMachine (platform/test_machine.h) is all in
// memory with a virtual clock.  There are no real interrupts: the platform
// calls the installed vector from inside wait() and poll(), which is the
// only place line bytes and keys enter the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/com_ports.h"
#include "platform/key_codes.h"
#include "platform/line.h"
#include "platform/ticks.h"

namespace orn {

class LineEndpoint;

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kVideoBytes = kScreenRows * kScreenCols * 2;  // 4000
constexpr int kScreenCells = kScreenRows * kScreenCols;

// The code-point plane: beside each cell of the page, the character the
// terminal wrote there when code page 437 has no such character (a UTF-8
// host), with the page byte (its code page 437 stand-in) and attribute it
// wrote with it.  The character is shown only while the page still holds
// that byte and attribute, so whatever draws over the cell without knowing
// the plane (a pop-up window, ORN's own screens) and puts the bytes back
// needs no part in it.
struct PlaneCell {
  uint32_t code = 0;  // 0: the page byte alone; else a character and its flags
  uint16_t mark = 0;  // a combining mark over the character, or 0
  uint8_t byte = 0;
  uint8_t attr = 0;
  bool operator==(const PlaneCell&) const = default;
};
constexpr uint32_t kPlaneChar = 0x1FFFFF;   // the character's bits of `code`
constexpr uint32_t kPlaneWide = 1u << 24;   // the left half of a two-column character
constexpr uint32_t kPlaneRight = 1u << 25;  // its right half, which holds no character

// Interrupt numbers the program hooks.
constexpr int kVecKeyboard = 0x09;
constexpr int kVecCom2 = 0x0B;
constexpr int kVecCom1 = 0x0C;

// A far pointer stand-in: the handler and its argument.  The platform's own
// "BIOS" handlers are vectors too, so a saved vector can be chained to.
struct Vector {
  void (*fn)(void*) = nullptr;
  void* arg = nullptr;
  bool operator==(const Vector&) const = default;
};

// I/O port numbers the program uses.
constexpr uint16_t kPicCommand = 0x20;
constexpr uint16_t kPicMask = 0x21;
constexpr uint8_t kPicEoi = 0x20;  // written to kPicCommand: end of interrupt
constexpr uint16_t kKbdData = 0x60;
constexpr uint16_t kKbdControl = 0x61;

// BIOS shift-flag bits (0040:0017).
constexpr uint8_t kShiftRight = 0x01, kShiftLeft = 0x02, kShiftCtrl = 0x04, kShiftAlt = 0x08,
                  kShiftScroll = 0x10, kShiftNum = 0x20, kShiftCaps = 0x40;

// What the display-combination BIOS call reports (1 MDA, 8 VGA colour ...).
struct DisplayInfo {
  int combination_code = 8;
  int current_mode = 3;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- video page (B800h or B000h: one page, the same bytes either way)
  uint8_t* video() { return video_; }
  const uint8_t* video() const { return video_; }
  // A page of the same form shown instead of the video page, without a
  // cursor, while the program goes on writing the video page (null: the
  // video page again, exactly as it stands).
  // `plane` goes with it (null: none).
  void show_page(const uint8_t* page, const PlaneCell* plane = nullptr) {
    shown_ = page;
    shown_plane_ = plane;
  }
  const uint8_t* shown_page() const { return shown_ ? shown_ : video_; }
  // Row `row` of the shown page's plane (80 cells), or null.
  const PlaneCell* shown_plane_row(int row) const {
    if (shown_) return shown_plane_ ? shown_plane_ + row * kScreenCols : nullptr;
    return plane_used_ ? plane_row(row) : nullptr;
  }
  // The video page's plane, a row of 80 cells at a time.  Untouched (and
  // not looked at) until the terminal first writes a character into it.
  PlaneCell* plane_row(int row) { return plane_ + plane_map_[row] * kScreenCols; }
  const PlaneCell* plane_row(int row) const { return plane_ + plane_map_[row] * kScreenCols; }
  bool plane_used() const { return plane_used_; }
  void note_plane_used() { plane_used_ = true; }
  // The plane's part of bios_scroll (0-based rows and columns, `lines` 0
  // clears): a scroll of whole rows moves only which row is where.
  void plane_scroll(int top, int left, int bottom, int right, int lines, bool down);
  // BIOS cursor, 0-based row and column as in the BIOS data area.
  void bios_set_cursor(int row, int col);
  int cursor_row() const { return cur_row_; }
  int cursor_col() const { return cur_col_; }
  void bios_set_cursor_shape(uint8_t start, uint8_t end);
  uint8_t cursor_start() const { return cur_start_; }
  uint8_t cursor_end() const { return cur_end_; }
  bool cursor_hidden() const { return (cur_start_ & 0x20) != 0; }

  // --- adapter state the display set-up reads and programs
  virtual DisplayInfo display_info() const { return display_; }
  virtual void bios_set_mode(int mode);  // clears the page
  int bios_mode() const { return display_.current_mode; }
  void bios_set_blink(bool on) { blink_ = on; }
  bool blink() const { return blink_; }
  void bios_set_palette(int reg, uint8_t value) {
    if (reg >= 0 && reg < 16) palette_[reg] = value;
  }
  uint8_t palette(int reg) const { return palette_[reg & 15]; }
  void crtc_write(uint8_t index, uint8_t value) { crtc_[index & 31] = value; }
  uint8_t crtc(uint8_t index) const { return crtc_[index & 31]; }
  // Asks the display to be redrawn now (a frame); cheap when nothing changed.
  virtual void present() {}

  // --- clock: BIOS ticks, 18.2 per second
  virtual uint32_t tick_count() = 0;
  // Minutes since local midnight (0..1439).  By default the tick count
  // read as the BIOS reads the time of day from it.
  virtual int local_minutes();
  // Milliseconds since local midnight, for the time stamps of received
  // lines.  By default the tick count, as local_minutes reads it.
  virtual uint32_t local_millis();

  // Block until a line byte or key is delivered, a line's backlog that was
  // above its mark when the wait began falls to it, or the tick count
  // reaches `deadline` (kForever: no limit).  Delivers interrupts.  Returns
  // false when the machine wants the program to end (a signal, or a test
  // script that has run out).
  virtual bool wait(uint32_t deadline) = 0;
  // Deliver whatever is ready without blocking.
  virtual void poll() = 0;
  virtual bool quit_requested() const = 0;

  // --- keyboard (the BIOS buffer, filled by the keyboard vector's default
  // handler)
  bool key_ready(KeyCode& key) const;
  KeyCode take_key();
  // The character beyond ASCII (Unicode) the key take_key() gave last was
  // typed as, or 0.
  uint32_t key_text() const { return key_text_; }
  bool kbd_buffer_empty() const { return kb_head_ == kb_tail_; }
  uint8_t shift_flags() const { return shift_flags_; }
  void set_shift_flags(uint8_t f) { shift_flags_ = f; }
  uint8_t kbd_flags2() const { return kbd_flags2_; }  // 0040:0018
  void set_kbd_flags2(uint8_t f) { kbd_flags2_ = f; }

  // --- port I/O and interrupt vectors
  virtual void io_out(uint16_t port, uint8_t value) = 0;
  virtual uint8_t io_in(uint16_t port) = 0;
  // The byte in the receive register of the UART whose data port is `port`,
  // then up to `max` - 1 of those waiting behind it, in one read (a receive
  // FIFO drained at once); 0 when the receive register is empty.
  virtual size_t io_in_fifo(uint16_t port, uint8_t* buf, size_t max) = 0;
  // `n` bytes written to the transmit register of the UART whose data port
  // is `port`, in one go (a transmit FIFO filled at once).
  virtual void io_out_fifo(uint16_t port, const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) io_out(port, data[i]);
  }
  Vector get_vector(int n) const { return vectors_[n & 0xFF]; }
  void set_vector(int n, Vector v) { vectors_[n & 0xFF] = v; }
  // The serial layer says how much room its ring has; the platform stops
  // raising receive interrupts (and reading the line) while it is zero.
  // `held`: the line's far end waits by itself while bytes are not read,
  // so the ring need not fill to where the host has to be stopped.
  void set_rx_room(int (*room)(void*, bool held), void* arg) {
    rx_room_ = room;
    rx_room_arg_ = arg;
  }

  // --- equipment
  virtual int com_count() const = 0;
  virtual int printer_count() const = 0;
  // Address of the second serial port as the BIOS data area holds it.
  uint16_t bios_com2_base() const { return com_count() >= 2 ? kCom2Base : 0; }

  // --- speaker, printer
  virtual void beep() = 0;
  virtual void printer_write(const uint8_t* data, size_t n) = 0;
  virtual bool printer_ready() { return printer_count() > 0; }

  // --- DOS services the program needs beyond <cstdio>
  // Maps a DOS-style name to the host file that should be opened.
  virtual std::string dos_path(const std::string& name) const;
  virtual std::string getenv(const std::string& name) const;
  // Runs a command through the command interpreter and waits; -1 if none.
  // An empty command runs the interpreter itself.  The user's terminal is
  // given back for it unless it has been released already.
  virtual int run_command(const std::string& command);
  // Gives the user's terminal back (its normal screen, cooked mode, its own
  // cursor) for a program that runs on it, or for a stop; the lines stay
  // open and keys are not read.  reclaim_terminal() takes it again and
  // repaints the whole page as it stands.  Both may be called twice.
  virtual void release_terminal() {}
  virtual void reclaim_terminal() {}
  // The directory the program was started from ("" when unknown).
  virtual std::string program_dir() const { return {}; }
  // Called by the program at the very end of shutdown: give the display back.
  virtual void shutdown_display() {}
  // Suspend exit: keep DTR up when the line is closed.
  virtual void keep_line_on_exit(bool keep) {}
  // Bytes written to COM1 (0) or COM2 (1) that its line took nothing of for
  // ten seconds and that were dropped, and those written to it after that
  // until it took a byte again, since last asked.
  virtual long take_line_dropped(int index) { return 0; }
  // The line of COM1 (0) or COM2 (1) has taken none of the bytes queued
  // for it for a while, and stays so after they are dropped until it takes
  // a byte again (row 1 says so).
  virtual bool line_stalled(int index) { return false; }
  // Wires COM1 (0) or COM2 (1) to the line of a SPEC at run time, keeping
  // the UART's registers.  A port fixed on the command line keeps its line
  // and reports success.  False with a one-line `error` when it cannot.
  virtual bool set_line(int index, const std::string& spec, std::string& error) {
    error = "no lines on this machine";
    return false;
  }
  // Wires COM1 (0) or COM2 (1) to `line` (a replay), keeping the UART's
  // registers; false when the machine has no such port to wire.
  virtual bool wire_line(int index, std::unique_ptr<LineEndpoint> line) { return false; }
  // COM1 (0) or COM2 (1): none, open, or closed (its program ended, its
  // peer closed, it could not be opened) with every byte it received
  // taken by the program.
  enum class LineState { kNone, kOpen, kClosed };
  virtual LineState line_state(int index) { return LineState::kNone; }
  // What is at the far end goes on after ORN ends (Suspend keeps it).
  virtual bool line_outlives_program(int index) { return true; }
  // The SPEC the port is wired to ("" when the machine cannot say).
  virtual std::string line_spec(int index) const { return {}; }
  // Opens a closed port's line again from its SPEC.
  virtual bool reopen_line(int index, std::string& error) {
    error = "no lines on this machine";
    return false;
  }
  // Lines opened from now on that run a program start it in a UTF-8
  // locale (on) or in the C locale (off).
  virtual void set_line_utf8(bool on) {}
  // Where every line, now and later, asks for the terminal's type.
  virtual void set_terminal_type(TerminalTypeQuery q) {}
  // A closed port's line is a device that may come back under its name (a
  // USB adapter plugged in again), so opening it again needs no question.
  virtual bool line_comes_back(int index) const { return false; }
  // The line of COM1 (0) or COM2 (1) carries bytes as fast as both ends
  // take them (a pty, TCP, a program): its speed setting paces nothing.
  virtual bool line_paces_itself(int index) const { return false; }
  // Why the line of COM1 (0) or COM2 (1) refused the last format the
  // registers asked for (it runs on as before), once; empty when it took it.
  virtual std::string take_line_refusal(int index) { return {}; }
  // The line of COM1 (0) or COM2 (1) carries every byte whole: a program
  // or a connection ORN made itself.  A device, a pty opened as one
  // included, or a modem may be the end of a cable that loses bytes.
  virtual bool line_loses_nothing(int index) const { return false; }
  // Bytes written to COM1 (0) or COM2 (1) that its line has not taken yet.
  virtual size_t line_backlog(int index) { return 0; }
  // How far a sender that streams may run ahead of the line: the backlog
  // it lets the line work off before it writes more.
  virtual size_t line_backlog_mark(int index) const { return 0; }

 protected:
  // Receive room callback for implementations.
  int rx_room(bool held = false) const { return rx_room_ ? rx_room_(rx_room_arg_, held) : 4000; }
  void raise(int vector) {
    Vector v = vectors_[vector & 0xFF];
    if (v.fn) v.fn(v.arg);
  }
  // The default keyboard handler: what the BIOS does with a key.
  static void bios_keyboard(void* self);
  void push_key(KeyCode k, uint32_t text = 0);
  // Pending scan code event for the keyboard vector.
  uint8_t kbd_scan_ = 0;
  KeyCode kbd_pending_key_ = 0;
  uint32_t kbd_pending_text_ = 0;
  DisplayInfo display_;

  Vector vectors_[256]{};
  uint8_t video_[kVideoBytes]{};

 private:
  const uint8_t* shown_ = nullptr;
  const PlaneCell* shown_plane_ = nullptr;
  PlaneCell plane_[kScreenCells]{};
  uint8_t plane_map_[kScreenRows] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                     13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  bool plane_used_ = false;
  int cur_row_ = 0, cur_col_ = 0;
  uint8_t cur_start_ = 6, cur_end_ = 7;
  bool blink_ = true;
  uint8_t palette_[16] = {0,    1,    2,    3,    4,    5,    0x14, 7,
                          0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  uint8_t crtc_[32]{};
  KeyCode kb_buf_[16]{};
  uint32_t kb_text_[16]{};
  uint32_t key_text_ = 0;
  int kb_head_ = 0, kb_tail_ = 0;
  uint8_t shift_flags_ = 0;
  uint8_t kbd_flags2_ = 0;
  int (*rx_room_)(void*, bool) = nullptr;
  void* rx_room_arg_ = nullptr;
};

// A key event as a keyboard delivers it: the scan code of the key (bit 7 set
// on release) and the KeyCode the BIOS would put in its buffer (0: none).
struct KeyEvent {
  uint8_t scan = 0;
  KeyCode key = 0;
  uint32_t text = 0;  // the character typed beyond ASCII (Unicode), or 0
};

}  // namespace orn
