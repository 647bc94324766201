#!/usr/bin/env bash
# The Linux package as a user meets it:
#   deb_package_test.sh BUILD_DIR WORK_DIR SOURCE_DIR
# makes the .deb from the build tree (cpack -G DEB), runs lintian on it (any
# error fails), checks the AppStream entry, then installs it with
# `apt-get install ./qmlaser_<version>_amd64.deb` into a copy of a fresh
# minimal Debian 12 (debootstrap --variant=minbase bookworm), starts the
# installed program from its desktop entry's Exec line on a virtual display
# (Xvfb, installed in the copy after the package, so that it brings in none of
# the package's libraries) as an ordinary user, and checks that it stays up,
# loads its encoder library, writes its settings and shows a window with the
# icon; desktop-file-validate checks the installed desktop entry; last,
# `apt-get remove qmlaser` takes the program's files and leaves the settings.
#
# The fresh Debian is made once per machine, in
# ${XDG_CACHE_HOME:-~/.cache}/qmlaser/roots/ (built under a temporary name and
# renamed when complete, one build at a time), from the mirror the machine's
# apt sources name; apt's lists and the packages it fetches are kept beside
# it. Each run works in a copy at WORK_DIR/root (in memory when there is
# room), in a mount namespace of its own, so that what it mounts goes away
# with it however it ends; the copy is removed when the run passes. The logs
# and the screenshot of the window (qmlaser-window.png) are left in WORK_DIR.
#
# Needs root (debootstrap, chroot, mounts) and debootstrap: without either it
# says so and exits with 77, which ctest counts as skipped.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 BUILD_DIR WORK_DIR SOURCE_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
work=$2
source=$(cd "$3" && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the package test needs root (debootstrap, chroot, mounts); run it as root: sudo ctest -L package"
  exit 77
fi
if ! command -v debootstrap >/dev/null; then
  echo "SKIPPED: the package test needs debootstrap (script/packages.txt)"
  exit 77
fi
for tool in cpack lintian appstreamcli unshare flock chroot import; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is missing (script/packages.txt)" >&2; exit 1; }
done

# Everything below runs in a private mount namespace: the mounts of the run
# vanish with its last process, even when the run is killed.
# Inside a plain chroot, whose root is not a mount point, there is none to
# make: the test says so and is skipped there.
if [ -z "${QM_PACKAGE_TEST_UNSHARED:-}" ]; then
  if ! refusal=$(unshare --mount --propagation private -- true 2>&1); then
    echo "SKIPPED: no private mount namespace can be made here ($refusal); the root folder is not a mount point, as in a plain chroot"
    exit 77
  fi
  QM_PACKAGE_TEST_UNSHARED=1 exec unshare --mount --propagation private -- "$0" "$@"
fi

started=$SECONDS
step() { printf '== %4ds  %s\n' "$((SECONDS - started))" "$*"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir -p "$work"
work=$(cd "$work" && pwd)
# One run at a time in this build tree.
exec 8>"$work/.lock"
flock 8

suite=bookworm
arch=$(dpkg --print-architecture)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/qmlaser/roots"
base="$cache/debian-$suite-minbase-$arch"
# apt's lists and the packages it fetched, kept for the next run.
apt_state="$cache/apt-$suite-$arch"
root="$work/root"
mkdir -p "$apt_state/lists/partial" "$apt_state/archives/partial"

# ---- The package --------------------------------------------------------
step "cpack -G DEB"
rm -rf "$work/deb"
cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/deb/qmlaser_*_"$arch".deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single qmlaser_*_$arch.deb in $work/deb"
deb=${debs[0]}
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends

step "lintian"
# Errors fail the run; the warnings and notes are shown.
lintian --fail-on error --display-info "$deb" || fail "lintian reports an error"

step "appstreamcli validate"
rm -rf "$work/contents"
dpkg-deb -x "$deb" "$work/contents"
metainfo=("$work"/contents/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream entry in /usr/share/metainfo"
appstreamcli validate --no-net "${metainfo[@]}" || fail "appstreamcli validate"

# ---- A fresh Debian 12, once per machine --------------------------------
# The machine's own Debian mirror (and security archive), else Debian's.
read -r mirror security < <(/usr/bin/python3 - "$source/script" "$suite" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
import debian_sources
suite = sys.argv[2]
found = {}
for uri, entry_suite, components, _ in debian_sources.all_entries("/etc/apt"):
    if debian_sources.is_debian_archive(uri) and entry_suite in (suite, suite + "-security"):
        found.setdefault(entry_suite, uri.rstrip("/"))
print(found.get(suite, "http://deb.debian.org/debian"),
      found.get(suite + "-security", "http://deb.debian.org/debian-security"))
EOF
)
[ -n "${security:-}" ] || fail "no Debian mirror found"
echo "mirror $mirror, security $security"

apt_sources() {
  printf 'deb %s %s main\n' "$mirror" "$suite" "$mirror" "$suite-updates" "$security" "$suite-security"
}
apt_options=()
case "$mirror" in
  # A snapshot's Release files are past their date.
  *snapshot.debian.org*) apt_options=(-o Acquire::Check-Valid-Until=false) ;;
esac
include=()
case "$mirror" in https:*) include=(--include=ca-certificates) ;; esac

exec 9>"$base.lock"
flock 9
if [ ! -d "$base" ]; then
  step "debootstrap --variant=minbase $suite (once per machine) into $base"
  # What a run that was killed here left behind.
  for stale in "$cache"/.debian-"$suite"-minbase-"$arch".*; do
    [ -e "$stale" ] && rm -rf --one-file-system "$stale"
  done
  partial=$(mktemp -d "$cache/.debian-$suite-minbase-$arch.XXXXXX")
  debootstrap --variant=minbase "${include[@]}" "$suite" "$partial" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -30 "$work/debootstrap.log"; fail "debootstrap (log: $work/debootstrap.log)"; }
  # debootstrap mounts /proc and /sys in the new root for its second stage.
  umount -R "$partial/proc" "$partial/sys" 2>/dev/null || true
  apt_sources >"$partial/etc/apt/sources.list"
  # The runs keep apt's packages beside the root, not in it.
  find "$partial/var/cache/apt/archives" -name '*.deb' -delete
  chmod 755 "$partial"
  mv "$partial" "$base"
fi
flock -u 9

# ---- A copy of it for this run ------------------------------------------
# The run passed only when it reaches its end: a run stopped by a signal
# (ctest's time limit) has failed, whatever $? says then.
passed=
exec 7>&1
cleanup() {
  local status=$?
  [ -n "$passed" ] || [ "$status" -ne 0 ] || status=1
  # The processes of this run inside the copy (the program, the display).
  local pid
  for pid in /proc/[0-9]*; do
    [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "${pid#/proc/}" 2>/dev/null
  done
  for mount in "$root/var/cache/apt/archives" "$root/var/lib/apt/lists" "$root/dev" "$root/proc" "$root"; do
    mountpoint -q "$mount" 2>/dev/null && umount -R "$mount"
  done
  if [ "$status" -eq 0 ] || [ -z "$(ls -A "$root" 2>/dev/null)" ]; then
    rm -rf --one-file-system "$root"
  else
    echo "The run's Debian is left in $root" >&7
  fi
  printf '== %4ds  end (status %d)\n' "$((SECONDS - started))" "$status" >&7
  exit "$status"
}
trap cleanup EXIT

step "copy of the fresh Debian"
[ -e "$root" ] && rm -rf --one-file-system "$root"
mkdir "$root"
# In memory when there is room (a few hundred MB: the installs go faster, and
# the copy goes away with its mount), else on the disk.
available_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
if [ "${available_kib:-0}" -ge $((4 * 1024 * 1024)) ]; then
  mount -t tmpfs -o size=3g,mode=755 qmlaser-package-test "$root"
fi
cp -a "$base/." "$root/"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --bind "$apt_state/archives" "$root/var/cache/apt/archives"
mount --bind "$apt_state/lists" "$root/var/lib/apt/lists"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No service starts in the copy, and dpkg does not wait for the disk (the
# copy is thrown away).
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/qmlaser-test-unsafe-io"
apt_sources >"$root/etc/apt/sources.list"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
apt_get() {
  # apt's lists and fetched packages are shared by the runs: one at a time.
  # In /tmp, where the package is.
  flock "$apt_state/.lock" chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive /bin/sh -c 'cd /tmp && exec apt-get -q -y "$@"' apt-get "${apt_options[@]}" "$@"
}

step "apt-get update"
apt_get update >"$work/apt-update.log" 2>&1 || { cat "$work/apt-update.log"; fail "apt-get update"; }

step "apt-get install ./$(basename "$deb")"
install -m 644 "$deb" "$root/tmp/"
apt_get install "./$(basename "$deb")" >"$work/apt-install.log" 2>&1 ||
  { cat "$work/apt-install.log"; fail "apt-get install ./$(basename "$deb")"; }
grep -E '^(Need to get|After this operation|[0-9]+ upgraded)' "$work/apt-install.log" || true
[ "$(in_root dpkg-query -W -f '${Status}' qmlaser)" = "install ok installed" ] || fail "qmlaser is not installed"

# What the test needs besides, after the package: the virtual display, the
# desktop entry's validator and the window lister.
step "apt-get install xvfb desktop-file-utils x11-utils"
apt_get install --no-install-recommends xvfb desktop-file-utils x11-utils >"$work/apt-tools.log" 2>&1 ||
  { cat "$work/apt-tools.log"; fail "apt-get install xvfb desktop-file-utils x11-utils"; }
apt_get autoclean >/dev/null

step "desktop-file-validate"
desktop=$(cd "$root" && echo usr/share/applications/*.desktop)
[ -f "$root/$desktop" ] || fail "no desktop entry in /usr/share/applications"
in_root desktop-file-validate "/$desktop" || fail "desktop-file-validate /$desktop"
icon=$(sed -n 's/^Icon=//p' "$root/$desktop")
for size in 16 32 48 64 128 256; do
  [ -f "$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png" ] ||
    fail "no $size px icon $icon in the hicolor theme"
done

# ---- The program, as a user starts it ------------------------------------
step "the installed program on a virtual display"
in_root useradd --create-home --user-group qmoperator
uid=$(in_root id -u qmoperator)
as_operator() {
  chroot --userspec="$uid:$uid" --groups="$uid" "$root" /usr/bin/env -i HOME=/home/qmoperator \
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 "$@"
}
# The display takes the first free number (its socket is shared with this
# machine's other displays) and says which.
: >"$work/display"
as_operator Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.2
done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
display=":$(tr -d '\n' <"$work/display")"

# The command of the desktop entry, without its field codes.
command=$(sed -n 's/^Exec=//p' "$root/$desktop" | sed 's/ *%[fFuUick]//g')
as_operator DISPLAY="$display" QT_LOGGING_RULES="qmlaser.log.info=true" \
  QMLASER_DRIVE_C=/home/qmoperator/drive_c /bin/sh -c "exec $command" >"$work/program.log" 2>&1 &
program=$!
settings="$root/home/qmoperator/.config/Velquist/QmLaser.reg"
for _ in $(seq 100); do
  [ -s "$settings" ] && grep -q 'QmParam.dll OK.' "$work/program.log" && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.2
done
sleep 3
if ! kill -0 "$program" 2>/dev/null; then
  cat "$work/program.log"
  fail "the program ended by itself"
fi
cat "$work/program.log"
grep -q 'QmParam.dll OK.' "$work/program.log" || fail "the program did not load its encoder library"
[ -s "$settings" ] || fail "the program wrote no settings ($settings)"
# The program's window (its X class names the command), with the icon.
window=
for candidate in $(as_operator DISPLAY="$display" xwininfo -root -children | awk '/\("qmlaser" / {print $1}'); do
  if as_operator DISPLAY="$display" xwininfo -id "$candidate" | grep -q 'Map State: IsViewable'; then
    window=$candidate
    break
  fi
done
[ -n "$window" ] || { as_operator DISPLAY="$display" xwininfo -root -tree; fail "no window of the program shows"; }
# (xprop reads only the start of a long property unless told.)
icons=$(as_operator DISPLAY="$display" xprop -len 1000000 -id "$window" _NET_WM_ICON |
  grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
echo "window $window: $icons"
for size in 16 32 256; do
  case "$icons" in *"Icon ($size x $size)"*) ;; *) fail "the window lacks the program's $size px icon" ;; esac
done
DISPLAY="$display" import -window root "$work/qmlaser-window.png"
echo "screenshot: $work/qmlaser-window.png"
kill -TERM "$program"
wait "$program" || true

step "apt-get remove qmlaser"
private=$(dirname "$(readlink -f "$root/usr/bin/qmlaser")")
apt_get remove qmlaser >"$work/apt-remove.log" 2>&1 || { cat "$work/apt-remove.log"; fail "apt-get remove qmlaser"; }
[ ! -e "$root/usr/bin/qmlaser" ] && [ ! -e "$private" ] && [ ! -e "$root/$desktop" ] ||
  fail "apt-get remove left the program's files"
[ -s "$settings" ] || fail "apt-get remove took the operator's settings"
step "passed"
passed=1
