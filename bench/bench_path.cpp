// The path finder over random scrambles, at one thread and at many, for the
// first stage-optimal line and with the search for a shorter one:
//   build/bench_path FOLDER [COUNT] [THREADS] [EFFORTS] [SEED]
// FOLDER is a solver folder (its configuration, the data files, the zone
// files); each of COUNT (default 100) random 40-move scrambles (from SEED,
// default 40) replaces the configured state. THREADS is a list of thread
// counts ("1,15"; default 1 and every core), EFFORTS a list of --effort
// values ("0,2"; default 0 and the default effort). Prints, for each effort
// and thread count, per stage, the median and worst time, path length and
// nodes, and the same for the whole search, with the time per node over all
// scrambles, the histogram of the whole lengths, the first stages tried and
// a checksum of all the paths found (the same at every thread count, and from
// one build to the next as long as the paths stay the same); a line that
// differs between two thread counts is named and ends the run (status 1).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "path/path_finder.h"
#include "services/threads.h"

namespace {

using zq::path::FaceOf;

struct Figures {
  std::vector<double> seconds;
  std::vector<double> lengths;
  std::vector<double> nodes;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
double Worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

void Print(const char* what, const Figures& f) {
  std::printf("  %-8s time median %9.4f s worst %9.4f s | length median %4.0f worst %4.0f | nodes median %12.0f worst %12.0f\n",
              what, Median(f.seconds), Worst(f.seconds), Median(f.lengths), Worst(f.lengths), Median(f.nodes),
              Worst(f.nodes));
}

}  // namespace

std::vector<int> List(const char* text) {
  std::vector<int> out;
  for (const char* at = text; *at != '\0';) {
    char* end = nullptr;
    out.push_back(static_cast<int>(std::strtol(at, &end, 10)));
    if (end == at) break;
    at = *end == ',' ? end + 1 : end;
  }
  return out;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_path FOLDER [COUNT] [THREADS] [EFFORTS] [SEED]\n");
    return 2;
  }
  const int count = argc > 2 ? std::atoi(argv[2]) : 100;
  std::vector<int> counts = argc > 3 ? List(argv[3]) : std::vector<int>{1, static_cast<int>(zq::AvailableCores())};
  const std::vector<int> efforts = argc > 4 ? List(argv[4]) : std::vector<int>{0, zq::path::Limits{}.effort};
  const unsigned seed = argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 40;

  const auto began = std::chrono::steady_clock::now();
  zq::path::Problem p;
  std::string why;
  if (!zq::path::LoadProblem(p, argv[1], why)) {
    std::fprintf(stderr, "bench_path: %s\n", why.c_str());
    return 2;
  }
  const double load = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("%s: %zu zones in %zu stages, %zu frames, loaded in %.3f s; %d scrambles of 40 moves (seed %u); "
              "%u cores available\n",
              argv[1], p.zones.size(), p.stages.size(), p.frames.size(), load, count, seed, zq::AvailableCores());

  // The scrambles: random moves, no two in a row on one face; the 2x2x2 turns
  // its "-" sides only.
  std::mt19937 rng(seed);
  std::vector<int> moves;
  for (int m = 1; m <= 18; ++m)
    if (p.rubSize == 3 || FaceOf(m) % 2 == 0) moves.push_back(m);
  std::vector<zq::path::State> starts;
  for (int k = 0; k < count; ++k) {
    zq::path::State s{};
    for (int L = 0; L < p.vtot && L < zq::path::kCells; ++L) s[L] = 1;
    int face = -1;
    for (int n = 0; n < 40;) {
      const int m = moves[rng() % moves.size()];
      if (FaceOf(m) == face) continue;
      zq::path::State t;
      p.Apply(s, m, t);
      s = t;
      face = FaceOf(m);
      ++n;
    }
    starts.push_back(s);
  }

  for (int effort : efforts) {
  std::vector<std::vector<int>> lines;  // of the first thread count
  for (int threadCount : counts) {
    const unsigned threads = static_cast<unsigned>(std::max(threadCount, 1));
    std::vector<Figures> stages(p.stages.size());
    Figures whole;
    std::vector<int> asLongAsBound(p.stages.size(), 0);
    std::vector<int> histogram;
    double tried = 0, turned = 0;
    std::uint64_t checksum = 14695981039346656037ull;  // FNV-1a over the moves, each path ended by 0
    for (std::size_t n = 0; n < starts.size(); ++n) {
      p.start = starts[n];
      zq::path::Limits limits;
      limits.threads = threads;
      limits.effort = effort;
      const auto t0 = std::chrono::steady_clock::now();
      const zq::path::Result r = zq::path::FindPath(p, limits);
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (r.outcome != zq::path::Outcome::kSolved) {
        std::fprintf(stderr, "bench_path: a scramble was not solved: %s\n", r.message.c_str());
        return 1;
      }
      if (lines.size() <= n) {
        lines.push_back(r.path);
      } else if (lines[n] != r.path) {
        std::fprintf(stderr, "bench_path: scramble %zu has another line at %u threads than at %d\n", n + 1, threads,
                     counts.front());
        return 1;
      }
      double nodes = 0;
      for (std::size_t k = 0; k < r.stages.size(); ++k) {
        stages[k].seconds.push_back(r.stages[k].seconds);
        stages[k].lengths.push_back(r.stages[k].length);
        stages[k].nodes.push_back(static_cast<double>(r.stages[k].nodes));
        nodes += static_cast<double>(r.stages[k].nodes);
        asLongAsBound[k] += r.stages[k].length == r.stages[k].startBound;
      }
      for (int m : r.path) checksum = (checksum ^ static_cast<std::uint64_t>(m)) * 1099511628211ull;
      checksum *= 1099511628211ull;
      whole.seconds.push_back(t);
      whole.lengths.push_back(static_cast<double>(r.path.size()));
      whole.nodes.push_back(nodes);
      if (histogram.size() <= r.path.size()) histogram.resize(r.path.size() + 1);
      ++histogram[r.path.size()];
      tried += static_cast<double>(r.firstStages);
      turned += r.frame != 0;
    }
    std::printf("effort %d, %u thread%s:\n", effort, threads, threads == 1 ? "" : "s");
    for (std::size_t k = 0; k < stages.size(); ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "stage %zu", k + 1);
      Print(name, stages[k]);
      std::printf("           %d of %d paths as long as the stage's starting bound\n", asLongAsBound[k], count);
    }
    Print("all", whole);
    double seconds = 0, nodes = 0;
    for (std::size_t k = 0; k < whole.seconds.size(); ++k) {
      seconds += whole.seconds[k];
      nodes += whole.nodes[k];
    }
    std::printf("  all      %.1f s, %.0f nodes: %.0f ns per node; paths checksum %016llx\n", seconds, nodes,
                nodes > 0 ? seconds * 1e9 / nodes : 0.0, static_cast<unsigned long long>(checksum));
    std::printf("  lengths ");
    for (std::size_t len = 0; len < histogram.size(); ++len)
      if (histogram[len] > 0) std::printf(" %zu: %d", len, histogram[len]);
    std::printf("\n  first stages tried: %.1f a scramble; %.0f of %d lines found with the cube turned\n",
                tried / count, turned, count);
    std::fflush(stdout);
  }
  }
  return 0;
}
