#!/usr/bin/env bash
# Start-up benchmark, run by hand (never in CI): launches Kestrovane on a small
# document and an empty Qt main window of the same size, alternately, on one
# Xvfb display, and prints for each the median time from exec to its first
# mapped window and to its first drawn frame, its resident memory 2 s after
# the map, and the ratios against the empty window. A third program, the same
# empty window with a menu bar and one line of text, shows what any window
# that draws text pays before it is seen (the font database, the desktop's
# menu services); its ratios are printed beside.
#
#   bench/startup/startup_bench.sh [--runs N] [--display :N] [--build DIR] [--program FILE]
#                                  [--baseline FILE] [--document FILE] [--session-bus]
#
#   --runs      launches of each program that count (default 7; one more of
#               each runs first to warm the caches and is not counted)
#   --display   X display to use; an Xvfb is started there when none answers
#               (default :99)
#   --build     build folder (default: build); a Release or RelWithDebInfo
#               build is what the figures are for
#   --program   the Kestrovane executable to measure (default: DIR/app/kestrovane)
#   --baseline  another Kestrovane executable (a copy of an older build, with
#               its resources folder beside it) measured in the same rounds,
#               so a before-and-after comparison shares the machine's load
#   --document  document to open (default: a small one written here with sqlite3)
#   --session-bus  run a D-Bus session bus for the three, as a desktop has one;
#               without it each one's first use of D-Bus (Qt asks for a global
#               menu and for accessibility) tries to start a bus and fails
#
# Needs xvfb, sqlite3, libx11-dev and libxdamage-dev (the probe is built only
# where the last two are found).
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=7
display=:99
build=build
document=
program=
baseline=
session_bus=no
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --baseline) baseline=$2; shift 2 ;;
    --document) document=$2; shift 2 ;;
    --session-bus) session_bus=yes; shift ;;
    *) sed -n '2,30p' "$0"; exit 2 ;;
  esac
done

cmake --build "$build" --target kestrovane kv_empty_window >/dev/null
if ! cmake --build "$build" --target kv_startup_probe >/dev/null 2>&1; then
  echo "No start-up probe in $build: install libx11-dev and libxdamage-dev, then configure again." >&2
  exit 1
fi
probe=$build/bench/startup/kv_startup_probe
empty=$build/bench/startup/kv_empty_window
program=${program:-$build/app/kestrovane}
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")

work=$(mktemp -d /tmp/kv-startup-bench.XXXXXX)
xvfb_pid=
bus_pid=
cleanup() {
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [ ! -S "/tmp/.X11-unix/X${display#:}" ]; then
  Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
fi

if [ -z "$document" ]; then
  document=$work/small.kvdblite
  sqlite3 "$document" <<'SQL'
CREATE TABLE Registrars (Reg_ID INTEGER, LastName TEXT, FirstName TEXT, Level INTEGER DEFAULT 1, Transition TEXT DEFAULT 'start', Notes TEXT, PRIMARY KEY(Reg_ID AUTOINCREMENT));
CREATE TABLE Shifts (Shift_ID INTEGER, Name TEXT DEFAULT 'New Shift', ShortName TEXT, Type INTEGER DEFAULT 496, ShiftTime TEXT, BlockStartDay INTEGER DEFAULT 0, Duration INTEGER DEFAULT 1, BlockDaysPre INTEGER DEFAULT 0, BlockDaysPost INTEGER DEFAULT 0, Participants INTEGER DEFAULT 0, PRIMARY KEY(Shift_ID AUTOINCREMENT));
CREATE TABLE ShiftRules (Rule_ID INTEGER, Type TEXT DEFAULT 'MinSumLevel', Rule TEXT, PRIMARY KEY(Rule_ID AUTOINCREMENT));
CREATE TABLE Leave (Leave_ID INTEGER, Reg_fID INTEGER, Type STRING, StartSQLDate TEXT, EndSQLDate TEXT, PRIMARY KEY(Leave_ID));
CREATE TABLE Terms (Term_ID INTEGER, Year INTEGER, TermNo INTEGER, StartDate TEXT, EndDate TEXT, Participants TEXT, Shifts TEXT, ShiftRules TEXT, DailyRoster TEXT, PRIMARY KEY(Term_ID AUTOINCREMENT));
CREATE TABLE PublicHolidays (PubHol_ID INTEGER, SQLDate TEXT, Name TEXT, PRIMARY KEY(PubHol_ID));
INSERT INTO Registrars (LastName, FirstName, Level, Transition, Notes) VALUES
  ('Abbott', 'Ada', 1, 'start', ''), ('Brown', 'Ben', 2, 'start', 'nights only'), ('Chen', 'Cleo', 3, 'mid', ''),
  ('Dunn', 'Dev', 4, 'start', ''), ('Evans', 'Eli', 5, 'start', ''), ('Fox', 'Fay', 2, 'mid', '');
INSERT INTO Leave (Reg_fID, Type, StartSQLDate, EndSQLDate) VALUES
  (1, 'Annual', '2024-03-04', '2024-03-08'), (2, 'Study', '2024-04-10', '2024-04-10');
INSERT INTO Shifts (Name, ShortName, Type, ShiftTime, Duration, Participants) VALUES
  ('Day', 'D', 496, '08:00-16:00', 1, 31), ('Night', 'N', 510, '22:00-08:00', 7, 28), ('Weekend', 'W', 12, '08:00-20:00', 2, 31);
INSERT INTO ShiftRules (Type, Rule) VALUES ('MinSumLevel', '{"1":3}');
INSERT INTO Terms (Year, TermNo, StartDate, EndDate) VALUES (2024, 1, '2024-02-05', '2024-05-05');
INSERT INTO PublicHolidays (SQLDate, Name) VALUES ('2024-01-26', 'Australia Day'), ('2024-04-25', 'Anzac Day');
SQL
fi

# Both run with the same fresh home, so no one's preferences or caches count.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export DISPLAY=$display HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config \
       XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache QT_QPA_PLATFORM=xcb
unset QT_LOGGING_RULES DBUS_SESSION_BUS_ADDRESS
if [ "$session_bus" = yes ]; then
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
  bus_pid=$(sed -n 2p <<<"$bus")
fi

measure() { # name command...
  local name=$1; shift
  local line
  line=$("$probe" --settle 2 -- "$@" 2>>"$work/stderr.log") || { echo "failed: $*" >&2; cat "$work/stderr.log" >&2; exit 1; }
  echo "$name $line" >>"$work/results"
  echo "$line"
}

# The warm-up launch of the program also gives the size of its window.
first=$(measure warmup "$program" "$document")
size=$(sed -E 's/.*width=([0-9]+) height=([0-9]+).*/\1x\2/' <<<"$first")
names=(empty program text)
commands=("$empty --size $size" "$program $document" "$empty --size $size --text")
if [ -n "$baseline" ]; then
  names+=(baseline)
  commands+=("$baseline $document")
fi
for c in "${commands[@]}"; do measure warmup $c >/dev/null; done
for i in $(seq "$runs"); do
  # Each round runs all of them, in turn forwards and backwards, so a drift
  # in the machine's load hits each alike.
  order=$(seq 0 $((${#names[@]} - 1)))
  [ $((i % 2)) -eq 0 ] && order=$(tac <<<"$order")
  for k in $order; do measure "${names[$k]}" ${commands[$k]} >/dev/null; done
done

median() { # name field
  grep "^$1 " "$work/results" | sed -E "s/.* $2=([-0-9.]+).*/\1/" | sort -g \
    | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "Kestrovane start-up against an empty Qt main window ($size), $runs launches each, build type ${build_type:-unset}"
echo "program: $program"
[ -n "$baseline" ] && echo "baseline: $baseline"
echo "document: $document; D-Bus session bus: $session_bus"
header() {
  printf '%-26s %12s %12s %8s %13s %8s' "median" "kestrovane" "empty" "ratio" "text floor" "ratio"
  [ -n "$baseline" ] && printf '   %12s %8s' "baseline" "ratio"
  printf '\n'
}
row() { # label field unit divisor limit
  local p e t b
  p=$(median program "$2"); e=$(median empty "$2"); t=$(median text "$2")
  b=$([ -n "$baseline" ] && median baseline "$2" || echo "")
  awk -v l="$1" -v p="$p" -v e="$e" -v t="$t" -v b="$b" -v u="$3" -v d="$4" -v lim="$5" 'BEGIN {
    r = p / e
    verdict = lim == "" ? "" : (r <= lim ? sprintf("  within %.1fx", lim) : sprintf("  OVER %.1fx", lim))
    printf "%-26s %9.1f %-2s %9.1f %-2s %7.2fx %10.1f %-2s %7.2fx", l, p / d, u, e / d, u, r, t / d, u, p / t
    if (b != "") printf "   %9.1f %-2s %7.2fx", b / d, u, b / e
    printf "%s\n", verdict }'
}
header
row "exec to window mapped" map_ms ms 1 1.5
row "exec to first frame" frame_ms ms 1 ""
row "resident memory (VmRSS)" rss_kb MB 1024 1.3
row "proportional memory (Pss)" pss_kb MB 1024 ""
