# What scripts/run-example, scripts/run-nml and scripts/make-solve-folder agree
# on about run folders: which folder they may use, which files in it are search
# results that only --force lets them touch, how a folder is made and filled,
# how the program runs there and what is shown afterwards, and how a zone's
# files are copied into a solver folder. Sourced by each (they set `script` to
# their name and `top` to the project first); not a command of its own.
#
# No step here removes anything of a folder that is already there: a new folder
# is built under a temporary name beside its place and renamed into place when
# whole, and new files for a folder that is there are staged in it first and
# moved over the old ones only once every one of them is ready.

# shellcheck disable=SC2154  # script and top are set by the sourcing script
run_folder_marker="# a run folder made by scripts/$script; git ignores all of it"

# One line on standard error, starting with the script's name.
say() { printf '%s: %s\n' "$script" "$*" >&2; }

# The value a namelist assignment gives, quotes taken off: namelist_setting FILE FIELD.
namelist_setting() {
  sed -n "s/^[[:space:]]*$2[[:space:]]*=[[:space:]]*'\{0,1\}\([^'!]*\).*/\1/Ip" "$1" | head -n 1 |
    sed 's/[[:space:]]*$//'
}

# The shipped examples, the names of the folders under examples/, with commas.
example_names() {
  local d
  for d in "$top"/examples/*/; do
    d=${d%/}
    printf '%s\n' "${d##*/}"
  done | LC_ALL=C sort | paste -sd, - | sed 's/,/, /g'
}

# The namelist file of examples/NAME (the one its ZQ3.ini names).
example_namelist() {
  local f
  for f in "$top/examples/$1"/*.nml; do
    [ -f "$f" ] && { printf '%s\n' "$f"; return 0; }
  done
  return 1
}

# The zone searches a solver example needs, one example name a line, as its
# "zones" file lists them (nothing for an example without one).
zone_examples() {
  [ -f "$top/examples/$1/zones" ] || return 0
  sed 's/[[:space:]]//g; /^$/d' "$top/examples/$1/zones"
}

# The name root of a zone search example's result files.
zone_root() {
  local nml
  nml=$(example_namelist "$1") || return 1
  namelist_setting "$nml" 'Ein%NameRoot'
}

# A run folder: made by one of these scripts, or holding ZQ3.ini and the data
# files, or empty.
is_run_folder() {
  local mark
  mark=$(head -n 1 "$1/.gitignore" 2>/dev/null) || true
  [ -d "$1" ] && { [[ "$mark" =~ ^"# a run folder made by scripts/"(run-example|run-nml|make-solve-folder)"; git ignores all of it"$ ]] ||
                   { [ -f "$1/ZQ3.ini" ] && [ -f "$1/Data-Emulator.txt" ]; } ||
                   [ -z "$(ls -A "$1")" ]; }
}

# The search results in folder DIR (its *-Sr.bim and *-Ein.bim), one a line,
# leaving out the zone records a solver example EXAMPLE copies there: those are
# copies of other folders' results, made again from them at every run.
search_results() {
  local dir=$1 example=$2 f base zone copies=""
  for zone in $(zone_examples "$example"); do
    copies+="$(zone_root "$zone")-Ein.bim"$'\n'
  done
  for f in "$dir"/*-Sr.bim "$dir"/*-Ein.bim; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    base=${f##*/}
    if [[ "$f" == *-Ein.bim ]] && grep -qxF -- "$base" <<<"$copies"; then continue; fi
    printf '%s\n' "$base"
  done
}

# Refuses (exit 2) a FOLDER that is there and is not a run folder, or that holds
# search results when FORCE is not 1; WHAT says what --force does there.
#   check_folder FOLDER EXAMPLE FORCE WHAT
check_folder() {
  local folder=$1 example=$2 force=$3 what=$4 results
  [ -e "$folder" ] || [ -L "$folder" ] || return 0
  if ! is_run_folder "$folder"; then
    say "$folder is there and is not a run folder (one made by scripts/run-example, or holding ZQ3.ini and the data files): give a new folder"
    exit 2
  fi
  results=$(search_results "$folder" "$example")
  if [ -n "$results" ] && [ "$force" != 1 ]; then
    say "$folder holds search results ($(sort <<<"$results" | paste -sd, - | sed 's/,/, /g')): give another folder, or --force $what"
    exit 2
  fi
}

# The mode a folder made with mkdir would have (mktemp -d makes them private).
folder_mode() { printf '%04o' $((0777 & ~0$(umask))); }

# Checks the zone pair of ROOT in DIR against ROOT-Sums.txt there. Status 0
# when both files are listed and match; otherwise prints what disagrees.
sums_check() {
  local dir=$1 root=$2 f out bad
  for f in "$root-Ein.bim" "$root-RrToDis.bim"; do
    grep -qF "XXH3 ($f) = " "$dir/$root-Sums.txt" || { echo "it lists no checksum of $f"; return 1; }
  done
  out=$(cd "$dir" && grep -v '^#' "$root-Sums.txt" | xxhsum -c - 2>&1) && return 0
  bad=$(grep -o '^[^:]*: FAILED' <<<"$out" | sed 's/: FAILED$//' | paste -sd, - | sed 's/,/, /g')
  if [ -n "$bad" ]; then echo "the checksum of $bad differs"; else echo "xxhsum cannot read its checksum lines"; fi
  return 1
}

# Copies the zone files of search example ZONE (root ROOT) from its folder SRC
# into STAGE: the record -Ein.bim, the table -RrToDis.bim and, when the zone has
# one, its checksum file -Sums.txt, which the copy must then pass. Says what
# failed and returns 1 on any failure.
#   copy_zone ZONE ROOT SRC STAGE
copy_zone() {
  local zone=$1 root=$2 src=$3 stage=$4 f bad
  local files=("$root-Ein.bim" "$root-RrToDis.bim")
  [ -e "$src/$root-Sums.txt" ] && files+=("$root-Sums.txt")
  for f in "${files[@]}"; do
    # A FIFO or a device would block the copy or give it something else.
    if [ ! -f "$src/$f" ]; then
      say "$src/$f is not a regular file: make the zone again with scripts/run-example --force $zone"
      return 1
    fi
    cp -- "$src/$f" "$stage/$f" || { say "could not copy $src/$f"; return 1; }
  done
  [ -e "$src/$root-Sums.txt" ] || return 0
  if ! command -v xxhsum >/dev/null 2>&1; then
    say "xxhsum is missing (Debian package xxhash): the copy of zone $root from $src is not checked against $root-Sums.txt"
    return 0
  fi
  bad=$(sums_check "$stage" "$root") && return 0
  if sums_check "$src" "$root" >/dev/null; then
    say "the copy of zone $root from $src does not match its $root-Sums.txt ($bad): the copy failed; try again"
  else
    say "$src/$root-Sums.txt disagrees with the zone's files there ($bad): make the zone again with scripts/run-example --force $zone"
  fi
  return 1
}

# The programs a run folder is for, built first unless ZQ_PROGRAM names the
# program to run: zq-rc, zq-path (which reads a solver folder) and zq-draw
# (which draws the state of a solver or scramble folder) when the build has it.
build_programs() {
  [ -z "${ZQ_PROGRAM:-}" ] || return 0
  [ -x "$top/build/zq-rc" ] || echo "Building build/zq-rc first (a minute or so the first time)..." >&2
  ZQ_TARGET="zq-rc zq-path zq-draw?" "$top/scripts/build" "$top/build" >/dev/null
}

# Makes the stage folder `stage` in which everything new for folder DEST is
# made first: beside DEST when DEST is new (renamed to it when whole, by
# put_stage), inside it when it is there (its files then moved over the old
# ones once all are ready). The stage holds the run folder's .gitignore when
# DEST has none. A stop on the way removes the stage.
#   new_stage DEST
new_stage() {
  local dest=$1
  stage=""
  trap '[ -z "$stage" ] || rm -rf -- "$stage"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if [ -e "$dest" ]; then
    stage=$(mktemp -d "$dest/.$script.XXXXXX")
  else
    mkdir -p -- "$(dirname -- "$dest")"
    stage=$(mktemp -d "$(dirname -- "$dest")/.$(basename -- "$dest").new-XXXXXX")
    chmod "$(folder_mode)" "$stage"
  fi
  [ -e "$dest/.gitignore" ] || [ -L "$dest/.gitignore" ] || printf '%s\n*\n' "$run_folder_marker" >"$stage/.gitignore"
}

# Puts the stage's files in place in DEST (see new_stage) and removes the
# files named after it there (ones the new set no longer has). A name in the
# way (not a regular file) is found before the first file is moved: then DEST
# is left as it was, and the script ends (exit 2).
#   put_stage DEST [STALE...]
put_stage() {
  local dest=$1 f t
  shift
  if [ -e "$dest" ]; then
    for f in "$stage"/* "$stage"/.gitignore; do
      [ -e "$f" ] || continue
      t="$dest/${f##*/}"
      if [ -e "$t" ] && [ ! -f "$t" ]; then
        say "$t is in the way (not a regular file), so $dest is left as it was"
        exit 2
      fi
    done
    for f in "$stage"/* "$stage"/.gitignore; do
      [ -e "$f" ] || continue
      mv -fT -- "$f" "$dest/${f##*/}"
    done
    for f in "$@"; do rm -f -- "$dest/$f"; done
    rmdir -- "$stage"
  else
    mv -T -- "$stage" "$dest"
  fi
  stage=""
  trap - INT TERM
}

# Runs PROGRAM in the current folder for job JOB (its Ein%iType) and sets
# `status` to its exit status. The start pause is answered. On a terminal,
# batch jobs run unattended and the interactive solver (job 4) is attached to
# the terminal; with piped input, the input goes to the program after the
# start pause.
#   run_program PROGRAM JOB
# shellcheck disable=SC2034  # status is the caller's
run_program() {
  local prog=$1 job=$2 feed feeder
  status=0
  if [ -t 0 ]; then
    if [ "$job" = 4 ]; then
      "$prog" || status=$?
    else
      printf '\n' | "$prog" || status=$?
    fi
  else
    # The start pause takes the first line; the rest of our input follows it.
    # The copy runs on its own, so that input that never ends cannot hold the
    # script once the program is done.
    feed=$(mktemp -d)
    mkfifo "$feed/in"
    exec 3<&0
    { printf '\n'; exec cat <&3; } >"$feed/in" &
    feeder=$!
    exec 3<&-
    "$prog" <"$feed/in" || status=$?
    kill "$feeder" 2>/dev/null || true
    wait "$feeder" 2>/dev/null || true
    rm -rf "$feed"
  fi
}

# What a run left in the current folder, for job JOB whose result files are
# named ROOT-*: the folder, the result files with their sizes and, after a
# scramble, its result as the report shows it.
#   show_results ROOT JOB
show_results() {
  local root=$1 job=$2 f report
  echo
  echo "Run folder: $PWD"
  if [ -n "$root" ] && ls -- "$root"-* >/dev/null 2>&1; then
    echo "Result files:"
    for f in "$root"-*; do
      printf '  %-28s %15s bytes\n' "$f" "$(stat -c %s -- "$f" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')"
    done
  fi
  report="$root-Summary.txt"
  if [ "$job" = 1 ] && [ -f "$report" ]; then
    # The closing report block: the attitudes (three lines) and their letters.
    echo "Scramble result, as $report shows it:"
    awk '/^   %VA\(1:Vtot\)   =/ {va=$0; getline a; getline b; va=va "\n" a "\n" b}
         /^   %cVAtest      = / {letters=$0}
         END {print va; print letters}' "$report"
  fi
}

# Draws the state of FOLDER, a solver's (job 4) or a scramble's (job 1), with
# zq-draw (ZQ_DRAW, default build/zq-draw) when it is there; zq-draw says where
# the picture went. Other jobs have no state to draw. Status 1 when zq-draw
# fails, which it then names.
#   draw_state FOLDER JOB
draw_state() {
  local folder=$1 job=$2 draw=${ZQ_DRAW:-"$top/build/zq-draw"}
  case "$job" in 1|4) ;; *) return 0 ;; esac
  [ -x "$draw" ] || return 0
  "$draw" "$folder" && return 0
  say "no picture of the state of $folder: $draw failed"
  return 1
}
