#include "services/report.h"

#include <string>

#include "io/io.h"

namespace zq {

std::int32_t Us = 6;
std::int32_t Ut = 6;
Text<79> cOutFile{};
Text<79> cNmlFile{};
std::int32_t iUnitNml = 11;

void FlushUt() {
  // The console and report units 10 and 11 are left alone.
  if (Ut < 12) return;
  const std::string name(Trim(cOutFile));
  io::Close(Ut);
  io::Open(Ut, name, {io::Status::Unknown, io::Access::Sequential, io::Action::Write, 0, true});
}

}  // namespace zq
