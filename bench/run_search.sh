#!/usr/bin/env bash
# Runs a complete search in a fresh folder, once on one thread and once on
# THREADS threads, and prints for each its wall, user and system time, its
# peak resident memory, the time of each phase and the sizes of its files.
# pocket:   the 2x2x2 (examples/pocket), 11,022,480 indices.
# corners8: the 8 corners of the 3x3x3 with all 18 moves, 264,539,520 indices
#           (about 10 GB of files: give it a FOLDER with room, e.g. under /tmp).
# edges:    the nine edges of examples/cube-edges, 185,794,560 indices (about 10 GB).
# edges7:   the seven edges of homes 9..15 under all 18 moves, 510,935,040
#           indices (about 50 GB of files).
# THREADS defaults to every core the process may use (ZQ_THREADS=0); 1 runs
# only the one-thread search. PROGRAM defaults to build/zq-rc; FOLDER to a new
# folder under /tmp (a FOLDER given must be new or empty). Each run's files are
# deleted before the next run starts and at the end, unless KEEP=1. ONLY=1
# runs only the THREADS run. FLOOR=1 writes, after each run, as many bytes as
# its files hold with one direct dd (oflag=direct, 16 MiB blocks) into the
# same folder, once the run's big files are deleted, and gives its time: the
# disk's floor beside the run; then the same dd with conv=fsync, which ends
# only once the bytes are on the disk, as the run's files are when it ends
# (the fair floor on a disk that keeps a cache of its own).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: bench/run_search.sh [pocket|corners8|edges|edges7] [THREADS] [PROGRAM] [FOLDER]"
for a in "$@"; do
  case "$a" in
    --help|-h) printf '%s\n\n' "$usage"; sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) echo "run_search.sh: unknown option $a ($usage)" >&2; exit 2 ;;
  esac
done
[ $# -le 4 ] || { echo "run_search.sh: $usage" >&2; exit 2; }
what=${1:-pocket}
case "$what" in
  pocket|corners8|edges|edges7) ;;
  *) echo "run_search.sh: no search named '$what' ($usage)" >&2; exit 2 ;;
esac
threads=${2:-0}
program=${3:-"$top/build/zq-rc"}
case "$program" in /*) ;; *) program="$PWD/$program" ;; esac
[ -x "$program" ] || { echo "run_search.sh: no program at $program (build it first: scripts/build)" >&2; exit 2; }
case "$threads" in ''|*[!0-9]*) echo "run_search.sh: THREADS must be a whole number ($usage)" >&2; exit 2 ;; esac
# The folder is emptied before each run: one that holds anything is refused.
if [ -n "${4:-}" ] && [ -e "$4" ] && { [ ! -d "$4" ] || [ -n "$(ls -A -- "$4")" ]; }; then
  echo "run_search.sh: $4 is there and is not an empty folder, which each run would empty: give a new folder" >&2
  exit 2
fi
folder=${4:-$(mktemp -d "${TMPDIR:-/tmp}/zq-search-$what-XXXXXX")}

# A search of the 3x3x3 cells at the home locations given, under all 18
# moves, as root.nml (the name root in lower case) in the folder, with root
# set for the run: all_moves_search ROOT TITLE HOME...
all_moves_search() {
  root=$1
  local title=$2 homes
  shift 2
  homes=$(IFS=,; echo "$*" | sed 's/,/, /g')
  printf "'%s.nml'\n" "${root,,}" >"$folder/ZQ3.ini"
  cat >"$folder/${root,,}.nml" <<NML
&NnNml
  UtIn = 12
  Ein%cTitle = '$title'
  Ein%NameRoot = '$root'
  Ein%iType = 5, Ein%RubSize = 3
  Ein%Vtot = $#, Ein%V = $homes
  Ein%Ctot = 18, Ein%C = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18
  Ein%Mmax = 30
/
NML
}

prepare() {
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$top"/data/Data-*.txt "$folder/"
  case "$what" in
    pocket)
      cp "$top"/examples/pocket/ZQ3.ini "$top"/examples/pocket/pocket.nml "$folder/"
      root=Pocket ;;
    edges)
      cp "$top"/examples/cube-edges/ZQ3.ini "$top"/examples/cube-edges/cube-edges.nml "$folder/"
      root=CubeEdges ;;
    corners8)
      all_moves_search Corners8 '3x3x3: the 8 corners under all 18 moves' 1 2 3 4 5 6 7 8 ;;
    edges7)
      all_moves_search Edges7 '3x3x3: the 7 edges of homes 9..15 under all 18 moves' 9 10 11 12 13 14 15 ;;
    *) echo "run_search.sh: $usage" >&2; exit 2 ;;
  esac
}

# One search with ZQ_THREADS=$1.
run() {
  prepare
  (cd "$folder" && printf '\n' | ZQ_THREADS=$1 /usr/bin/time -v -o time.txt "$program" >console.txt)
  echo "search:       $what on ZQ_THREADS=$1 ($(grep -c ^processor /proc/cpuinfo) cores, load $(cut -d' ' -f1-3 /proc/loadavg)) in $folder"
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = t[n] + 60 * t[n-1]; if (n > 2) s += 3600 * t[1]; wall = s }
    /User time/ { user = $2 } /System time/ { sys = $2 } /Maximum resident set size/ { rss = $2 / 1024 }
    END { printf "wall %.2f s   user %.2f s   sys %.2f s   peak RSS %.1f MB\n", wall, user, sys, rss }' "$folder/time.txt"
  echo "phases (clock lines of the report; clock 0 runs from the start, clock 10 is restarted per phase):"
  awk '
    /^Population of -Ein.bim:/              { want = "+00"; label = "search and -Ein.bim done at" }
    /^Initializing Rr-to-Sr.bim:/           { want = "+10"; label = "forecast of -RrtoSr.bim took" }
    /^Population of Rr-to-Sr.bim:/          { want = "+00"; label = "-RrtoSr.bim written, done at" }
    /^Export Rr\(1:Sfound8\) & RrToDis/     { want = "+10"; label = "-RrAscii.txt and -RrToDis.bim took" }
    /^Clock/ && want != "" && substr($0, 6, 3) == want {
      split($0, f, ":"); printf "  %-38s %10.3f s\n", label, f[2] + 0; want = ""
    }
  ' "$folder/$root-Summary.txt"
  awk '/^nSeq,  /,/Allocated/ { if ($1 ~ /^[0-9]+$/) run = $6 } END { printf "  %-38s %10.3f s\n", "level loop (run time at the last level)", run }' "$folder/$root-RrAscii.txt"
  awk '/^Clock\+00:/ { last = $0 } END { split(last, f, ":"); printf "  %-38s %10.3f s\n", "whole run", f[2] + 0 }' "$folder/console.txt"
  echo "level table:"
  awk '/^nSeq,  /,/Allocated/' "$folder/$root-RrAscii.txt" | sed 's/^/  /'
  echo "files:"
  (cd "$folder" && ls -l "$root"-* | awk '{printf "  %-28s %15s bytes\n", $9, $5}')
  # The floor is written once the run's big files are gone, so that the disk
  # holds one of the two at a time.
  local bytes
  bytes=$(cd "$folder" && stat -c %s "$root"-* | awk '{ s += $1 } END { printf "%.0f\n", s }')
  [ "${KEEP:-0}" = 1 ] || rm -f "$folder"/"$root"-*.bim "$folder"/"$root"-RrAscii.txt
  if [ "${FLOOR:-0}" = 1 ]; then
    blocks=$(( (bytes + 16777215) / 16777216 ))
    local how start end
    for how in "" fsync; do
      start=$(date +%s.%N)
      dd if=/dev/zero of="$folder/floor.bin" bs=16M count="$blocks" oflag=direct ${how:+conv=$how} status=none
      end=$(date +%s.%N)
      rm -f "$folder/floor.bin"
      awk -v b="$bytes" -v s="$start" -v e="$end" -v how="${how:+ and conv=fsync}" 'BEGIN {
        printf "floor:        one direct dd%s of the same %.2f GB: %.2f s (%.0f MB/s)\n", how, b / 1e9, e - s, b / 1e6 / (e - s) }'
    done
  fi
}

if [ "${ONLY:-0}" = 1 ]; then
  run "$threads"
  exit 0
fi
run 1
if [ "$threads" != 1 ]; then
  echo
  run "$threads"
fi
