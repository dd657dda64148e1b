// The receiver answers each header as soon as it is complete: ZRINIT to
// the sender's ZRQINIT, ZRPOS with its own position to a file or after an
// error, ZACK to a ZCRCQ or ZCRCW subpacket, and two 'O's after ZFIN.
// Errors in a file are repaired with ZRPOS (after the sender's attention
// string) until 20 in a row; a good subpacket restores the budget.
#include "transfer/zmodem/zm_receive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/context.h"
#include "platform/ascii.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "transfer/engines.h"
#include "transfer/panel.h"
#include "transfer/received_file.h"
#include "transfer/transfer_session.h"
#include "transfer/transfer_state.h"
#include "transfer/zmodem/line_speed.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace orn {

namespace {

using namespace zm;

constexpr int kErrorBudget = 20;
// Within a file the sender is never quiet for long: after this silence,
// or this long without an answer to a ZRPOS, the request is lost.
constexpr int kFileTenths = 30;
constexpr int kAnswerTenths = 100;

bool is_abort(int c) { return c == USER_CANCEL || c == CARRIER_LOST; }

void send_attention(Receiver& r) {
  Context& ctx = r.z.ctx;
  for (const uint8_t* p = r.attn; *p; ++p) {
    if (*p == 0xDD)
      comm_send_break(ctx);
    else if (*p == 0xDE) {
      pause_quarters(ctx, 4);
    } else {
      comm_send_byte(ctx, *p);
    }
  }
}

// The most ZFINs answered: a sender that does not take our answer asks
// again a few times, then gives up.
constexpr int kFinAnswers = 3;
// Control bytes (a header's CR LF XON, line noise) let pass while the
// "OO" is awaited.
constexpr int kFinNoise = 64;
// The "OO" follows our ZFIN at once, and the sender leaves; a sender that
// closes its line with a flush may lose it on the way.
constexpr int kOverAndOutTenths = 30;
constexpr uint32_t kSecondOTicks = 2;

// The next byte without taking it: the layer's, or one still in the ring,
// so what follows the "OO" (a shell's prompt) stays there for the terminal.
int peek_end(Layer& z, uint32_t ticks) {
  if (int c = zm_waiting_byte_held(z); c >= 0) return c;
  int c = z.session.peek(ticks);
  return c > 0xFF ? -1 : c;
}

// ZFIN answered with ZFIN, once for each the sender sends; its "OO" ends
// the exchange.  Nothing goes out unasked: a sender that has gone leaves
// a shell at the other end, which would take a ZFIN for a command, and
// text from it (not an 'O') ends the wait, left for the terminal.
void ackbibi(Receiver& r) {
  Layer& z = r.z;
  for (int answers = 0; answers < kFinAnswers; ++answers) {
    zshhdr_pos(z, ZFIN, 0);
    bool asked_again = false;
    for (int noise = 0; noise < kFinNoise && !asked_again; ++noise) {
      int c = peek_end(z, ticks_from_tenths(kOverAndOutTenths));
      if (c < 0) return;
      if (c == ZPAD) {
        Header h;
        int type = zgethdr(z, h);
        if (type != ZFIN && type != ERROR) return;
        asked_again = type == ZFIN;
        continue;
      }
      if (c == 'O') {
        zm_read_byte(z, 1);
        if (peek_end(z, kSecondOTicks) == 'O') zm_read_byte(z, 1);
        return;
      }
      // A printable or an escape starts a shell's text (its prompt).
      if (c == ascii::kEsc || ((c & 0x7F) >= 0x20 && (c & 0x7F) != 0x7F)) return;
      zm_read_byte(z, 1);
    }
    if (!asked_again) return;
  }
}

// The question box holds one line: a command is asked about only when it
// can be shown whole, as it would run.
constexpr size_t kShownCommand = 23;

bool showable(const std::string& command) {
  if (command.empty() || command.size() > kShownCommand) return false;
  for (char c : command)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

bool user_allows(Receiver& r, const std::string& command) {
  // Only a command seen whole may run: a long one is refused, and said so
  // beside the verdict.
  if (!showable(command)) {
    zm_message(r.z, "Host command refused: too long");
    r.z.session.notice("Host command refused: too long");
    return false;
  }
  return ask_yes_no(r.z.ctx, ("Run " + command + " (Y/N)").c_str()) == 'Y';
}

// A command the sender asks for; runs only when the user says yes.
int receive_command(Receiver& r, uint8_t zf0) {
  Context& ctx = r.z.ctx;
  int c = zrdata(r.z, r.buf, 1024);
  if (c != GOTCRCW) {
    zshhdr_pos(r.z, ZNAK, 0);
    return c;
  }
  r.buf[r.z.rx_count < sizeof r.buf ? r.z.rx_count : sizeof r.buf - 1] = 0;
  const char* command = reinterpret_cast<const char*>(r.buf);
  if (*command == '!') ++command;
  std::string cmd = command;
  bool allowed = user_allows(r, cmd);
  uint32_t status = 1;
  bool later = false;
  if (allowed && (zf0 & ZCACK1)) {
    status = 0;
    later = true;
  } else if (allowed) {
    status = static_cast<uint32_t>(ctx.plat.run_command(cmd));
  }
  zm_flush_input(r.z);
  while (r.command_errors < kErrorBudget) {
    zshhdr_pos(r.z, ZCOMPL, status);
    ++r.command_errors;
    Header h;
    int h_type = zgethdr(r.z, h);
    if (h_type == ZFIN || is_abort(h_type)) break;
  }
  ackbibi(r);
  // Run once the line is the user's again (run_transfer).
  if (later) r.later_command = cmd;
  return ZCOMPL;
}

// The init handshake: ZRINIT (or ZSKIP, ZFERR) offered until the sender
// shows a file, a command, or the end.  0 when it never answered.
int tryz(Receiver& r) {
  Layer& z = r.z;
  for (int attempt = 0; attempt < 5; ++attempt) {
    Header offer = flags_header(static_cast<uint8_t>(CANFDX | CANOVIO | CANBRK | CANFC32 |
                                                     (z.tx.escape_controls ? TESCCTL : 0)));
    zshhdr(z, r.offer, offer);
    if (r.offer == ZSKIP) r.offer = ZRINIT;
    for (bool reading = true; reading;) {
      Header h;
      int c = zgethdr(z, h);
      switch (c) {
        case ZSINIT: {
          z.tx.escape_controls = (h.b[ZF0] & TESCCTL_ZSINIT) != 0;
          int d = zrdata(z, r.attn, 32);
          if (is_abort(d)) return ERROR;
          r.attn[d == GOTCRCW ? z.rx_count : 0] = 0;
          zshhdr_pos(z, d == GOTCRCW ? ZACK : ZNAK, d == GOTCRCW ? 1 : 0);
          break;
        }
        case ZFILE: {
          r.zconv = h.b[ZF0];
          r.zmanag = h.b[ZF1];
          r.ztrans = h.b[ZF2];
          r.offer = ZRINIT;
          int d = zrdata(z, r.buf, 1024);
          if (d == GOTCRCW) return ZFILE;
          if (is_abort(d)) return ERROR;
          zshhdr_pos(z, ZNAK, 0);
          break;
        }
        case ZFIN:
          ackbibi(r);
          return ZCOMPL;
        case ZCOMPL:
          break;
        case ZCAN:
        case USER_CANCEL:
        case CARRIER_LOST:
          return ERROR;
        case ZFREECNT:
          zshhdr_pos(z, ZACK, 0xFFFFFFFFu);
          break;
        case ZCOMMAND: {
          int d = receive_command(r, h.b[ZF0]);
          if (d == ZCOMPL) return ZCOMPL;
          if (is_abort(d)) return ERROR;
          break;
        }
        default:
          reading = false;
          break;
      }
    }
  }
  return 0;
}

// How the receiver repairs a file: after a failure it asks once for its
// position and, until the sender answers with a ZDATA header there, takes
// what comes as data that was already on its way.  The first failure at a
// position is free; the budget counts the times the same position fails
// again (a repeat, a broken or missing answer) and is restored by every
// good subpacket.
struct Repair {
  int budget = kErrorBudget;
  bool failed = false;  // `at` has failed before
  uint32_t at = 0;
};

// One more failure at our position; false when the budget is spent.
bool charge(Receiver& r, Repair& k) {
  if (k.failed && k.at == r.pos && --k.budget < 0) return false;
  k.failed = true;
  k.at = r.pos;
  return true;
}

// The one request for our position after a failure.  The sender's answer
// may be held up behind what it had sent before.
void ask_position(Receiver& r, bool attention) {
  Layer& z = r.z;
  if (attention) send_attention(r);
  zshhdr_pos(z, ZRPOS, r.pos);
  z.seeking = true;
  z.seek_until = deadline_after(z.ctx.plat.tick_count(), ticks_from_tenths(kAnswerTenths));
}

enum class Next { kHeader, kAsk, kAskAttention, kFail };

// The subpackets after a ZDATA header at or behind our position.
Next receive_data(Receiver& r) {
  Layer& z = r.z;
  for (uint32_t at = z.rx_position;;) {
    int d = zrdata(z, r.buf, 1024);
    switch (d) {
      case GOTCRCG:
      case GOTCRCQ:
      case GOTCRCW:
      case GOTCRCE:
        if (!write_subpacket(r, at < r.pos ? r.pos - at : 0)) {
          std::string why = write_failed(r.path, r.name, errno);
          panel_message_text(z.ctx, z.ctx.transfer.zmodem, z.block, why.c_str());
          z.session.failed(why);
          return Next::kFail;
        }
        at += static_cast<uint32_t>(z.rx_count);
        if (d == GOTCRCQ || d == GOTCRCW) zshhdr_pos(z, ZACK, at);
        if (d == GOTCRCW) comm_send_byte(z.ctx, ascii::kXon);
        if (d == GOTCRCG || d == GOTCRCQ) continue;
        return Next::kHeader;
      case TIMEOUT:
        return Next::kAsk;
      case ERROR:
        return Next::kAskAttention;
      default:
        return Next::kFail;
    }
  }
}

// The data of one file from its ZRPOS to ZEOF.
int rzfile(Receiver& r) {
  Layer& z = r.z;
  if (!open_received_file(r) || (r.resuming && !resume_or_restart(r))) {
    r.offer = ZSKIP;
    return ZSKIP;
  }
  Repair k;
  Next next = Next::kAsk;
  for (;;) {
    if (next == Next::kAsk || next == Next::kAskAttention)
      ask_position(r, next == Next::kAskAttention);
    next = Next::kHeader;
    Header h;
    int c = zgethdr(z, h);
    switch (c) {
      case ZFILE:
        // Our first request was lost: the sender offers the file again.
        zrdata(z, r.buf, 1024);
        if (!charge(r, k)) return ERROR;
        next = Next::kAsk;
        continue;
      case ZSKIP:
        closeit(r, false);
        return ZSKIP;
      case ZNAK:
      case TIMEOUT:
      case ERROR:
        if (!charge(r, k)) return ERROR;
        next = c == ERROR ? Next::kAskAttention : Next::kAsk;
        continue;
      case ZDATA:
        // A stream behind us gives only its missing bytes; one ahead of us
        // has missed some and is asked to go back.
        if (z.rx_position > r.pos) {
          if (!charge(r, k)) return ERROR;
          next = Next::kAskAttention;
          continue;
        }
        z.seeking = false;
        break;
      case ZEOF:
        if (z.rx_position != r.pos) {
          // An end sent before our request reached the sender is ignored;
          // otherwise the sender has missed that we miss bytes.
          if (z.seeking) continue;
          if (!charge(r, k)) return ERROR;
          next = Next::kAsk;
          continue;
        }
        if (!closeit(r, true)) {
          r.offer = ZFERR;
          return ERROR;
        }
        return ZEOF;
      default:
        return ERROR;
    }
    uint32_t from = r.pos;
    next = receive_data(r);
    if (r.pos != from) k = Repair{};
    if (next == Next::kFail) return ERROR;
    if (next != Next::kHeader && !charge(r, k)) return ERROR;
  }
}

}  // namespace

TransferResult zmodem_receive(TransferSession& session, Coding coding) {
  Context& ctx = session.ctx;
  Receiver r(session, coding == Coding::kText);
  r.z.rx_timeout = 100;
  r.z.garbage_window = 1400;
  r.z.line_speed = line_speed(ctx);
  ctx.transfer.zmodem.shown = false;
  int c = tryz(r);
  while (c == ZFILE) {
    r.z.rx_timeout = kFileTenths;
    c = rzfile(r);
    r.z.rx_timeout = 100;
    r.z.seeking = false;
    if (c == ZEOF || c == ZSKIP) c = tryz(r);
  }
  if (c != ZCOMPL) r.close_quietly();
  if (c == ZCOMPL) zm_give_back(r.z);
  zm_finish(r.z, c != ZCOMPL);
  if (!session.ended()) session.later_command = r.later_command;
  // Past the sender's ZFIN every file is stored: a sender that leaves its
  // line at once (a program line that ends with it) took nothing with it.
  const bool gone_after_end = session.ended() == xfer::kLineClosed;
  return completed_if(c == ZCOMPL && (!session.ended() || gone_after_end));
}

}  // namespace orn
