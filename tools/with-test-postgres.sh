#!/usr/bin/env bash
# Runs a command next to a throwaway PostgreSQL cluster: initdb into a temporary folder (in memory where
# /dev/shm is), a server that listens only on a Unix socket in that folder, DOCREG_TEST_PG naming it for the
# tests. The cluster is stopped and removed however the command ends. The server's programs are those of
# DOCREG_PG_BIN, else of `pg_config --bindir`, else of the newest version installed under /usr/lib/postgresql.
#
#     tools/with-test-postgres.sh ctest --test-dir build
#     tools/with-test-postgres.sh build/tests/db/db_tests --gtest_filter='*PostgreSQL*'
#     DOCREG_PG_DURABLE=1 tools/with-test-postgres.sh build/bench/docreg-bench
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
    exit 2
fi

# The folder of the server's programs: pg_config may come with the client library alone (libpq-dev), so its
# answer counts only where initdb is.
find_server_programs() {
    if [ -n "${DOCREG_PG_BIN:-}" ]; then
        echo "$DOCREG_PG_BIN"
        return
    fi
    local candidate
    if candidate=$(pg_config --bindir 2>/dev/null) && [ -x "$candidate/initdb" ]; then
        echo "$candidate"
        return
    fi
    for candidate in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
        if [ -x "$candidate/initdb" ]; then
            echo "$candidate"
            return
        fi
    done
}
pg_bin=$(find_server_programs)
if [ -z "$pg_bin" ] || [ ! -x "$pg_bin/initdb" ]; then
    echo "$0: no PostgreSQL server found${pg_bin:+ in $pg_bin} (Debian package postgresql; or set DOCREG_PG_BIN)" >&2
    exit 1
fi

# The server refuses to run as root: root hands the cluster to the system user the Debian package creates,
# from a directory that user may enter (root's own folders are closed to it).
if [ "$(id -u)" = 0 ]; then
    owner=postgres
    as_owner() { (cd / && runuser -u "$owner" -- "$@"); }
else
    owner=$(id -un)
    as_owner() { "$@"; }
fi

if [ "$(id -u)" = 0 ] && ! runuser -u "$owner" -- test -x "$pg_bin/initdb"; then
    echo "$0: the user $owner cannot run $pg_bin/initdb; a folder on the way is closed to it" >&2
    exit 1
fi

# Every test creates a database and drops it again, and each drop makes the server write out all it holds (a
# checkpoint of the whole cluster, with the WAL of every database copied meanwhile): gigabytes for one run of the
# suites. On the disk that parallel builds write to, those writes wait behind theirs and a drop takes seconds; in
# memory the server never waits for the disk. A durable cluster, for benchmarks, stays on disk.
if [ "${DOCREG_PG_DURABLE:-0}" != 1 ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    parent=/dev/shm
else
    parent=/tmp
fi
dir=$(mktemp -d "$parent/docreg-pg.XXXXXX")
data=$dir/data
cleanup() {
    if [ -f "$data/postmaster.pid" ]; then
        as_owner "$pg_bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null ||
            echo "$0: the test server in $dir did not stop" >&2
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

chown "$owner" "$dir"
chmod 700 "$dir"
if ! as_owner "$pg_bin/initdb" -D "$data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 --no-sync \
    >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    exit 1
fi

# No TCP at all; the folder's permissions keep other users off the socket. Durability is of no use to tests;
# DOCREG_PG_DURABLE=1 keeps the server's durable defaults, for benchmarks that compare with a desk's real costs.
cat >>"$data/postgresql.conf" <<EOF
listen_addresses = ''
port = 5432
unix_socket_directories = '$dir'
max_connections = 300
max_parallel_workers_per_gather = 0
EOF
if [ "${DOCREG_PG_DURABLE:-0}" != 1 ]; then
    # The WAL is kept small, as it is held in memory.
    cat >>"$data/postgresql.conf" <<EOF
fsync = off
synchronous_commit = off
full_page_writes = off
max_wal_size = 256MB
min_wal_size = 32MB
EOF
fi
# Members of docreg_password_login must give a password, so the tests can check how one travels.
cat >"$data/pg_hba.conf" <<EOF
local all +docreg_password_login scram-sha-256
local all all trust
EOF

if ! as_owner "$pg_bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 start >/dev/null; then
    cat "$dir/server.log" >&2
    exit 1
fi
as_owner "$pg_bin/psql" -X -q -w -v ON_ERROR_STOP=1 -h "$dir" -p 5432 -U postgres -d postgres \
    -c "CREATE ROLE docreg_password_login NOLOGIN"

# A connection string in the program's own form, without a database: each test creates its own. The program's
# 15 seconds to connect are for a desk facing an unreachable server; this one is on the machine and up, so a
# slow connect is a busy machine, not a fault, and is given two minutes. A server that is down, full or refuses
# the login still fails at once.
export DOCREG_TEST_PG="Provider=PostgreSQL;Data Source=$dir;Port=5432;User ID=postgres;Timeout=120"
status=0
"$@" || status=$?
exit "$status"
