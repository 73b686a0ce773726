#!/usr/bin/env bash
# The class-reference build step must refuse a reference that drifts from the
# node's tables: each case edits the real reference and names the complaint.
#
#   class_reference_check.sh EMBED_TOOL REFERENCE_XML WORK_DIR
set -euo pipefail
tool="$1" reference="$2" work="$3"
mkdir -p "$work"

# sed edit | complaint the tool must print
readonly CASES=(
  '/<method name="hour"/,/<\/method>/{/Returns/d}|hour: needs a description'
  's/<method name="tick"/<method name="tock"/|tick: no <method> entry'
  's/<method name="tick"/<method name="tock"/|tock: not a method of the node'
  's/name="hazard" type="int"/name="level" type="int"/|set_hazard: has parameter'
  's/<method name="tick" qualifiers="const">/<method name="tick">/|tick: is const'
  's/<method name="step_once">/<method name="step_once" qualifiers="const">/|step_once: is not const'
  '/<method name="day"/,/<\/method>/s/type="int"/type="bool"/|day: returns int'
  '/<member name="founders"/,/<\/member>/{/Founding/d}|founders: needs a description'
  's/getter="seed"/getter="get_seed"/|seed: needs type="int" setter="set_seed" getter="seed"'
  's/<member name="hazard"/<member name="danger"/|danger: not a property of the node'
  's/name="previous_id"/name="before"/|pilot_changed: has parameter'
  's/<signal name="extinct">/<signal name="extinction">/|extinct: no <signal> entry'
  '/<signal name="selection_changed"/,/<\/signal>/{/Emitted/d}|selection_changed: needs a description'
)

status=0
"$tool" "$reference" "$work/accepted.cpp" || { echo "the real reference is refused" >&2; status=1; }
for entry in "${CASES[@]}"; do
  edit="${entry%%|*}" complaint="${entry#*|}"
  sed -e "$edit" "$reference" >"$work/edited.xml"
  if output="$("$tool" "$work/edited.xml" "$work/edited.cpp" 2>&1)"; then
    echo "accepted after '$edit'" >&2
    status=1
  elif [[ "$output" != *"$complaint"* ]]; then
    printf "after '%s' expected '%s', got:\n%s\n" "$edit" "$complaint" "$output" >&2
    status=1
  fi
done
exit "$status"
