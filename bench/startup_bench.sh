#!/usr/bin/env bash
# Start-up and responsiveness of the structure window under Xvfb with Mesa's
# software renderer (1280x1024 screen, llvmpipe on every core), driven by
# real X events as the window tests are (tests/gui/lib.sh). Medians over N
# runs (default 5) of:
#   start        program start to the first "drawn" trace line, for a
#                small FEFF input and the 165k-atom ribosome (PDB); "whole":
#                to the last menu-bar button drawn (the panels and buttons
#                are made after the first picture)
#   menu choice  on the ribosome: the click on "Select Bonds" -> "On" (which
#                changes nothing) to the end of the redraw that follows,
#                i.e. until the window takes input again; then the redraw
#                400 ms later; and how many redraws came between the
#                choice and that delayed one (1: the menu's Expose merged
#                with the posted redraw)
#   right click  on an atom of the 50k-atom file (water kept) to the pick's
#                status line drawn
# Times are read from the trace's own clock (VELMORA_TRACE_STAMPS=1: each
# record is preceded by the wall-clock time it was written), from just
# before the program or the xdotool process for a click is started; they
# include the trace and the start of that xdotool process (a few ms, tens of
# ms on a busy machine).
# VELMORA_BASE_PROGRAM=PATH measures an earlier build (one that stamps its
# trace) alongside, run for run.
#   bench/startup_bench.sh BUILD_DIR [N]
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
n=${2:-5}
export LP_NUM_THREADS=${LP_NUM_THREADS:-$(nproc)}
export VELMORA_TRACE_STAMPS=1
. "$top/tests/gui/lib.sh"
gui_init "$build" "$top"
small=$top/examples/zn_imidazole.inp
# The plain PDB files as bench/CMakeLists.txt decompresses them.
ribosome=$build/bench/fixtures/pdb/DERIVED_6zu5_ribosome_gemmi.pdb
water=$build/bench/fixtures/pdb/1tw7_charmmgui_namd_50k.pdb
programs=("$VELMORA")
names=(now)
if [ -n "${VELMORA_BASE_PROGRAM:-}" ]; then
  programs+=("$VELMORA_BASE_PROGRAM")
  names+=(before)
fi

# The stamp (ms since the epoch) of the trace record on line N.
stamp_of() { awk -F'\t' -v n="$1" 'NR <= n && $1 == "@" { t = $2 } NR == n { print t; exit }' "$TRACE"; }
# Milliseconds from bash's $EPOCHREALTIME $1 to the stamp of line $2.
since() {
  local t
  t=$(stamp_of "$2")
  [ -n "$t" ] || gui_fail "no time stamp in the trace (the program must stamp its trace)"
  awk -v a="$1" -v b="$t" 'BEGIN { printf "%.0f\n", b - a * 1000 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Starts program number $1 with the arguments after it and sets START_MS to
# the milliseconds to its first picture; then waits until the start-up has
# finished (an earlier build made its menus before the first picture).
start_timed() {
  local program=${programs[$1]} name=${names[$1]} t0 t1
  shift
  gui_stop
  rm -f "$TRACE"
  t0=$EPOCHREALTIME
  VELMORA_TRACE=$TRACE "$program" "$@" >"$OUT" 2>&1 &
  VPID=$!
  gui_wait '^drawn\tstructure' 1 || gui_fail "no picture from $program $*"
  START_MS=$(since "$t0" "$GUI_AT")
  # The panels and buttons follow the picture; the last button drawn
  # completes the window.
  gui_wait '^button\t6\t' 1 || gui_fail "no menu bar from $program $*"
  COMPLETE_MS=$(since "$t0" "$GUI_AT")
  gui_wait '^status\t0\t' 1 || gui_fail "no bottom bar"
  if [ "$name" = now ]; then
    gui_wait '^startup\tdone$' 1 || gui_fail "start-up work not done"
  fi
  WID=$(xdotool search --name '^velmora$' | head -n1)
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  WX=$X WY=$Y
}

declare -A results
add() { results[$1]="${results[$1]:-} $2"; }

# timed_click BUTTON REGEX NAME FAILURE: clicks BUTTON where the pointer is
# and adds to NAME the time until the trace shows REGEX; sets m to the mark
# taken before the click.
timed_click() {
  local t0
  m=$(gui_mark)
  t0=$EPOCHREALTIME
  xdotool click "$1"
  gui_wait "$2" "$m" || gui_fail "$4"
  add "$3" "$(since "$t0" "$GUI_AT")"
}

for ((i = 0; i < n; i++)); do
  for k in "${!programs[@]}"; do
    start_timed "$k" "$small"
    add "start_small_${names[k]}" "$START_MS"
    add "whole_small_${names[k]}" "$COMPLETE_MS"
    start_timed "$k" "$ribosome"
    add "start_ribosome_${names[k]}" "$START_MS"
    add "whole_ribosome_${names[k]}" "$COMPLETE_MS"
  done
done

# Menu choices on the ribosome: View (right button on "Edit") -> "Select
# Bonds" -> "On".
read -r ex ey < <(gui_button_xy 2)
for k in "${!programs[@]}"; do
  start_timed "$k" "$ribosome"
  for ((i = 0; i < n; i++)); do
    gui_menu_open "$ex" "$ey" 3
    read -r x y < <(gui_menu_entry_point 2)
    before=$(gui_menu_windows | wc -l)
    while [ "$(gui_menu_windows | wc -l)" -le "$before" ]; do
      xdotool mousemove "$x" "$y" mousemove "$((x + 2))" "$((y + 1))"
      sleep 0.1
    done
    read -r x y < <(gui_menu_entry_point 1)
    xdotool mousemove "$x" "$y" mousemove "$((x + 2))" "$((y + 1))"
    timed_click 1 '^drawn\tstructure' "menu_choice_${names[k]}" "no redraw after the menu choice"
    gui_wait '^redraw\tdelayed\t' "$m" || gui_fail "no delayed redraw"
    at=$GUI_AT
    gui_wait '^drawn\tstructure' "$at" || gui_fail "the delayed redraw did not end"
    t0=$(stamp_of "$at")
    add "menu_delayed_${names[k]}" "$(since "$(awk -v t="$t0" 'BEGIN { printf "%.6f", t / 1000 }')" "$GUI_AT")"
    add "menu_redraws_${names[k]}" "$(sed -n "$m,$((at - 1))p" "$TRACE" | grep -c -P '^drawn\tstructure')"
  done
done

# Right clicks on atoms of the 50k file.
for k in "${!programs[@]}"; do
  start_timed "$k" -h2o "$water"
  read -r sx sy < <(gui_button_xy 0)
  for ((i = 0; i < n; i++)); do
    # "Select Atoms" again clears the picks: every click is a first pick
    # (a fifth pick would only show while the button is held).
    if [ $i -gt 0 ]; then
      m=$(gui_mark)
      gui_click "$sx" "$sy" 1
      gui_wait '^drawn\tstructure' "$m" || gui_fail "no redraw after Select Atoms"
    fi
    # Atoms spread over those the trace placed.
    read -r x y < <(awk -F'\t' '$1 == "drawn" { n = 0 } $1 == "atom" { x[n] = $3; y[n++] = $4 }
      END { k = int(n * ('"$i"' + 0.5) / '"$n"'); printf "%d %d\n", x[k] + 0.5, y[k] + 0.5 }' "$TRACE")
    xdotool mousemove --window "$WID" "$x" "$y"
    timed_click 3 '^status\t2\t' "right_click_${names[k]}" "no pick status after a right click"
    gui_wait '^drawn\tstructure' "$m" || gui_fail "no redraw after the right click"
  done
done
gui_stop

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %s\n' "measure (ms)" "${names[*]}"
for what in start_small whole_small start_ribosome whole_ribosome menu_choice menu_delayed menu_redraws right_click; do
  line=$(printf '%-22s' "$what")
  for name in "${names[@]}"; do
    line+=" $(printf '%-8s' "$(echo ${results[${what}_$name]:-} | tr ' ' '\n' | grep . | median)")"
  done
  echo "$line"
done
