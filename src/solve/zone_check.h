// Whether a zone's record and distance table can be trusted: both the solver
// dialogue and the path finder load zones through these checks, so that a
// table of another puzzle, another cell list or a run cut short is refused
// before any Discord is read from it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "config/ein.h"
#include "io/checksum.h"

namespace zq {

// The zone record against the run: the same puzzle size, a cell list the
// indexer can take. False, with what disagrees in `why`, otherwise.
bool CheckZoneRecord(const EinRecord& zone, std::int32_t RubSize, std::string& why);

// The zone's distance table against its record: `length` entries, one per
// index of the zone. False, with what disagrees in `why`, otherwise.
bool CheckZoneTable(const EinRecord& zone, const std::int8_t* table, std::int64_t length,
                    std::string& why);

// The zone record against the slot of the run's zone list it is read for:
// entry k of the run's Ein%Z names zone z, and the record must be zone z's
// (its nZ), with its cells among the run's, which are numbered by home
// location 1..Ein%Vtot (not looked at when the run has no cell count).
// False, with what disagrees in `why`, otherwise.
bool CheckZoneSlot(const EinRecord& zone, int k, int z, const EinRecord& run, std::string& why);

// The sums file of a zone, found from the name of its record file
// ("X-Ein.bim" gives "X-Sums.txt"): what the search wrote about the record
// and the table it left together.
struct ZoneSums {
  std::string file;      // the sums file's name; "" when the record's name gives none
  bool present = false;  // it is there and was read
  io::SumsList list;
};

// Reads the sums file of the record file `record_file`. True when it was
// read, or when there is none (`present` false: the zone is then used
// unverified); false, with `why`, when it is there but cannot be used.
bool ReadZoneSums(std::string_view record_file, ZoneSums& sums, std::string& why);

// The bytes loaded from `file` (the record or the table: exactly what the
// reader will use) against the size and checksum the sums file lists for
// it. True when they agree or there is no sums file; false, with what
// disagrees in `why`, otherwise: the file was changed, belongs to another
// search, or was replaced by a search while the zone was read.
bool CheckZoneBytes(const ZoneSums& sums, std::string_view file, std::span<const std::uint8_t> bytes,
                    std::string& why);

// The one note for a zone that comes without a sums file.
std::string UnverifiedZoneNote(int z, std::string_view record_file, std::string_view table_file);

}  // namespace zq
