#include "services/report.h"

#include <string>

#include "io/io.h"

namespace zq {

std::int32_t Ut = Us;
Text<79> cOutFile{};
Text<79> cNmlFile{};
std::int32_t iUnitNml = units::kDataUnit;

void FlushUt() {
  // The console and report units 10 and 11 are left alone.
  if (Ut <= units::kDataUnit) return;
  const std::string name(Trim(cOutFile));
  io::Close(Ut);
  io::Open(Ut, name, {io::Status::Unknown, io::Access::Sequential, io::Action::Write, 0, true});
}

}  // namespace zq
