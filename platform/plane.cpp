/*
 * Decides for each cell between its page byte and its plane character, falling back to the page
 * byte whenever the plane entry is stale or half of a wide character is missing.
 */
#include "platform/plane.h"

#include "platform/cp437.h"

namespace orn {

namespace {

bool holds(const uint8_t* page, const PlaneCell& c, int index) {
  return c.code != 0 && c.byte == page[index * 2] && c.attr == page[index * 2 + 1];
}

}  // namespace

CellGlyph cell_glyph(const uint8_t* page, const PlaneCell* plane, int index) {
  CellGlyph page_byte{cp437_to_unicode(page[index * 2]), 0, 1};
  if (!plane || !holds(page, plane[index], index)) return page_byte;
  const PlaneCell& c = plane[index];
  int column = index;
  if (c.code & kPlaneRight) {
    bool left = column > 0 && holds(page, plane[index - 1], index - 1) &&
                (plane[index - 1].code & kPlaneWide);
    return left ? CellGlyph{0, 0, 0} : page_byte;
  }
  if (c.code & kPlaneWide) {
    // In column 79 there is no right neighbour, so a wide character there shows its page byte.
    bool right = column + 1 < kScreenCols && holds(page, plane[index + 1], index + 1) &&
                 (plane[index + 1].code & kPlaneRight);
    if (!right) return page_byte;
    return {c.code & kPlaneChar, c.mark, 2};
  }
  return {c.code & kPlaneChar, c.mark, 1};
}

}  // namespace orn
