// Packed distance tables: every entry comes back from its two bits and a
// parent's Discord one away, on any thread count; pairs pack only where one
// entry of each has a distance.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "path/packed.h"

namespace {

// Distances 0..20 with gaps (-1), in an order no slice boundary lines up with.
std::vector<std::int8_t> Distances(std::int64_t n, std::mt19937& rng) {
  std::vector<std::int8_t> t(static_cast<std::size_t>(n));
  for (std::int8_t& d : t) d = static_cast<std::int8_t>(rng() % 5 == 0 ? -1 : static_cast<int>(rng() % 21));
  return t;
}

// Each packed entry against what it stands for, from every parent Discord
// that one move can lead from.
void ExpectUnpacked(const zq::path::PackedTable& packed, const std::vector<std::int8_t>& stands) {
  for (std::size_t i = 0; i < stands.size(); ++i) {
    const int d = stands[i];
    for (int parent = d - 1; parent <= d + 1; ++parent) {
      if (parent < 0) continue;
      ASSERT_EQ(zq::path::Unpacked(packed.data(), i, parent), d) << "entry " << i << ", parent " << parent;
    }
    if (d < 0) {
      ASSERT_EQ(zq::path::Unpacked(packed.data(), i, 7), -1) << "entry " << i;
    }
  }
}

TEST(PackedTableTest, EveryEntryComesBackFromItsParentsDiscord) {
  std::mt19937 rng(3);
  // Several slices of 4096 bytes and a last byte only partly used.
  const std::int64_t n = 4 * 4096 * 5 + 7;
  const std::vector<std::int8_t> table = Distances(n, rng);
  std::vector<std::uint8_t> first;
  for (unsigned threads : {1u, 3u, 15u}) {
    zq::path::PackedTable packed;
    ASSERT_TRUE(packed.Pack(table.data(), n, 1, 1, threads));
    ExpectUnpacked(packed, table);
    const std::vector<std::uint8_t> bytes(packed.data(), packed.data() + (n + 3) / 4);
    if (first.empty()) first = bytes;
    EXPECT_EQ(bytes, first) << threads << " threads";
  }
}

// Groups of entries that differ in one digit: a cell's turn in its last place,
// the lowest digit (the 3x3x3 edges: pairs; corners: threes) or one above it
// (corners 1..7 and an edge: threes, 18 apart).
TEST(PackedTableTest, GroupsPackOnlyWhereOneEntryOfEachHasADistance) {
  struct Shape {
    std::uint64_t weight;
    std::uint32_t size;
  };
  std::mt19937 rng(5);
  for (const Shape shape : {Shape{1, 2}, Shape{1, 3}, Shape{1, 5}, Shape{18, 3}, Shape{5, 4}}) {
    const std::int64_t groups = static_cast<std::int64_t>(shape.weight) * (4 * 4096 * 3 + 3);
    const std::int64_t entries = groups * shape.size;
    const std::vector<std::int8_t> reached = Distances(groups, rng);
    std::vector<std::int8_t> table(static_cast<std::size_t>(entries), -1);
    std::vector<std::int64_t> firstOf(static_cast<std::size_t>(groups));  // each group's first entry
    for (std::int64_t j = 0; j < groups; ++j) {
      const std::int64_t w = static_cast<std::int64_t>(shape.weight);
      firstOf[static_cast<std::size_t>(j)] = j / w * w * shape.size + j % w;
      table[static_cast<std::size_t>(firstOf[static_cast<std::size_t>(j)] + w * (rng() % shape.size))] =
          reached[static_cast<std::size_t>(j)];
    }
    const std::string what = std::to_string(shape.size) + " entries " + std::to_string(shape.weight) + " apart";
    for (unsigned threads : {1u, 4u}) {
      zq::path::PackedTable packed;
      ASSERT_TRUE(packed.Pack(table.data(), entries, shape.weight, shape.size, threads)) << what;
      ExpectUnpacked(packed, reached);
      // Every entry of a group is read from the group's packed entry.
      for (std::int64_t i = 0; i < entries; ++i) {
        const std::int8_t d = table[static_cast<std::size_t>(i)];
        if (d >= 0) {
          ASSERT_EQ(zq::path::Unpacked(packed.data(), packed.EntryOf(static_cast<std::uint64_t>(i)), d), d)
              << what << ", entry " << i;
        }
      }
    }

    struct Case {
      const char* what;
      std::int64_t group;  // a group given a second distance, or -1
      std::int64_t entries;
    };
    const Case refused[] = {
        {"a group with two distances at the start", 0, entries},
        {"a group with two distances in a later slice", groups - 1, entries},
        {"a count of entries that is not a whole number of groups", -1, entries - 1},
        {"a count of entries beyond 32 bits", -1, std::int64_t{1} << 32},
    };
    for (const Case& c : refused) {
      std::vector<std::int8_t> t = table;
      if (c.group >= 0) {
        const std::int64_t first = firstOf[static_cast<std::size_t>(c.group)];
        for (std::uint32_t k = 0; k < shape.size; ++k) t[static_cast<std::size_t>(first + k * shape.weight)] = 4;
      }
      zq::path::PackedTable packed;
      EXPECT_FALSE(packed.Pack(t.data(), c.entries, shape.weight, shape.size, 4)) << what << ": " << c.what;
      EXPECT_TRUE(packed.empty()) << c.what;
      if (c.entries < (std::int64_t{1} << 32)) {
        EXPECT_TRUE(packed.Pack(t.data(), c.entries, 1, 1, 4)) << c.what << ": entry by entry it packs";
      }
    }
  }
}

}  // namespace
