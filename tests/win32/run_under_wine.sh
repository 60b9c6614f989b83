#!/usr/bin/env bash
# Runs the cross-built Win32 serial test under wine: four pseudo-terminals
# (the arm simulator, a simulator that hangs up, an echoing and a deaf peer)
# are mapped to COM11-COM14 in a private wine prefix, and the wine server is
# shut down at the end so that nothing outlives the test.
#   run_under_wine.sh WINE64 WINESERVER TEST_EXE ARMSIM PEER_SCRIPT WORK_DIR
#   run_under_wine.sh --skip REASON
# Exit code 77 marks the test skipped (wine missing or unable to start).
set -u

skip() {
    echo "SKIPPED: $*"
    exit 77
}
[ "${1:-}" = --skip ] && skip "${2:-}"
[ $# -eq 6 ] || { echo "usage: $0 WINE64 WINESERVER TEST_EXE ARMSIM PEER_SCRIPT WORK_DIR" >&2; exit 2; }
wine=$1 wineserver=$2 exe=$3 armsim=$4 peer=$5 work=$6
[ -x "$wine" ] || skip "$wine is no longer installed"
# A configure run may have found a wrapper that has gone since; the server
# beside the loader serves as well.
[ -x "$wineserver" ] || wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || skip "no wineserver beside $wine"

mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
log="$work/wine.log"
: >"$log"

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    "$wineserver" -k >>"$log" 2>&1
    "$wineserver" -w >>"$log" 2>&1
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    start=$(date +%s)
    if ! timeout 180 "$wine" wineboot -i >>"$log" 2>&1; then
        rm -rf "$WINEPREFIX"
        skip "wine cannot start here (wineboot failed; see $log)"
    fi
    echo "created the wine prefix in $(($(date +%s) - start)) s"
fi

# start_peer NAME COMMAND...: starts it and sets `device` to the first line it prints.
start_peer() {
    local out="$work/$1.out" i
    shift
    : >"$out"
    "$@" >"$out" 2>>"$log" &
    pids+=($!)
    for i in $(seq 300); do
        [ -s "$out" ] && break
        sleep 0.1
    done
    device=$(head -n 1 "$out")
    [ -n "$device" ] || { echo "FAIL: $* printed no device"; exit 1; }
}

start_peer arm "$armsim"
arm=$device
start_peer echo /usr/bin/python3 "$peer" echo 1.0
echo_peer=$device
start_peer deaf /usr/bin/python3 "$peer" deaf
deaf=$device
# The simulator that hangs up keeps time from its own start, so it starts
# last, just before the test program; wine's COM12 leads to it through a link
# of ours, made now and pointed at its terminal then.
hangup_link="$work/hangup-port"
ln -sfn /dev/null "$hangup_link"

# The ports are read when the wine server starts, so it is restarted after.
for entry in "COM11=$arm" "COM12=$hangup_link" "COM13=$echo_peer" "COM14=$deaf"; do
    if ! "$wine" reg add 'HKLM\Software\Wine\Ports' /v "${entry%%=*}" /d "${entry#*=}" /f >>"$log" 2>&1; then
        skip "wine cannot start here (reg add failed; see $log)"
    fi
done
"$wineserver" -k >>"$log" 2>&1
"$wineserver" -w >>"$log" 2>&1

# Wine's mount manager makes the ports' device links at start-up, in a service
# of its own, so a program started at once may find no COM11 yet. The server
# is kept up and the links awaited, for the test to run in the same session;
# should this script be killed before its clean-up, the server still ends
# 5 minutes after its last program.
"$wineserver" -p300 >>"$log" 2>&1
"$wine" reg query 'HKLM\Software\Wine\Ports' >>"$log" 2>&1
ports_linked() {
    local entry
    for entry in "com11=$arm" "com12=$hangup_link" "com13=$echo_peer" "com14=$deaf"; do
        [ "$(readlink "$WINEPREFIX/dosdevices/${entry%%=*}")" = "${entry#*=}" ] || return 1
    done
}
for i in $(seq 600); do
    ports_linked && break
    sleep 0.1
done
ports_linked || { echo "FAIL: wine did not link COM11-COM14 to the pseudo-terminals within 60 s"; exit 1; }

start_peer hangup "$armsim" --hangup-after 8
hangup=$device
ln -sfn "$hangup" "$hangup_link"

echo "COM11=$arm COM12=$hangup (hangs up after 8 s) COM13=$echo_peer (echo) COM14=$deaf (deaf)"
timeout 120 "$wine" "$exe" COM11 COM12 COM13 COM14 2>>"$log"
status=$?
[ $status -eq 124 ] && echo "FAIL: the test program did not end within 120 s"
exit $status
