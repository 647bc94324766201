#!/usr/bin/env bash
# The Qt-for-Windows cache under the faults a machine meets, on a cache of
# its own (nothing is built: the checks stop at the source or at the lock):
#  1. a second run while another holds the cache waits for it, then finds
#     the finished Qt and builds nothing;
#  2. a cached source file cut short is removed and fetched again, never
#     used, and the source unpacks with Debian's patches applied.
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
exit $failed
