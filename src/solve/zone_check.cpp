#include "solve/zone_check.h"

namespace zq {

bool CheckZoneRecord(const EinRecord& zone, std::int32_t RubSize, std::string& why) {
  if (zone.RubSize != RubSize) {
    why = "its puzzle size is " + std::to_string(zone.RubSize) + ", the run's is " +
          std::to_string(RubSize);
    return false;
  }
  return true;
}

bool CheckZoneTable(const EinRecord& zone, const std::int8_t* table, std::int64_t length,
                    std::string& why) {
  (void)table;
  if (length != zone.Zonebimsize) {
    why = "the table has " + std::to_string(length) + " entries, the record " +
          std::to_string(zone.Zonebimsize);
    return false;
  }
  return true;
}

}  // namespace zq
