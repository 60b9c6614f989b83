#!/usr/bin/env bash
# The demo update server against the updater's real window and worker: a
# scratch installation at version 100 must end at 103 with the packages the
# server built from the staged installation. Ports are the server's free ones.
#   test_demo_server.sh SOURCE_DIR STAGE_DIR UPDATER_DEMO
set -euo pipefail
source_dir=$1 stage=$2 updater_demo=$3
scratch=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$scratch"' EXIT

password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
exec 3> >(UPDATE_SERVER_PASSWORD=$password exec /usr/bin/python3 "$source_dir/tools/update_server/update_server.py" \
    --stage "$stage" --work "$scratch/server" --service-port 0 >"$scratch/server.out" 2>"$scratch/server.err")
for _ in $(seq 300); do grep -q '^ready' "$scratch/server.out" 2>/dev/null && break; sleep 0.1; done
grep -q '^ready' "$scratch/server.out" || { cat "$scratch/server.err"; exit 1; }
value() { sed -n "s/^$1 //p" "$scratch/server.out"; }

install="$scratch/install"
mkdir -p "$install"
cp -r "$stage/version_info" "$stage/image" "$install/"
cat >"$install/settings.ini" <<SETTINGS
[update]
hostIp=127.0.0.1
hostPort=$(value ftp-port)
ftpUserName=demo
ftpPassward=$password
packagePublicKey=$(value public-key)
SETTINGS
chmod 600 "$install/settings.ini"

cd "$install"
QT_QPA_PLATFORM=offscreen ROZO_VERSION_SERVICE_PORT=$(value service-port) \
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
