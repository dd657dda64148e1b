// The scrollback view: where it stands, the text it looks for, and the
// page it shows instead of the video page while it is open.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace orn {

struct ScrollView {
  bool open = false;
  // At the bottom: the view follows the live screen as lines come.
  bool at_live = false;
  // The scrollback number of the line on its first row; fed() + k - 1 is
  // live screen line k.
  uint64_t top = 0;
  // Row 1 takes the text to find.
  bool finding = false;
  std::string typed;
  std::string sought;
  // The line the last search found, and where in it.
  bool marked = false;
  uint64_t mark = 0;
  int mark_col = 0;
  bool not_found = false;
  uint64_t drawn_fed = 0;
  uint8_t page[kVideoBytes]{};
  PlaneCell plane[kScreenCells]{};
};

}  // namespace orn
