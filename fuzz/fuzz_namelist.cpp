// The configuration reader: "ZQ3.ini" names a namelist file holding the input.
#include "config/config.h"
#include "config/ein.h"
#include "harness.h"
#include "services/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zqfuzz::Prepare();
  static bool ini = false;
  // The ini text is the same for every input, so one write per process is enough; run.nml is
  // replaced each time.
  if (!ini) {
    const std::uint8_t text[] = "'run.nml'\n";
    // The - 1 drops the literal's closing zero byte, leaving 10 bytes.
    zqfuzz::WriteBytes("ZQ3.ini", text, sizeof text - 1);
    ini = true;
  }
  zqfuzz::WriteBytes("run.nml", data, size);
  zq::ResetConfiguration();
  zqfuzz::Run([] {
    std::int32_t ut = 6;
    zq::ReadYourNml(zq::cNmlFile, zq::iUnitNml, 6, ut, zq::cOutFile);
  });
  return 0;
}
