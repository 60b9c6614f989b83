#!/usr/bin/env bash
# The firmware update demo behind ./scripts/demo --firmware, headless: the
# controller connects to the arm simulator, which reports firmware code 300;
# the demo update server knows firmware 1001, so "固件更新" downloads its
# signed package, sends the image to the simulated arm in acknowledged chunks
# and records the new version. Then once more with an arm that stops
# answering, so the dialog shows a failed update. Screenshots go to
# run/firmware/screenshots/, the sessions' output to run/firmware/demo*.log.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"

ensure_packages
build="$ROOT/build"
run="$ROOT/run/firmware"
configure_and_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
rm -rf "$run"
cmake --install "$build" --prefix "$run" >/dev/null
shots="$run/screenshots"
mkdir -p "$shots"
port="$run/armsim-port"
received="$run/arm-received.bin"

source "$ROOT/tools/update_server/demo_server_lib.sh"
# The version service takes its fixed port when it is free.
fixed_service_port
# An arm that takes 20 ms to acknowledge a chunk.
"$run/armsim" --link "$port" --ack-delay 0.02 --firmware-out "$received" \
    --frame-log "$run/armsim-frames.log" >"$run/armsim.out" 2>&1 &
sim=$!
trap 'exec 3>&- 2>/dev/null || true; kill $sim 2>/dev/null || true' EXIT
start_demo_server "$ROOT" "$build/stage" "$run" --installed 100 --newest 100 \
    --firmware-code 1001 --service-port "$service_port"
for _ in $(seq 50); do [ -e "$port" ] && break; sleep 0.1; done
service_port=$(demo_value service-port)
package=$(cd "$run/server/ftp/firmware" && echo *.zip)
echo "update server: version service on port $service_port, FTP on port $(demo_value ftp-port), firmware $package"
write_demo_settings "$run" "[serial]" "extraPorts=$port"

cd "$run"
echo "firmware file before: $(grep -o 'version_code="[0-9]*"' version_info/arm_current_version.xml)"
status=0
QT_QPA_PLATFORM=offscreen ROZO_VERSION_SERVICE_PORT=$service_port \
    "$build/tools/bin/demo_session" --firmware --port "$port" --screenshots "$shots" \
    >"$run/demo.log" 2>&1 || status=$?
cat "$run/demo.log"
echo "firmware file after: $(grep -o 'version_code="[0-9]*"' version_info/arm_current_version.xml)"
if [ "$status" -ne 0 ]; then
    echo "the firmware update did not complete"
    exit 1
fi
if unzip -p "$run/server/ftp/firmware/$package" vantor_armfile/arm_7.bin | cmp -s - "$received"; then
    echo "the arm received the package's image byte for byte ($(stat -c %s "$received") bytes)"
else
    echo "the image the arm received differs from the package's"
    exit 1
fi
echo "frames the arm received: $run/armsim-frames.log"

echo "-- once more, with an arm that leaves chunk 20 unacknowledged"
kill $sim 2>/dev/null || true
wait $sim 2>/dev/null || true
"$run/armsim" --link "$port" --ack-delay 0.02 --drop-ack 20 >"$run/armsim-2.out" 2>&1 &
sim=$!
for _ in $(seq 50); do [ -e "$port" ] && break; sleep 0.1; done
mkdir -p "$shots/failed"
status=0
QT_QPA_PLATFORM=offscreen ROZO_VERSION_SERVICE_PORT=$service_port \
    "$build/tools/bin/demo_session" --firmware --port "$port" --screenshots "$shots/failed" \
    >"$run/demo-2.log" 2>&1 || status=$?
cat "$run/demo-2.log"
[ "$status" -ne 0 ] || { echo "the update with a silent arm should have failed"; exit 1; }
echo "firmware file after the failed update: $(grep -o 'version_code="[0-9]*"' version_info/arm_current_version.xml)"
