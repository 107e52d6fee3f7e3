#include <array>
#include <string>

#include "config/config.h"
#include "config/ein.h"
#include "io/io.h"

namespace zq {

namespace {

using K = io::NmlItem::Kind;

template <typename T>
io::NmlItem Scalar(std::string_view name, K kind, T& v) {
  return {name, kind, &v, 1, 1, true, 0};
}
template <typename A>
io::NmlItem Array(std::string_view name, K kind, A& a) {
  return {name, kind, a.begin(), A::lo, A::hi, false, 0};
}
template <int N>
io::NmlItem TextItem(std::string_view name, Text<N>& t) {
  return {name, K::Text, t.begin(), 1, 1, true, static_cast<std::size_t>(N)};
}

// The group NnNml: UtIn and the 31 fields of Ein, in the record's order.
std::array<io::NmlItem, 32> NnNmlItems() {
  EinRecord& e = Ein;
  return {{
      Scalar("UtIn", K::Int32, UtIn),
      Scalar("Ein%Einsize", K::Int32, e.Einsize),
      Scalar("Ein%Zonebimsize", K::Int64, e.Zonebimsize),
      Scalar("Ein%ZoneFound", K::Int64, e.ZoneFound),
      TextItem("Ein%cTitle", e.cTitle),
      TextItem("Ein%NameRoot", e.NameRoot),
      TextItem("Ein%cSummaryOut", e.cSummaryOut),
      TextItem("Ein%cRrAsciiOut", e.cRrAsciiOut),
      TextItem("Ein%cSrBinary", e.cSrBinary),
      TextItem("Ein%cRrtoSrBinary", e.cRrtoSrBinary),
      TextItem("Ein%cEinBinary", e.cEinBinary),
      TextItem("Ein%cRrtoDisBinary", e.cRrtoDisBinary),
      Scalar("Ein%iType", K::Int32, e.iType),
      Scalar("Ein%RubSize", K::Int32, e.RubSize),
      Scalar("Ein%Vtot", K::Int32, e.Vtot),
      Array("Ein%V", K::Int32, e.V),
      Array("Ein%VA", K::Int32, e.VA),
      TextItem("Ein%cVAtest", e.cVAtest),
      Scalar("Ein%Ctot", K::Int32, e.Ctot),
      Array("Ein%C", K::Int32, e.C),
      Scalar("Ein%Mmax", K::Int32, e.Mmax),
      Scalar("Ein%Mtotvis", K::Int16, e.Mtotvis),
      Array("Ein%MCvis", K::Int8, e.MCvis),
      Scalar("Ein%Vtotshow", K::Int8, e.Vtotshow),
      Scalar("Ein%Ztot", K::Int32, e.Ztot),
      Array("Ein%Z", K::Int32, e.Z),
      Scalar("Ein%nZ", K::Int32, e.nZ),
      {"Ein%cZrFilename", K::Text, e.cZrFilename.begin(), 1, 9, false, 60},
      Array("Ein%ZMaskNeed", K::Int32, e.ZMaskNeed),
      Array("Ein%ZMaskfora", K::Int32, e.ZMaskfora),
      Array("Ein%Vsizez", K::Int32, e.Vsizez),
      Scalar("Ein%Mtot", K::Int32, e.Mtot),
  }};
}

// Root + suffix, cut to the field's 60 characters.
void DeriveName(Text<60>& field, std::string_view root, std::string_view suffix) {
  std::string name(root);
  name += suffix;
  SetText(field, name);
}

}  // namespace

bool ReadNnNml(int unit, std::string& why) {
  const auto items = NnNmlItems();
  io::IoStatus st;
  if (io::ReadNamelist(unit, "NnNml", items, &st)) return true;
  why = st.message.empty() ? std::string("the group NnNml cannot be read") : st.message;
  return false;
}

void ReadYourNml(Text<79>& EnvNml, std::int32_t iUnitNml, std::int32_t Us, std::int32_t& Ut,
                 Text<79>& cOutFile) {
  SetText(EnvNml, "ZQ-RC-R3-Scrambler.nml");
  io::Write(Us, "('ReadYourNml(): reading `ZQ3.ini` file to ID the *.nml file')");

  const int unit = io::JobUnit(iUnitNml);
  if (io::Exists("ZQ3.ini")) {
    io::IoStatus st;
    bool ok = io::Open(unit, "ZQ3.ini", {io::Status::Old, io::Access::Sequential, io::Action::Read}, &st);
    if (ok) {
      const io::ListTarget target = io::ListTarget::Txt(EnvNml.begin(), 79);
      ok = io::ReadList(unit, {&target, 1}, &st);
    }
    if (!ok) io::Pause("Error reading `ZQ3.ini` file. Press enter to continue.");
    io::Close(unit);
  } else {
    io::Write(Us, "('ReadYourNml(): Didn`t find `ZQ3.ini` @L680.')");
  }

  io::WriteList(Us, {io::Item::Text(EnvNml.begin(), 79)});
  io::Write(Us, "('ReadYourNml(): reading ',:,79a1)", {io::Item::Chars(Trim(EnvNml))});

  const std::string nml_name(Trim(EnvNml));
  if (io::Exists(nml_name)) {
    io::IoStatus st;
    if (!io::Open(unit, nml_name, {io::Status::Old, io::Access::Sequential, io::Action::Read}, &st)) {
      io::Pause("Error opening `NnNml.nml` file @L701. Press enter to continue.");
    } else {
      std::string why;
      if (!ReadNnNml(unit, why)) {
        io::Pause("Error reading  NnNml @L699. Press enter to continue.");
      }
    }
    io::Close(unit);
  } else {
    io::Write(Us, "('ReadYourNml(): Didn`t find `EnvNml` @L704.')");
  }

  const std::string_view root = Trim(Ein.NameRoot);
  DeriveName(Ein.cSummaryOut, root, "-Summary.txt");
  DeriveName(Ein.cRrAsciiOut, root, "-RrAscii.txt");
  DeriveName(Ein.cSrBinary, root, "-Sr.bim");
  DeriveName(Ein.cRrtoSrBinary, root, "-RrtoSr.bim");
  DeriveName(Ein.cEinBinary, root, "-Ein.bim");
  DeriveName(Ein.cRrtoDisBinary, root, "-RrToDis.bim");

  Ut = UtIn;
  SetText(cOutFile, View(Ein.cSummaryOut));
  io::Write(Us, "(/'ReadYourNml() - done. ',10('|'))");
}

void ImportEin() {
  SetText(Work.cTitle, View(Ein.cTitle));
  SetText(Work.cSummaryOut, View(Ein.cSummaryOut));
  SetText(Work.cRrAsciiOut, View(Ein.cRrAsciiOut));
  Work.iType = Ein.iType;
  Work.RubSize = Ein.RubSize;
  Work.Vtot = Ein.Vtot;
  // The copies never reach past their arrays; an out-of-range count is refused
  // before any job uses it.
  Work.V.fill(0);
  for (int i = 1; i <= Ein.Vtot && i <= 27; ++i) Work.V[i] = Ein.V[i];
  Work.cVAtest = Ein.cVAtest;
  Work.Ctot = Ein.Ctot;
  Work.C.fill(0);
  for (int i = 1; i <= Ein.Ctot && i <= 18; ++i) Work.C[i] = Ein.C[i];
  Work.Mtot = Ein.Mtotvis;
  Work.Mmax = Ein.Mmax;
}

}  // namespace zq
