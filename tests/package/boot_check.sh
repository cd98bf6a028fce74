#!/bin/sh
# Run inside the booted root by package_boot_test.sh: the life of the sync server's package.
set -u
unit=tilva-sync-server.service
failures=0

check() {
    description=$1
    shift
    if "$@"; then
        echo "ok: $description"
    else
        echo "FAIL: $description"
        failures=$((failures + 1))
    fi
}
state() { systemctl show -P "$1" "$unit"; }
pid() { state MainPID; }

dpkg -i /root/tilva-sync-server.deb >/root/dpkg.log 2>&1
check "installs" [ $? -eq 0 ]
check "installed disabled" [ "$(systemctl is-enabled "$unit")" = disabled ]
check "installed stopped" [ "$(state ActiveState)" = inactive ]
check "the unit is loaded" [ "$(state LoadState)" = loaded ]
check "the configuration file is there" [ -f /etc/default/tilva-sync-server ]

systemctl enable --now "$unit"
check "enabled and started" [ "$(state ActiveState)" = active ]
check "its state folder is made" \
    eval '[ -d /var/lib/private/tilva-sync-server ] && [ -L /var/lib/tilva-sync-server ]'
# What the running server was given, read from the process itself.
has_env() { tr '\0' '\n' <"/proc/$(pid)/environ" | grep -qx "$1"; }
has_arg() { tr '\0' '\n' <"/proc/$(pid)/cmdline" | grep -qx -- "$1"; }
check "the store defaults to the state folder" \
    has_env 'TILVA_SYNC_DB=/var/lib/tilva-sync-server/tilva-sync.db'

# TILVA_SYNC_DB set in the configuration file names the store; no --db overrides it.
echo 'TILVA_SYNC_DB=/var/lib/tilva-sync-server/other.db' >>/etc/default/tilva-sync-server
systemctl restart "$unit"
check "TILVA_SYNC_DB from the configuration file" \
    has_env 'TILVA_SYNC_DB=/var/lib/tilva-sync-server/other.db'
check "no --db on the command line" eval '! has_arg --db'

# Options the server refuses make the start fail, and say why in the journal.
cp /etc/default/tilva-sync-server /root/default.kept
echo 'TILVA_SYNC_SERVER_ARGS="--port quatre"' >>/etc/default/tilva-sync-server
check "refused options make the start fail" eval '! systemctl restart "$unit"'
check "a refused start leaves it not running" [ "$(state ActiveState)" != active ]
cp /root/default.kept /etc/default/tilva-sync-server
systemctl reset-failed "$unit"
systemctl restart "$unit"
check "started again once the options are mended" [ "$(state ActiveState)" = active ]

before=$(pid)
dpkg -i /root/tilva-sync-server.deb >>/root/dpkg.log 2>&1
check "upgrades" [ $? -eq 0 ]
check "an upgrade restarts it" eval '[ "$(pid)" != "$before" ] && [ "$(pid)" != 0 ]'
check "an upgrade keeps it enabled" [ "$(systemctl is-enabled "$unit")" = enabled ]
check "an upgrade keeps the changed configuration" \
    grep -q '^TILVA_SYNC_DB=' /etc/default/tilva-sync-server

running=$(pid)
dpkg -r tilva-sync-server >>/root/dpkg.log 2>&1
check "removes" [ $? -eq 0 ]
check "removal stops it" [ ! -d "/proc/$running" ]
check "removal forgets the unit" [ "$(state LoadState)" != loaded ]
check "removal keeps the store" [ -d /var/lib/private/tilva-sync-server ]

dpkg -P tilva-sync-server >>/root/dpkg.log 2>&1
check "purges" [ $? -eq 0 ]
check "purge removes the link" \
    eval '[ ! -e /etc/systemd/system/multi-user.target.wants/$unit ] && [ ! -L /etc/systemd/system/multi-user.target.wants/$unit ]'
check "purge removes the store" [ ! -e /var/lib/private/tilva-sync-server ]
check "purge removes the store's link" \
    eval '[ ! -L /var/lib/tilva-sync-server ] && [ ! -e /var/lib/tilva-sync-server ]'
check "purge removes the configuration" [ ! -e /etc/default/tilva-sync-server ]

[ "$failures" -eq 0 ] || { cat /root/dpkg.log; exit 1; }
