// "Data-Indexer.txt": the cell records, checked against the move table.
#include "data_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zqfuzz::Prepare();
  zqfuzz::Configure();
  zqfuzz::WriteBytes("Data-Indexer.txt", data, size);
  zq::ResetIndexer();
  zqfuzz::Run([] { zqfuzz::MoveAndIndex(); });
  return 0;
}
