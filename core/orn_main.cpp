// The program's entry: the command line, the machine (the Linux host, or
// an in-memory one for a replay dump), then start-up, main loop, shutdown.
#include "core/orn_main.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/cli.h"
#include "core/line_override.h"
#include "core/program.h"
#include "platform/line_kinds.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/serial_list.h"
#include "platform/replay_line.h"
#include "platform/test_machine.h"
#include "serial/comm.h"
#include "terminal/replay.h"
#include "terminal/terminal.h"
#include "ui/screen.h"

namespace orn {

namespace {

// A field already filled wins, and a variable set to nothing counts as unset.
void env_default(std::string& field, const char* name) {
  const char* v = std::getenv(name);
  if (field.empty() && v && *v) field = v;
}

// The terminal alone, as after start-up; there is no configuration to read
// again.
void prepare_replay(Context& ctx, bool utf8) {
  detect_display(ctx);
  reset_settings(ctx.settings);
  ctx.settings.utf8 = utf8;
  term_init(ctx);
  ctx.allocate_buffers();
  set_colour(ctx, ctx.settings.fore_colour, ctx.settings.back_colour);
  clear_screen(ctx);
  set_cursor(ctx, 1, 1);
}

// Replays into an in-memory machine, so the user's display is not touched, and writes the
// resulting screen to stdout.
int replay_dump(const CommandLine& cl, std::unique_ptr<ReplayLine> line) {
  TestMachine machine(1, 0, cl.mono);
  Context ctx(machine);
  prepare_replay(ctx, cl.utf8);
  replay_line(ctx, std::move(line));
  std::string out = dump_screen(ctx, cl.dump_screen == 2);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// Replays on the real display with no lines opened, and keeps the result up until a key is
// pressed.
int replay_show(const CommandLine& cl, std::unique_ptr<ReplayLine> line) {
  HostOptions opt;
  opt.mono = cl.mono;
  opt.no_lines = true;
  std::string error;
  auto host = make_linux_host(opt, error);
  if (!host) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  Context ctx(*host);
  prepare_replay(ctx, cl.utf8);
  replay_line(ctx, std::move(line));
  cursor_show(ctx);
  kbd_get_key(ctx);
  host->shutdown_display();
  return 0;
}

// Returns 1 when the host cannot be made, otherwise the status that startup set. When startup
// returns false, main_loop and shutdown are skipped, but the display is still given back.
int run_session(const CommandLine& cl) {
  HostOptions opt;
  opt.com1 = cl.com1;
  opt.com2 = cl.com2;
  opt.fixed[0] = cl.com1_given;
  opt.fixed[1] = cl.com2_given;
  opt.printer = cl.printer;
  opt.mono = cl.mono;
  opt.utf8 = cl.utf8;
  std::string error;
  auto host = make_linux_host(opt, error);
  if (!host) {  // a line that cannot be opened: a script must see it fail
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  Context ctx(*host);
  int status = 0;
  if (startup(ctx, cl.config, status, line_overrides(cl))) {
    main_loop(ctx);
    shutdown(ctx);
  }
  host->shutdown_display();
  return status;
}

}  // namespace

// Exit status 2 means a bad command line or line spec, 1 a replay file or host that could not be
// opened. Help, version, list and replay return before the environment's defaults are read, so a
// bad ORN_COM1 does not stop them.
int orn_main(int argc, char** argv) {
  CommandLine cl;
  std::string error;
  if (!parse_command_line(argc, argv, cl, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (cl.help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (cl.version) {
    std::printf("orn %s\n", ORN_VERSION);
    return 0;
  }
  if (cl.list) {
    auto devices = linuxhost::list_serial_devices();
    for (const linuxhost::SerialDevice& d : devices)
      std::printf("%s\n", linuxhost::format_serial_device(d).c_str());
    // This goes to stderr so that a script reading the list from stdout gets no line that is not a
    // device; the status is still 0.
    if (devices.empty()) std::fputs("orn: no serial devices found\n", stderr);
    return 0;
  }
  if (!cl.replay.empty()) {
    std::string why;
    auto line = ReplayLine::open_file(cl.replay, why);
    if (!line) {
      std::fprintf(stderr, "orn: cannot read '%s'\n", cl.replay.c_str());
      return 1;
    }
    return cl.dump_screen ? replay_dump(cl, std::move(line)) : replay_show(cl, std::move(line));
  }
  // The command line's lines win over a configuration's LINE=; the
  // environment's are only defaults.
  cl.com1_given = !cl.com1.empty();
  cl.com2_given = !cl.com2.empty();
  // Both given flags must be set before this: once the defaults are filled in, a device from
  // ORN_COM1 would look like one named on the command line and be marked fixed in run_session.
  env_default(cl.com1, "ORN_COM1");
  env_default(cl.com2, "ORN_COM2");
  env_default(cl.printer, "ORN_PRINTER");
  // Runs after the defaults so that it sees the environment's specs, which parse_command_line did
  // not set. An empty spec passes unchecked, and the first bad one ends the program before a host
  // is made.
  for (const std::string* spec : {&cl.com1, &cl.com2}) {
    std::string why = spec->empty() ? "" : check_line_spec(*spec);
    if (!why.empty()) {
      std::fprintf(stderr, "orn: bad line '%s' in the environment: %s\n", spec->c_str(),
                   why.c_str());
      return 2;
    }
  }
  return run_session(cl);
}

}  // namespace orn
