// The fields of Ein as one table, in the record's order: the namelist group
// reads them by these names and the binary form lays them down one after the
// other, each element in `width` bytes (little-endian for the integers).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "config/ein.h"
#include "io/io.h"
#include "symbols/arr.h"

namespace zq {

struct EinField {
  using Type = io::NmlItem::Kind;  // Int8, Int16, Int32, Int64 or Text
  std::string_view name;           // as the namelist writes it: "Ein%Vtot"
  Type type;
  int lo = 1, hi = 1;              // subscripts; a scalar is 1..1
  bool scalar = true;
  int width = 0;                   // bytes of one element; a text: its characters
  void* (*at)(EinRecord&);         // the first element of the field in a record
  const void* (*at_const)(const EinRecord&);

  constexpr int count() const { return hi - lo + 1; }
  constexpr int bytes() const { return count() * width; }
};

namespace ein_fields {

// The table's entry for a member type: integers of 1, 2, 4 and 8 bytes, texts,
// and arrays of either.
template <typename T>
struct Shape {
  static_assert(std::is_integral_v<T> && std::is_signed_v<T>, "Ein holds signed integers and texts");
  static constexpr EinField::Type type = sizeof(T) == 1   ? EinField::Type::Int8
                                         : sizeof(T) == 2 ? EinField::Type::Int16
                                         : sizeof(T) == 4 ? EinField::Type::Int32
                                                          : EinField::Type::Int64;
  static constexpr int lo = 1, hi = 1;
  static constexpr bool scalar = true;
  static constexpr int width = static_cast<int>(sizeof(T));
};
template <int N>
struct Shape<Text<N>> {
  static constexpr EinField::Type type = EinField::Type::Text;
  static constexpr int lo = 1, hi = 1;
  static constexpr bool scalar = true;
  static constexpr int width = N;
};
template <typename T, int Lo, int Hi>
struct Shape<Arr<T, Lo, Hi>> {
  static_assert(Shape<T>::scalar, "an Ein field is a value or one array of values");
  static_assert(sizeof(T) == static_cast<std::size_t>(Shape<T>::width), "the elements lie one after the other");
  static constexpr EinField::Type type = Shape<T>::type;
  static constexpr int lo = Lo, hi = Hi;
  static constexpr bool scalar = false;
  static constexpr int width = Shape<T>::width;
};

template <typename T>
constexpr bool kIsArr = false;
template <typename T, int Lo, int Hi>
constexpr bool kIsArr<Arr<T, Lo, Hi>> = true;

// The first element of a member: the member itself, or a text's or an array's first.
template <typename T>
auto First(T& m) {
  if constexpr (kIsArr<std::remove_const_t<T>>) {
    return m.begin();
  } else {
    return &m;
  }
}

template <auto M>
void* At(EinRecord& e) {
  return First(e.*M);
}
template <auto M>
const void* AtConst(const EinRecord& e) {
  return First(e.*M);
}

template <auto M>
constexpr EinField Field(std::string_view name) {
  using T = std::remove_cvref_t<decltype(std::declval<EinRecord&>().*M)>;
  using S = Shape<T>;
  return {name, S::type, S::lo, S::hi, S::scalar, S::width, &At<M>, &AtConst<M>};
}

}  // namespace ein_fields

inline constexpr std::array<EinField, 31> kEinFields = {{
    ein_fields::Field<&EinRecord::Einsize>("Ein%Einsize"),
    ein_fields::Field<&EinRecord::Zonebimsize>("Ein%Zonebimsize"),
    ein_fields::Field<&EinRecord::ZoneFound>("Ein%ZoneFound"),
    ein_fields::Field<&EinRecord::cTitle>("Ein%cTitle"),
    ein_fields::Field<&EinRecord::NameRoot>("Ein%NameRoot"),
    ein_fields::Field<&EinRecord::cSummaryOut>("Ein%cSummaryOut"),
    ein_fields::Field<&EinRecord::cRrAsciiOut>("Ein%cRrAsciiOut"),
    ein_fields::Field<&EinRecord::cSrBinary>("Ein%cSrBinary"),
    ein_fields::Field<&EinRecord::cRrtoSrBinary>("Ein%cRrtoSrBinary"),
    ein_fields::Field<&EinRecord::cEinBinary>("Ein%cEinBinary"),
    ein_fields::Field<&EinRecord::cRrtoDisBinary>("Ein%cRrtoDisBinary"),
    ein_fields::Field<&EinRecord::iType>("Ein%iType"),
    ein_fields::Field<&EinRecord::RubSize>("Ein%RubSize"),
    ein_fields::Field<&EinRecord::Vtot>("Ein%Vtot"),
    ein_fields::Field<&EinRecord::V>("Ein%V"),
    ein_fields::Field<&EinRecord::VA>("Ein%VA"),
    ein_fields::Field<&EinRecord::cVAtest>("Ein%cVAtest"),
    ein_fields::Field<&EinRecord::Ctot>("Ein%Ctot"),
    ein_fields::Field<&EinRecord::C>("Ein%C"),
    ein_fields::Field<&EinRecord::Mmax>("Ein%Mmax"),
    ein_fields::Field<&EinRecord::Mtotvis>("Ein%Mtotvis"),
    ein_fields::Field<&EinRecord::MCvis>("Ein%MCvis"),
    ein_fields::Field<&EinRecord::Vtotshow>("Ein%Vtotshow"),
    ein_fields::Field<&EinRecord::Ztot>("Ein%Ztot"),
    ein_fields::Field<&EinRecord::Z>("Ein%Z"),
    ein_fields::Field<&EinRecord::nZ>("Ein%nZ"),
    ein_fields::Field<&EinRecord::cZrFilename>("Ein%cZrFilename"),
    ein_fields::Field<&EinRecord::ZMaskNeed>("Ein%ZMaskNeed"),
    ein_fields::Field<&EinRecord::ZMaskfora>("Ein%ZMaskfora"),
    ein_fields::Field<&EinRecord::Vsizez>("Ein%Vsizez"),
    ein_fields::Field<&EinRecord::Mtot>("Ein%Mtot"),
}};

// The position of the field called `name` in the table; the table's size when
// there is none.
constexpr std::size_t EinFieldIndex(std::string_view name) {
  std::size_t k = 0;
  while (k < kEinFields.size() && kEinFields[k].name != name) ++k;
  return k;
}

// One integer element of `width` bytes as the record holds it in memory.
inline std::int64_t EinElement(const void* at, int width) {
  switch (width) {
    case 1: { std::int8_t v; std::memcpy(&v, at, 1); return v; }
    case 2: { std::int16_t v; std::memcpy(&v, at, 2); return v; }
    case 4: { std::int32_t v; std::memcpy(&v, at, 4); return v; }
    default: { std::int64_t v; std::memcpy(&v, at, 8); return v; }
  }
}

// The binary form: the fields, then 8 filler bytes.
inline constexpr int kEinFillerBytes = 8;
constexpr int EinFieldBytes() {
  int n = 0;
  for (const EinField& f : kEinFields) n += f.bytes();
  return n;
}
static_assert(EinFieldBytes() + kEinFillerBytes == kEinBytes, "the fields fill the binary record");

}  // namespace zq
