// A send of a name that matches nothing, against the real receivers over a
// pty pair: the receiver already waiting is told in its protocol's own end
// and exits, so the user's typing does not go to it.  Both ways a send can
// start: the engine's own (a login script's) and the dialog's refusal.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_link.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_protocols.h"
#include "transfer/transfer_session.h"

namespace orn::test {
namespace {

struct ReceiverCase {
  const char* name;
  int protocol;
  const char* receiver;
};

constexpr ReceiverCase kReceivers[] = {
    {"rz", kProtoZmodem, "rz"},
    {"rb", kProtoYmodem, "rb"},
    {"rx", kProtoXmodem, "rx -c out.bin"},
    {"C-Kermit", kProtoKermit, "setsid -w -c kermit -Y -q -i -r"},
};

TEST(NothingToSend, TheWaitingReceiverIsToldAndEnds) {
  for (bool from_dialog : {false, true}) {
    for (const ReceiverCase& c : kReceivers) {
      SCOPED_TRACE(std::string(c.name) + (from_dialog ? ", the dialog" : ", the engine"));
      PtyPair a, b;
      Relay relay(a, b);
      TempDir peer_dir;
      HostRig rig;
      std::string error;
      ASSERT_TRUE(rig.open(b.slave_path, error)) << error;
      PeerProcess peer(a, c.receiver, peer_dir.path);
      const TransferProtocol& p = *transfer_protocol(c.protocol);
      {
        Watchdog dog(60);
        if (from_dialog) {
          TransferSession s(rig.ctx(), p, true);
          p.refuse(s, "File Not Found!");
        } else {
          TransferOutcome out = run_transfer(rig.ctx(), p, true, {.name = "nosuch.bin"});
          EXPECT_FALSE(out.done);
          EXPECT_EQ(out.note, "File Not Found!");
        }
      }
      EXPECT_NE(peer.wait(20), -1) << "the receiver still waits: " << peer.log();
    }
  }
}

}  // namespace
}  // namespace orn::test
