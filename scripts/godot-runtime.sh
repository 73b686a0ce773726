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
# The engine is one for this host's processor unless TAVIMOR_GODOT_ARCH names
# another: a foreign architecture's engine always comes from its own private
# root (3. below, in a cache folder of its own), whose programs run under
# qemu-user. qemu's static build is taken from Debian's qemu-user-static
# package without installing it, and registered as the root's binary format
# handler in a private user and mount namespace's own binfmt_misc for the
# length of each command, so the host's handlers stay as they are. The one
# foreign architecture offered is arm64 on an x86-64 host; its root has no
# virtual X server, so `render` is the host's engine's alone.
#
# An engine is used only when its version is at least the addon's
# compatibility_minimum (apps/godot/demo/addons/tavimor/tavimor.gdextension);
# GODOT naming an older one is an error. Where the engine comes from, first
# match wins:
#   1. $GODOT, a godot 4 executable chosen by the caller;
#   2. a `godot` on PATH;
#   3. a private Debian unstable root with its godot package, made once with
#      debootstrap in the cache folder and reused; building it needs root on a
#      Debian-family host that reaches its own Debian mirror (apt's sources name
#      it). Godot runs there under bubblewrap with a clean
#      environment: PATH, HOME, LANG, TERM, and the display's DISPLAY, XAUTHORITY,
#      WAYLAND_DISPLAY and XDG_RUNTIME_DIR when they are set, with the display's
#      sockets and authority file shown inside the root so that `run` opens a window.
#
# Environment:
#   GODOT                  engine executable to use as is (this host's architecture only)
#   TAVIMOR_GODOT_ARCH     the engine's architecture: x86_64 or arm64 (default this host's)
#   TAVIMOR_GODOT_CACHE    cache folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/tavimor/godot-runtime,
#                          with -ARCH appended for a foreign architecture)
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
# Architectures by the engine's names; Debian's differ.
case "$(uname -m)" in
    x86_64) HOST_ARCH=x86_64 ;;
    aarch64 | arm64) HOST_ARCH=arm64 ;;
    *) HOST_ARCH="$(uname -m)" ;;
esac
readonly HOST_ARCH
readonly ARCH="${TAVIMOR_GODOT_ARCH:-$HOST_ARCH}"
case "$ARCH" in
    x86_64) DEBIAN_ARCH=amd64 ;;
    arm64) DEBIAN_ARCH=arm64 ;;
    *) printf 'godot-runtime: TAVIMOR_GODOT_ARCH is x86_64 or arm64, not %s\n' "$ARCH" >&2; exit 2 ;;
esac
readonly DEBIAN_ARCH
if [[ "$ARCH" == "$HOST_ARCH" ]]; then FOREIGN=""; else FOREIGN="$ARCH"; fi
readonly FOREIGN
if [[ -n "$FOREIGN" && "$HOST_ARCH/$ARCH" != x86_64/arm64 ]]; then
    printf 'godot-runtime: no %s engine is offered on a %s host\n' "$ARCH" "$HOST_ARCH" >&2
    exit 2
fi
readonly CACHE="${TAVIMOR_GODOT_CACHE:-${XDG_CACHE_HOME:-$HOME_DIR/.cache}/tavimor/godot-runtime${FOREIGN:+-$FOREIGN}}"
readonly ROOT="$CACHE/root"
readonly ADDON_CONFIG="$(dirname "$SELF")/../apps/godot/demo/addons/tavimor/tavimor.gdextension"
readonly STAMP="$CACHE/root.stamp"
readonly SUITE="${TAVIMOR_GODOT_SUITE:-unstable}"
if [[ -z "$FOREIGN" ]]; then
    readonly ROOT_PACKAGES="godot xvfb xauth libgl1-mesa-dri ca-certificates"
else
    readonly ROOT_PACKAGES="godot ca-certificates"
fi
# qemu's handler for aarch64 executables: the ELF header's class, order,
# version and machine. F opens the emulator at registration, so the root
# needs no copy; P keeps the program's own argv[0].
readonly QEMU="$CACHE/qemu/qemu-aarch64-static"
readonly QEMU_MAGIC='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
readonly QEMU_MASK='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
readonly DISPLAY_VARIABLES="DISPLAY XAUTHORITY WAYLAND_DISPLAY XDG_RUNTIME_DIR"
readonly ROOT_PATH="/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"

log() { printf 'godot-runtime: %s\n' "$*" >&2; }
die() { log "$*"; exit 1; }

usage() {
    sed -n '2,/^set -euo/p' "$SELF" | sed -e '/^set -euo/d' -e 's/^# \{0,1\}//' >&2
}

# ---------------------------------------------------------------------------
# Engine discovery

# The oldest engine the extension is built for: the addon's compatibility_minimum.
minimum_engine() {
    sed -n 's/^compatibility_minimum *= *"\([0-9.]*\)".*/\1/p' "$ADDON_CONFIG"
}

# version_at_least VERSION MINIMUM: compares the leading numbers of an engine's
# version line (4.6.3.stable.debian...) with a minimum such as 4.6.
version_at_least() {
    local have="${1%%[!0-9.]*}"
    have="${have%.}"
    [[ -n "$have" && "$(printf '%s\n%s\n' "$2" "$have" | sort -V | head -n 1)" == "$2" ]]
}

# Empty when the engine is usable, else why not.
engine_refusal() { # engine_refusal VERSION
    local minimum
    minimum="$(minimum_engine)"
    [[ -n "$minimum" ]] || { echo "$ADDON_CONFIG names no compatibility_minimum"; return; }
    [[ "$1" == 4.* ]] || { echo "it reports version '${1:-nothing}', not 4.x"; return; }
    version_at_least "$1" "$minimum" || echo "it is version $1, older than $minimum, the oldest the extension is built for"
}

external_version() { "$1" --headless --version 2>/dev/null | tail -n 1; }

# Sets KIND (external|root) and ENGINE (executable on the host, or inside the root).
find_engine() {
    local refusal
    if [[ -n "$FOREIGN" ]]; then
        [[ -z "${GODOT:-}" ]] || log "not using GODOT=$GODOT: an $ARCH engine comes from its private root"
    elif [[ -n "${GODOT:-}" ]]; then
        local g
        g="$(command -v -- "$GODOT" 2>/dev/null)" || die "GODOT=$GODOT is not an executable"
        refusal="$(engine_refusal "$(external_version "$g")")"
        [[ -z "$refusal" ]] || die "GODOT=$g cannot load the extension: $refusal"
        KIND=external ENGINE="$g"
        log "using the engine named by GODOT: $g"
        return
    fi
    local onpath
    if [[ -z "$FOREIGN" ]] && onpath="$(command -v godot 2>/dev/null)"; then
        refusal="$(engine_refusal "$(external_version "$onpath")")"
        if [[ -z "$refusal" ]]; then
            KIND=external ENGINE="$onpath"
            log "using godot from PATH: $onpath"
            return
        fi
        log "not using godot on PATH ($onpath): $refusal; looking further"
    fi
    ensure_root
    refusal="$(engine_refusal "$(sed -n 's/^engine=//p' "$STAMP")")"
    [[ -z "$refusal" ]] || die "the private Debian $SUITE root's godot cannot load the extension: $refusal (set GODOT, or TAVIMOR_GODOT_SUITE to a newer suite)"
    KIND=root ENGINE=/usr/bin/godot
    log "using godot from the private Debian $SUITE ${FOREIGN:+$FOREIGN }root in $ROOT"
}

# ---------------------------------------------------------------------------
# Mirror discovery from the host's own apt sources

# The main archive is the one whose path ends in /debian and that serves a plain
# release suite (not -security, -updates or -backports, which live elsewhere or
# only carry overlays). apt itself reads the sources, in either of their formats.
debian_mirror() {
    if [[ -n "${TAVIMOR_DEBIAN_MIRROR:-}" ]]; then
        printf '%s\n' "$TAVIMOR_DEBIAN_MIRROR"
        return
    fi
    apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' 2>/dev/null | awk '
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

# Host tools the private root needs, installed on first use.
ensure_host_tool() { # ensure_host_tool COMMAND PACKAGE
    command -v "$1" >/dev/null 2>&1 && return 0
    log "installing $2 with apt-get"
    apt-get install -y -qq "$2" >&2 || die "cannot provide an engine: apt-get could not install $2 (network?)"
}

ensure_root() {
    [[ -f "$STAMP" && -x "$ROOT/usr/bin/godot" ]] && return 0

    if [[ -z "$FOREIGN" ]]; then
        log "no godot 4 on this host (neither GODOT nor a godot 4.x on PATH);"
        log "providing a private Debian $SUITE root with godot in $ROOT"
    else
        log "providing a private Debian $SUITE $ARCH root with godot in $ROOT, run under qemu-user"
    fi
    is_debian_family || die "cannot provide an engine: this host is not of the Debian family (set GODOT to a godot 4 executable)"
    [[ "$(id -u)" == 0 ]] || die "cannot provide an engine: building the private root needs root (debootstrap, package installation); set GODOT or run as root"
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

    ensure_host_tool debootstrap debootstrap
    ensure_host_tool bwrap bubblewrap
    [[ -z "$FOREIGN" ]] || ensure_qemu
    # Runs in the root live in their own mount namespace, so no host folder
    # can still be mounted inside a half-built root.
    if [[ -e "$ROOT" ]]; then
        log "removing a half-built root (no completion stamp)"
        rm -rf --one-file-system "$ROOT"
    fi
    rm -f "$STAMP"

    local blog="$CACHE/build.log" t0=$SECONDS
    : >"$blog"
    # A foreign root's packages are unpacked here and configured by its own
    # programs, under qemu.
    local foreign_stage=()
    [[ -z "$FOREIGN" ]] || foreign_stage=(--arch="$DEBIAN_ARCH" --foreign)
    log "first build: debootstrap --variant=minbase $SUITE from $mirror (log: $blog); this takes a few minutes"
    if ! debootstrap --variant=minbase --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
            "${foreign_stage[@]}" "$SUITE" "$ROOT" "$mirror" >>"$blog" 2>&1; then
        tail -n 15 "$blog" >&2
        die "cannot provide an engine: debootstrap failed (no network to $mirror, or the suite is unavailable); see $blog"
    fi
    # The first stage may leave /proc a link to the host's, where bubblewrap
    # mounts the root's own.
    [[ -z "$FOREIGN" || ! -L "$ROOT/proc" ]] || { rm "$ROOT/proc" && mkdir "$ROOT/proc"; }
    # Its namespace cannot make device nodes, which debootstrap does not try in a
    # container (/dev is the host's there).
    if [[ -n "$FOREIGN" ]] && ! in_root_plain /usr/bin/env container=lxc /debootstrap/debootstrap --second-stage \
            >>"$blog" 2>&1; then
        tail -n 15 "$blog" >&2
        die "cannot provide an engine: debootstrap's second stage failed in the $ARCH root; see $blog"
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
        [[ -z "$FOREIGN" ]] || printf 'arch=%s\n' "$ARCH"
    } >"$STAMP"
    log "private root ready in ${secs}s: godot $version"
    exec 9>&-
}

# The static emulator from the host's qemu-user-static package, unpacked into
# the cache: installing the package would register its handlers on the host.
ensure_qemu() {
    [[ -x "$QEMU" ]] && return 0
    ensure_host_tool dpkg-deb dpkg
    local work="$CACHE/qemu/download"
    rm -rf "$work"
    mkdir -p "$work"
    log "unpacking qemu-aarch64-static from Debian's qemu-user-static into $CACHE/qemu"
    (cd "$work" && apt-get download -qq qemu-user-static >/dev/null 2>&1) \
        || die "cannot provide an engine: apt-get could not download qemu-user-static (network?)"
    dpkg-deb --fsys-tarfile "$work"/qemu-user-static_*.deb | tar -x -C "$work" ./usr/bin/qemu-aarch64-static \
        || die "cannot provide an engine: qemu-user-static holds no qemu-aarch64-static"
    mv "$work/usr/bin/qemu-aarch64-static" "$QEMU"
    rm -rf "$work"
}

# Runs a command in a new user and mount namespace that maps every user to
# itself (package installation needs them all) and has its own binfmt_misc,
# where qemu runs the foreign root's programs. Only a process outside may
# write a namespace's full user map, so the command waits on a pipe until
# this shell has written it.
in_foreign_namespace() {
    local sync pid status=0 own input
    sync="$(mktemp -d)"
    mkfifo "$sync/mapped"
    # A background command's standard input would be /dev/null.
    exec {input}<&0
    unshare --user --mount --propagation private --fork --kill-child -- /bin/bash -c '
        read -r _ <"$1/mapped" || exit 1
        mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || {
            echo "godot-runtime: no binfmt_misc of its own for a user namespace (Linux 6.7 or newer has one)" >&2
            exit 1
        }
        printf "%s" "$2" >/proc/sys/fs/binfmt_misc/register || exit 1
        shift 2
        exec "$@"' namespace "$sync" ":tavimor-qemu-aarch64:M::$QEMU_MAGIC:$QEMU_MASK:$QEMU:FP" "$@" <&"$input" &
    pid=$!
    exec {input}<&-
    # A background command ignores the terminal's interrupt: pass it on.
    trap 'kill "$pid" 2>/dev/null || true' INT TERM HUP
    own="$(readlink /proc/self/ns/user)"
    while kill -0 "$pid" 2>/dev/null && [[ "$(readlink "/proc/$pid/ns/user" 2>/dev/null)" == "$own" ]]; do
        sleep 0.01
    done
    if printf '0 0 4294967295\n' >"/proc/$pid/uid_map" && printf '0 0 4294967295\n' >"/proc/$pid/gid_map"; then
        printf 'mapped\n' >"$sync/mapped"
    else
        log "could not map the users of the $ARCH root's namespace"
        kill "$pid" 2>/dev/null || true
    fi
    wait "$pid" || status=$?
    trap - INT TERM HUP
    rm -rf "$sync"
    return "$status"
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

# Runs a command inside the root with bubblewrap: /proc, /dev and /sys, and the
# host paths listed (colon-separated) in BINDS and DISPLAY_BINDS at their own
# paths, in a mount namespace that vanishes with the command. ROOT_CAPABILITIES
# (extra bwrap arguments) lets package installation keep root's capabilities.
in_root() {
    ensure_host_tool bwrap bubblewrap
    local args=(--bind "$ROOT" / --proc /proc --dev-bind /dev /dev --ro-bind /sys /sys --die-with-parent)
    local paths=() d v
    IFS=: read -r -a paths <<<"${BINDS:-}:${DISPLAY_BINDS:-}"
    for d in "${paths[@]}"; do
        [[ -n "$d" && "$d" != / ]] && args+=(--bind "$d" "$d")
    done
    args+=(--clearenv --setenv PATH "$ROOT_PATH" --setenv HOME /root --setenv LANG C.UTF-8 --setenv TERM "${TERM:-dumb}")
    for v in $DISPLAY_VARIABLES; do
        [[ -n "${!v:-}" ]] && args+=(--setenv "$v" "${!v}")
    done
    local namespace=()
    # A user namespace may mount /proc only for process ids of its own.
    [[ -z "$FOREIGN" ]] || { namespace=(in_foreign_namespace); args+=(--unshare-pid); }
    # shellcheck disable=SC2086 # ROOT_CAPABILITIES is a list of words
    "${namespace[@]}" bwrap "${args[@]}" ${ROOT_CAPABILITIES:-} \
        /bin/sh -c 'cd "$1" 2>/dev/null || cd /; shift; exec "$@"' sh "$PWD" "$@"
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

# Same, showing no host folders and keeping root's capabilities, which
# installing packages needs (used while building the root).
in_root_plain() {
    (cd / && BINDS="" DISPLAY_BINDS="" ROOT_CAPABILITIES="--cap-add ALL" in_root "$@")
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
    [[ -z "$FOREIGN" ]] || die "rendering runs on this host's architecture only, not under qemu for $ARCH"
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
    printf '#!/bin/sh\n# Runs godot from the private root made by %s\n%sexec "%s" run "$@"\n' \
        "$SELF" "${FOREIGN:+TAVIMOR_GODOT_ARCH=$ARCH }" "$SELF" >"$launcher.tmp"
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
