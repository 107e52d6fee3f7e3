// The SR record: one puzzle state with the moves that produced it. Also the
// 88-byte record of the "-Sr.bim" file.
#pragma once

#include <cstdint>

#include "symbols/arr.h"

namespace zq {

inline constexpr int kSrBytes = 88;

// Where each field lies in the 88 bytes of a record (little-endian integers,
// one byte per move, letter and attitude). The arrays count from 1, so that
// MC(j) is byte kMC + j, cVAsymb(n) byte kLetters + n and VA(n) byte kVA + n.
namespace sr_bytes {
inline constexpr int kNS8 = 0;       // 8 bytes
inline constexpr int kH8 = 8;        // 8 bytes
inline constexpr int kMused = 16;    // 1 byte
inline constexpr int kMC = 16;       // MC(1:30): bytes 17..46
inline constexpr int kVtot = 47;     // 1 byte
inline constexpr int kLetters = 47;  // cVAsymb(1:20): bytes 48..67
inline constexpr int kVA = 67;       // VA(1:20): bytes 68..87
}  // namespace sr_bytes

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
