#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests and benchmarks: its own cluster in a temporary folder,
# reachable only through a Unix socket in LINK (no TCP, no system service).
#   tools/pgtest-server.sh start LINK [--durable]   LINK becomes a link to the socket folder
#   tools/pgtest-server.sh stop LINK
#   tools/pgtest-server.sh halt|resume LINK        stops and starts it again, keeping its data
#   tools/pgtest-server.sh start-tls LINK          a second kind: TLS on 127.0.0.1 (see below)
# Clients connect with postgresql:///DB?host=LINK&port=54329&user=oruk (trust on the socket only).
# start-tls makes its own certificate authority: LINK/ca.crt signs the server's certificate (for
# localhost and 127.0.0.1), LINK/wrong-ca.crt signs nothing; LINK/port holds the TCP port, where
# only TLS connections are let in: postgresql://oruk@localhost:PORT/postgres?sslmode=verify-full&
# sslrootcert=LINK/ca.crt. stop ends it like the other.
# Without an installed PostgreSQL, start says so and succeeds: the server tests then skip.
set -euo pipefail

PORT=54329
cmd="${1:-}"
link="${2:-}"
if [ -z "$cmd" ] || [ -z "$link" ]; then
  echo "usage: $0 start|start-tls|stop|halt|resume LINK [--durable]" >&2
  exit 2
fi

bindir=""
for d in /usr/lib/postgresql/*/bin; do
  if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then bindir="$d"; fi
done

# initdb and the server refuse to run as root: run them as an unprivileged user.
as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

stop_server() {
  if [ -L "$link" ] || [ -d "$link" ]; then
    local target
    target="$(readlink -f "$link")"
    if [ -n "$bindir" ] && [ -f "$target/data/postmaster.pid" ]; then
      as_server_user "$bindir/pg_ctl" stop -D "$target/data" -m fast -w >/dev/null 2>&1 || true
    fi
    case "$target" in
      /tmp/oruk-pgtest.*) rm -rf "$target" ;;
    esac
    rm -rf "$link"
  fi
}

# The certificate authority, the server's certificate and a second authority that signed nothing.
make_certificates() {
  local dir=$1
  (
    cd "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=ORUK test CA" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
      -keyout ca.key -out ca.crt
    openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=ORUK test CA" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
      -keyout wrong-ca.key -out wrong-ca.crt
    openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >server.ext
    openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 30 \
      -extfile server.ext -out server.crt
    chmod 600 server.key
    chmod 644 ca.crt wrong-ca.crt server.crt
  ) >"$dir/openssl.log" 2>&1 || { cat "$dir/openssl.log" >&2; exit 1; }
  if [ "$(id -u)" -eq 0 ]; then chown nobody "$dir/server.key"; fi
}

case "$cmd" in
  start-tls)
    if [ -z "$bindir" ]; then
      echo "PostgreSQL is not installed (no initdb under /usr/lib/postgresql): server tests will be skipped."
      exit 0
    fi
    stop_server
    mkdir -p "$(dirname "$link")"
    folder="$(mktemp -d /tmp/oruk-pgtest.XXXXXX)"
    chmod 755 "$folder"
    if [ "$(id -u)" -eq 0 ]; then chown nobody "$folder"; fi
    make_certificates "$folder"
    as_server_user "$bindir/initdb" -D "$folder/data" -U oruk -A trust -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 \
      || { cat "$folder/initdb.log" >&2; exit 1; }
    # TCP only with TLS; the socket stays open to the tools.
    printf 'local all all trust\nhostssl all all 127.0.0.1/32 trust\nhostnossl all all 0.0.0.0/0 reject\n' \
      >"$folder/data/pg_hba.conf"
    # A free port: another server may hold the one tried first.
    started=""
    for port in $(shuf -i 20000-60000 -n 8); do
      options="-c listen_addresses=127.0.0.1 -k $folder -p $port -c max_connections=20 -c ssl=on"
      options="$options -c ssl_cert_file=$folder/server.crt -c ssl_key_file=$folder/server.key"
      options="$options -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
      echo "$options" >"$folder/options"
      if as_server_user "$bindir/pg_ctl" start -D "$folder/data" -w -t 60 -l "$folder/server.log" -o "$options" >/dev/null; then
        started=$port
        break
      fi
    done
    [ -n "$started" ] || { cat "$folder/server.log" >&2; exit 1; }
    echo "$started" >"$folder/port"
    ln -sfn "$folder" "$link"
    echo "PostgreSQL TLS test server on 127.0.0.1 port $started (certificates in $link)"
    ;;
  stop)
    stop_server
    ;;
  start)
    if [ -z "$bindir" ]; then
      echo "PostgreSQL is not installed (no initdb under /usr/lib/postgresql): server tests will be skipped."
      exit 0
    fi
    stop_server
    mkdir -p "$(dirname "$link")"
    # The folder lives under /tmp so the unprivileged server user can reach it, whoever owns LINK.
    folder="$(mktemp -d /tmp/oruk-pgtest.XXXXXX)"
    chmod 755 "$folder"
    if [ "$(id -u)" -eq 0 ]; then chown nobody "$folder"; fi
    as_server_user "$bindir/initdb" -D "$folder/data" -U oruk -A trust -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 \
      || { cat "$folder/initdb.log" >&2; exit 1; }
    # The role oruk_password logs in with a password (the test of a refused login); all others are trusted.
    as_server_user sed -i '1i local all oruk_password scram-sha-256' "$folder/data/pg_hba.conf"
    options="-c listen_addresses='' -k $folder -p $PORT -c max_connections=60"
    if [ "${3:-}" != "--durable" ]; then
      # Tests only: nothing needs to survive a machine crash.
      options="$options -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    fi
    echo "$options" >"$folder/options"
    as_server_user "$bindir/pg_ctl" start -D "$folder/data" -w -t 60 -l "$folder/server.log" -o "$options" >/dev/null \
      || { cat "$folder/server.log" >&2; exit 1; }
    ln -sfn "$folder" "$link"
    echo "PostgreSQL test server on socket $link (port $PORT)"
    ;;
  halt)
    folder="$(readlink -f "$link")"
    as_server_user "$bindir/pg_ctl" stop -D "$folder/data" -m fast -w >/dev/null
    ;;
  resume)
    folder="$(readlink -f "$link")"
    as_server_user "$bindir/pg_ctl" start -D "$folder/data" -w -t 60 -l "$folder/server.log" -o "$(cat "$folder/options")" >/dev/null
    ;;
  *)
    echo "usage: $0 start|start-tls|stop|halt|resume LINK [--durable]" >&2
    exit 2
    ;;
esac
