// What a peer's shell prints after a cancelled transfer (its prompt, the
// peer's last words) arrives in the same breath as the protocol's last
// bytes.  The drain after a cancel keeps that text for the terminal when
// the engine can tell where its protocol's bytes end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace orn {

// Where the text after the protocol's last unit begins in `data` (`n`:
// the unit ends there), or kNoUnitEnd when the stream was cut inside one.
using PeerTextStart = std::function<size_t(const uint8_t* data, size_t n)>;
constexpr size_t kNoUnitEnd = static_cast<size_t>(-1);

// Each run of bytes as the drain takes it.
using PeerRun = std::function<void(const uint8_t* data, size_t n)>;

// True when every byte is one a shell prints: ASCII or well-formed UTF-8,
// no control codes but CR, LF, BS, HT, BEL and ESC.
bool is_terminal_text(const uint8_t* data, size_t n);

// When the stream was cut inside a unit: where a short text at the end
// begins, at an ESC, CR or LF as a shell's prompt does after a program
// ends; `n` when there is none.
size_t text_tail_start(const uint8_t* data, size_t n);

}  // namespace orn
