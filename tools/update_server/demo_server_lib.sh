# Sourced by the demos and the tests that run the demo update server against a
# program in a scratch installation. Sets `password`; the caller's EXIT trap
# closes fd 3, which ends the server.

# start_demo_server SOURCE_DIR STAGE_DIR SCRATCH [SERVER OPTION...]: starts the
# server with a fresh password and waits until it is ready. The version service
# takes a free port unless the options name one (a later --service-port wins).
start_demo_server() {
    local source_dir=$1 stage=$2
    demo_scratch=$3
    shift 3
    password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
    exec 3> >(UPDATE_SERVER_PASSWORD=$password exec /usr/bin/python3 "$source_dir/tools/update_server/update_server.py" \
        --stage "$stage" --work "$demo_scratch/server" --service-port 0 "$@" \
        >"$demo_scratch/server.out" 2>"$demo_scratch/server.err")
    for _ in $(seq 300); do grep -q '^ready' "$demo_scratch/server.out" 2>/dev/null && break; sleep 0.1; done
    grep -q '^ready' "$demo_scratch/server.out" || { cat "$demo_scratch/server.err"; exit 1; }
}

# fixed_service_port: sets `service_port` to the version service's fixed port 10086
# when it is free, else to 0 (the server takes a free port and the programs are told).
fixed_service_port() {
    service_port=10086
    if ! /usr/bin/python3 -c 'import socket; socket.socket().bind(("127.0.0.1", 10086))' 2>/dev/null; then
        echo "port 10086 is taken; the demo server takes a free port and the programs are told"
        service_port=0
    fi
}

# demo_value NAME: what the server printed for NAME (ftp-port, service-port, public-key).
demo_value() { sed -n "s/^$1 //p" "$demo_scratch/server.out"; }

# write_demo_settings INSTALL_DIR [LINE...]: the installation's settings.ini for
# the server, the given lines after the update section, readable by its owner only.
write_demo_settings() {
    local install=$1
    shift
    {
        printf '%s\n' "[update]" "hostIp=127.0.0.1" "hostPort=$(demo_value ftp-port)" \
            "ftpUserName=demo" "ftpPassward=$password" "packagePublicKey=$(demo_value public-key)"
        [ $# -eq 0 ] || printf '%s\n' "$@"
    } >"$install/settings.ini"
    chmod 600 "$install/settings.ini"
}
