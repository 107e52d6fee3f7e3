// "Data-Emulator.txt": the move table, checked against the cell records.
#include "data_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zqfuzz::Prepare();
  zqfuzz::Configure();
  zqfuzz::WriteBytes("Data-Emulator.txt", data, size);
  zq::ResetEmulator();
  zqfuzz::Run([] {
    zq::ReadMoveTable();
    zqfuzz::MoveAndIndex();
  });
  return 0;
}
