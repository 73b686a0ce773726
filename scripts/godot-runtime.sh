#!/usr/bin/env bash
# Finds or provides a Godot 4 engine for loading and testing the extension.
#
#   godot-runtime.sh path            print a launcher that takes godot's own arguments
#   godot-runtime.sh run ARGS...     run godot ARGS...
#   godot-runtime.sh headless ARGS...  run godot --headless ARGS...
#   godot-runtime.sh render ARGS...  run godot under a virtual X server with the
#                                    OpenGL 3 renderer, e.g. with
#                                    --write-movie out.png --fixed-fps 10 --quit-after 10
#   godot-runtime.sh version         print the engine's version line
#   godot-runtime.sh dump            write the engine's interface header and API dump
#                                    into the cache (never into the work tree) and
#                                    print the folder
#   godot-runtime.sh ensure          only make sure an engine is available
#
# Where the engine comes from, first match wins:
#   1. $GODOT, a godot 4 executable chosen by the caller;
#   2. a `godot` on PATH whose version is 4.x;
#   3. a private Debian unstable root, whose godot package is 4.x, made once with
#      debootstrap in the cache folder and reused; needs root on a Debian-family
#      host that reaches its own Debian mirror. Godot runs there with a clean
#      environment: PATH, HOME, LANG, TERM, and the display's DISPLAY, XAUTHORITY,
#      WAYLAND_DISPLAY and XDG_RUNTIME_DIR when they are set, with the display's
#      sockets and authority file shown inside the root so that `run` opens a window.
#
# Environment:
#   GODOT                  engine executable to use as is
#   TAVIMOR_GODOT_CACHE    cache folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/tavimor/godot-runtime)
#   TAVIMOR_DEBIAN_MIRROR  Debian archive URI; by default taken from this host's apt sources
#   TAVIMOR_GODOT_SUITE    Debian suite of the private root (default unstable)
#   TAVIMOR_GODOT_BINDS    extra host folders, colon-separated, to show inside the private
#                          root at the same path (the current folder and absolute paths
#                          among the arguments are shown automatically)
#
# A script error does not end a headless run, and godot's exit code stays 0: give
# runs a --quit-after N bound and judge them by what they print.
#
# All messages go to stderr; stdout carries only what a command is asked to print
# and godot's own output.

set -euo pipefail

readonly SELF="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"
# A service or CI job may run without HOME; the account's home folder serves then.
readonly HOME_DIR="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
readonly CACHE="${TAVIMOR_GODOT_CACHE:-${XDG_CACHE_HOME:-$HOME_DIR/.cache}/tavimor/godot-runtime}"
readonly ROOT="$CACHE/root"
readonly STAMP="$CACHE/root.stamp"
readonly SUITE="${TAVIMOR_GODOT_SUITE:-unstable}"
readonly ROOT_PACKAGES="godot xvfb xauth libgl1-mesa-dri ca-certificates"
readonly DISPLAY_VARIABLES="DISPLAY XAUTHORITY WAYLAND_DISPLAY XDG_RUNTIME_DIR"
readonly ROOT_PATH="/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"

log() { printf 'godot-runtime: %s\n' "$*" >&2; }
die() { log "$*"; exit 1; }

usage() {
    sed -n '2,/^set -euo/p' "$SELF" | sed -e '/^set -euo/d' -e 's/^# \{0,1\}//' >&2
}

# ---------------------------------------------------------------------------
# Engine discovery

is_godot4() {
    local v
    v="$("$1" --headless --version 2>/dev/null | tail -n 1)" || return 1
    [[ "$v" == 4.* ]]
}

# Sets KIND (external|root) and ENGINE (executable on the host, or inside the root).
find_engine() {
    if [[ -n "${GODOT:-}" ]]; then
        local g
        g="$(command -v -- "$GODOT" 2>/dev/null)" || die "GODOT=$GODOT is not an executable"
        KIND=external ENGINE="$g"
        log "using the engine named by GODOT: $g"
        return
    fi
    local onpath
    if onpath="$(command -v godot 2>/dev/null)"; then
        if is_godot4 "$onpath"; then
            KIND=external ENGINE="$onpath"
            log "using godot 4 from PATH: $onpath"
            return
        fi
        log "godot on PATH ($onpath) is not version 4.x; looking further"
    fi
    ensure_root
    KIND=root ENGINE=/usr/bin/godot
    log "using godot from the private Debian $SUITE root in $ROOT"
}

# ---------------------------------------------------------------------------
# Mirror discovery from the host's own apt sources

# Prints "URI SUITE" pairs for every enabled binary source.
apt_source_entries() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -r "$f" ]] || continue
        # deb [options] URI suite components...
        sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" && NF >= 3 { print $2, $3 }'
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -r "$f" ]] || continue
        awk '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && enabled != "no")
                    for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print u[i], s[j]
                types = ""; enabled = ""; nu = 0; ns = 0
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            {
                key = tolower($1); sub(/:$/, "", key)
                if (key == "types")   { types = ""; for (k = 2; k <= NF; k++) types = types " " $k; types = types " " }
                if (key == "enabled") { enabled = tolower($2) }
                if (key == "uris")    { for (k = 2; k <= NF; k++) u[++nu] = $k }
                if (key == "suites")  { for (k = 2; k <= NF; k++) s[++ns] = $k }
            }
            END { flush() }
        ' "$f"
    done
}

# The main archive is the one whose path ends in /debian and that serves a plain
# release suite (not -security, -updates or -backports, which live elsewhere or
# only carry overlays).
debian_mirror() {
    if [[ -n "${TAVIMOR_DEBIAN_MIRROR:-}" ]]; then
        printf '%s\n' "$TAVIMOR_DEBIAN_MIRROR"
        return
    fi
    apt_source_entries | awk '
        $1 ~ /^(https?|ftp):\/\// && $1 ~ /\/debian\/?$/ && $2 !~ /-(security|updates|backports|proposed-updates)$/ {
            sub(/\/$/, "", $1); print $1; exit
        }'
}

# ---------------------------------------------------------------------------
# The private root

is_debian_family() {
    [[ -r /etc/debian_version ]] && return 0
    [[ -r /etc/os-release ]] && grep -Eq '^(ID|ID_LIKE)=.*debian' /etc/os-release
}

# A crashed run without a private mount namespace may leave host folders mounted
# inside the root; deleting the root then would delete into them.
mounts_under() {
    awk -v r="$1" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo
}

ensure_root() {
    [[ -f "$STAMP" && -x "$ROOT/usr/bin/godot" ]] && return 0

    log "no godot 4 on this host (neither GODOT nor a godot 4.x on PATH);"
    log "providing a private Debian $SUITE root with godot in $ROOT"
    is_debian_family || die "cannot provide an engine: this host is not of the Debian family (set GODOT to a godot 4 executable)"
    [[ "$(id -u)" == 0 ]] || die "cannot provide an engine: building the private root needs root (debootstrap, chroot); set GODOT or run as root"
    local mirror
    mirror="$(debian_mirror)"
    [[ -n "$mirror" ]] || die "cannot provide an engine: no Debian archive found in /etc/apt/sources.list or /etc/apt/sources.list.d (set TAVIMOR_DEBIAN_MIRROR)"

    mkdir -p "$CACHE"
    exec 9>"$CACHE/build.lock"
    flock 9
    # Another run may have finished the root while this one waited.
    if [[ -f "$STAMP" && -x "$ROOT/usr/bin/godot" ]]; then
        exec 9>&-
        return 0
    fi

    if ! command -v debootstrap >/dev/null 2>&1; then
        log "installing debootstrap with apt-get"
        apt-get install -y -qq debootstrap >&2 || die "cannot provide an engine: apt-get could not install debootstrap (network?)"
    fi

    local left
    left="$(mounts_under "$ROOT")"
    [[ -z "$left" ]] || die "refusing to rebuild $ROOT: still mounted inside it: $left"
    if [[ -e "$ROOT" ]]; then
        log "removing a half-built root (no completion stamp)"
        rm -rf --one-file-system "$ROOT"
    fi
    rm -f "$STAMP"

    local blog="$CACHE/build.log" t0=$SECONDS
    : >"$blog"
    log "first build: debootstrap --variant=minbase $SUITE from $mirror (log: $blog); this takes a few minutes"
    if ! debootstrap --variant=minbase --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
            "$SUITE" "$ROOT" "$mirror" >>"$blog" 2>&1; then
        tail -n 15 "$blog" >&2
        die "cannot provide an engine: debootstrap failed (no network to $mirror, or the suite is unavailable); see $blog"
    fi

    log "installing $ROOT_PACKAGES inside the root"
    cp -L /etc/resolv.conf "$ROOT/etc/resolv.conf" 2>/dev/null || true
    # The root fetches from the same mirror as the host, so it takes the host's
    # settings for reaching it (a mirror that serves a frozen archive has expired
    # Release files, which the host accepts through Check-Valid-Until).
    apt-config dump 2>/dev/null | grep -E '^Acquire::(Check-Valid-Until|Check-Date|https?::Proxy|Retries) ' \
        >"$ROOT/etc/apt/apt.conf.d/90host-acquire" || true
    # Nothing in the root is a service: keep package scripts from starting any.
    printf '#!/bin/sh\nexit 101\n' >"$ROOT/usr/sbin/policy-rc.d"
    chmod 755 "$ROOT/usr/sbin/policy-rc.d"
    if ! in_root_plain /bin/sh -c "export DEBIAN_FRONTEND=noninteractive;
            apt-get update -qq && apt-get install -y -qq --no-install-recommends $ROOT_PACKAGES && apt-get clean" \
            >>"$blog" 2>&1; then
        tail -n 15 "$blog" >&2
        die "cannot provide an engine: installing $ROOT_PACKAGES in the root failed; see $blog"
    fi
    [[ -x "$ROOT/usr/bin/godot" ]] || die "cannot provide an engine: the root has no /usr/bin/godot after installation"

    local version secs=$((SECONDS - t0))
    version="$(in_root_plain /usr/bin/godot --headless --version 2>/dev/null | tail -n 1)"
    [[ "$version" == 4.* ]] || die "cannot provide an engine: godot in the root reports '$version', not 4.x"
    {
        printf 'suite=%s\nmirror=%s\nengine=%s\nbuild_seconds=%s\nbuilt=%s\n' \
            "$SUITE" "$mirror" "$version" "$secs" "$(date -u +%Y-%m-%dT%H:%M:%SZ)"
    } >"$STAMP"
    log "private root ready in ${secs}s: godot $version"
    exec 9>&-
}

# ---------------------------------------------------------------------------
# Running inside the root

# Host folders that godot must see at their own paths inside the root: the current
# folder, TAVIMOR_GODOT_BINDS, and the folders named by absolute paths among godot's
# arguments (--path DIR, --write-movie /x/out.png). System folders of the root are
# never covered by host ones.
collect_binds() {
    local binds=() a d extra=()
    [[ "$PWD" != / ]] && binds+=("$PWD")
    if [[ -n "${TAVIMOR_GODOT_BINDS:-}" ]]; then
        IFS=: read -r -a extra <<<"$TAVIMOR_GODOT_BINDS"
        for d in "${extra[@]}"; do [[ -n "$d" ]] && binds+=("$(realpath -m -- "$d")"); done
    fi
    for a in "$@"; do
        a="${a#*=}"
        [[ "$a" == /* ]] || continue
        if [[ -d "$a" ]]; then d="$a"; else d="$(dirname -- "$a")"; fi
        [[ -d "$d" ]] && binds+=("$(realpath -- "$d")")
    done
    for d in "${binds[@]+"${binds[@]}"}"; do
        case "$d" in
            /|/bin|/bin/*|/sbin|/sbin/*|/lib*|/usr|/usr/*|/etc|/etc/*|/var|/var/*|/proc|/proc/*|/dev|/dev/*|/sys|/sys/*|/run|/run/*|/boot|/boot/*)
                log "not showing system folder $d inside the root" ;;
            *) printf '%s\n' "$d" ;;
        esac
    done | sort -u | tr '\n' ':'
}

# Runs a command inside the root with /proc, /dev and /sys and the host folders
# listed (colon-separated) in BINDS at their own paths. Mounts live in a private
# mount namespace so that they vanish with the command even if it is killed; the
# trap unmounts them on the normal path and on hosts without unshare.
in_root() {
    if command -v unshare >/dev/null 2>&1; then
        TAVIMOR_INNER_BINDS="${BINDS:-}" TAVIMOR_INNER_DISPLAY_BINDS="${DISPLAY_BINDS:-}" \
            unshare --mount --propagation private -- "$BASH" "$SELF" __in-root "$@"
    else
        TAVIMOR_INNER_BINDS="${BINDS:-}" TAVIMOR_INNER_DISPLAY_BINDS="${DISPLAY_BINDS:-}" \
            "$BASH" "$SELF" __in-root "$@"
    fi
}

# What a window needs from the host's display: the X sockets, the authority
# file and the Wayland runtime folder, colon-separated. These may lie under system
# folders (/run/user/N), so they bypass collect_binds' filter; each covers only
# itself.
display_binds() {
    local paths=()
    [[ -n "${DISPLAY:-}" && -d /tmp/.X11-unix ]] && paths+=(/tmp/.X11-unix)
    [[ -n "${XAUTHORITY:-}" && -f "$XAUTHORITY" ]] && paths+=("$(realpath -- "$XAUTHORITY")")
    [[ -n "${XDG_RUNTIME_DIR:-}" && -d "$XDG_RUNTIME_DIR" ]] && paths+=("$(realpath -- "$XDG_RUNTIME_DIR")")
    local IFS=:
    printf '%s' "${paths[*]-}"
}

# Same, showing no host folders (used while building the root).
in_root_plain() {
    (cd / && BINDS="" DISPLAY_BINDS="" in_root "$@")
}

MOUNTED=()
unmount_all() {
    local i
    for ((i = ${#MOUNTED[@]} - 1; i >= 0; i--)); do
        umount -R -l "${MOUNTED[i]}" 2>/dev/null || true
    done
    MOUNTED=()
}

mount_in_root() { # mount_in_root TARGET MOUNT-ARGS...
    local target="$1"; shift
    mkdir -p "$target"
    mount "$@" "$target"
    MOUNTED+=("$target")
}

bind_in_root() { # bind_in_root HOST-PATH : shows a host folder or file at its own path
    local source="$1" target="$ROOT$1"
    if [[ -d "$source" ]]; then
        mount_in_root "$target" --bind "$source"
    else
        mkdir -p "$(dirname -- "$target")"
        touch "$target"
        mount --bind "$source" "$target"
        MOUNTED+=("$target")
    fi
}

inner_main() {
    trap unmount_all EXIT
    trap 'exit 130' INT TERM
    mount_in_root "$ROOT/proc" -t proc proc
    mount_in_root "$ROOT/dev" --rbind /dev
    mount --make-rslave "$ROOT/dev"
    mount_in_root "$ROOT/sys" --rbind /sys
    mount --make-rslave "$ROOT/sys"
    local d
    IFS=: read -r -a dirs <<<"${TAVIMOR_INNER_BINDS:-}"
    for d in "${dirs[@]+"${dirs[@]}"}"; do
        [[ -n "$d" && "$d" != / ]] || continue
        case "$d" in /proc|/proc/*|/dev|/dev/*|/sys|/sys/*) continue ;; esac
        bind_in_root "$d"
    done
    IFS=: read -r -a dirs <<<"${TAVIMOR_INNER_DISPLAY_BINDS:-}"
    for d in "${dirs[@]+"${dirs[@]}"}"; do
        [[ -n "$d" ]] && bind_in_root "$d"
    done
    local display_env=() v
    for v in $DISPLAY_VARIABLES; do
        [[ -n "${!v:-}" ]] && display_env+=("$v=${!v}")
    done
    local rc=0
    chroot "$ROOT" /usr/bin/env -i PATH="$ROOT_PATH" HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
        "${display_env[@]+"${display_env[@]}"}" \
        /bin/sh -c 'cd "$1" 2>/dev/null || cd /; shift; exec "$@"' sh "$PWD" "$@" || rc=$?
    unmount_all
    exit "$rc"
}

# ---------------------------------------------------------------------------
# Commands

godot_exec() { # godot_exec ARGS... : godot ARGS with the chosen engine
    if [[ "$KIND" == root ]]; then
        BINDS="$(collect_binds "$@")" DISPLAY_BINDS="$(display_binds)" in_root "$ENGINE" "$@"
    else
        "$ENGINE" "$@"
    fi
}

render_exec() {
    local xargs=(-a -s "-screen 0 1280x720x24")
    if [[ "$KIND" == root ]]; then
        BINDS="$(collect_binds "$@")" in_root xvfb-run "${xargs[@]}" "$ENGINE" --rendering-driver opengl3 "$@"
    else
        command -v xvfb-run >/dev/null 2>&1 || die "rendering needs xvfb-run on this host (apt-get install xvfb xauth)"
        xvfb-run "${xargs[@]}" "$ENGINE" --rendering-driver opengl3 "$@"
    fi
}

engine_version() { godot_exec --headless --version 2>/dev/null | tail -n 1; }

cmd_path() {
    if [[ "$KIND" == external ]]; then
        printf '%s\n' "$ENGINE"
        return
    fi
    local launcher="$CACHE/bin/godot"
    mkdir -p "$CACHE/bin"
    printf '#!/bin/sh\n# Runs godot from the private root made by %s\nexec "%s" run "$@"\n' "$SELF" "$SELF" >"$launcher.tmp"
    chmod 755 "$launcher.tmp"
    mv "$launcher.tmp" "$launcher"
    printf '%s\n' "$launcher"
}

cmd_dump() {
    local version dir
    version="$(engine_version)"
    [[ -n "$version" ]] || die "the engine did not report a version"
    dir="$CACHE/dumps/$version"
    mkdir -p "$dir"
    log "engine $version: writing its interface header and API dump into $dir"
    (cd "$dir" && godot_exec --headless --dump-gdextension-interface >/dev/null 2>&1 || true)
    (cd "$dir" && godot_exec --headless --dump-extension-api >/dev/null 2>&1 || true)
    [[ -s "$dir/gdextension_interface.h" || -s "$dir/gdextension_interface.json" ]] \
        || die "the engine wrote no interface dump into $dir"
    [[ -s "$dir/extension_api.json" ]] || die "the engine wrote no extension_api.json into $dir"
    printf '%s\n' "$version" >"$dir/VERSION"
    printf '%s\n' "$dir"
}

main() {
    local cmd="${1:-}"
    [[ $# -gt 0 ]] && shift
    case "$cmd" in
        __in-root) inner_main "$@" ;;
        path)     find_engine; cmd_path ;;
        run)      find_engine; godot_exec "$@" ;;
        headless) find_engine; godot_exec --headless "$@" ;;
        render)   find_engine; render_exec "$@" ;;
        version)  find_engine; engine_version ;;
        dump)     find_engine; cmd_dump ;;
        ensure)   find_engine ;;
        -h|--help|help) usage ;;
        *) usage; exit 2 ;;
    esac
}

main "$@"
