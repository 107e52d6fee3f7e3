// The SR record: one puzzle state with the moves that produced it. Also the
// 88-byte record of the "-Sr.bim" file.
#pragma once

#include <cstdint>

#include "symbols/arr.h"

namespace zq {

inline constexpr int kSrBytes = 88;

struct SrRecord {
  std::int64_t nS8 = 0;                 // offset 0
  std::int64_t H8 = 0;                  // offset 8
  std::int8_t Mused = 0;                // offset 16
  Arr<std::int8_t, 1, 30> MC{};         // offset 17
  std::int8_t Vtot = 0;                 // offset 47
  Text<20> cVAsymb{};                   // offset 48
  Arr<std::int8_t, 1, 20> VA{};         // offset 68

  friend bool operator==(const SrRecord&, const SrRecord&) = default;
};

void PackSr(const SrRecord& sr, std::uint8_t out[kSrBytes]);
void UnpackSr(const std::uint8_t in[kSrBytes], SrRecord& sr);

}  // namespace zq
