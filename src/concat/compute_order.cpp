#include "concat/compute_order.h"

#include <string>

#include "concat/zones.h"
#include "io/io.h"
#include "services/report.h"
#include "symbols/symbols.h"

namespace zq {

namespace {

// The working vectors of one computation, cleared at its start; they live
// beside the routine rather than on its stack.
struct OrderWork {
  AttVec VAin{};
  AttVec VAorder{};
  Arr<std::int32_t, 0, 9> NORD{};
};
OrderWork gOrder;

// Zone z is solved in VAorder when each of its cells is home and unturned. A
// zone record with an unusable cell list counts as a zone without cells, as a
// zone whose record was never read does.
bool ZoneSolved(int z) {
  const EinRecord& zone = EinW[z];
  if (!ZoneCellsUsable(zone)) return true;
  for (int j = 1; j <= zone.Vtot; ++j)
    if (gOrder.VAorder[zone.V[j]] != 1) return false;
  return true;
}

void TraceLine(std::int32_t nUnit, int N) {
  char sym[20];
  for (int i = 1; i <= N; ++i) sym[i - 1] = ASYMBOL(gOrder.VAorder[i]);
  io::Write(nUnit, "(10i5,2x,:,20a1)",
            {io::Item::Ints(gOrder.NORD.at(0), 10), io::Item::Chars(std::string_view(sym, static_cast<std::size_t>(N)))});
}

}  // namespace

void ComputeOrder(std::int32_t N, const AttVec& VAroot, Arr<std::int32_t, 0, 9>& nOrder, std::int32_t nUnit) {
  if (io::Traces(nUnit)) io::Write(nUnit, "(/'ComputeOrder:    Concat@L297'/)");
  if (N < 0 || N > 20) io::Stop("ComputeOrder: N = " + std::to_string(N) + " outside 1..20");

  gOrder.VAin.fill(0);
  for (int i = 1; i <= N; ++i) gOrder.VAin[i] = VAroot[i];
  gOrder.VAorder = gOrder.VAin;
  gOrder.NORD.fill(0);
  gOrder.NORD[0] = 1;

  // Zone numbers outside 1..9 name no zone and are passed over.
  const int zones = Ztot < 0 ? 0 : (Ztot > kZones ? kZones : Ztot);
  for (;;) {
    bool all = true;
    for (int k = 1; k <= zones; ++k) {
      const int z = Z[k];
      if (z < 1 || z > kZones) continue;
      if (gOrder.NORD[z] == 0 && ZoneSolved(z)) gOrder.NORD[z] = gOrder.NORD[0];
      if (gOrder.NORD[z] == 0) all = false;
    }
    if (all) break;
    if (io::Traces(nUnit)) TraceLine(nUnit, N);
    Concatenate(N, gOrder.VAorder, gOrder.VAin, gOrder.VAorder, 0);
    gOrder.NORD[0] += 1;
    if (gOrder.NORD[0] > 2000) io::Stop("Computed order exceeded 2000.  Stopping.");
  }
  if (io::Traces(nUnit)) TraceLine(nUnit, N);
  FlushUt();
  nOrder = gOrder.NORD;
}

}  // namespace zq
