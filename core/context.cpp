#include "core/context.h"

#include <new>

namespace orn {

Context::Context(Platform& p) : plat(p) { reset_settings(settings); }

Context::~Context() { free_buffers(); }

bool Context::allocate_buffers() {
  if (!serial.ring.storage) serial.ring.storage = new (std::nothrow) uint8_t[kRingSize]();
  if (!term.protect_map) term.protect_map = new (std::nothrow) uint8_t[1920]();
  return serial.ring.storage && term.protect_map;
}

void Context::free_buffers() {
  delete[] serial.ring.storage;
  serial.ring.storage = nullptr;
  delete[] term.protect_map;
  term.protect_map = nullptr;
}

}  // namespace orn
