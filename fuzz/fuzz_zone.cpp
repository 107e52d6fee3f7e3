// Zone loading: the input is a zone's record (its first 2696 bytes, short
// inputs padded with zeros) and its distance table (the rest). The record
// keeps its own fields, except that it always names the input's table; the
// first byte picks the run's puzzle size. The zone is loaded and looked up.
#include <cstring>
#include <vector>

#include "concat/compute_order.h"
#include "concat/zones.h"
#include "config/ein.h"
#include "emulator/indexer.h"
#include "harness.h"
#include "solve/atod.h"
#include "solve/zone_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zqfuzz::Prepare();
  std::vector<std::uint8_t> record(zq::kEinBytes, 0);
  std::memcpy(record.data(), data, size < record.size() ? size : record.size());
  zq::EinRecord zone{};
  zq::UnpackEin(record.data(), zone);
  zq::SetText(zone.cRrtoDisBinary, "Z-RrToDis.bim");
  zq::PackEin(zone, record.data());
  zqfuzz::WriteBytes("Z-Ein.bim", record.data(), record.size());
  const std::size_t tableBytes = size > record.size() ? size - record.size() : 0;
  zqfuzz::WriteBytes("Z-RrToDis.bim", data + (size - tableBytes), tableBytes);

  std::string why;
  const std::int32_t runSize = size > 0 && (data[0] & 1) ? 3 : 2;
  if (zq::CheckZoneRecord(zone, runSize, why) && tableBytes > 0)
    zq::CheckZoneTable(zone, reinterpret_cast<const std::int8_t*>(data + (size - tableBytes)),
                       static_cast<std::int64_t>(tableBytes), why);

  zq::ResetConfiguration();
  zq::ResetAtoD();
  zq::Work.RubSize = runSize;
  const int cells = runSize == 2 ? 8 : 20;
  zq::Ein.Ztot = 1;
  zq::Ein.Z[1] = 1;
  zq::SetText(zq::Ein.cZrFilename[1], "Z-Ein.bim");
  zqfuzz::Run([&] {
    zq::Arr<std::int32_t, 0, 9> discord{}, order{};
    zq::AttVec state{};
    zq::AtoD(static_cast<std::int8_t>(cells), state, discord, 0);
    for (int i = 1; i <= cells; ++i) state[i] = 1;
    zq::AtoD(static_cast<std::int8_t>(cells), state, discord, 0);
    for (int i = 1; i <= cells; ++i) state[i] = 1 + (i * 7) % 24;
    zq::AtoD(static_cast<std::int8_t>(cells), state, discord, 0);
    zq::ComputeOrder(cells, state, order, 0);
  });
  return 0;
}
