#!/usr/bin/env bash
# The Qt-for-Windows cache under the faults a machine meets, on a cache of
# its own (nothing is built: the checks stop at the source or at the lock):
#  1. a second run while another holds the cache waits for it, then finds
#     the finished Qt and builds nothing;
#  2. a cached source file cut short is removed and fetched again, never
#     used, and the source unpacks with Debian's patches applied;
#  3. a failure inside a step (an archive that cannot be reached) names the
#     step, and leaves no work folder;
#  4. a run stopped by a signal during the build stops the build with it:
#     nothing is left holding the cache's lock (cmake is a stand-in here,
#     whose build runs until it is stopped); a run killed outright, which no
#     trap sees, leaves no build going on either.
# Needs the network for the second check, as the set-up does.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
script="$root/script/windows-qt"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QM_WINDOWS_QT_CACHE="$scratch/cache"
mkdir -p "$QM_WINDOWS_QT_CACHE"
failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }

echo "== a second build waits for the first, then uses its result"
prefix=$("$script" --path)
exec 8>"$QM_WINDOWS_QT_CACHE/.lock"
flock 8                                   # the "first build"
"$script" >"$scratch/second.out" 2>"$scratch/second.err" &
second=$!
for _ in $(seq 50); do grep -q waiting "$scratch/second.err" && break; sleep 0.1; done
check "the second run says it waits" 'grep -q "another build holds" "$scratch/second.err"'
check "and is still waiting" 'kill -0 $second'
mkdir -p "$prefix" && echo "made by the first build" >"$prefix/.complete"
flock -u 8
wait $second
check "then prints the finished folder" '[ "$(cat "$scratch/second.out")" = "$prefix" ]'
check "having built nothing" '[ ! -e "$QM_WINDOWS_QT_CACHE/work" ] && ! grep -q "configure" "$scratch/second.err"'
rm -rf "$prefix"

echo "== a source file cut short is fetched again, and the patches are applied"
shared_src="${XDG_CACHE_HOME:-$HOME/.cache}/qmlaser/src"
if ls "$shared_src"/*.dsc >/dev/null 2>&1; then
  cp -r "$shared_src" "$QM_WINDOWS_QT_CACHE/src"
else
  "$script" --unpack-to "$scratch/first" 2>"$scratch/first.err" || { cat "$scratch/first.err"; exit 1; }
fi
debian_tar=$(ls "$QM_WINDOWS_QT_CACHE"/src/*.debian.tar.*)
whole=$(sha256sum <"$debian_tar")
truncate -s $(( $(stat -c %s "$debian_tar") / 2 )) "$debian_tar"
"$script" --unpack-to "$scratch/again" 2>"$scratch/again.err" || { cat "$scratch/again.err"; failed=1; }
check "the damaged file is reported" 'grep -q "failed its check" "$scratch/again.err"'
check "and replaced by the whole file" '[ "$(sha256sum <"$debian_tar")" = "$whole" ]'
check "Debian's patches are applied" '[ -s "$scratch/again/.pc/applied-patches" ] && grep -q "^cve-" "$scratch/again/.pc/applied-patches"'
check "the work folder is gone" '[ ! -e "$QM_WINDOWS_QT_CACHE/work" ]'

echo "== a failure inside a step names the step"
# A private apt set-up whose one Debian archive cannot be reached: its
# Release (Origin: Debian) and empty indexes are in its lists, as if an
# earlier apt-get update had fetched them.
apt_root="$scratch/apt"
mkdir -p "$apt_root/etc/sources.list.d" "$apt_root/etc/apt.conf.d" "$apt_root/lists/partial" "$apt_root/cache"
: >"$apt_root/status"
cat >"$apt_root/apt.conf" <<EOF
Dir::Etc "$apt_root/etc";
Dir::State::Lists "$apt_root/lists";
Dir::State::status "$apt_root/status";
Dir::Cache "$apt_root/cache";
EOF
echo "deb [trusted=yes] http://127.0.0.1:9/debian bookworm main" >"$apt_root/etc/sources.list"
APT_CONFIG="$apt_root/apt.conf" apt-get -o APT::Get::IndexTargets::ReleaseInfo=false indextargets \
    --format '$(METAKEY) $(FILENAME)' | while read -r metakey index; do
  : >"$index"
  printf 'Origin: Debian\nSuite: bookworm\nCodename: bookworm\n' >"${index%"${metakey//\//_}"}Release"
done
unreachable_cache="$scratch/cache-unreachable"
status=0
APT_CONFIG="$apt_root/apt.conf" QM_WINDOWS_QT_CACHE="$unreachable_cache" \
  "$script" --unpack-to "$scratch/unreachable" 2>"$scratch/unreachable.err" || status=$?
check "the run fails" '[ "$status" -ne 0 ]'
check "saying at which step" 'grep -q "FAILED at step: fetch, check and unpack the source of qt6-base" "$scratch/unreachable.err"'
grep -q "FAILED at step" "$scratch/unreachable.err" || cat "$scratch/unreachable.err"
check "with no work folder left" '[ ! -e "$unreachable_cache/work" ]'

echo "== a run stopped during the build stops the build"
mkdir -p "$scratch/bin"
cat >"$scratch/bin/cmake" <<EOF
#!/usr/bin/env bash
# Configuring does nothing; a build is a process with a child of its own
# (as cmake runs ninja) that runs until it is stopped.
[ "\$1" = --build ] || exit 0
sleep 600 &
echo "\$\$ \$!" >"$scratch/builder.pids"
wait
EOF
chmod +x "$scratch/bin/cmake"
PATH="$scratch/bin:$PATH" "$script" 2>"$scratch/stopped.err" &
run=$!
for _ in $(seq 600); do [ -s "$scratch/builder.pids" ] && break; sleep 0.2; done
check "the build starts" '[ -s "$scratch/builder.pids" ]'
[ -s "$scratch/builder.pids" ] || cat "$scratch/stopped.err"
kill -TERM $run
status=0
wait $run || status=$?
check "the run ends as stopped by SIGTERM" '[ "$status" -eq 143 ] && grep -q "STOPPED by SIGTERM at step: build Qt" "$scratch/stopped.err"'
check "the lock is free at once" 'flock -n "$QM_WINDOWS_QT_CACHE/.lock" true'
gone() { ! ps -o pid= -p "$(tr " " , <"$scratch/builder.pids")" >/dev/null; }
for _ in $(seq 20); do gone && break; sleep 0.1; done
check "the build and its child are gone" gone
check "the work folder and the unfinished prefix are gone" '[ ! -e "$QM_WINDOWS_QT_CACHE/work" ] && [ ! -e "$prefix" ]'

echo "== a run killed outright (no trap runs) during the build: the build stops by itself"
rm -f "$scratch/builder.pids"
PATH="$scratch/bin:$PATH" "$script" 2>"$scratch/killed.err" &
run=$!
for _ in $(seq 600); do [ -s "$scratch/builder.pids" ] && break; sleep 0.2; done
check "the build starts" '[ -s "$scratch/builder.pids" ]'
kill -KILL $run
wait $run || true
for _ in $(seq 50); do gone && break; sleep 0.2; done
check "the build and its child are gone within seconds" gone
check "the lock is free" 'flock -n "$QM_WINDOWS_QT_CACHE/.lock" true'
exit $failed
