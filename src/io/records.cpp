// Direct-access record files: record numbers to byte ranges, and the checks
// that keep a record number or a length from reaching outside the file.
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "io/io.h"
#include "io/record_file.h"
#include "io/units.h"

namespace zq::io {

namespace {

// Filled in only when Locate succeeds; Put and Get then use unit->records without testing it
// again.
struct Target {
  Unit* unit = nullptr;
  std::int64_t off = 0;   // the first byte of the first record
};

// Finds the record unit and turns (first record, byte count) into a file
// offset, refusing what cannot be done.
bool Locate(int unit, std::int64_t recno, std::size_t bytes, bool write, bool whole_records,
            Target& t, IoStatus* st) {
  const char* op = write ? "write" : "read";
  Unit* u = FindUnit(unit);
  if (u == nullptr) return Refuse(st, op, unit, "", "the unit is not open");
  // Tested before anything below dereferences records.
  if (u->access != Access::Direct || !u->records) {
    return Refuse(st, op, unit, u->name, "the unit is not open for records (direct access)");
  }
  if (write && !u->CanWrite()) return Refuse(st, op, unit, u->name, "the file is open for reading only");
  if (!write && !u->CanRead()) return Refuse(st, op, unit, u->name, "the file is open for writing only");
  const std::int64_t recl = u->records->recl();
  if (recno < 1) {
    return Refuse(st, op, unit, u->name, "record number " + std::to_string(recno) + " (records count from 1)");
  }
  if (whole_records) {
    // Zero bytes pass as zero whole records. The record length divides here and further down, so
    // it must be above zero.
    if (bytes % static_cast<std::uint64_t>(recl) != 0) {
      return Refuse(st, op, unit, u->name,
                    std::to_string(bytes) + " bytes are not whole records of " + std::to_string(recl) + " bytes");
    }
  } else if (bytes > static_cast<std::uint64_t>(recl)) {
    return Refuse(st, op, unit, u->name,
                  std::to_string(bytes) + " bytes do not fit a record of " + std::to_string(recl) + " bytes");
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // A single record claims its full length even when fewer bytes are passed, so the range check
  // covers the whole record.
  const std::int64_t span = whole_records ? static_cast<std::int64_t>(bytes) : recl;
  // The first test keeps the product in the second from overflowing, and the second keeps offset
  // plus span within 64 bits. Callers can therefore add the length to t.off unchecked.
  if (recno - 1 > (kMax - recl) / recl || (recno - 1) * recl > kMax - span) {
    return Refuse(st, op, unit, u->name, "record " + std::to_string(recno) + " lies beyond any file");
  }
  t.unit = u;
  // Record 3 of 88 bytes starts at byte 176.
  t.off = (recno - 1) * recl;
  return true;
}

bool Put(int unit, std::int64_t recno, std::span<const std::uint8_t> bytes, bool whole, IoStatus* st) {
  Target t;
  if (!Locate(unit, recno, bytes.size(), true, whole, t, st)) return false;
  RecordFile& f = *t.unit->records;
  // A short write still makes the file reach the record's end: 8 bytes into record 1 of 88 bytes
  // give 88. The record's other bytes keep what they held, or read as zero if never written.
  const std::int64_t extend_to = t.off + (whole ? static_cast<std::int64_t>(bytes.size()) : f.recl());
  std::string err;
  if (!f.Write(t.off, bytes.data(), bytes.size(), extend_to, err)) {
    // For several records the message names the first one of the transfer, whichever part failed.
    return Refuse(st, "write", unit, t.unit->name, "record " + std::to_string(recno) + ": " + err);
  }
  return true;
}

bool Get(int unit, std::int64_t recno, std::span<std::uint8_t> bytes, bool whole, IoStatus* st) {
  Target t;
  if (!Locate(unit, recno, bytes.size(), false, whole, t, st)) return false;
  RecordFile& f = *t.unit->records;
  // The file must hold every record asked for, whole.
  const std::int64_t need = t.off + (whole ? static_cast<std::int64_t>(bytes.size()) : f.recl());
  // With 88-byte records and a size of 200, record 3 needs 264 bytes and is refused, although its
  // first 24 exist. size() includes pending writes, so a record just written can be read without a
  // flush.
  if (need > f.size()) {
    const std::int64_t held = f.size() / f.recl();
    // The last record asked for is named: three records from number 5 give 7.
    const std::int64_t last = recno + (whole ? static_cast<std::int64_t>(bytes.size()) / f.recl() - 1 : 0);
    return Refuse(st, "read", unit, t.unit->name,
                  "record " + std::to_string(last) + " is beyond the end of the file (" + std::to_string(held) +
                      " records)",
                  true);
  }
  std::string err;
  if (!f.Read(t.off, bytes.data(), bytes.size(), err)) {
    return Refuse(st, "read", unit, t.unit->name, "record " + std::to_string(recno) + ": " + err);
  }
  return true;
}

}  // namespace

// Takes at most one record's bytes; a shorter span fills the front of the record.
bool WriteRecord(int unit, std::int64_t recno, std::span<const std::uint8_t> bytes, IoStatus* st) {
  return Put(unit, recno, bytes, false, st);
}

// The span's size sets the number of records, which go to the file in one transfer and so can
// reach the size that bypasses the cache.
bool WriteRecords(int unit, std::int64_t first, std::span<const std::uint8_t> bytes, IoStatus* st) {
  return Put(unit, first, bytes, true, st);
}

// A span shorter than the record receives only its front, yet the file must hold the record in
// full.
bool ReadRecord(int unit, std::int64_t recno, std::span<std::uint8_t> bytes, IoStatus* st) {
  return Get(unit, recno, bytes, false, st);
}

// All or nothing at the end of the file: if the last record is not held, none is read and the span
// stays untouched.
bool ReadRecords(int unit, std::int64_t first, std::span<std::uint8_t> bytes, IoStatus* st) {
  return Get(unit, first, bytes, true, st);
}

}  // namespace zq::io
