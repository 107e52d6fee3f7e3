/*
 * Holds the run's configuration record and converts it to and from a fixed-length byte form.
 * Packing and unpacking walk kEinFields in the same order, texts as raw characters and integers
 * element by element, so that table alone sets the layout. The working copies are separate state
 * with nonzero start values.
 */
#include "config/ein.h"

#include <cstring>

#include "config/ein_fields.h"
#include "io/io.h"
#include "symbols/moves.h"

namespace zq {

EinRecord Ein{};
std::int32_t UtIn = 0;
WorkingCopies Work{};

namespace {

// The working copies before any import: the 2x2x2 cells and move list.
WorkingCopies StartWorkingCopies() {
  WorkingCopies w{};
  // Vtot and Ctot already default to these lengths; only the lists need filling.
  for (int i = 1; i <= 8; ++i) w.V[i] = i;
  for (int i = 1; i <= kPocketTurns; ++i) w.C[i] = kPocketMoves[i - 1];
  return w;
}

void SetElement(void* at, int width, std::int64_t value) {
  switch (width) {
    case 1: { const auto v = static_cast<std::int8_t>(value); std::memcpy(at, &v, 1); break; }
    case 2: { const auto v = static_cast<std::int16_t>(value); std::memcpy(at, &v, 2); break; }
    case 4: { const auto v = static_cast<std::int32_t>(value); std::memcpy(at, &v, 4); break; }
    default: std::memcpy(at, &value, 8); break;
  }
}

}  // namespace

void PackEin(const EinRecord& e, std::uint8_t out[kEinBytes]) {
  std::memset(out, 0, kEinBytes);  // the filler bytes at the end stay zero
  std::uint8_t* p = out;
  for (const EinField& f : kEinFields) {
    const auto* at = static_cast<const std::uint8_t*>(f.at_const(e));
    if (f.type == EinField::Type::Text) {
      std::memcpy(p, at, static_cast<std::size_t>(f.bytes()));
      p += f.bytes();
      continue;
    }
    for (int k = 0; k < f.count(); ++k, at += f.width, p += f.width) {
      // The value is widened with its sign, then cut to the field's width: -2 in two bytes becomes
      // FE FF.
      io::PutLE(p, static_cast<std::uint64_t>(EinElement(at, f.width)), f.width);
    }
  }
}

void UnpackEin(const std::uint8_t in[kEinBytes], EinRecord& e) {
  const std::uint8_t* p = in;
  for (const EinField& f : kEinFields) {
    auto* at = static_cast<std::uint8_t*>(f.at(e));
    if (f.type == EinField::Type::Text) {
      std::memcpy(at, p, static_cast<std::size_t>(f.bytes()));
      p += f.bytes();
      continue;
    }
    for (int k = 0; k < f.count(); ++k, at += f.width, p += f.width) {
      // GetLESigned restores the sign, so narrowing to the field's width loses nothing.
      SetElement(at, f.width, io::GetLESigned(p, f.width));
    }
  }
}

void ResetConfiguration() {
  Ein = EinRecord{};
  UtIn = 0;
  Work = StartWorkingCopies();
}

// The working copies hold their start values from program start on.
namespace {
// Defined below Work, so it runs after Work's own initialization, which leaves V and C zero.
const bool kWorkReady = (Work = StartWorkingCopies(), true);
}

}  // namespace zq
