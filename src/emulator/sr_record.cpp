#include "emulator/sr_record.h"

#include <cstring>

#include "io/io.h"

namespace zq {

// The 88 bytes of the record, field by field, little-endian:
//   0 nS8 (8)  8 H8 (8)  16 Mused (1)  17 MC(1:30)  47 Vtot (1)  48 cVAsymb(1:20)  68 VA(1:20)
void PackSr(const SrRecord& sr, std::uint8_t out[kSrBytes]) {
  io::PutLE(out + 0, static_cast<std::uint64_t>(sr.nS8), 8);
  io::PutLE(out + 8, static_cast<std::uint64_t>(sr.H8), 8);
  out[16] = static_cast<std::uint8_t>(sr.Mused);
  for (int k = 1; k <= 30; ++k) out[16 + k] = static_cast<std::uint8_t>(sr.MC[k]);
  out[47] = static_cast<std::uint8_t>(sr.Vtot);
  std::memcpy(out + 48, sr.cVAsymb.begin(), 20);
  for (int i = 1; i <= 20; ++i) out[67 + i] = static_cast<std::uint8_t>(sr.VA[i]);
}

void UnpackSr(const std::uint8_t in[kSrBytes], SrRecord& sr) {
  sr.nS8 = io::GetLESigned(in + 0, 8);
  sr.H8 = io::GetLESigned(in + 8, 8);
  sr.Mused = static_cast<std::int8_t>(in[16]);
  for (int k = 1; k <= 30; ++k) sr.MC[k] = static_cast<std::int8_t>(in[16 + k]);
  sr.Vtot = static_cast<std::int8_t>(in[47]);
  std::memcpy(sr.cVAsymb.begin(), in + 48, 20);
  for (int i = 1; i <= 20; ++i) sr.VA[i] = static_cast<std::int8_t>(in[67 + i]);
}

}  // namespace zq
