#!/usr/bin/env bash
# The software update demo behind ./scripts/demo --update, headless: an
# installation at version 100 finds three newer versions on the demo update
# server; the controller hands over to the updater, which installs 101, 102
# and 103 one by one and starts the controller again. Then the updater runs
# once more with nothing to install; once from 100 again with the transfer of
# 1.0.2 breaking off, and once more to finish; and once without a version file.
# Screenshots go to run/update/screenshots/, the programs' output to
# run/update/demo.log.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"

ensure_packages
build="$ROOT/build"
run="$ROOT/run/update"
configure_and_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
rm -rf "$run"
cmake --install "$build" --prefix "$run" >/dev/null
shots="$run/screenshots"
mkdir -p "$shots"/{1-controller,2-updater,3-controller-again,4-updater-nothing-new,5-updater-part-way,6-updater-resumed,7-updater-idle}
log="$run/demo.log"
: >"$log"

source "$ROOT/tools/update_server/demo_server_lib.sh"
# The version service takes its fixed port when it is free.
fixed_service_port
"$run/armsim" --link "$run/armsim-port" >"$run/armsim.out" 2>&1 &
sim=$!
trap 'exec 3>&- 2>/dev/null || true; kill $sim 2>/dev/null || true' EXIT
start_demo_server "$ROOT" "$build/stage" "$run" --installed 100 --newest 103 \
    --service-port "$service_port"
service_port=$(demo_value service-port)
echo "update server: version service on port $service_port, FTP on port $(demo_value ftp-port)"
echo "packages: $(cd "$run/server/ftp/software/x64" && echo *.zip)"
write_demo_settings "$run" "[serial]" "extraPorts=$run/armsim-port"

# The programs the controller and the updater start: the real windows,
# driven by the demo tools so that every state is pictured.
programs="$run/demo-programs"
mkdir -p "$programs"
cat >"$programs/update" <<WRAPPER
#!/bin/sh
exec "$build/tools/bin/updater_demo" --screenshots "$shots/2-updater" --programs "$programs" --click >>"$log" 2>&1
WRAPPER
cat >"$programs/Rozovoreziz" <<WRAPPER
#!/bin/sh
"$build/tools/bin/demo_session" --update --screenshots "$shots/3-controller-again" >>"$log" 2>&1
echo "demo: done" >>"$log"
WRAPPER
chmod +x "$programs/update" "$programs/Rozovoreziz"

export QT_QPA_PLATFORM=offscreen ROZO_VERSION_SERVICE_PORT=$service_port
cd "$run"
echo "installed: $(grep -o 'version_code="[0-9]*"' version_info/current_version.xml)"
"$build/tools/bin/demo_session" --update --screenshots "$shots/1-controller" --programs "$programs" >>"$log" 2>&1
# The updater and then the controller run on their own; follow them.
shown=0
for _ in $(seq 1200); do
    total=$(wc -l <"$log")
    if [ "$total" -gt "$shown" ]; then sed -n "$((shown + 1)),${total}p" "$log"; shown=$total; fi
    grep -q '^demo: done' "$log" && break
    sleep 0.1
done
grep -q '^demo: done' "$log" || { echo "the updater did not finish"; exit 1; }
echo "installed: $(grep -o 'version_code="[0-9]*"' version_info/current_version.xml), $(cat release_notes.txt)"

echo "-- the updater again, with nothing left to install"
"$build/tools/bin/updater_demo" --screenshots "$shots/4-updater-nothing-new"
echo "-- the updater from 100 again, the transfer of update_1.0.2.zip breaking off half-way"
sed -i 's/version_code="[0-9]*"/version_code="100"/' version_info/current_version.xml
mkdir -p "$run/server/break-once" && : >"$run/server/break-once/update_1.0.2.zip"
"$build/tools/bin/updater_demo" --screenshots "$shots/5-updater-part-way"
echo "recorded: $(grep -o 'version_code="[0-9]*"' version_info/current_version.xml)"
echo "-- the updater again: it goes on from the version recorded"
"$build/tools/bin/updater_demo" --screenshots "$shots/6-updater-resumed"
echo "recorded: $(grep -o 'version_code="[0-9]*"' version_info/current_version.xml)"
echo "-- the updater without a version file"
mv version_info/current_version.xml version_info/current_version.xml.away
"$build/tools/bin/updater_demo" --screenshots "$shots/7-updater-idle"
mv version_info/current_version.xml.away version_info/current_version.xml
echo "log of both programs: $run/test.log"
