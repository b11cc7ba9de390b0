#!/bin/sh
# The update under a real systemd user manager, with the packaged user unit: the program hands over and
# exits, its unit stops, and the updater (in a unit of its own) still installs the release and starts the
# unit again; an updater killed while it watches the new program is restarted and finishes.
# Needs root for a private mount namespace, in which /run tells systemd it may run as a user manager.
# Arguments: ZelvanUpdater, the stand-in program, the unit template. Exit 77: cannot run here (skipped).
set -eu
updater=$1 fake=$2 template=$3

if [ -z "${ZELVAN_PRIVATE_MOUNTS:-}" ]; then
    if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null || [ ! -x /lib/systemd/systemd ] ||
        ! command -v systemd-run >/dev/null; then
        echo "skipped: needs root, unshare, systemd and systemd-run"
        exit 77
    fi
    # In a chroot the root is no mount point, so no private mount namespace can be made.
    if ! unshare --mount --propagation private true 2>/dev/null; then
        echo "skipped: no private mount namespace here (a chroot?)"
        exit 77
    fi
    exec env ZELVAN_PRIVATE_MOUNTS=1 unshare --mount --propagation private "$0" "$@"
fi

# Not under /tmp: the unit has a private /tmp, in which a program folder there would not exist.
work=$(mktemp -d "$PWD/user-service.XXXXXX")
manager=
finish() {
    status=$?
    if [ -f "$work/program/running.txt" ]; then kill "$(cut -d' ' -f2 "$work/program/running.txt")" 2>/dev/null || true; fi
    if [ -n "$manager" ]; then kill "$manager" 2>/dev/null || true; fi
    rm -rf "$work"
    exit $status
}
trap finish EXIT
fail() {
    echo "FAIL: $*"
    echo "--- updater log"; cat "$work/program/ZelvanUpdater.log" 2>/dev/null || true
    echo "--- manager"; tail -20 "$work/manager.log" || true
    echo "--- units"; systemctl --user status --no-pager --all "zelvan*" 2>&1 | tail -60 || true
    exit 1
}

mount -t tmpfs tmpfs /run
mkdir -p /run/systemd/system
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/systemd/user" "$work/program/TempDownloads" "$work/stage"
program="$work/program"
sed "s|@ZELVAN_PREFIX@|$program|g" "$template" >"$XDG_CONFIG_HOME/systemd/user/zelvan-vodo.service"

release() { # version mode -> the stand-in program of that version
    cat "$fake"
    printf '\nFAKE %s %s\n' "$1" "$2"
}
release 1.0 run >"$program/ZelvanVODO"
cp "$updater" "$program/ZelvanUpdater"
chmod +x "$program/ZelvanVODO" "$program/ZelvanUpdater"
release 2.0 run >"$work/stage/ZelvanVODO"
chmod +x "$work/stage/ZelvanVODO"
tar -czf "$program/TempDownloads/release.tar.gz" -C "$work/stage" ZelvanVODO

/lib/systemd/systemd --user >"$work/manager.log" 2>&1 &
manager=$!
tries=0
until systemctl --user is-system-running >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || fail "the user manager did not come up"
    sleep 0.1
done
# A manager inside a container may not remount /proc/sys or reach /dev/kmsg; the unit's two settings that
# need them are then dropped from this copy (they do not bear on the update).
printf '[Service]\nType=oneshot\nExecStart=/bin/true\nPrivateUsers=yes\nProtectKernelTunables=yes\nProtectKernelLogs=yes\n' \
    >"$XDG_CONFIG_HOME/systemd/user/zelvan-probe.service"
# LeakSanitizer cannot stop the world inside the unit's system-call filter, so a sanitizer build's program
# would end with status 1 at every exit; leaks are looked for in the other tests.
mkdir -p "$XDG_CONFIG_HOME/systemd/user/zelvan-vodo.service.d"
printf '[Service]\nEnvironment=ASAN_OPTIONS=detect_leaks=0\n' \
    >"$XDG_CONFIG_HOME/systemd/user/zelvan-vodo.service.d/sanitizer.conf"
systemctl --user daemon-reload
if ! systemctl --user start zelvan-probe.service 2>/dev/null; then
    echo "note: this manager cannot apply ProtectKernelTunables and ProtectKernelLogs; left out of the test's unit"
    sed -i '/^ProtectKernelTunables=/d; /^ProtectKernelLogs=/d' "$XDG_CONFIG_HOME/systemd/user/zelvan-vodo.service"
    systemctl --user daemon-reload
fi
# The new program is watched for a minute: the updater is killed in the middle, once the new program is up
# (a sanitized build under load needs seconds for that), so the test does not wait out the watch.
systemctl --user set-environment ZELVAN_UPDATER_WATCH_SECONDS=60

running() { # version -> true once that version runs as the unit's main process
    [ "$(systemctl --user is-active zelvan-vodo.service)" = active ] &&
        [ "$(cut -d' ' -f1 "$program/running.txt" 2>/dev/null)" = "$1" ] &&
        [ "$(cut -d' ' -f2 "$program/running.txt")" = "$(systemctl --user show -p MainPID --value zelvan-vodo.service)" ]
}
wait_for() { # seconds command...
    limit=$1
    shift
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ $tries -lt $((limit * 10)) ] || return 1
        sleep 0.1
    done
}

echo "$program/TempDownloads/release.tar.gz" >"$program/handover.txt"
systemctl --user start zelvan-vodo.service
wait_for 60 grep -qs "ZelvanVODO gestart (dienst zelvan-vodo.service)" "$program/ZelvanUpdater.log" ||
    fail "the updater did not start the program's unit"
wait_for 60 running 2.0 || fail "version 2.0 did not come up as the unit"
# Killed while it watches: the service manager starts the updater again, which keeps the running release.
systemctl --user kill --signal=KILL 'zelvan-updater-*.service'
wait_for 60 grep -qs "de nieuwe versie draait en blijft" "$program/ZelvanUpdater.log" ||
    fail "the restarted updater did not finish the update"
wait_for 30 running 2.0 || fail "version 2.0 does not run as the unit"
[ ! -e "$program/.ZelvanUpdater.journal" ] || fail "the journal is left"
[ -z "$(find "$program" -maxdepth 1 -name '.ZelvanUpdater-*')" ] || fail "a staging folder is left"
[ ! -e "$program/TempDownloads/release.tar.gz" ] || fail "the installed download is left"
echo "PASS: the update survived the unit's stop and a killed updater"
