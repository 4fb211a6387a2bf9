#!/usr/bin/env bash
# Every PDB and FEFF input file of the fixtures opens in the window
# without a crash: the structure, the bars and the input page are drawn and
# the program still answers the window system afterwards. Four files are
# open at a time, each on an X server of its own: windows on one screen
# would cover each other, and freeglut does not draw a covered window.
# Under the sanitizers the largest structures are left to the normal build,
# which draws every file; the tests that need one of them open it there.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"

large='^(4JSV_large_xray|ash_rubredoxin_solvated_openmm|1tw7_charmmgui_namd_50k|DERIVED_6zu5_ribosome_gemmi)\.pdb\.gz$'
# Largest first, so that the long ones overlap with the many small ones.
files=()
skipped=0
while IFS= read -r f; do
  case "$f" in *.pdb | *.pdb.gz | *.ent | *.inp) ;; *) continue ;; esac
  if gui_sanitized && [[ $(basename "$f") =~ $large ]]; then
    skipped=$((skipped + 1))
    continue
  fi
  files+=("$f")
done < <(ls -S "$FIXTURES"/pdb/* "$FIXTURES"/feffinp/*)
[ ${#files[@]} -ge 26 ] || gui_fail "only ${#files[@]} fixture files found in $FIXTURES"
gui_sanitized && [ $skipped -ne 4 ] && gui_fail "$skipped of the 4 large structures found to leave out"

# check_one INDEX FILE: exits non-zero with a message on failure.
check_one() {
  local k=$1 f=$2 name start=$SECONDS
  name=$(basename "$f")
  TRACE=$SCRATCH/trace_$k.txt
  local out=$SCRATCH/out_$k.txt args=("$f") wid mark
  case "$f" in *.ent) args=(-pdb "$f") ;; esac
  gui_xvfb "$SCRATCH/xvfb_$k" || { echo "$name: Xvfb did not start"; return 1; }
  # check_one runs in a subshell of its own: its server goes with it.
  XPID=$GUI_XVFB_PID
  export DISPLAY=$GUI_XVFB_DISPLAY
  trap 'kill ${XPID:-} ${VPID:-} 2>/dev/null' EXIT
  VELMORA_TRACE=$TRACE "$VELMORA" "${args[@]}" >"$out" 2>&1 &
  VPID=$!
  if ! { gui_wait '^drawn\tstructure' && gui_wait '^status\t0\tFile = ' && gui_wait '^row\t1\t0\t'; }; then
    if gui_alive; then
      echo "$name: not drawn within $GUI_PATIENCE s"
    else
      wait "$VPID"
      echo "$name: ended with status $? before it was drawn: $(tail -n 3 "$out")"
    fi
    return 1
  fi
  # The program still answers: a key in the drawing area (the pointer
  # gives the focus) has the status lines drawn again.
  wid=$(xdotool search --name '^velmora$' | head -n1)
  mark=$(gui_mark)
  if [ -z "$wid" ] || ! xdotool mousemove --window "$wid" 300 250 key Home ||
    ! gui_wait '^status\t' "$mark"; then
    if gui_alive; then
      echo "$name: no answer to a key after it was drawn"
    else
      wait "$VPID"
      echo "$name: ended with status $? after it was drawn: $(tail -n 3 "$out")"
    fi
    return 1
  fi
  echo "$name: ok ($(grep -cP '^atom\t' "$TRACE") atom positions traced, $((SECONDS - start)) s)"
  gui_stop
  return 0
}
# Files still being checked when the script ends go with it.
trap 'kill $(jobs -p) 2>/dev/null; gui_cleanup' EXIT

failed=0
running=0
for k in "${!files[@]}"; do
  (check_one "$k" "${files[k]}") >"$SCRATCH/result_$k.txt" &
  running=$((running + 1))
  if [ $running -ge 4 ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
cat "$SCRATCH"/result_*.txt
[ $skipped -eq 0 ] || echo "$skipped large structures left to the normal build"
[ $failed -eq 0 ] || gui_fail "some fixture files did not open"
echo "fixtures: ok"
