#include "core/line_override.h"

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
  if (spec.empty() || *line_kind_of(spec).prefix ||
      !parse_device_spec(line_spec_rest(spec), device).empty() || device.bps == 0)
    return o;
  o.baud_index = baud_index_of(device.bps);
  o.has_format = device.has_format;
  o.format = device.format;
  return o;
}

uint16_t parity_code(char parity) {
  switch (parity) {
    case 'O':
      return 1;
    case 'E':
      return 3;
    case 'M':
      return 5;
    case 'S':
      return 7;
    default:
      return 0;
  }
}

}  // namespace

LineOverrides line_overrides(const CommandLine& cl) {
  LineOverrides o;
  o.port[0] = from_spec(cl.com1);
  o.port[1] = from_spec(cl.com2);
  if (cl.speed > 0)
    for (LineOverride& p : o.port) p.baud_index = baud_index_of(cl.speed);
  o.utf8 = cl.utf8;
  return o;
}

void apply_line_override(Context& ctx, const LineOverrides& o) {
  const LineOverride& p = o.port[port_index(ctx.settings.port_base)];
  SessionSettings& s = ctx.settings;
  if (p.baud_index >= 0) s.baud_index = static_cast<uint16_t>(p.baud_index);
  if (!p.has_format) return;
  s.word_length_code = static_cast<uint16_t>(p.format.data_bits - 5);
  s.parity_code = parity_code(p.format.parity);
  s.stop_bits_code = static_cast<uint16_t>(p.format.stop_bits - 1);
}

}  // namespace orn
