#!/usr/bin/env bash
# The demo update server against the updater's real window and worker: a
# scratch installation at version 100 must end at 103 with the packages the
# server built from the staged installation. Ports are the server's free ones.
#   test_demo_server.sh SOURCE_DIR STAGE_DIR UPDATER_DEMO
set -euo pipefail
source_dir=$1 stage=$2 updater_demo=$3
scratch=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$scratch"' EXIT
source "$source_dir/tools/update_server/demo_server_lib.sh"

start_demo_server "$source_dir" "$stage" "$scratch"
install="$scratch/install"
mkdir -p "$install"
cp -r "$stage/version_info" "$stage/image" "$install/"
write_demo_settings "$install"

cd "$install"
QT_QPA_PLATFORM=offscreen ROZO_VERSION_SERVICE_PORT=$(demo_value service-port) \
    timeout 60 "$updater_demo" >"$scratch/updater.out" 2>&1 || { cat "$scratch/updater.out"; exit 1; }
cat "$scratch/updater.out"
grep -q '^updater: installed' "$scratch/updater.out"
grep -q 'version_code="103"' version_info/current_version.xml
grep -qx 'Rozovoreziz 1.0.3' release_notes.txt
cmp "$stage/update" update
# Every package was fetched once, oldest first.
[ "$(grep '^updater: fetching' "$scratch/updater.out" | tr '\n' ' ')" = \
  "updater: fetching update_1.0.1.zip updater: fetching update_1.0.2.zip updater: fetching update_1.0.3.zip " ]
if grep -qF "$password" test.log; then echo "the log holds the password"; exit 1; fi
echo "demo server: 100 -> 103"
