#include "path/coordinates.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "concat/concatenate.h"

namespace zq::path {

namespace {

constexpr std::uint16_t kNone = 0xFFFF;
constexpr int kCodes = 19;  // move codes 0..18

std::uint32_t Factorial(int n) {
  std::uint32_t f = 1;
  for (int k = 2; k <= n; ++k) f *= static_cast<std::uint32_t>(k);
  return f;
}

// The rank of a permutation (pos[j]: the place of cell j) among all n!, and
// back (the Lehmer code, most significant cell first).
std::uint32_t RankOf(const int* pos, int n) {
  std::uint32_t r = 0;
  for (int j = 0; j < n; ++j) {
    int smaller = 0;
    for (int k = j + 1; k < n; ++k) smaller += pos[k] < pos[j];
    r = r * static_cast<std::uint32_t>(n - j) + static_cast<std::uint32_t>(smaller);
  }
  return r;
}

void Unrank(std::uint32_t r, int n, int* pos) {
  int digit[kCells];
  for (int j = n - 1; j >= 0; --j) {
    digit[j] = static_cast<int>(r % static_cast<std::uint32_t>(n - j));
    r /= static_cast<std::uint32_t>(n - j);
  }
  bool used[kCells] = {};
  for (int j = 0; j < n; ++j) {
    int skip = digit[j], at = 0;
    while (used[at] || skip > 0) {
      if (!used[at]) --skip;
      ++at;
    }
    used[at] = true;
    pos[j] = at;
  }
}

}  // namespace

bool Coordinates::Of(const State& s, std::uint32_t& a, std::uint32_t& t) const {
  int pos[kCells];
  std::uint32_t seen = 0;
  int label[kCells] = {};
  for (int j = 0; j < places; ++j) {
    const std::uint8_t L = cell[static_cast<std::size_t>(j)];
    const std::uint16_t r = s[L] <= 24 ? rank[L][s[L]] : kNone;
    if (r == kNone || (seen >> (r >> 8) & 1u)) return false;
    seen |= std::uint32_t{1} << (r >> 8);
    pos[j] = r >> 8;
    label[pos[j]] = r & 0xFF;
  }
  int sum = 0;
  for (int i = 0; i < places; ++i) sum += label[i];
  if (summed && sum % turns != 0) return false;
  a = RankOf(pos, places);
  t = TwistOf(label);
  return true;
}

std::uint32_t Coordinates::TwistOf(const int* label) const {
  std::uint32_t t = 0, scale = 1;
  for (int i = 0; i < (summed ? places - 1 : places); ++i) {
    t += static_cast<std::uint32_t>(label[i]) * scale;
    scale *= static_cast<std::uint32_t>(turns);
  }
  return t;
}

Followable MakeCoordinates(const Problem& p, const Stage& s, const Zone& z, unsigned threads, double budget,
                           std::int64_t maxEntries, Coordinates& c) {
  const Followable kNever = Followable::kNever;
  const std::span<const int> homes = z.indexer.Homes();
  const int n = static_cast<int>(homes.size());
  if (n < 2 || n > 9) return kNever;
  const bool corners = homes.front() <= 8;
  std::uint32_t inZone = 0;
  for (int h : homes) {
    if ((h <= 8) != corners || h > p.vtot) return kNever;
    inZone |= std::uint32_t{1} << (h - 1);
  }
  c.places = n;
  c.turns = corners ? 3 : 2;
  c.arrangements = Factorial(n);
  // (A first look at the size, before any table is made: the twist of the
  // last place may yet be left out.)
  {
    std::int64_t entries = c.arrangements;
    for (int k = 0; k + 1 < n; ++k) entries *= c.turns;
    if (entries > maxEntries) return kNever;
  }

  // The places, in home order, and each place's position.
  std::vector<int> place;  // per place, its home location (0-based)
  c.cell.clear();
  for (int h : homes) c.cell.push_back(static_cast<std::uint8_t>(h - 1));
  int position[kCells + 1];
  std::fill(position, position + kCells + 1, -1);
  for (int L = 1; L <= kCells; ++L)
    if (inZone >> (L - 1) & 1u) {
      position[L] = static_cast<int>(place.size());
      place.push_back(L - 1);
    }

  // The turns at each place, counted from the first cell: the first of its
  // attitudes that take it there, then that attitude after one and two turns
  // of the cell in its home (so that a move adds the same to every turn at a
  // place). Another cell's attitude is first brought to the first cell's
  // home (by the first attitude that takes the first home to this cell's
  // home), so that all cells count alike.
  auto then = [](int first, int second) { return static_cast<int>(AOUTAAPREV(second, first)); };
  const int first = homes.front();
  int spin = 0;  // a turn of the first cell in its home, of order c.turns
  for (int x = 2; x <= 24 && spin == 0; ++x) {
    if (NLAV(x, first) != first) continue;
    int power = x, order = 1;
    while (power != 1 && order <= 24) {
      power = then(power, x);
      ++order;
    }
    if (order == c.turns) spin = x;
  }
  if (spin == 0) return kNever;
  int at[kCells][3];  // at[place][turn]: the first cell's attitude
  for (int i = 0; i < n; ++i) {
    int base = 0;
    for (int a = 1; a <= 24 && base == 0; ++a)
      if (NLAV(a, first) == place[static_cast<std::size_t>(i)] + 1) base = a;
    if (base == 0) return kNever;
    int turned = 1;
    for (int k = 0; k < c.turns; ++k) {
      at[i][k] = then(turned, base);
      if (NLAV(at[i][k], first) != place[static_cast<std::size_t>(i)] + 1) return kNever;
      for (int e = 0; e < k; ++e)
        if (at[i][e] == at[i][k]) return kNever;
      turned = then(turned, spin);
    }
  }
  for (int L = 0; L < kCells; ++L)
    for (int a = 0; a <= 24; ++a) c.rank[L][a] = kNone;
  for (int h : homes) {
    int from = 0;
    for (int x = 1; x <= 24 && from == 0; ++x)
      if (NLAV(x, first) == h) from = x;
    if (from == 0) return kNever;
    for (int a = 1; a <= 24; ++a) {
      const int L = NLAV(a, h);
      if (L < 1 || L > kCells || position[L] < 0) continue;
      const int same = then(from, a);
      int turn = -1;
      for (int k = 0; k < c.turns; ++k)
        if (at[position[L]][k] == same) turn = k;
      if (turn < 0) return kNever;
      c.rank[h - 1][a] = static_cast<std::uint16_t>(position[L] << 8 | turn);
    }
  }

  // Each move's effect on a (place, turn), from the first cell; every cell
  // at every attitude of the zone's places must agree with it.
  int goesTo[kCodes][kCells][3];
  for (int m : s.moves)
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < c.turns; ++k) {
        const std::uint16_t r = c.rank[first - 1][p.next[m][first - 1][at[i][k]]];
        if (r == kNone) return kNever;
        goesTo[m][i][k] = r;
      }
  for (int m : s.moves)
    for (int h : homes)
      for (int a = 1; a <= 24; ++a) {
        const std::uint16_t r = c.rank[h - 1][a];
        if (r == kNone) continue;
        if (c.rank[h - 1][p.next[m][h - 1][a]] != goesTo[m][r >> 8][r & 0xFF]) return kNever;
      }

  // The twist of every place but the last is counted; the last one's follows
  // from the others where the moves keep the sum of the turns (modulo the
  // turns a place has) and the state's sum is 0, as it is for every state
  // the moves reach from solved: the table is then a third (corners) or a
  // half (edges) as large. A move adds to a piece's turn an amount that
  // depends on its place only; the sum is kept when, for every move, those
  // amounts add to 0 over all places.
  bool summed = true;
  for (int m : s.moves) {
    int added = 0;
    for (int i = 0; i < n; ++i) {
      const int plus = goesTo[m][i][0] & 0xFF;
      for (int k = 1; k < c.turns; ++k)
        if (((goesTo[m][i][k] & 0xFF) - k + c.turns) % c.turns != plus) summed = false;
      added += plus;
    }
    if (added % c.turns != 0) summed = false;
  }
  c.summed = summed;
  c.twists = 1;
  for (int k = 0; k < (summed ? n - 1 : n); ++k) c.twists *= static_cast<std::uint32_t>(c.turns);
  if (static_cast<std::int64_t>(c.arrangements) * c.twists > maxEntries) return kNever;
  // The layout's time: each state is indexed once and its entry copied
  // (about 40 ns on one core).
  const double seconds =
      static_cast<double>(c.arrangements) * c.twists * 40e-9 / std::min(std::max(threads, 1u), 8u);
  if (seconds > budget) return Followable::kLater;
  // The turns of every place for a twist number.
  auto turnsOf = [&c, n](std::uint32_t t, int* label) {
    int sum = 0;
    for (int i = 0; i < (c.summed ? n - 1 : n); ++i) {
      label[i] = static_cast<int>(t % static_cast<std::uint32_t>(c.turns));
      t /= static_cast<std::uint32_t>(c.turns);
      sum += label[i];
    }
    if (c.summed) label[n - 1] = (c.turns - sum % c.turns) % c.turns;
  };

  // The move tables of both numbers.
  c.arrange.assign(static_cast<std::size_t>(c.arrangements) * kCodes, 0);
  c.twist.assign(static_cast<std::size_t>(c.twists) * kCodes, 0);
  for (std::uint32_t r = 0; r < c.arrangements; ++r) {
    int pos[kCells], moved[kCells];
    Unrank(r, n, pos);
    for (int m : s.moves) {
      for (int j = 0; j < n; ++j) moved[j] = goesTo[m][pos[j]][0] >> 8;
      c.arrange[static_cast<std::size_t>(r) * kCodes + static_cast<std::size_t>(m)] = RankOf(moved, n);
    }
  }
  for (std::uint32_t t = 0; t < c.twists; ++t) {
    int label[kCells];
    turnsOf(t, label);
    for (int m : s.moves) {
      int next[kCells];
      for (int i = 0; i < n; ++i) {
        const int g = goesTo[m][i][label[i]];
        next[g >> 8] = g & 0xFF;
      }
      c.twist[static_cast<std::size_t>(t) * kCodes + static_cast<std::size_t>(m)] = c.TwistOf(next);
    }
  }

  // The zone's table laid out by the two numbers: each entry's state is
  // indexed as the zone indexes it and its Discord copied.
  int attitude[kCells][kCells][3] = {};  // [cell][place][turn]
  for (int j = 0; j < n; ++j)
    for (int a = 1; a <= 24; ++a) {
      const std::uint16_t r = c.rank[homes[static_cast<std::size_t>(j)] - 1][a];
      if (r != kNone) attitude[j][r >> 8][r & 0xFF] = a;
    }
  // The zone's cells of arrangement r (its places `pos`) and twist t.
  auto stateOf = [&](const int* pos, std::uint32_t t, State& st) {
    int label[kCells];
    turnsOf(t, label);
    st = State{};
    for (int j = 0; j < n; ++j)
      st[static_cast<std::size_t>(homes[static_cast<std::size_t>(j)] - 1)] =
          static_cast<std::uint8_t>(attitude[j][pos[j]][label[pos[j]]]);
  };
  c.table.assign(static_cast<std::size_t>(c.arrangements) * c.twists, -1);
  std::atomic<std::uint32_t> nextRank{0};
  // A row of an arrangement's twists at a time: first every entry's index,
  // with a request for its byte, then the copies, so that the reads of the
  // zone's table wait on memory together.
  // A thread that cannot have its row of indices takes no row: the others
  // (at least this one) fill them all.
  std::atomic<unsigned> filling{0};
  auto fill = [&] {
    std::vector<std::int64_t> index;
    try {
      index.resize(c.twists);
    } catch (const std::bad_alloc&) {
      return;
    }
    ++filling;
    for (;;) {
      const std::uint32_t r = nextRank.fetch_add(1);
      if (r >= c.arrangements) return;
      int pos[kCells];
      Unrank(r, n, pos);
      State st;
      for (std::uint32_t t = 0; t < c.twists; ++t) {
        stateOf(pos, t, st);
        index[t] = z.indexer.IndexByHome(st.data());
        if (index[t] > 0 && index[t] <= z.table.size()) __builtin_prefetch(z.table.data() + index[t] - 1);
      }
      std::int8_t* row = c.table.data() + static_cast<std::size_t>(r) * c.twists;
      for (std::uint32_t t = 0; t < c.twists; ++t)
        if (index[t] > 0 && index[t] <= z.table.size()) row[t] = z.table.data()[index[t] - 1];
    }
  };
  std::vector<std::thread> pool;
  try {
    pool.reserve(std::min<std::size_t>(threads, c.arrangements));
  } catch (const std::bad_alloc&) {  // no room for the list: this thread fills it all
  }
  for (unsigned k = 1; k < threads && k < c.arrangements && pool.size() < pool.capacity(); ++k) {
    try {
      pool.emplace_back(fill);
    } catch (const std::exception&) {  // a std::system_error, or no memory for the thread
      break;
    }
  }
  fill();
  for (std::thread& t : pool) t.join();
  if (filling.load() == 0) throw std::bad_alloc();
  if (MovesUndone(p, s, z)) c.packed.Pack(c.table.data(), static_cast<std::int64_t>(c.table.size()), 1, 1, threads);
  return Followable::kMade;
}

}  // namespace zq::path
