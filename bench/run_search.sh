#!/usr/bin/env bash
# Runs a complete search in a fresh folder and prints its wall time, its peak
# resident memory, the time of each phase and the sizes of its files:
#   bench/run_search.sh [pocket|corners8] [PROGRAM] [FOLDER]
# pocket:   the 2x2x2 (examples/pocket), 11,022,480 indices.
# corners8: the 8 corners of the 3x3x3 with all 18 moves, 264,539,520 indices
#           (about 8 GB of files: give it a FOLDER with room, e.g. under /tmp).
# PROGRAM defaults to build/zq-rc; FOLDER to a new folder under /tmp.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-pocket}
program=${2:-"$top/build/zq-rc"}
folder=${3:-$(mktemp -d "${TMPDIR:-/tmp}/zq-search-$what-XXXXXX")}
[ -x "$program" ] || { echo "no program at $program (build it first: scripts/build)" >&2; exit 2; }

rm -rf "$folder"
mkdir -p "$folder"
cp "$top"/data/Data-*.txt "$folder/"
case "$what" in
  pocket)
    cp "$top"/examples/pocket/ZQ3.ini "$top"/examples/pocket/pocket.nml "$folder/"
    root=Pocket ;;
  corners8)
    printf "'corners8.nml'\n" >"$folder/ZQ3.ini"
    cat >"$folder/corners8.nml" <<'NML'
&NnNml
  UtIn = 12
  Ein%cTitle = '3x3x3: the 8 corners under all 18 moves'
  Ein%NameRoot = 'Corners8'
  Ein%iType = 5, Ein%RubSize = 3
  Ein%Vtot = 8, Ein%V = 1, 2, 3, 4, 5, 6, 7, 8
  Ein%Ctot = 18, Ein%C = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18
  Ein%Mmax = 30
/
NML
    root=Corners8 ;;
  *) echo "usage: bench/run_search.sh [pocket|corners8] [PROGRAM] [FOLDER]" >&2; exit 2 ;;
esac

cd "$folder"
start=$(date +%s.%N)
printf '\n' | /usr/bin/time -v -o time.txt "$program" >console.txt
end=$(date +%s.%N)

echo "search:       $what in $folder"
echo "wall time:    $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') s"
echo "peak RSS:     $(awk -F': ' '/Maximum resident set size/ {printf "%.1f MB", $2/1024}' time.txt)"
echo "phases (clock lines of the report; clock 0 runs from the start, clock 10 is restarted per phase):"
awk '
  /^Population of -Ein.bim:/              { want = "+00"; label = "search loop and -Ein.bim done at" }
  /^Initializing Rr-to-Sr.bim:/           { want = "+10"; label = "E3 clearing -RrtoSr.bim took" }
  /^Population of Rr-to-Sr.bim:/          { want = "+00"; label = "E4 filling -RrtoSr.bim done at" }
  /^Export Rr\(1:Sfound8\) & RrToDis/     { want = "+10"; label = "E5 -RrAscii.txt, -RrToDis.bim took" }
  /^Clock/ && want != "" && substr($0, 6, 3) == want {
    split($0, f, ":"); printf "  %-38s %10.3f s\n", label, f[2] + 0; want = ""
  }
' "$root-Summary.txt"
awk '/^Clock\+00:/ { last = $0 } END { split(last, f, ":"); printf "  %-38s %10.3f s\n", "whole run", f[2] + 0 }' console.txt
echo "level table:"
awk '/^nSeq,  /,/Allocated/' "$root-RrAscii.txt" | sed 's/^/  /'
echo "files:"
ls -l "$root"-* | awk '{printf "  %-28s %15s bytes\n", $9, $5}'
