#!/usr/bin/env bash
# Opens the addon as a new user would, in fresh projects without .godot/, and
# judges the engine's whole log.
#
#   editor-tests.sh editor  BUILD_DIR      a copy of the demo: first import,
#                                          an editor open of the main scene, then
#                                          the help page and a hot reload checked
#                                          from inside the editor (editor_check/);
#                                          and another copy opened first in the
#                                          editor, which must tell when the help
#                                          page appears
#   editor-tests.sh package BUILD_DIR ZIP  a copy of the demo's scenes with only
#                                          the packaged addon unpacked (and moved
#                                          to addons/vendor/): first import, the
#                                          main scene run, then the addon's
#                                          example scene played and checked
#                                          (example_check/)
#
# A run fails when the engine exits non-zero, or when its log has a failure
# line (judge_log.py: an error or warning, a script error, a crash, ...) that
# the same run of an empty project without the addon does not print: those
# come from the engine build, not from us.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
demo="$repo/apps/godot/demo"
runtime="$repo/scripts/godot-runtime.sh"
readonly here repo demo runtime

readonly EDITOR_FRAMES=120 CHECK_FRAMES=3000 GAME_FRAMES=300 EXAMPLE_FRAMES=600
readonly CHECK_PLUGIN="res://addons/tavimor_editor_check/plugin.cfg"

fail() { printf 'editor-tests: %s\n' "$*" >&2; exit 1; }

# judge LOG PROJECT BASELINE_LOG: every failure line must also be in the
# baseline, a run of the empty project; judge_log.py holds the rule.
judge() {
    python3 "$here/judge_log.py" --name editor-tests --project "$2" \
        --engine-own "$3" --engine-own-project "$(dirname "$3")/empty" "$1"
}

# run_engine NAME PROJECT ARGS...: godot --headless --path PROJECT ARGS into
# WORK/NAME.log; fails on a non-zero exit.
run_engine() {
    local name="$1" project="$2"
    shift 2
    local status=0
    "$runtime" headless --path "$project" "$@" >"$work/$name.log" 2>&1 || status=$?
    [[ "$status" == 0 ]] || { tail -n 30 "$work/$name.log" >&2; fail "$name: the engine exited with status $status (log: $work/$name.log)"; }
}

# Both runs of a project also made on an empty one, which sets what the engine
# prints on its own; the empty project's log sits beside as NAME.empty.log.
judged_run() { # judged_run NAME PROJECT ARGS...
    local name="$1" project="$2"
    shift 2
    run_engine "$name.empty" "$work/empty" "$@"
    run_engine "$name" "$project" "$@"
    mv "$work/$name.empty.log" "$work/empty.$name.log"
    judge "$work/$name.log" "$project" "$work/empty.$name.log" \
        || fail "$name: the engine's log shows failures (log: $work/$name.log)"
    printf 'editor-tests: %s clean\n' "$name" >&2
}

# A copy of the demo without .godot/ at PROJECT.
fresh_copy() { # fresh_copy PROJECT
    cp -r "$demo" "$1"
    rm -rf "$1/.godot" "$1"/addons/tavimor/bin/~*
}

# A fresh copy at PROJECT, and an empty project with a main.tscn of its own,
# so that both take the same arguments.
fresh_projects() { # fresh_projects PROJECT
    rm -rf "$work"
    mkdir -p "$work/empty"
    printf 'config_version=5\n\n[application]\n\nconfig/name="empty"\n' >"$work/empty/project.godot"
    printf '[gd_scene format=3]\n\n[node name="Empty" type="Node2D"]\n' >"$work/empty/main.tscn"
    fresh_copy "$1"
}

# checked_run NAME PROJECT BASELINE_LOG CHECKS ARGS...: a run whose own checks
# print a final "CHECKS: 0 failed" line, its log judged against the baseline.
checked_run() {
    local name="$1" project="$2" baseline="$3" checks="$4"
    shift 4
    run_engine "$name" "$project" "$@"
    cat "$work/$name.log"
    judge "$work/$name.log" "$project" "$baseline" || fail "$name: the engine's log shows failures"
    grep -qx "$checks: 0 failed" <(sed 's/\x1b\[[0-9;]*m//g' "$work/$name.log") \
        || fail "$name: no '$checks: 0 failed' line"
}

enable_check_plugin() { # enable_check_plugin PROJECT
    cp -r "$here/editor_check" "$1/addons/tavimor_editor_check"
    printf '\n[editor_plugins]\n\nenabled=PackedStringArray("%s")\n' "$CHECK_PLUGIN" >>"$1/project.godot"
}

run_editor() {
    local build="$1" project="$work/project"
    fresh_projects "$project"
    judged_run first-import "$project" --import
    judged_run editor-open "$project" --editor --quit-after "$EDITOR_FRAMES" res://main.tscn
    enable_check_plugin "$project"
    local fresh="$work/fresh-library.so"
    cp "$demo/addons/tavimor/bin/libtavimor.linux.debug.x86_64.so" "$fresh"
    checked_run editor-checks "$project" "$work/empty.editor-open.log" "editor checks" \
        --editor --quit-after "$CHECK_FRAMES" res://main.tscn -- \
        --class-reference="$repo/apps/godot/extension/doc_classes/CellWorldNode.xml" --fresh-library="$fresh"
    # Opened in the editor with no import before: the scan loads the library.
    local first_open="$work/first-open"
    fresh_copy "$first_open"
    enable_check_plugin "$first_open"
    checked_run first-open-checks "$first_open" "$work/empty.editor-open.log" "editor checks" \
        --editor --quit-after "$CHECK_FRAMES" res://main.tscn -- --first-open
}

run_package() {
    local build="$1" zip="$2" project="$work/project"
    [[ -f "$zip" ]] || fail "no package $zip: run ./scripts/run.sh package"
    fresh_projects "$project"
    rm -rf "$project/addons" "$project/tests"
    (cd "$project" && python3 -m zipfile -e "$zip" .)
    # Moved below another folder, as a project that keeps its addons grouped
    # would: the .gdextension names its files relative to itself.
    mkdir "$project/addons/vendor"
    mv "$project/addons/tavimor" "$project/addons/vendor/tavimor"
    judged_run package-import "$project" --import
    judged_run package-game "$project" --quit-after "$GAME_FRAMES" res://main.tscn
    cp "$here/example_check/example_check.gd" "$project/example_check.gd"
    checked_run package-example "$project" "$work/empty.package-game.log" "example checks" \
        --fixed-fps 60 --quit-after "$EXAMPLE_FRAMES" -s res://example_check.gd -- \
        --example=res://addons/vendor/tavimor/examples/example.tscn
}

main() {
    [[ $# -ge 2 ]] || fail "usage: editor-tests.sh editor BUILD_DIR | package BUILD_DIR ZIP"
    local command="$1" build
    build="$(realpath -- "$2")"
    "$runtime" ensure
    case "$command" in
        editor) work="$build/editor-tests"; run_editor "$build" ;;
        package) [[ $# -eq 3 ]] || fail "package needs BUILD_DIR ZIP"; work="$build/package-tests"; run_package "$build" "$(realpath -- "$3")" ;;
        *) fail "unknown command $command" ;;
    esac
}

main "$@"
