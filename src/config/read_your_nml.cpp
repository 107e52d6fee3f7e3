#include <array>
#include <string>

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

bool gIncomplete = false;
bool gConfigurationNotWhole = false;

// "file, line L, column C: what" with the parts that are known.
std::string Place(std::string_view file, std::int64_t line, std::int64_t column) {
  std::string where(file);
  if (line > 0) where += ", line " + std::to_string(line);
  if (line > 0 && column > 0) where += ", column " + std::to_string(column);
  return where;
}

// A configuration that could not be read whole: one line on the error stream;
// the run then runs no job, and its exit status says so at its end.
void ConfigFault(const std::string& text) {
  io::ErrorLine(text);
  gConfigurationNotWhole = true;
  NoteIncompleteInput();
}

// Root + suffix, cut to the field's 60 characters.
void DeriveName(Text<60>& field, std::string_view root, std::string_view suffix) {
  std::string name(root);
  name += suffix;
  SetText(field, name);
}

}  // namespace

void NoteIncompleteInput() { gIncomplete = true; }
bool IncompleteInput() { return gIncomplete; }
bool ConfigurationReadWhole() { return !gConfigurationNotWhole; }

bool ReadNnNml(int unit, std::string& why) {
  const auto items = NnNmlItems();
  io::IoStatus st;
  if (io::ReadNamelist(unit, "NnNml", items, &st)) return true;
  const std::string& what = st.reason.empty() ? st.message : st.reason;
  why = what.empty() ? std::string("the group NnNml cannot be read") : what;
  if (st.line > 0) why = "line " + std::to_string(st.line) + ", column " + std::to_string(st.column) + ": " + why;
  return false;
}

void ReadYourNml(Text<79>& EnvNml, std::int32_t iUnitNml, std::int32_t Us, std::int32_t& Ut,
                 Text<79>& cOutFile) {
  SetText(EnvNml, "ZQ-RC-R3-Scrambler.nml");
  io::Write(Us, "('ReadYourNml(): reading `ZQ3.ini` file to ID the *.nml file')");

  const int unit = io::JobUnit(iUnitNml);
  // Where the namelist file's name came from, for a message about it.
  enum class NameFrom { Fallback, Ini, FallbackAfterFault } from = NameFrom::Fallback;
  std::int64_t name_line = 0;
  std::int64_t name_column = 0;
  if (io::Exists("ZQ3.ini")) {
    io::IoStatus st;
    bool ok = io::Open(unit, "ZQ3.ini", {io::Status::Old, io::Access::Sequential, io::Action::Read}, &st);
    const bool opened = ok;
    if (ok) {
      const io::ListTarget target = io::ListTarget::Txt(EnvNml.begin(), 79);
      ok = io::ReadList(unit, {&target, 1}, &st);
    }
    if (!ok) {
      // The fault is named before the pause waits, so that it is read first.
      const std::string what = !opened ? "cannot be opened: " + st.message
                               : st.eof ? std::string("holds no name of a namelist file")
                                        : "its first value cannot be read: " + st.message;
      ConfigFault("ZQ3.ini " + what + "; reading " + std::string(Trim(EnvNml)) + " instead");
      io::Pause("Error reading `ZQ3.ini` file. Press enter to continue.");
      from = NameFrom::FallbackAfterFault;
    } else {
      from = NameFrom::Ini;
      name_line = st.line;
      name_column = st.column;
    }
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
      ConfigFault(nml_name + " cannot be opened: " + st.message);
      io::Pause("Error opening `NnNml.nml` file @L701. Press enter to continue.");
    } else {
      const auto items = NnNmlItems();
      if (!io::ReadNamelist(unit, "NnNml", items, &st)) {
        const std::string& what = st.reason.empty() ? st.message : st.reason;
        // After a fault in the text, what follows it is not read; at the end
        // of the file every entry was.
        ConfigFault(Place(nml_name, st.line, st.column) + ": " + what +
                    (st.eof ? "" : "; the entries before it are kept, the rest of the file is not read"));
        io::Pause("Error reading  NnNml @L699. Press enter to continue.");
      }
    }
    io::Close(unit);
  } else {
    io::Write(Us, "('ReadYourNml(): Didn`t find `EnvNml` @L704.')");
    switch (from) {
      case NameFrom::Ini:
        ConfigFault(Place("ZQ3.ini", name_line, name_column) + ": the namelist file \"" + nml_name +
                    "\" it names is not in this folder");
        break;
      case NameFrom::Fallback:
        ConfigFault("neither ZQ3.ini nor " + nml_name + ", the namelist file read without it, is in this folder");
        break;
      case NameFrom::FallbackAfterFault:
        ConfigFault("the namelist file " + nml_name + " is not in this folder either");
        break;
    }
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
