/*
 * Holds the zones in use, empty at start, and checks record cell lists.
 */
#include "concat/zones.h"

namespace zq {

std::int32_t Ztot = 0;
Arr<std::int32_t, 1, kZones> Z{};
Arr<EinRecord, 1, kZones> EinW{};

bool ZoneCellsUsable(const EinRecord& zone) {
  // Vtot bounds the loop below, so it is checked first.
  if (zone.Vtot < 0 || zone.Vtot > 20) return false;
  for (int j = 1; j <= zone.Vtot; ++j)
    if (zone.V[j] < 1 || zone.V[j] > 20) return false;
  return true;
}

void ResetZones() {
  Ztot = 0;
  Z.fill(0);
  for (EinRecord& e : EinW) e = EinRecord{};
}

}  // namespace zq
