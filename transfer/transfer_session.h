// What every engine is handed for one transfer: the line as its protocol
// needs it (set once, given back on every way out), the one timed read
// that Esc, Ctrl-X, a closed line and the program's end all interrupt, the
// drain after a cancel, and what became of each file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serial/line_scope.h"
#include "serial/rx_ring.h"
#include "transfer/peer_text.h"
#include "transfer/transfer_protocols.h"

namespace orn {

struct Context;
struct TransferProtocol;

namespace xfer {
// What a read gives besides a byte; all lie above 0xFF, as kNoByte does.
constexpr int kTimeout = kNoByte;
constexpr int kCancelled = 0x200;   // the user pressed Esc or Ctrl-X
constexpr int kLineClosed = 0x201;  // the line closed or lost its carrier
constexpr int kQuit = 0x202;        // the program must end
// True for every result that ends the transfer (not a byte, not a time-out).
constexpr bool ends_transfer(int r) { return r >= kCancelled; }
}  // namespace xfer

class TransferSession {
 public:
  TransferSession(Context& ctx, const TransferProtocol& protocol, bool sending);
  ~TransferSession();
  TransferSession(const TransferSession&) = delete;
  TransferSession& operator=(const TransferSession&) = delete;

  Context& ctx;
  const TransferProtocol& protocol;
  const bool sending;

  // The next byte within `ticks`, or xfer::kTimeout, kCancelled,
  // kLineClosed or kQuit.  Keys other than Esc and Ctrl-X are dropped.
  int read(uint32_t ticks);
  // The same, but a byte stays in the ring for the next read (or for the
  // terminal, when it is a shell's text after the peer has gone).
  int peek(uint32_t ticks);
  // Bytes already waiting in the ring, at most `n`, without a wait.
  size_t take_waiting(uint8_t* out, size_t n);
  // Looks at the keys and the line without waiting: 0 to go on, or
  // kCancelled, kLineClosed or kQuit.  What it finds stays found.
  int check();
  // Waits until the line has taken what was sent down to its backlog mark
  // or a byte arrives: 0, or xfer::kTimeout after `ticks`, kCancelled,
  // kLineClosed or kQuit.
  int wait_caught_up(uint32_t ticks);
  // The first of kCancelled, kLineClosed, kQuit seen, or 0.
  int ended() const { return ended_; }
  // After a cancel or a failure: drops what the peer still sends until
  // the line has been quiet for `quiet` ticks (at most `limit` ticks), so
  // none of it reaches the terminal.
  void drain(uint32_t quiet = 18, uint32_t limit = 18 * 10);
  // The same, but the text after the protocol's last bytes, which
  // `text_start` finds (a shell's prompt once the peer has gone), is left
  // for the terminal.  Nothing is left when the line never went quiet.
  // `on_run` sees each run as it comes (to answer a peer that missed the
  // cancel).
  void drain(const PeerTextStart& text_start, uint32_t quiet, uint32_t limit,
             const PeerRun& on_run);

  // Bytes an engine took from the ring and did not use (what came after
  // its protocol's last unit) go back before what the ring still holds,
  // for the terminal.
  void give_back(const uint8_t* data, size_t n);

  // What became of the files.  A receiver calls stored() for each file
  // kept whole, renamed() when it had to take another name, skipped()
  // and failed() with the reason; a sender calls stored() for each file
  // the peer acknowledged whole.
  void stored() { ++stored_; }
  void renamed(const std::string& name);
  void skipped(const std::string& reason);
  void failed(const std::string& reason);
  // Something the user must read that lost no file (a refused command).
  void notice(const std::string& text) { note_ = text; }
  int files_stored() const { return stored_; }
  // Every name a file had to take instead of its own, in order.
  const std::vector<std::string>& renames() const { return renames_; }
  int files_lost() const { return lost_; }
  // The last note a user must read (a rename, a skip, a failure's reason).
  const std::string& note() const { return note_; }
  // A host command the peer asked for and the user allowed, to run once
  // the line is given back (run_transfer runs it).
  std::string later_command;

  // "Done." is true only when the engine completed, nothing was lost and
  // the user did not cancel.  A line that closes after the engine had all
  // it needed (a receiver that exits before its last ACK is read) does not
  // undo that: the engine alone knows whether it had.
  bool done(TransferResult engine_result) const {
    return engine_result == TransferResult::kCompleted && lost_ == 0 && ended_ != xfer::kCancelled;
  }

 private:
  int end_with(int why);
  std::optional<ScopedRawReceive> raw_;
  std::optional<ScopedLineFormat8N1> format_;
  ScopedBulkReceive bulk_;
  bool had_carrier_ = false;
  int ended_ = 0;
  int stored_ = 0, lost_ = 0;
  std::string note_;
  std::vector<std::string> renames_;
};

}  // namespace orn
