/*
 * Settles the namelist file's name, then loads that file into the global configuration, stopping
 * at the first fault; one unit serves both files in turn, so each is closed before the next step.
 */
#include "config/read_folder.h"

#include "config/config.h"
#include "config/ein.h"
#include "io/io.h"
#include "symbols/arr.h"

namespace zq {

namespace {

// The unit of the configuration and data files.
constexpr int kFolderUnit = 11;

}  // namespace

bool ReadFolderConfiguration(const FolderConfigurationWords& words, std::string& namelist, std::string& why) {
  Text<79> nml{};
  // Set before ZQ3.ini is looked for, so this name stands when that file is absent.
  SetText(nml, "ZQ-RC-R3-Scrambler.nml");
  const int unit = io::JobUnit(kFolderUnit);
  io::IoStatus st;
  const bool ini = io::Exists("ZQ3.ini");
  if (ini) {
    bool ok = io::Open(unit, "ZQ3.ini", {io::Status::Old, io::Access::Sequential, io::Action::Read}, &st);
    if (ok) {
      const io::ListTarget target = io::ListTarget::Txt(nml.begin(), 79);
      ok = io::ReadList(unit, {&target, 1}, &st);
    }
    io::Close(unit);
    if (!ok) {
      why = "ZQ3.ini cannot be read: " + (st.eof ? std::string("it names no file") : st.message);
      return false;
    }
  }
  namelist = std::string(Trim(nml));
  // A name that trims to nothing is reported like an absent file.
  if (namelist.empty() || !io::Exists(namelist)) {
    why = words.missing(namelist, ini);
    return false;
  }
  if (!io::Open(unit, namelist, {io::Status::Old, io::Access::Sequential, io::Action::Read}, &st)) {
    why = words.unopened(namelist, st.message);
    return false;
  }
  std::string fault;
  // A fault partway keeps the entries read before it, so after false Ein may be partly
  // overwritten.
  const bool ok = ReadNnNml(unit, fault);
  io::Close(unit);
  if (!ok) {
    why = words.unread(namelist, fault);
    return false;
  }
  return true;
}

}  // namespace zq
