/*
 * Turns configuration text into session settings and settings back into text. apply_config_text
 * cuts the text into lines, and apply_config_line splits each at its first '=' and gives the value
 * to the matching handler in kKeywords, or to function_key when no keyword matches. Handlers write
 * straight into SessionSettings, except for the colours, the status line and LINE=, which go into
 * PendingConfig for the caller to apply after the last line. A loader calls reset_for_load first,
 * since the reader only changes what the text mentions. format_configuration is the reverse path,
 * so a change to a keyword's words or codes has to be made on both sides.
 */
#include "config/config_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/com_ports.h"
#include "platform/device_spec.h"
#include "platform/line_kinds.h"

namespace orn {

namespace {

// Compares without regard to case but over the whole length, so "BAUDS" or "on " with a trailing
// blank does not match "BAUD" or "on".
bool same(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Returns 0 for an empty value, which equals no letter, so callers can compare without testing for
// empty first.
char first_upper(const std::string& v) {
  return v.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
}

// A value chosen from a word list; -1 when none matches.
struct Word {
  const char* word;
  int value;
};
template <size_t N>
int pick(const std::string& v, const Word (&words)[N]) {
  for (const Word& w : words)
    if (same(v, w.word)) return w.value;
  return -1;
}

// The codes are the ones set_format_codes stores for N, O and E; the two tables have to agree.
constexpr Word kParity[] = {{"none", 0}, {"odd", 1}, {"even", 3}};
constexpr Word kBackspace[] = {{"BS", ascii::kBs}, {"DEL", ascii::kDel}};
constexpr Word kEnter[] = {{"linefeed", ascii::kLf}, {"return", ascii::kCr}};
constexpr Word kOnOff[] = {{"on", 1}, {"off", 0}};
constexpr Word kCursor[] = {{"block", 0}, {"line", 1}};
constexpr Word kColours[] = {{"GREEN", 2}, {"BLUE", 3}, {"BROWN", 6}, {"WHITE", 7}};
constexpr Word kCharset[] = {{"IBM", 0}, {"DEC", 1}};
constexpr Word kDialMethod[] = {{"PULSE", 1}, {"TONE", 0}};
// "on" is another spelling of "screen"; stamps_word writes the setting back as "screen".
constexpr Word kStamps[] = {{"off", 0},
                            {"on", kStampScreen},
                            {"screen", kStampScreen},
                            {"log", kStampLog},
                            {"both", kStampScreen | kStampLog}};

// Leading blanks, an optional sign, digits; no digits is 0.
long leading_number(const std::string& v) {
  size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  bool neg = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) neg = v[i++] == '-';
  long n = 0;
  // The bound stops the loop once n has reached 100000, so n stays below 1000000 and cannot
  // overflow: "1234567" is read as 123456.
  while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && n < 100000)
    n = n * 10 + (v[i++] - '0');
  return neg ? -n : n;
}

using Handler = void (*)(const std::string& v, SessionSettings& s, PendingConfig& p,
                         const ReaderOptions& o);

// Takes the result of pick: -1, an unknown word, leaves the field as it was. There is one overload
// per field width because a reference binds only to a field of exactly that type.
void set_if(int v, uint8_t& field) {
  if (v >= 0) field = static_cast<uint8_t>(v);
}
void set_if(int v, uint16_t& field) {
  if (v >= 0) field = static_cast<uint16_t>(v);
}

// Each PHONE line takes the first empty slot, so the order in the file is the order in the list.
// Once every slot is filled, further numbers are dropped. An empty value leaves its slot free for
// the next line.
void on_phone(const std::string& v, SessionSettings& s, PendingConfig&, const ReaderOptions&) {
  for (auto& n : s.phone_numbers)
    if (!n[0]) {
      set_text(n, v.c_str());
      return;
    }
}

// Any speed a device line takes; what is not one leaves the setting alone.
void on_baud(const std::string& v, SessionSettings& s, PendingConfig&, const ReaderOptions&) {
  long bps = 0;
  // parse_bps answers with an error text, so an empty answer means that bps holds a usable speed.
  if (parse_bps(v, bps).empty()) s.speed_bps = static_cast<uint32_t>(bps);
}

void on_colour(const std::string& v, SessionSettings&, PendingConfig& p, const ReaderOptions& o) {
  if (!o.colour_adapter) return;
  // An empty value means white. An unknown word gives -1, the same as having no COLOR line, and so
  // also cancels an earlier one.
  p.normal_colour = v.empty() ? 7 : pick(v, kColours);
}

void on_bold(const std::string& v, SessionSettings&, PendingConfig& p, const ReaderOptions& o) {
  if (!o.colour_adapter) return;
  // An empty value means no bold colour (0), which is what format_configuration writes as "bold="
  // with nothing after it.
  p.bold_colour = v.empty() ? 0 : pick(v, kColours);
}

// A count of lines; what is not a number leaves the setting alone.
void on_scrollback(const std::string& v, SessionSettings& s, PendingConfig&, const ReaderOptions&) {
  // The first character must be a digit, so a sign or leading blank that leading_number would
  // accept is refused here. That keeps n from being negative when it is cast to an unsigned count.
  if (v.empty() || !std::isdigit(static_cast<unsigned char>(v[0]))) return;
  long n = leading_number(v);
  s.scrollback_lines =
      n > long{kMaxScrollbackLines} ? kMaxScrollbackLines : static_cast<uint32_t>(n);
}

// Pairs a key with the function that stores its value. The lambdas in the table capture nothing,
// which is what lets them convert to a plain Handler pointer.
struct Keyword {
  const char* key;
  Handler handler;
};

// In the order the reader tests them.
const Keyword kKeywords[] = {
    {"NAME", [](auto& v, auto& s, auto&, auto&) { set_text(s.system_name, v.c_str()); }},
    {"PHONE", &on_phone},
    {"DIALWAIT",
     [](auto& v, auto& s, auto&, auto&) {
       // Text without a leading number, as in "dialwait=abc", sets 0; only an empty value keeps
       // the old wait.
       if (!v.empty()) s.dial_wait = static_cast<int16_t>(leading_number(v));
     }},
    {"DIALMETHOD",
     [](auto& v, auto& s, auto&, auto&) { set_if(pick(v, kDialMethod), s.dial_pulse); }},
    {"LOGIN", [](auto& v, auto& s, auto&, auto&) { set_text(s.login_file, v.c_str()); }},
    {"INIT", [](auto& v, auto& s, auto&, auto&) { set_text(s.modem_init, v.c_str()); }},
    {"BITS",
     [](auto& v, auto& s, auto&, auto&) {
       // Only the first character counts, and the code is its distance from '5': "8" is stored as
       // 3.
       if (!v.empty() && v[0] >= '5' && v[0] <= '8') s.word_length_code = v[0] - '5';
     }},
    {"STOP",
     [](auto& v, auto& s, auto&, auto&) {
       if (!v.empty() && (v[0] == '1' || v[0] == '2')) s.stop_bits_code = v[0] - '1';
     }},
    {"PARITY", [](auto& v, auto& s, auto&, auto&) { set_if(pick(v, kParity), s.parity_code); }},
    {"BAUD", &on_baud},
    {"PORT",
     [](auto& v, auto& s, auto&, auto&) {
       if (!v.empty() && v[0] == '2') s.port_base = kCom2Base;
       if (!v.empty() && v[0] == '1') s.port_base = kCom1Base;
     }},
    {"FLOW",
     [](auto& v, auto& s, auto&, auto&) {
       // The first letter decides, so "cts" and "C" are the same; any other letter leaves flow
       // control alone.
       if (first_upper(v) == 'C') s.flow_cts = 1;
       if (first_upper(v) == 'X') s.flow_cts = 0;
     }},
    {"BACKSP",
     [](auto& v, auto& s, auto&, auto&) { set_if(pick(v, kBackspace), s.backspace_code); }},
    {"ENTER", [](auto& v, auto& s, auto&, auto&) { set_if(pick(v, kEnter), s.enter_code); }},
    {"BELL", [](auto& v, auto& s, auto&, auto&) { set_if(pick(v, kOnOff), s.bell_on); }},
    {"WRAP", [](auto& v, auto& s, auto&, auto&) { set_if(pick(v, kOnOff), s.autowrap); }},
    {"CURSOR",
     [](auto& v, auto& s, auto&, auto& o) {
       int c = pick(v, kCursor);
       if (c >= 0)
         s.cursor_start_line = static_cast<int16_t>(c == 0 ? 0 : (o.colour_adapter ? 6 : 11));
     }},
    {"TERMINAL",
     [](auto& v, auto& s, auto&, auto&) {
       if (v.empty()) return;
       long n = leading_number(v);
       // Other numbers are ignored, and so is "VT100": it does not start with a digit and reads as
       // 0.
       if (n == 52 || n == 100 || n == 200) s.terminal_level = static_cast<uint8_t>(n);
     }},
    {"COLOR", &on_colour},
    {"BOLD", &on_bold},
    {"STATUS",
     [](auto& v, auto&, auto& p, auto&) {
       // Waits in PendingConfig because the loader compares it with the current state to decide
       // whether to redraw the line. An unknown word keeps the value the caller put there.
       int on = pick(v, kOnOff);
       if (on >= 0) p.status_line_on = on;
     }},
    {"CHARSET", [](auto& v, auto& s, auto&, auto&) { set_if(pick(v, kCharset), s.dec_charset); }},
    {"LINE", [](auto& v, auto&, auto& p, auto&) { p.line_spec = v; }},
    {"ZAUTO", [](auto& v, auto& s, auto&, auto&) { set_if(pick(v, kOnOff), s.zmodem_autostart); }},
    {"OVERWRITE",
     [](auto& v, auto& s, auto&, auto&) { set_if(pick(v, kOnOff), s.allow_overwrite); }},
    {"SCROLLBACK", &on_scrollback},
    {"RECONNECT", [](auto& v, auto& s, auto&, auto&) { set_if(pick(v, kOnOff), s.reconnect); }},
    {"ZRESUME", [](auto& v, auto& s, auto&, auto&) { set_if(pick(v, kOnOff), s.zmodem_resume); }},
    {"UTF8", [](auto& v, auto& s, auto&, auto&) { set_if(pick(v, kOnOff), s.utf8); }},
    {"TIMESTAMPS", [](auto& v, auto& s, auto&, auto&) { set_if(pick(v, kStamps), s.timestamps); }},
};

// Accepts F1 to F10 in either case and returns false for any other key, storing nothing.
bool function_key(const std::string& key, const std::string& v, SessionSettings& s) {
  if (key.size() < 2 || key.size() > 3 || (key[0] != 'F' && key[0] != 'f')) return false;
  long n = 0;
  for (size_t i = 1; i < key.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(key[i]))) return false;
    n = n * 10 + (key[i] - '0');
  }
  // A leading zero is refused, so "F01" is not F1. The range check also guards the array index
  // below: "F10" gives n = 10 and slot 9, while "F11" is turned away.
  if (key[1] == '0' || n < 1 || n > 10) return false;
  set_text(s.function_keys[n - 1], v.c_str());
  return true;
}

}  // namespace

void apply_config_line(const std::string& line, SessionSettings& s, PendingConfig& p,
                       const ReaderOptions& opt) {
  if (line.compare(0, 2, "/*") == 0) return;
  size_t eq = line.find('=');
  if (eq == std::string::npos) return;
  // The key is not trimmed, so "BAUD =9600" matches nothing. Later '=' signs stay in the value,
  // which a command in LINE= may need.
  std::string key = line.substr(0, eq);
  // The value ends at the first control character, which drops the CR of a CR LF line and cuts at
  // a tab. The unsigned cast keeps bytes from 0x80 up, such as UTF-8 text, from counting as
  // negative and ending it too.
  size_t end = eq + 1;
  while (end < line.size() && static_cast<unsigned char>(line[end]) >= 0x20) ++end;
  std::string value = line.substr(eq + 1, end - eq - 1);
  for (const Keyword& k : kKeywords) {
    if (same(key, k.key)) {
      k.handler(value, s, p, opt);
      return;
    }
  }
  // The result is ignored on purpose of the format: a key nobody knows is passed over without an
  // error.
  function_key(key, value, s);
}

void apply_config_text(const std::string& text, SessionSettings& s, PendingConfig& p,
                       const ReaderOptions& opt) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t stop = nl == std::string::npos ? text.size() : nl;
    // A line is read as at most kConfigLineMax characters; the rest is
    // the next line.
    size_t len = stop - pos > kConfigLineMax ? kConfigLineMax : stop - pos;
    apply_config_line(text.substr(pos, len), s, p, opt);
    pos += len;
    // The line end is skipped only once the whole line is used up. A line of 2500 characters is
    // applied as pieces of 1024, 1024 and 452, each parsed as a line of its own. For an empty line
    // this step is the only one that moves pos, so the loop depends on it to finish.
    if (pos == stop) pos = stop + 1;
  }
}

// These fields start each file from their defaults, so a file that leaves
// one out does not inherit it from the file before; the rest carry over.
void reset_for_load(SessionSettings& s) {
  const SessionSettings d = default_settings();
  std::memcpy(s.system_name, d.system_name, sizeof s.system_name);
  std::memcpy(s.modem_init, d.modem_init, sizeof s.modem_init);
  std::memcpy(s.login_file, d.login_file, sizeof s.login_file);
  // on_phone looks for empty slots, so without this the numbers of a new file would be added
  // behind those of the last one.
  std::memcpy(s.phone_numbers, d.phone_numbers, sizeof s.phone_numbers);
  std::memcpy(s.function_keys, d.function_keys, sizeof s.function_keys);
  s.enter_code = d.enter_code;
  s.backspace_code = d.backspace_code;
  s.flow_cts = d.flow_cts;
  s.dec_charset = d.dec_charset;
  s.zmodem_autostart = d.zmodem_autostart;
  s.allow_overwrite = d.allow_overwrite;
  s.scrollback_lines = d.scrollback_lines;
  s.reconnect = d.reconnect;
  s.zmodem_resume = d.zmodem_resume;
  s.utf8 = d.utf8;
  s.timestamps = d.timestamps;
}

namespace {

// `other` stands for each colour without a word here, white included, so the caller decides what
// such a colour is written as.
const char* colour_word(int c, const char* other) {
  switch (c) {
    case 2:
      return "green";
    case 3:
      return "blue";
    case 6:
      return "brown";
    default:
      return other;
  }
}

const char* stamps_word(int bits) {
  static const char* const kWords[] = {"off", "screen", "log", "both"};
  // The stamp bits are the index, 3 being both; the mask keeps it inside the four words.
  return kWords[bits & 3];
}

}  // namespace

namespace {

// A device's speed and format are the file's baud=, parity=, bits= and
// stop=: line= keeps only its path, or it would win over them when read.
std::string spec_without_format(const std::string& spec) {
  DeviceSpec device;
  // A spec with a kind prefix, or one that does not parse as a device, is returned whole.
  // "/dev/ttyUSB0,1500000,8N1" comes back as "/dev/ttyUSB0".
  if (*line_kind_of(spec).prefix || !parse_device_spec(spec, device).empty()) return spec;
  // Without a path there is nothing to keep the line by: it stays as read.
  return device.path.empty() ? spec : device.path;
}

}  // namespace

void set_format_codes(SessionSettings& s, const LineFormat& f) {
  struct Parity {
    char letter;
    uint16_t code;
  };
  static constexpr Parity kParities[] = {{'N', 0}, {'O', 1}, {'E', 3}, {'M', 5}, {'S', 7}};
  // Codes count from the smallest choice: 8 data bits become 3 and, below, 2 stop bits become 1.
  // The caller must pass at least 5 data bits and 1 stop bit, or the unsigned codes wrap.
  s.word_length_code = static_cast<uint16_t>(f.data_bits - 5);
  for (const Parity& p : kParities)
    if (p.letter == f.parity) s.parity_code = p.code;
  s.stop_bits_code = static_cast<uint16_t>(f.stop_bits - 1);
}

void apply_spec_format(SessionSettings& s, const std::string& spec) {
  DeviceSpec device;
  // A speed of 0 means the spec names none, and then nothing is changed. A speed without a format
  // sets only the speed and leaves bits, parity and stop bits alone.
  if (*line_kind_of(spec).prefix || !parse_device_spec(line_spec_rest(spec), device).empty() ||
      device.bps == 0)
    return;
  s.speed_bps = static_cast<uint32_t>(device.bps);
  if (device.has_format) set_format_codes(s, device.format);
}

std::string format_configuration(const SessionSettings& s, uint16_t port_base, int normal_colour,
                                 const std::string& line_spec) {
  std::string out;
  auto line = [&out](const std::string& l) { out += l + "\n"; };
  auto on_off = [](int v) { return v ? std::string("on") : std::string("off"); };
  line(std::string("name=") + s.system_name);
  for (const auto& n : s.phone_numbers) {
    // on_phone fills the slots from the front, so the first empty one ends the list.
    if (!n[0]) break;
    line(std::string("phone=") + n);
  }
  line("dialwait=" + std::to_string(s.dial_wait));
  line(s.dial_pulse == 1 ? "dialmethod=pulse" : "dialmethod=tone");
  line(std::string("login=") + s.login_file);
  line(std::string("init=") + s.modem_init);
  line(port_base == kCom2Base ? "port=2" : "port=1");
  line("baud=" + std::to_string(s.speed_bps));
  line(s.parity_code == 1 ? "parity=odd" : s.parity_code == 3 ? "parity=even" : "parity=none");
  // The mask keeps the digit between '5' and '8'; code 3 is written as "bits=8".
  line(std::string("bits=") + static_cast<char>('5' + (s.word_length_code & 3)));
  line(std::string("stop=") + static_cast<char>('1' + (s.stop_bits_code & 1)));
  line(s.flow_cts == 1 ? "flow=cts" : "flow=xoff");
  line(s.backspace_code == ascii::kBs ? "backsp=BS" : "backsp=DEL");
  line(s.enter_code == ascii::kLf ? "enter=linefeed" : "enter=return");
  line("bell=" + on_off(s.bell_on));
  line("wrap=" + on_off(s.autowrap));
  line(s.cursor_start_line == 0 ? "cursor=block" : "cursor=line");
  line("terminal=" + std::to_string(s.terminal_level));
  line(s.status_line_on == 1 ? "status=on" : "status=off");
  line(std::string("color=") + colour_word(normal_colour, "white"));
  // White is tested apart because the fallback here is the empty word, which on_bold reads as no
  // bold colour.
  line(std::string("bold=") + (s.bold_colour == 7 ? "WHITE" : colour_word(s.bold_colour, "")));
  line(s.dec_charset == 0 ? "charset=IBM" : "charset=DEC");
  for (int i = 0; i < 10; ++i) line("F" + std::to_string(i + 1) + "=" + s.function_keys[i]);
  if (!line_spec.empty()) line("line=" + spec_without_format(line_spec));
  // From here on a line is written only when the setting differs from the value assumed without
  // it. That reads back correctly because reset_for_load restores these fields first, so each
  // condition must agree with default_settings.
  if (!s.zmodem_autostart) line("zauto=off");
  if (s.allow_overwrite) line("overwrite=on");
  if (s.scrollback_lines != kDefaultScrollbackLines)
    line("scrollback=" + std::to_string(s.scrollback_lines));
  if (!s.reconnect) line("reconnect=off");
  if (s.zmodem_resume) line("zresume=on");
  if (s.utf8) line("utf8=on");
  if (s.timestamps) line(std::string("timestamps=") + stamps_word(s.timestamps));
  return out;
}

// Uses the system name, else the file name up to its first dot with only the first letter in upper
// case: "VT\OFFICE.VT" gives "Office" and two blanks. config_path must not be null when the name
// is empty.
std::string session_label(const SessionSettings& s, const char* config_path) {
  std::string label;
  if (s.system_name[0]) {
    label = s.system_name;
  } else {
    const char* base = config_path;
    for (const char* p = config_path; *p; ++p)
      if (*p == '\\' || *p == ':' || *p == '/') base = p + 1;
    for (const char* p = base; *p && *p != '.' && label.size() < 8; ++p)
      label += static_cast<char>(label.empty() ? std::toupper(static_cast<unsigned char>(*p))
                                               : std::tolower(static_cast<unsigned char>(*p)));
  }
  // Cuts a long system name as well as padding a short label, so a new label fully covers the old
  // one on the status line.
  label.resize(8, ' ');
  return label;
}

}  // namespace orn
