# Shared by scripts/run and scripts/test: installs what scripts/packages.txt lists and builds.
set -euo pipefail

ZORVAN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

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

# build <dir> [cmake options...]
build() {
  local dir=$1
  shift
  cmake -S "$ZORVAN_ROOT" -B "$ZORVAN_ROOT/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$ZORVAN_ROOT/$dir" -j "$JOBS"
}
