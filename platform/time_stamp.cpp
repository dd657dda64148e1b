/*
 * Renders a millisecond count as fixed-width text, each field's digits written at a set offset
 * from the right, so 3,723,004 becomes [01:02:03.004] and a space, with short values zero-padded.
 */
#include "platform/time_stamp.h"

namespace orn {

namespace {

void digits(char* at, uint32_t value, int width) {
  for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
}

}  // namespace

void format_time_stamp(uint32_t millis, char (&out)[kTimeStampLength]) {
  millis %= kMillisPerDay;
  uint32_t seconds = millis / 1000;
  out[0] = '[';
  digits(out + 1, seconds / 3600, 2);
  out[3] = ':';
  digits(out + 4, seconds / 60 % 60, 2);
  out[6] = ':';
  digits(out + 7, seconds % 60, 2);
  out[9] = '.';
  digits(out + 10, millis % 1000, 3);
  out[13] = ']';
  out[14] = ' ';
}

}  // namespace orn
