// Packed distance tables: every entry comes back from its two bits and a
// parent's Discord one away, on any thread count; pairs pack only where one
// entry of each has a distance.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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
    ASSERT_TRUE(packed.Pack(table.data(), n, false, threads));
    EXPECT_EQ(packed.shift(), 0);
    ExpectUnpacked(packed, table);
    const std::vector<std::uint8_t> bytes(packed.data(), packed.data() + (n + 3) / 4);
    if (first.empty()) first = bytes;
    EXPECT_EQ(bytes, first) << threads << " threads";
  }
}

TEST(PackedTableTest, PairsPackOnlyWhereOneEntryOfEachHasADistance) {
  std::mt19937 rng(5);
  const std::int64_t pairs = 4 * 4096 * 3 + 3;
  const std::vector<std::int8_t> reached = Distances(pairs, rng);
  std::vector<std::int8_t> table(static_cast<std::size_t>(2 * pairs), -1);
  for (std::int64_t i = 0; i < pairs; ++i) table[static_cast<std::size_t>(2 * i + rng() % 2)] = reached[i];
  for (unsigned threads : {1u, 4u}) {
    zq::path::PackedTable packed;
    ASSERT_TRUE(packed.Pack(table.data(), 2 * pairs, true, threads));
    EXPECT_EQ(packed.shift(), 1);
    ExpectUnpacked(packed, reached);
  }

  struct Case {
    const char* what;
    std::int64_t at;  // an entry given a distance as well as its partner, or -1
    std::int64_t entries;
  };
  const Case refused[] = {
      {"a pair with two distances at the start", 0, 2 * pairs},
      {"a pair with two distances in a later slice", 2 * pairs - 2, 2 * pairs},
      {"an odd count of entries", -1, 2 * pairs - 1},
  };
  for (const Case& c : refused) {
    std::vector<std::int8_t> t = table;
    if (c.at >= 0) t[static_cast<std::size_t>(c.at)] = t[static_cast<std::size_t>(c.at + 1)] = 4;
    zq::path::PackedTable packed;
    EXPECT_FALSE(packed.Pack(t.data(), c.entries, true, 4)) << c.what;
    EXPECT_TRUE(packed.empty()) << c.what;
    EXPECT_TRUE(packed.Pack(t.data(), c.entries, false, 4)) << c.what << ": entry by entry it packs";
  }
}

}  // namespace
