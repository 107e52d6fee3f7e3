// "Data-nLAV.txt": the location table of the move algebra.
#include "data_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zqfuzz::Prepare();
  zqfuzz::WriteBytes("Data-nLAV.txt", data, size);
  zq::ResetConcatenate();
  zqfuzz::Run([] { zqfuzz::Join(); });
  return 0;
}
