/*
 * Converts one record between its fields and a fixed 88-byte layout, one field at a time through
 * the shared offsets. PackSr and UnpackSr mirror each other, so a field moved in one must move in
 * the other, or stored records read back wrongly.
 */
#include "emulator/sr_record.h"

#include <cstring>

#include "io/io.h"

namespace zq {

using namespace sr_bytes;

void PackSr(const SrRecord& sr, std::uint8_t out[kSrBytes]) {
  io::PutLE(out + kNS8, static_cast<std::uint64_t>(sr.nS8), 8);
  io::PutLE(out + kH8, static_cast<std::uint64_t>(sr.H8), 8);
  out[kMused] = static_cast<std::uint8_t>(sr.Mused);
  // The base is one below the first move's byte: MC(1) lands at 16 + 1 = 17, just past Mused.
  for (int k = 1; k <= 30; ++k) out[kMC + k] = static_cast<std::uint8_t>(sr.MC[k]);
  out[kVtot] = static_cast<std::uint8_t>(sr.Vtot);
  std::memcpy(out + kLetters + 1, sr.cVAsymb.begin(), 20);
  for (int i = 1; i <= 20; ++i) out[kVA + i] = static_cast<std::uint8_t>(sr.VA[i]);
}

void UnpackSr(const std::uint8_t in[kSrBytes], SrRecord& sr) {
  sr.nS8 = io::GetLESigned(in + kNS8, 8);
  sr.H8 = io::GetLESigned(in + kH8, 8);
  sr.Mused = static_cast<std::int8_t>(in[kMused]);
  for (int k = 1; k <= 30; ++k) sr.MC[k] = static_cast<std::int8_t>(in[kMC + k]);
  sr.Vtot = static_cast<std::int8_t>(in[kVtot]);
  std::memcpy(sr.cVAsymb.begin(), in + kLetters + 1, 20);
  for (int i = 1; i <= 20; ++i) sr.VA[i] = static_cast<std::int8_t>(in[kVA + i]);
}

}  // namespace zq
