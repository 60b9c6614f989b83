#!/usr/bin/env bash
# The demo update server's firmware package through the controller's real
# window, dialog and worker: a scratch installation updates armsim's firmware
# to 1001 from the menu, and the image armsim received is the package's.
# Ports are the server's free ones.
#   test_firmware_demo_server.sh SOURCE_DIR STAGE_DIR DEMO_SESSION
set -euo pipefail
source_dir=$1 stage=$2 demo_session=$3
scratch=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; kill $sim 2>/dev/null || true; rm -rf "$scratch"' EXIT
source "$source_dir/tools/update_server/demo_server_lib.sh"

port="$scratch/arm"
"$stage/armsim" --link "$port" --firmware-out "$scratch/received.bin" >"$scratch/armsim.out" 2>&1 &
sim=$!
start_demo_server "$source_dir" "$stage" "$scratch" --installed 100 --newest 100 \
    --firmware-code 1001 --firmware-bytes 3000
for _ in $(seq 50); do [ -e "$port" ] && break; sleep 0.1; done

install="$scratch/install"
mkdir -p "$install"
cp -r "$stage/version_info" "$install/"
write_demo_settings "$install" "[serial]" "extraPorts=$port"

cd "$install"
QT_QPA_PLATFORM=offscreen ROZO_VERSION_SERVICE_PORT=$(demo_value service-port) \
    timeout 60 "$demo_session" --firmware --port "$port" >"$scratch/session.out" 2>&1 ||
    { cat "$scratch/session.out"; exit 1; }
cat "$scratch/session.out"
grep -q '^controller: 更新完成重启控制器' "$scratch/session.out"
grep -q 'version_code="1001"' version_info/arm_current_version.xml
[ ! -e vantor_armfile ]
unzip -p "$scratch/server/ftp/firmware/arm_server_V1.0.1_1001.zip" vantor_armfile/arm_7.bin |
    cmp - "$scratch/received.bin"
[ "$(stat -c %s "$scratch/received.bin")" = 3000 ]
echo "demo server: firmware 300 -> 1001"
