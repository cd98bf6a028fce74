#!/usr/bin/env bash
# Builds the Debian packages from the build tree, checks them as Debian's tools would, then
# runs the packaged program from an extracted copy.
# Usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail

build_dir=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$build_dir" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) \
    || { cat "$work/cpack.log" >&2; fail "cpack"; }

app="$work/out/tilva_${version}_amd64.deb"
server="$work/out/tilva-sync-server_${version}_amd64.deb"
[ -f "$app" ] || fail "missing $(basename "$app"): $(ls "$work/out")"
[ -f "$server" ] || fail "missing $(basename "$server")"

# Lintian: warnings are reported, errors fail. Running as root needs its own flag.
lintian_flags=(--fail-on error --tag-display-limit 0)
[ "$(id -u)" -eq 0 ] && lintian_flags+=(--allow-root)
lintian "${lintian_flags[@]}" "$app" "$server" || fail "lintian reports errors"

# The file lists.
dpkg-deb -c "$app" | awk '{print $6}' | sed 's|^\./|/|' >"$work/app.files"
for f in /usr/bin/tilva \
    /usr/share/applications/com.tilva.pos.desktop \
    /usr/share/metainfo/com.tilva.pos.metainfo.xml \
    /usr/share/icons/hicolor/16x16/apps/com.tilva.pos.png \
    /usr/share/icons/hicolor/256x256/apps/com.tilva.pos.png \
    /usr/share/icons/hicolor/scalable/apps/com.tilva.pos.svg \
    /usr/share/doc/tilva/copyright \
    /usr/share/doc/tilva/fonts/OFL.txt \
    /usr/share/doc/tilva/icons/LICENSE; do
    grep -qx "$f" "$work/app.files" || fail "tilva lacks $f"
done
if grep -q 'tilva-sync-server' "$work/app.files"; then fail "tilva carries the sync server"; fi
dpkg-deb -c "$server" | awk '{print $6}' | sed 's|^\./|/|' >"$work/server.files"
for f in /usr/bin/tilva-sync-server /usr/lib/systemd/system/tilva-sync-server.service \
    /usr/share/doc/tilva-sync-server/copyright; do
    grep -qx "$f" "$work/server.files" || fail "tilva-sync-server lacks $f"
done

# Dependencies come from the libraries the program links.
depends=$(dpkg-deb -f "$app" Depends)
for lib in libqt6widgets6 libsqlite3 libcurl4 libhpdf libxlsxwriter; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

dpkg-deb -x "$app" "$work/root"
dpkg-deb -x "$server" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/com.tilva.pos.desktop" \
    || fail "desktop entry"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.tilva.pos.metainfo.xml" \
    || fail "AppStream metadata"

# The packaged program runs.
out=$("$work/root/usr/bin/tilva" --version) || fail "tilva --version"
[[ "$out" == *"$version"* ]] || fail "tilva --version printed: $out"
mkdir -p "$work/data"
TILVA_DATA_DIR="$work/data" QT_QPA_PLATFORM=offscreen \
    "$work/root/usr/bin/tilva" --screenshot "$work/shot.png" --route /login \
    || fail "tilva --screenshot"
[ -s "$work/shot.png" ] || fail "no screenshot written"
"$work/root/usr/bin/tilva-sync-server" --help >/dev/null || fail "tilva-sync-server --help"

echo "package: tilva and tilva-sync-server $version checked"
