#!/usr/bin/env bash
# Runs the test command (scripts/test.sh) on Debian 13, where libsdl1.2-dev is
# the SDL 1.2 compatibility layer over SDL2: in a Debian 13 root made with
# debootstrap from the archive this machine's apt uses, on a fresh clone of
# the current commit. The root is kept between runs (outside the checkout, in
# VELQUANTA_DEBIAN13_ROOT or /var/cache/velquanta/debian13); delete it to
# start from a fresh one. Needs root; arguments pass through to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "test-debian13.sh needs root (debootstrap, chroot, mount)" >&2; exit 1; }
  exec sudo -E bash "$0" "$@"
fi

ROOT=$(realpath -m "${VELQUANTA_DEBIAN13_ROOT:-/var/cache/velquanta/debian13}")
SUITE=trixie
case "$ROOT" in
  "$PWD" | "$PWD"/*) echo "the Debian 13 root must lie outside the checkout: $ROOT" >&2; exit 2 ;;
esac

# The Debian archive this machine's own apt uses for its release.
host_mirror() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  {
    cat /etc/apt/sources.list.d/*.sources 2>/dev/null || true
    echo
    sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) \([^ ]*\) .*/URIs: \2\nSuites: \3\n/p' \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true
  } | awk -v want="$codename" '
      /^[ \t]*$/ { if (uri != "" && hit) { print uri; exit } uri = ""; hit = 0; next }
      $1 == "URIs:" { uri = $2 }
      $1 == "Suites:" { for (i = 2; i <= NF; i++) if ($i == want) hit = 1 }
      END { if (uri != "" && hit) print uri }' | head -n 1
}

ensure_packages debootstrap
mkdir -p "$(dirname "$ROOT")"
# One run at a time per root: runs share its packages.
exec 9>"$ROOT.lock"
flock 9

# Removes a tree that is no root of a running test: whatever is still
# mounted below it (an interrupted debootstrap mounts proc and sys) is
# unmounted first, and nothing on another file system is touched. Nothing
# mounted there, or no tree at all (a fresh machine), is no failure.
remove_tree() {
  local target mounted
  mounted=$(findmnt -R -n -l -o TARGET --target "$1" 2>/dev/null | grep -F "$1/" | sort -r) || true
  while read -r target; do
    [ -n "$target" ] || continue
    umount "$target" 2>/dev/null || umount -l "$target"
  done <<<"$mounted"
  rm -rf --one-file-system "$1"
}

MOUNTS=()
CLONE=""
cleanup() {
  set +e
  # Anything still running inside the root was started by this run.
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$ROOT" ] && kill -KILL "${proc#/proc/}" 2>/dev/null
  done
  local i
  for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do
    umount "${MOUNTS[i]}" 2>/dev/null || umount -l "${MOUNTS[i]}"
  done
  [ -n "$CLONE" ] && rm -rf --one-file-system "$CLONE"
  [ -d "$ROOT.new" ] && remove_tree "$ROOT.new"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

ISOLATE=()
in_root() { "${ISOLATE[@]}" chroot "$ROOT" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

mount_into_root() {
  mount --bind /proc "$ROOT/proc" && MOUNTS+=("$ROOT/proc")
  mount --bind /sys "$ROOT/sys" && MOUNTS+=("$ROOT/sys")
  mount -t tmpfs -o mode=755 devtmp "$ROOT/dev" && MOUNTS+=("$ROOT/dev")
  local node
  for node in null zero full random urandom tty; do
    touch "$ROOT/dev/$node"
    mount --bind "/dev/$node" "$ROOT/dev/$node" && MOUNTS+=("$ROOT/dev/$node")
  done
  mkdir -p "$ROOT/dev/shm" "$ROOT/dev/pts"
  mount -t tmpfs -o mode=1777 shm "$ROOT/dev/shm" && MOUNTS+=("$ROOT/dev/shm")
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$ROOT/dev/pts" && MOUNTS+=("$ROOT/dev/pts")
  ln -s pts/ptmx "$ROOT/dev/ptmx"
  ln -s /proc/self/fd "$ROOT/dev/fd"
  mount -t tmpfs -o mode=1777 tmp "$ROOT/tmp" && MOUNTS+=("$ROOT/tmp")
}

if [ ! -e "$ROOT/.velquanta-ready" ]; then
  mirror=$(host_mirror)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
  echo "Making a Debian 13 root in $ROOT from $mirror" >&2
  remove_tree "$ROOT.new"
  debootstrap --variant=minbase "$SUITE" "$ROOT.new" "$mirror" >&2
  remove_tree "$ROOT"
  mv "$ROOT.new" "$ROOT"
  touch "$ROOT/.velquanta-ready"
fi

cp /etc/resolv.conf "$ROOT/etc/resolv.conf" 2>/dev/null || true
mount_into_root
# The test packages go into the kept root once; test.sh adds any missing later.
# The browser step's too, unless VELQUANTA_WEB=0 leaves it out: the tests
# run without a network.
web_packages=""
[ "${VELQUANTA_WEB:-1}" = "0" ] || web_packages="$WEB_PACKAGES"
in_root bash -c "$(declare -f ensure_packages); ensure_packages $TEST_PACKAGES $web_packages"

# A fresh clone of the commit checked out here.
commit=$(git rev-parse HEAD)
CLONE="$ROOT/build/velquanta"
rm -rf --one-file-system "$CLONE"
mkdir -p "$(dirname "$CLONE")"
git clone -q --no-local --no-checkout "$PWD" "$CLONE"
git -C "$CLONE" checkout -q --detach "$commit"
echo "Testing $commit on $(in_root cat /etc/debian_version) (Debian 13)" >&2
# The browser tests' driver comes from npm: plain JavaScript, fetched here by
# this machine's npm (its network and certificates) into the clone.
if [ "${VELQUANTA_WEB:-1}" != "0" ]; then
  command -v npm >/dev/null 2>&1 || ensure_packages npm
  (cd "$CLONE/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
fi
# No display: test.sh starts its own Xvfb. No CI: the sanitizer passes run on
# the host only.
# The tests run in a network namespace of their own: the X and sound servers
# in the root choose display numbers and sockets by the root's /tmp, and
# would otherwise meet the host's servers in the abstract socket names that
# one network namespace shares. Its loopback is brought up for the browser
# tests' page server.
ISOLATE=(unshare --net sh -c 'ip link set lo up && exec "$@"' isolate)
in_root env VELQUANTA_WEB="${VELQUANTA_WEB:-1}" bash -c 'cd /build/velquanta && exec bash scripts/test.sh "$@"' test.sh "$@"
