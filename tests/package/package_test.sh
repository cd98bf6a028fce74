#!/usr/bin/env bash
# Builds the Debian packages from the build tree twice (the two must be byte-identical), checks
# them as Debian's tools would, then runs the packaged program from an extracted copy.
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
# A second run one second later: any time stamp that is not the last commit's shows.
sleep 1
(cd "$build_dir" && cpack -G DEB -B "$work/again" >"$work/cpack.log" 2>&1) \
    || { cat "$work/cpack.log" >&2; fail "cpack (second run)"; }

app="$work/out/tilva_${version}_amd64.deb"
server="$work/out/tilva-sync-server_${version}_amd64.deb"
[ -f "$app" ] || fail "missing $(basename "$app"): $(ls "$work/out")"
[ -f "$server" ] || fail "missing $(basename "$server")"

# Lintian: warnings are reported, errors fail. Running as root needs its own flag.
lintian_flags=(--fail-on error --tag-display-limit 0 --display-info)
[ "$(id -u)" -eq 0 ] && lintian_flags+=(--allow-root)
lintian "${lintian_flags[@]}" "$app" "$server" | tee "$work/lintian.log" \
    || fail "lintian reports errors"
if grep -E '^[EW]: |spelling-error|hardening-no-' "$work/lintian.log"; then
    fail "lintian reports the tags above"
fi

for deb in "$app" "$server"; do
    cmp "$deb" "$work/again/$(basename "$deb")" \
        || fail "$(basename "$deb") differs between two builds of one commit"
done

# The file lists.
dpkg-deb -c "$app" | awk '{print $6}' | sed 's|^\./|/|' >"$work/app.files"
for f in /usr/bin/tilva \
    /usr/share/man/man1/tilva.1.gz /usr/share/man/fr/man1/tilva.1.gz \
    /usr/share/lintian/overrides/tilva \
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
    /etc/default/tilva-sync-server \
    /usr/share/man/man1/tilva-sync-server.1.gz /usr/share/man/fr/man1/tilva-sync-server.1.gz \
    /usr/share/doc/tilva-sync-server/README.Debian \
    /usr/share/doc/tilva-sync-server/copyright; do
    grep -qx "$f" "$work/server.files" || fail "tilva-sync-server lacks $f"
done

# Dependencies come from the libraries the program links, and from what it needs at run time.
depends=$(dpkg-deb -f "$app" Depends)
for lib in libqt6widgets6 libsqlite3 libcurl4 libhpdf libxlsxwriter ca-certificates; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
[[ "$(dpkg-deb -f "$app" Recommends)" == *qt6-wayland* ]] || fail "tilva does not recommend qt6-wayland"
for deb in "$app" "$server"; do
    [ -n "$(dpkg-deb -f "$deb" Homepage)" ] || fail "$(basename "$deb") has no Homepage"
done
[[ "$(dpkg-deb -f "$server" Description)" == *PostgreSQL* ]] \
    || fail "the server's description does not name PostgreSQL"

# The server's configuration file is a conffile; the unit has the scripts Debian's helpers make.
dpkg-deb -e "$server" "$work/server.control"
grep -qx /etc/default/tilva-sync-server "$work/server.control/conffiles" \
    || fail "/etc/default/tilva-sync-server is not a conffile"
for script in postinst prerm postrm; do
    [ -x "$work/server.control/$script" ] || fail "tilva-sync-server has no $script"
    sh -n "$work/server.control/$script" || fail "$script does not parse"
done

dpkg-deb -x "$app" "$work/root"
dpkg-deb -x "$server" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/com.tilva.pos.desktop" \
    || fail "desktop entry"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.tilva.pos.metainfo.xml" \
    || fail "AppStream metadata"
grep -q '<screenshot' "$work/root/usr/share/metainfo/com.tilva.pos.metainfo.xml" \
    || fail "AppStream metadata without screenshots"
grep -q 'xml:lang="fr"' "$work/root/usr/share/metainfo/com.tilva.pos.metainfo.xml" \
    || fail "AppStream metadata without French"
for doc in tilva tilva-sync-server; do
    grep -q 'nlohmann' "$work/root/usr/share/doc/$doc/copyright" \
        || fail "$doc's copyright does not name nlohmann/json"
done

# Debian's hardening, checked on the binaries as shipped. Control-flow marking cannot hold:
# Debian 12's own start-up objects lack it.
for bin in tilva tilva-sync-server; do
    hardening-check --nocfprotection "$work/root/usr/bin/$bin" || fail "$bin is not hardened"
done

# The unit: what systemd reads, how exposed the service is, and where its store comes from.
unit="$work/root/usr/lib/systemd/system/tilva-sync-server.service"
for setting in Type=exec RestartSec=5s "Documentation=man:tilva-sync-server(1)" UMask=0077; do
    grep -qx "$setting" "$unit" || fail "the unit lacks $setting"
done
if grep '^ExecStart=.*--db' "$unit"; then fail "the unit's --db overrides TILVA_SYNC_DB"; fi
systemd-analyze security --offline=true --no-pager "$unit" >"$work/security.log" 2>&1 || true
score=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' "$work/security.log")
[ -n "$score" ] || { cat "$work/security.log" >&2; fail "no systemd-analyze security score"; }
echo "systemd-analyze security tilva-sync-server: $score"
awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }' || fail "exposure $score is above 2.0"

# The packaged program runs.
out=$("$work/root/usr/bin/tilva" --version) || fail "tilva --version"
[[ "$out" == *"$version"* ]] || fail "tilva --version printed: $out"
mkdir -p "$work/data"
TILVA_DATA_DIR="$work/data" QT_QPA_PLATFORM=offscreen \
    "$work/root/usr/bin/tilva" --screenshot "$work/shot.png" --route /login \
    || fail "tilva --screenshot"
[ -s "$work/shot.png" ] || fail "no screenshot written"
"$work/root/usr/bin/tilva-sync-server" --help >/dev/null || fail "tilva-sync-server --help"
out=$("$work/root/usr/bin/tilva-sync-server" --version) || fail "tilva-sync-server --version"
[[ "$out" == *"$version"* ]] || fail "tilva-sync-server --version printed: $out"

echo "package: tilva and tilva-sync-server $version checked"
