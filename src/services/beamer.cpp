#include "services/beamer.h"

#include "io/io.h"

namespace zq {

namespace {

// Asterisks drawn so far on the current bar.
std::int64_t gBeams = 0;

// A caller that reports a position far past the end would otherwise ask for
// an endless row of asterisks (or overflow n * 78); ten bars' worth is more
// than any caller that keeps n at most Nmax can reach.
constexpr std::int64_t kMaxBeams = 780;

__extension__ typedef __int128 Wide;  // n * 78 cannot overflow in it

}  // namespace

void BeamerL(std::int64_t n, std::int64_t Nmax) {
  if (Nmax < 1) io::Stop("BeamerL: Nmax < 1");
  static const io::Layout& kOpen = io::GetLayout("(1x,\\)");
  static const io::Layout& kBeam = io::GetLayout("('*',\\)");
  static const io::Layout& kClose = io::GetLayout("('*' )");

  if (n <= 1) {
    gBeams = 0;
    io::Write(io::kConsoleOut, kOpen, {});
  }
  const Wide wide = (static_cast<Wide>(n) * 78) / Nmax;
  const std::int64_t target = wide > kMaxBeams ? kMaxBeams : static_cast<std::int64_t>(wide);
  while (gBeams < target) {
    ++gBeams;
    io::Write(io::kConsoleOut, kBeam, {});
  }
  if (n >= Nmax) io::Write(io::kConsoleOut, kClose, {});
}

void ResetBeamer() { gBeams = 0; }

}  // namespace zq
