# Shared by scripts/demo.sh and scripts/test.sh: install what is missing,
# configure and build, and give the tests a display of their own.

# What the demo needs to build and run.
DEMO_PACKAGES="build-essential cmake pkg-config libsdl1.2-dev libx11-dev libglew-dev libglu1-mesa-dev libgl1-mesa-dri"
# What the tests, tools and benchmarks need on top.
TEST_PACKAGES="$DEMO_PACKAGES libgtest-dev libbenchmark-dev libsndfile1-dev libpng-dev xvfb xauth xdotool x11-utils imagemagick sox ffmpeg"
# What the browser build and its tests in Chromium need (scripts/web.sh,
# tests/web/).
WEB_PACKAGES="emscripten nodejs npm chromium"
# Further packages a subsystem's tests or tools need, one list per subsystem.
for _list in "$(dirname "${BASH_SOURCE[0]}")"/packages/*.txt; do
  [ -e "$_list" ] || continue
  TEST_PACKAGES="$TEST_PACKAGES $(sed -e 's/#.*//' "$_list" | tr '\n' ' ')"
done

# Installs the named Debian packages that are not installed yet.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "Missing packages: ${missing[*]}" >&2
      echo "Install them as root (apt-get install ${missing[*]}) and run this again." >&2
      exit 1
    fi
  fi
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq || { echo "apt-get update failed; install these by hand: ${missing[*]}" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    || { echo "Could not install: ${missing[*]}" >&2; exit 1; }
}

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# Starts an Xvfb of our own when no display is set; stops it on exit.
ensure_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  local n=99
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 +extension GLX -nolisten tcp -noreset >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null || true' EXIT
  export DISPLAY=":$n"
  # A loaded machine may take a while to bring it up; one that ended will not.
  local i
  for i in $(seq 1 600); do
    xdpyinfo >/dev/null 2>&1 && return 0
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb did not start on $DISPLAY" >&2
  exit 1
}
