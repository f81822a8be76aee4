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
MAIN_BUILD_OPTIONS=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DZORVAN_WERROR=ON)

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
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$ZORVAN_ROOT" -B "$ZORVAN_ROOT/$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$ZORVAN_ROOT/$dir" -j "$JOBS"
}

# stage <name> <command...>: runs one stage and prints how long it took, so a slow stage shows
# before it costs a landing.
STAGE_TIMES=()
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  local took=$((SECONDS - start))
  STAGE_TIMES+=("$(printf '%-24s %5d s' "$name" "$took")")
  echo "-- $name took ${took} s"
}

print_stage_times() {
  echo "== time per stage"
  printf '%s\n' "${STAGE_TIMES[@]}"
}

# The libFuzzer targets, built with clang in build-fuzz/ (scripts/test and scripts/fuzz share it).
build_fuzzers() {
  CC=clang CXX=clang++ build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAN_FUZZ=ON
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
