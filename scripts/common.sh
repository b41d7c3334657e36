# Shared by scripts/run and scripts/test: install what is missing, then
# configure and build into ./build (reused between runs).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${KESTROVA_BUILD_DIR:-$ROOT/build}"
FUZZ_BUILD_DIR="${KESTROVA_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
RELEASE_BUILD_DIR="${KESTROVA_RELEASE_BUILD_DIR:-$ROOT/build-release}"

# How many jobs run at once: the compilers of the build, those of the fuzz
# build, and the tests CTest runs side by side. Every processor, unless
# KESTROVA_JOBS gives fewer (a machine shared with other work).
JOBS="${KESTROVA_JOBS:-$(nproc)}"
if ! [[ "$JOBS" =~ ^[1-9][0-9]*$ ]]; then
  echo "KESTROVA_JOBS must be a whole number of jobs, not '$JOBS'." >&2
  exit 1
fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libgtest-dev googletest
  ffmpeg mediainfo dvdauthor genisoimage xorriso
  libavformat-dev libavcodec-dev libavfilter-dev libavutil-dev
  xvfb xauth dbus
  fonts-liberation2 libfontconfig-dev
  clang-format clang-tidy clang libclang-rt-14-dev
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run this script as root, or install them with apt-get." >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Configures the build (once) and builds the targets named, or all of it:
# the program, its test programs and, when configured, the benchmarks.
configure_and_build() {
  local generator=()
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$ROOT" -B "$BUILD_DIR" "${generator[@]}" ${KESTROVA_CMAKE_ARGS:-}
  elif [ -n "${KESTROVA_CMAKE_ARGS:-}" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" ${KESTROVA_CMAKE_ARGS}
  fi
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --build "$BUILD_DIR" --parallel "$JOBS" "${targets[@]}"
}

# The program (its libraries, the executable and the check's decoder) in
# the Release build type, in a folder of its own: the optimiser of -O3 sees
# through calls that the build type of the tests keeps apart and warns where
# it does not, and warnings fail the build. No tests, no benchmarks.
build_release_program() {
  local generator=()
  if [ ! -f "$RELEASE_BUILD_DIR/CMakeCache.txt" ]; then
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$ROOT" -B "$RELEASE_BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
          -DKESTROVA_BUILD_TESTS=OFF -DKESTROVA_BUILD_BENCH=OFF
  fi
  cmake --build "$RELEASE_BUILD_DIR" --parallel "$JOBS" --target kestrova kestrova_decode
}

# The fuzz targets, built with clang as the README gives it, in a folder of
# their own: clang warns where GCC does not, and warnings fail the build.
build_fuzz_targets() {
  local generator=()
  if [ ! -f "$FUZZ_BUILD_DIR/CMakeCache.txt" ]; then
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$ROOT" -B "$FUZZ_BUILD_DIR" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ \
          -DKESTROVA_FUZZ=ON -DKESTROVA_BUILD_TESTS=OFF
  fi
  cmake --build "$FUZZ_BUILD_DIR" --parallel "$JOBS"
}
