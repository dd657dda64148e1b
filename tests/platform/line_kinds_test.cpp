// The registry of line kinds: which kind a SPEC is, which SPECs each kind
// takes and why it refuses the others, and what the openers say about the
// SPECs they cannot open without trying.
#include "platform/line_kinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace orn {
namespace {

// Each row goes through up to three stages: the kind by prefix, the verdict of check_line_spec,
// and, where marked, a refusal by open_line. A SPEC that is taken stops after the second stage, so
// the table can name devices and hosts that need not exist.
TEST(LineKinds, EachKindTakesItsSpecsAndSaysWhyNotOthers) {
  struct Case {
    const char* spec;
    const char* kind;           // the prefix of its row
    const char* why;            // null: taken; else a part of the reason
    // Left false, the row claims nothing about the opener: "tcp:host:0" is tested through
    // check_line_spec alone.
    bool open_refuses = false;  // the opener refuses it the same way, opening nothing
  } cases[] = {
      {"/dev/ttyS0", "", nullptr},
      {"./pty", "", nullptr},
      {"/dev/ttyUSB0,115200", "", nullptr},
      {"/dev/ttyUSB0,9600,7e1", "", nullptr},
      {"./a,b/pty,300,5S2", "", nullptr},
      {"/dev/ttyS0,fast", "", "a speed in bits per second, not 'fast'", true},
      {"/dev/ttyS0,9600,", "", "a format as 8N1", true},
      {"/dev/ttyS0,9600,4N1", "", "not '4N1'", true},
      {",9600", "", "no device named before ','", true},
      {"ttyS0,9600", "", "starts with '/' or '.'"},
      {"", "", "no line named (a device path, tcp:HOST:PORT", true},
      {"ttyS0", "", "starts with '/' or '.'"},
      {"foo:bar", "", "other lines with tcp:, telnet:, exec: or modem:"},
      {"TCP:host:23", "", "starts with '/'"},
      {"tcp:host:23", "tcp:", nullptr},
      {"tcp:[::1]:65535", "tcp:", nullptr},
      {"tcp:::1:1", "tcp:", nullptr},
      {"tcp:", "tcp:", "tcp: needs HOST:PORT", true},
      {"tcp:host", "tcp:", "tcp: wants HOST:PORT, not 'host'", true},
      {"tcp::23", "tcp:", "tcp: wants HOST:PORT, not ':23'", true},
      {"tcp:host:", "tcp:", "tcp: wants HOST:PORT", true},
      {"tcp:host:0", "tcp:", "a port from 1 to 65535, not '0'"},
      {"tcp:host:65536", "tcp:", "a port from 1 to 65535"},
      {"tcp:host:telnet", "tcp:", "a port from 1 to 65535, not 'telnet'"},
      {"telnet:bbs.example", "telnet:", nullptr},
      {"telnet:host:2323", "telnet:", nullptr},
      {"telnet:[::1]", "telnet:", nullptr},
      {"telnet:[::1]:23", "telnet:", nullptr},
      {"telnet:", "telnet:", "telnet: needs HOST[:PORT]", true},
      {"telnet::23", "telnet:", "telnet: needs HOST[:PORT]", true},
      {"telnet:host:", "telnet:", "a port from 1 to 65535, not ''", true},
      {"telnet:host:0", "telnet:", "a port from 1 to 65535, not '0'", true},
      {"telnet:host:telnet", "telnet:", "a port from 1 to 65535, not 'telnet'", true},
      {"telnet:::1", "telnet:", "an IPv6 address goes in brackets", true},
      {"telnet:[::1", "telnet:", "telnet: wants [ADDRESS]", true},
      {"telnet:[]:23", "telnet:", "telnet: wants [ADDRESS]", true},
      {"telnet:[::1]23", "telnet:", "telnet: wants [ADDRESS]", true},
      {"telnet:[::1]:x", "telnet:", "a port from 1 to 65535, not 'x'", true},
      {"exec:sh -c 'cat; exit'", "exec:", nullptr},
      {"exec:", "exec:", "exec: needs a command", true},
      {"modem:", "modem:", nullptr},
      {"modem:x", "modem:", "ORN_MODEM_DIRECTORY", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    // Compared as text, not as pointers. Prefixes match by case, so "TCP:host:23" lands in the row
    // with the empty prefix, as "foo:bar" does.
    EXPECT_STREQ(line_kind_of(c.spec).prefix, c.kind);
    // Only exec: counts as running a program; "modem:" has to answer false here.
    EXPECT_EQ(line_runs_program(c.spec), std::strcmp(c.kind, "exec:") == 0);
    std::string why = check_line_spec(c.spec);
    // A taken SPEC must give an empty reason, not just a harmless one. The continue also keeps the
    // null c.why away from find() below, which needs a real string.
    if (!c.why) {
      EXPECT_EQ(why, "");
      continue;
    }
    // The table holds only the telling part of a reason, so the wording around it may change
    // without touching the rows.
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    if (!c.open_refuses) continue;
    std::string error;
    EXPECT_FALSE(open_line(c.spec, error));
    // Here the whole text must agree, so the checker and the opener can't drift apart in what they
    // tell the user.
    EXPECT_EQ(error, why);
  }
}

// One row takes what no prefix claims, and no prefix hides another, so the
// order of the rows never decides a SPEC's kind.
TEST(LineKinds, RowsAreUnambiguousAndMakeTheTexts) {
  int catch_all = 0;
  for (const LineKind& a : line_kinds()) {
    if (!*a.prefix) ++catch_all;
    EXPECT_TRUE(a.form && *a.form && a.help && *a.help && a.check && a.open);
    for (const LineKind& b : line_kinds()) {
      // An empty prefix starts every string and a row starts with itself, so both would fail for
      // no reason. The loops meet each pair in both orders, so one starts_with is enough.
      if (&a == &b || !*a.prefix) continue;
      EXPECT_FALSE(std::string(b.prefix).starts_with(a.prefix)) << a.prefix << " " << b.prefix;
    }
  }
  // With none, a plain device path would have no row; with two, their order would decide.
  EXPECT_EQ(catch_all, 1);
  EXPECT_EQ(line_forms(),
            "a device path, tcp:HOST:PORT, telnet:HOST[:PORT], exec:COMMAND or modem:");
  std::string help = line_kinds_help(2);
  // The two spaces match the indent of 2 asked for above.
  for (const LineKind& k : line_kinds())
    EXPECT_NE(help.find("  " + std::string(k.form)), std::string::npos) << help;
}

TEST(LineKinds, AProgramLineSpecRunsItsCommand) {
  // A round trip: the SPEC built from a command must be recognised, pass the check and give the
  // command back with its spaces.
  std::string spec = program_line_spec("/bin/sh -l");
  EXPECT_TRUE(line_runs_program(spec));
  EXPECT_EQ(check_line_spec(spec), "");
  EXPECT_EQ(line_spec_rest(spec), "/bin/sh -l");
  // Only the prefix is cut, so the colon before the port stays; a SPEC without a prefix comes back
  // whole.
  EXPECT_EQ(line_spec_rest("tcp:h:1"), "h:1");
  EXPECT_EQ(line_spec_rest("/dev/ttyS0"), "/dev/ttyS0");
}

}  // namespace
}  // namespace orn
