# Shared by scripts/run and scripts/test: installs what scripts/packages.txt lists, builds, and
# times each stage.
set -euo pipefail

ZORVAN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# ZORVAN_JOBS caps the parallel jobs when other work shares the machine.
JOBS=${ZORVAN_JOBS:-$(nproc 2>/dev/null || echo 2)}
# The main build folder is shared by scripts/run and scripts/test, so both configure it alike:
# different options would cost a full rebuild on the next command.
# Optimised as RelWithDebInfo, without its debug information: that is a third of the compile
# time and most of the link time, and nothing here reads it.
# Every test of our own code is built and run once, in the sanitizer build of scripts/test; this
# build has the shipped programs, the benchmarks and the tests of the programs as they ship.
MAIN_BUILD_OPTIONS=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DZORVAN_WERROR=ON -DZORVAN_CODE_TESTS=OFF)

install_packages() {
  local missing=() pkg
  while read -r pkg; do
    [[ -z $pkg || $pkg == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done <"$ZORVAN_ROOT/scripts/packages.txt"
  ((${#missing[@]} == 0)) && return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing Debian packages (run as root to install them): ${missing[*]}" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# build <dir> [cmake options...]: compiles through ccache, so a clean clone on a machine that
# built before takes its objects from the cache.
build() {
  local dir=$1
  shift
  local launcher=()
  if command -v ccache >/dev/null; then
    # Paths relative to the checkout, so a clone in another folder hits the same cache entries.
    export CCACHE_BASEDIR=$ZORVAN_ROOT CCACHE_NOHASHDIR=1
    # A file compiled with a precompiled header hits only with these: the header's macros are
    # taken from the header text rather than compared, and the header file is a few seconds old
    # when its first users compile.
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$ZORVAN_ROOT" -B "$ZORVAN_ROOT/$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$ZORVAN_ROOT/$dir" -j "$JOBS"
}

# children_cpu_millis: sets CHILDREN_CPU_MS to the user and system CPU time, in milliseconds, of
# every process this shell has waited for so far. It must run in this shell, not in a command
# substitution: the builtin `times` (whose second line counts the children) would count the
# subshell's.
children_cpu_millis() {
  local tmp minutes seconds field millis=0
  tmp=$(mktemp)
  times >"$tmp"
  for field in $(tail -n 1 "$tmp"); do  # "1m2.345s 0m0.500s"
    minutes=${field%%m*}
    seconds=${field#*m}
    seconds=${seconds%s}
    millis=$((millis + 10#$minutes * 60000 + 10#${seconds%.*} * 1000 + 10#${seconds#*.}))
  done
  rm -f "$tmp"
  CHILDREN_CPU_MS=$millis
}

# stage <name> <command...>: runs one stage and prints how long it took, on the clock and in CPU
# time (user + system of everything it started), so a slow stage shows before it costs a landing;
# the CPU figure stays comparable on a machine that others load.
STAGE_TIMES=()
stage() {
  local name=$1 start=$SECONDS cpu_start
  shift
  children_cpu_millis
  cpu_start=$CHILDREN_CPU_MS
  echo "== $name"
  "$@"
  children_cpu_millis
  local took=$((SECONDS - start)) cpu=$(((CHILDREN_CPU_MS - cpu_start + 500) / 1000))
  STAGE_TIMES+=("$(printf '%-24s %6d s %7d s' "$name" "$took" "$cpu")")
  echo "-- $name took ${took} s (CPU ${cpu} s)"
}

print_stage_times() {
  local total_wall=0 total_cpu=0 line
  echo "== time per stage"
  printf '%-24s %8s %9s\n' stage wall cpu
  for line in "${STAGE_TIMES[@]}"; do
    echo "$line"
    read -r -a fields <<<"${line:24}"
    total_wall=$((total_wall + fields[0]))
    total_cpu=$((total_cpu + fields[2]))
  done
  printf '%-24s %6d s %7d s\n' total "$total_wall" "$total_cpu"
}

# The libFuzzer targets, built with clang in build-fuzz/ (scripts/test and scripts/fuzz share it).
build_fuzzers() {
  # Line tables only, as in the sanitizer build: all a crash report needs.
  CC=clang CXX=clang++ build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAN_FUZZ=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
}

# fuzzers: the built fuzzers' paths from the top of the checkout, one a line, in name order.
fuzzers() {
  (cd "$ZORVAN_ROOT" && find build-fuzz/fuzz -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x) |
    LC_ALL=C sort
}

# fuzz_figures <log>: what a fuzzer reached (coverage, features, corpus), from its last status line.
fuzz_figures() {
  grep -E '^#[0-9]+[[:space:]]+DONE' "$1" | tail -n 1 |
    sed -E 's/^#([0-9]+)[[:space:]]+DONE[[:space:]]+/\1 runs, /; s/ lim: [0-9]+//; s/ exec\/s: .*//'
}
