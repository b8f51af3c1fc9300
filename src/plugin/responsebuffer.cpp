/*
 * Clamps a 64-bit character count before narrowing, so the int never turns negative.
 */
#include "plugin/responsebuffer.h"

#include <climits>

namespace hrg {

int ResultOfPosition(uint64_t position) {
  if (position > static_cast<uint64_t>(INT_MAX)) return INT_MAX;
  return static_cast<int>(position);
}

}  // namespace hrg
