#include <array>

#include "config/config.h"
#include "config/ein.h"
#include "config/ein_fields.h"
#include "io/io.h"

namespace zq {

namespace {

using K = io::NmlItem::Kind;

// The group NnNml: UtIn and the fields of Ein, in the record's order.
std::array<io::NmlItem, 1 + kEinFields.size()> NnNmlItems() {
  std::array<io::NmlItem, 1 + kEinFields.size()> items;
  items[0] = {"UtIn", K::Int32, &UtIn, 1, 1, true, 0};
  for (std::size_t k = 0; k < kEinFields.size(); ++k) {
    const EinField& f = kEinFields[k];
    const std::size_t text_len = f.type == K::Text ? static_cast<std::size_t>(f.width) : 0;
    items[k + 1] = {f.name, f.type, f.at(Ein), f.lo, f.hi, f.scalar, text_len};
  }
  return items;
}

// Root + suffix, cut to the field's 60 characters.
void DeriveName(Text<60>& field, std::string_view root, std::string_view suffix) {
  std::string name(root);
  name += suffix;
  SetText(field, name);
}

}  // namespace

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
      const auto items = NnNmlItems();
      if (!io::ReadNamelist(unit, "NnNml", items, &st)) {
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
