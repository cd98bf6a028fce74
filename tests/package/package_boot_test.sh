#!/usr/bin/env bash
# Installs, upgrades, removes and purges the sync server's package in a freshly bootstrapped
# Debian root booted with systemd-nspawn (no network inside), as an administrator would.
# Needs root and Debian's archive (the mirror the host's apt uses).
# Usage: package_boot_test.sh BUILD_DIR VERSION
set -euo pipefail

build_dir=$1
version=$2
work=$(mktemp -d /var/tmp/tilva-boot-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root"
started=$SECONDS

(cd "$build_dir" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) \
    || { cat "$work/cpack.log" >&2; fail "cpack"; }
server="$work/out/tilva-sync-server_${version}_amd64.deb"
[ -f "$server" ] || fail "missing $(basename "$server")"

mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Identifier: Packages' 2>/dev/null | head -n1)
[ -n "$mirror" ] || fail "no Debian mirror in the host's apt sources"
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
root="$work/root"
debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus "$suite" "$root" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || { tail -20 "$work/debootstrap.log" >&2; fail "debootstrap"; }
# The package's libraries, from the archive, before the root goes offline.
chroot "$root" apt-get update -q >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt"; }
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get satisfy -y -q --no-install-recommends \
    "$(dpkg-deb -f "$server" Depends)" >>"$work/apt.log" 2>&1 \
    || { tail -20 "$work/apt.log" >&2; fail "the package's dependencies"; }
cp "$server" "$root/root/tilva-sync-server.deb"
cp "$(dirname "$0")/boot_check.sh" "$root/root/boot_check.sh"

# The check runs as the booted system's last unit, then powers it off.
cat >"$root/etc/systemd/system/tilva-boot-check.service" <<'UNIT'
[Unit]
Description=Checks of the tilva-sync-server package
After=multi-user.target
[Service]
Type=oneshot
StandardOutput=file:/root/boot_check.log
StandardError=inherit
ExecStart=/bin/sh -c 'sh /root/boot_check.sh; echo $? > /root/boot_check.status'
ExecStartPost=/usr/bin/systemctl --no-block poweroff
[Install]
WantedBy=multi-user.target
UNIT
ln -s /etc/systemd/system/tilva-boot-check.service \
    "$root/etc/systemd/system/multi-user.target.wants/tilva-boot-check.service"

timeout 300 systemd-nspawn -q -D "$root" --boot --private-network --register=no --keep-unit \
    </dev/null >"$work/boot.log" 2>&1 || true
cat "$root/root/boot_check.log" 2>/dev/null || true
[ -f "$root/root/boot_check.status" ] || { tail -30 "$work/boot.log" >&2; fail "the check did not run"; }
[ "$(cat "$root/root/boot_check.status")" = 0 ] || fail "the package misbehaves in a booted root"
echo "package-boot: tilva-sync-server $version checked in a booted root in $((SECONDS - started)) s"
