/*
 * Gathers the speed, format and UTF-8 choice given on the command line and lays the current port's
 * speed and format over the session's settings.
 */
#include "core/line_override.h"

#include "config/config_file.h"
#include "core/cli.h"
#include "core/context.h"
#include "platform/device_spec.h"
#include "platform/line_kinds.h"
#include "serial/comm.h"

namespace orn {

namespace {

LineOverride from_spec(const std::string& spec) {
  LineOverride o;
  DeviceSpec device;
  // A spec without a speed gives no override.
  if (spec.empty() || *line_kind_of(spec).prefix ||
      !parse_device_spec(line_spec_rest(spec), device).empty() || device.bps == 0)
    return o;
  o.bps = device.bps;
  o.has_format = device.has_format;
  o.format = device.format;
  return o;
}

}  // namespace

LineOverrides line_overrides(const CommandLine& cl) {
  LineOverrides o;
  o.port[0] = from_spec(cl.com1);
  o.port[1] = from_spec(cl.com2);
  // --speed replaces the speed of both ports but keeps a format: "/dev/ttyUSB0,9600,7E1" with
  // --speed 1200 runs at 1200 with 7E1.
  if (cl.speed > 0)
    for (LineOverride& p : o.port) p.bps = cl.speed;
  o.utf8 = cl.utf8;
  return o;
}

void apply_line_override(Context& ctx, const LineOverrides& o) {
  const LineOverride& p = o.port[port_index(ctx.settings.port_base)];
  SessionSettings& s = ctx.settings;
  if (p.bps > 0) s.speed_bps = static_cast<uint32_t>(p.bps);
  if (p.has_format) set_format_codes(s, p.format);
}

}  // namespace orn
