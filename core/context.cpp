#include "core/context.h"

#include <new>

namespace orn {

Context::Context(Platform& p) : plat(p) {
  reset_settings(settings);
  wire_commands(commands);
}

Context::~Context() { free_buffers(); }

bool Context::allocate_buffers() {
  if (!serial.ring.allocated()) serial.ring.allocate();
  if (!term.protect_map) term.protect_map = new (std::nothrow) uint8_t[1920]();
  return serial.ring.allocated() && term.protect_map;
}

void Context::free_buffers() {
  serial.ring.release();
  delete[] term.protect_map;
  term.protect_map = nullptr;
}

}  // namespace orn
