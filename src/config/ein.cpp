#include "config/ein.h"

#include <cstring>

#include "io/io.h"

namespace zq {

EinRecord Ein{};
std::int32_t UtIn = 0;
WorkingCopies Work{};

namespace {

// The working copies before any import: the 2x2x2 cells and move list.
WorkingCopies StartWorkingCopies() {
  WorkingCopies w{};
  for (int i = 1; i <= 8; ++i) w.V[i] = i;
  const int moves[9] = {1, 2, 5, 6, 9, 10, 13, 15, 17};
  for (int i = 1; i <= 9; ++i) w.C[i] = moves[i - 1];
  return w;
}

// Sequential packer over the record bytes: each field right after the previous.
class Packer {
 public:
  explicit Packer(std::uint8_t* out) : p_(out) {}
  void Int(std::int64_t v, int width) {
    io::PutLE(p_, static_cast<std::uint64_t>(v), width);
    p_ += width;
  }
  template <int N>
  void Txt(const Text<N>& t) {
    std::memcpy(p_, t.begin(), N);
    p_ += N;
  }
  template <typename A>
  void Ints(const A& a, int width) {
    for (int i = A::lo; i <= A::hi; ++i) Int(a[i], width);
  }
  std::uint8_t* pos() const { return p_; }

 private:
  std::uint8_t* p_;
};

class Unpacker {
 public:
  explicit Unpacker(const std::uint8_t* in) : p_(in) {}
  template <typename T>
  void Int(T& v) {
    v = static_cast<T>(io::GetLESigned(p_, sizeof(T)));
    p_ += sizeof(T);
  }
  template <int N>
  void Txt(Text<N>& t) {
    std::memcpy(t.begin(), p_, N);
    p_ += N;
  }
  template <typename A>
  void Ints(A& a) {
    for (int i = A::lo; i <= A::hi; ++i) Int(a[i]);
  }
  const std::uint8_t* pos() const { return p_; }

 private:
  const std::uint8_t* p_;
};

}  // namespace

void PackEin(const EinRecord& e, std::uint8_t out[kEinBytes]) {
  std::memset(out, 0, kEinBytes);
  Packer w(out);
  w.Int(e.Einsize, 4);
  w.Int(e.Zonebimsize, 8);
  w.Int(e.ZoneFound, 8);
  w.Txt(e.cTitle);
  w.Txt(e.NameRoot);
  w.Txt(e.cSummaryOut);
  w.Txt(e.cRrAsciiOut);
  w.Txt(e.cSrBinary);
  w.Txt(e.cRrtoSrBinary);
  w.Txt(e.cEinBinary);
  w.Txt(e.cRrtoDisBinary);
  w.Int(e.iType, 4);
  w.Int(e.RubSize, 4);
  w.Int(e.Vtot, 4);
  w.Ints(e.V, 4);
  w.Ints(e.VA, 4);
  w.Txt(e.cVAtest);
  w.Int(e.Ctot, 4);
  w.Ints(e.C, 4);
  w.Int(e.Mmax, 4);
  w.Int(e.Mtotvis, 2);
  w.Ints(e.MCvis, 1);
  w.Int(e.Vtotshow, 1);
  w.Int(e.Ztot, 4);
  w.Ints(e.Z, 4);
  w.Int(e.nZ, 4);
  for (int z = 1; z <= 9; ++z) w.Txt(e.cZrFilename[z]);
  w.Ints(e.ZMaskNeed, 4);
  w.Ints(e.ZMaskfora, 4);
  w.Ints(e.Vsizez, 4);
  w.Int(e.Mtot, 4);
  // The last 8 bytes are filler and stay zero.
}

void UnpackEin(const std::uint8_t in[kEinBytes], EinRecord& e) {
  Unpacker r(in);
  r.Int(e.Einsize);
  r.Int(e.Zonebimsize);
  r.Int(e.ZoneFound);
  r.Txt(e.cTitle);
  r.Txt(e.NameRoot);
  r.Txt(e.cSummaryOut);
  r.Txt(e.cRrAsciiOut);
  r.Txt(e.cSrBinary);
  r.Txt(e.cRrtoSrBinary);
  r.Txt(e.cEinBinary);
  r.Txt(e.cRrtoDisBinary);
  r.Int(e.iType);
  r.Int(e.RubSize);
  r.Int(e.Vtot);
  r.Ints(e.V);
  r.Ints(e.VA);
  r.Txt(e.cVAtest);
  r.Int(e.Ctot);
  r.Ints(e.C);
  r.Int(e.Mmax);
  r.Int(e.Mtotvis);
  r.Ints(e.MCvis);
  r.Int(e.Vtotshow);
  r.Int(e.Ztot);
  r.Ints(e.Z);
  r.Int(e.nZ);
  for (int z = 1; z <= 9; ++z) r.Txt(e.cZrFilename[z]);
  r.Ints(e.ZMaskNeed);
  r.Ints(e.ZMaskfora);
  r.Ints(e.Vsizez);
  r.Int(e.Mtot);
}

void ResetConfiguration() {
  Ein = EinRecord{};
  UtIn = 0;
  Work = StartWorkingCopies();
}

// The working copies hold their start values from program start on.
namespace {
const bool kWorkReady = (Work = StartWorkingCopies(), true);
}

}  // namespace zq
