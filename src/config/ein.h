// The configuration record Ein, the report unit wanted (UtIn) and the working
// copies that ImportEin fills for the jobs.
#pragma once

#include <array>
#include <cstdint>

#include "symbols/arr.h"
#include "symbols/moves.h"

namespace zq {

inline constexpr int kEinBytes = 2696;  // length of the binary record form

// The 31 fields in their binding order (namelist items, report, binary form);
// ein_fields.h lists them once more as the table the namelist group and the
// binary form are read and written by.
struct EinRecord {
  std::int32_t Einsize = 0;
  std::int64_t Zonebimsize = 0;
  std::int64_t ZoneFound = 0;
  Text<60> cTitle{};
  Text<60> NameRoot{};
  Text<60> cSummaryOut{};
  Text<60> cRrAsciiOut{};
  Text<60> cSrBinary{};
  Text<60> cRrtoSrBinary{};
  Text<60> cEinBinary{};
  Text<60> cRrtoDisBinary{};
  std::int32_t iType = 0;
  std::int32_t RubSize = 0;
  std::int32_t Vtot = 0;
  Arr<std::int32_t, 1, 27> V{};
  Arr<std::int32_t, 1, 27> VA{};
  Text<27> cVAtest{};
  std::int32_t Ctot = 0;
  Arr<std::int32_t, 1, 18> C{};
  std::int32_t Mmax = 0;
  std::int16_t Mtotvis = 0;
  Arr<std::int8_t, 1, 1022> MCvis{};
  std::int8_t Vtotshow = 0;
  std::int32_t Ztot = 0;
  Arr<std::int32_t, 1, 9> Z{};
  std::int32_t nZ = 0;
  Arr<Text<60>, 1, 9> cZrFilename{};
  Arr<std::int32_t, 1, 20> ZMaskNeed{};
  Arr<std::int32_t, 1, 20> ZMaskfora{};
  Arr<std::int32_t, 1, 20> Vsizez{};
  std::int32_t Mtot = 0;

  friend bool operator==(const EinRecord&, const EinRecord&) = default;
};

// The run's one Ein record and UtIn; zero at program start.
extern EinRecord Ein;
extern std::int32_t UtIn;

// The 2696-byte binary form (bytes moved field by field, little-endian; the
// 8 filler bytes at the end are zero).
void PackEin(const EinRecord& e, std::uint8_t out[kEinBytes]);
void UnpackEin(const std::uint8_t in[kEinBytes], EinRecord& e);

// Working copies made by ImportEin before the job runs. Their start values are
// those the emulator expects before any import (the 2x2x2 move list).
struct WorkingCopies {
  Text<64> cTitle{};
  Text<64> cSummaryOut{};
  Text<64> cRrAsciiOut{};
  std::int32_t iType = 0;
  std::int32_t RubSize = 0;
  std::int32_t Vtot = 8;
  Arr<std::int32_t, 1, 27> V{};
  Text<27> cVAtest{};
  std::int32_t Ctot = kPocketTurns;
  Arr<std::int32_t, 1, 18> C{};
  std::int32_t Mtot = 0;
  std::int32_t Mmax = 0;
};
extern WorkingCopies Work;

// Puts Ein, UtIn and the working copies back to their program-start values.
void ResetConfiguration();

}  // namespace zq
