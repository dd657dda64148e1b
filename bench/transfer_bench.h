// What the transfer benches share: settings from the environment, timing,
// and runs taken in turns with the best of each kept.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

namespace orn::bench {

inline size_t env_number(const char* name, size_t otherwise) {
  const char* s = std::getenv(name);
  return s ? std::strtoul(s, nullptr, 0) : otherwise;
}

inline double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs each of `runs` once per round, in turns, so load on the machine
// falls on all of them alike; the best time of each, or an empty vector
// when a run failed (a negative time).
inline std::vector<double> best_of_rounds(const std::vector<std::function<double()>>& runs,
                                          size_t rounds) {
  std::vector<double> best(runs.size(), 1e9);
  for (size_t r = 0; r < rounds; ++r)
    for (size_t i = 0; i < runs.size(); ++i) {
      double s = runs[i]();
      if (s < 0) return {};
      best[i] = std::min(best[i], s);
    }
  return best;
}

}  // namespace orn::bench
