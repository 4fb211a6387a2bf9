#!/usr/bin/env bash
# The geometry refinement from the window: the zinc tetraimidazole cluster
# with the N of its first ring 0.1 A too far from the zinc, against the
# chi(k) that feff8l computes for the cluster as it should be. Zn and that N
# picked, "Adjust Length", "Add to Refinement" (the information page lists
# it), its bounds and sigma^2 set in the plot window's "Refine" menu, a
# second parameter added and removed by number, "Refine" (the window
# answers keys while it runs), then the result:
# the length back within 0.01 A, one undo step "Refine", the report on the
# information page.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
mkdir truth
sed 's/^ DEBYE .*/ DEBYE   300.  600.  0/' "$FIXTURES/feffinp/feff10_Zn_Tetraimidazole_RM.inp" >truth/feff.inp
(cd truth && feff8l >/dev/null 2>&1)
grep -qP '^\s+5\.0000\s' truth/chi.dat || gui_fail "feff8l made no chi.dat for the data"
# Atom 2 (the N at 1.98356 A) moved 0.1 A outward along Zn-N.
sed 's/^    1\.400100   -1\.165700    0\.784400   1/    1.470686   -1.224468    0.823945   1/' truth/feff.inp >model.inp
grep -q '1.470686' model.inp || gui_fail "model not made"

gui_start model.inp truth/chi.dat
read -r ox oy < <(gui_button_xy 1) # the operation button: the operations menu
status_has() { # status_has N REGEX MARK
  gui_wait "^status\t$1\t$2" "$3" || gui_fail "status line $1: '$(gui_status "$1")'"
}
right_click_atom() {
  local x y m
  read -r x y < <(gui_atom_xy "$1")
  m=$(gui_mark)
  gui_click "$x" "$y" 3
  gui_wait "^status\t2\t" "$m" || gui_fail "no report for atom $1"
}

right_click_atom 0
right_click_atom 2
gui_menu_pick "$ox" "$oy" 3 1
status_has 1 'Adjust Length' "$LAST_MARK"
gui_menu_pick "$ox" "$oy" 3 16
status_has 2 'Added to Refinement: .*length' "$LAST_MARK"
gui_rows 0 | cut -f3 | grep -qP '^1 .*length\s+-0\.3 \.\. 0\.3 A' || gui_fail "page: $(gui_rows 0 | cut -f3)"

# The settings from the plot window's "Refine" menu, a dialog each: the
# length's bounds narrowed to +-0.2 A, sigma^2 turned off; a second
# parameter (Side Tilt of the same ring) added and removed again by its
# number on the page.
SWID=$WID
gui_plot_raise
read -r _ _ _ _ AREA_W AREA_H < <(grep -P '^drawn\tplot\t' "$TRACE" | tail -n1 | tr '\t' ' ')
AREA_X=$((AREA_W / 2)) AREA_Y=$((30 + AREA_H / 2))
page_has() { # page_has REGEX MARK: the information page drawn with a row matching REGEX
  gui_wait "^row\t0\t\d+\t\d+\t$1" "$2" || gui_fail "page: $(gui_rows 0 | cut -f3)"
}
settings_dialog() { # settings_dialog ENTRY TITLE: entry of the Refine menu, its dialog up
  WID=$PWID
  gui_menu_pick "$AREA_X" "$AREA_Y" 3 13 "$1"
  gui_wait "^plotchoose\t11\t$1$" "$LAST_MARK" || gui_fail "Refine menu entry $1 not chosen"
  gui_wait "^dialog\topen\t\Q$2\E$" "$LAST_MARK" || gui_fail "no dialog '$2'"
  xdotool mousemove --window "$PWID" 60 60 # the dialog at (20, 20) takes the keys
}
settings_ok() { # Return closes the dialog
  local m
  m=$(gui_mark)
  xdotool key Return
  gui_wait '^dialog\tclosed' "$m" || gui_fail "the dialog did not close: $(grep -P '^field\t' "$TRACE" | tail -n3)"
  WID=$SWID
}
settings_dialog 7 "Bounds of a Refinement Parameter (Default: +-0.3 A or +-15 deg)"
gui_wait '^field\t0\t0\t1$' "$LAST_MARK" || gui_fail "the bounds dialog does not start at parameter 1"
# A refused upper bound is named beside its field; the dialog stays.
gui_field 2 "2"
m=$(gui_mark)
xdotool key Return
gui_wait '^field\t2\t1\t2$' "$m" || gui_fail "an upper bound of 2 A was not refused"
gui_field 1 "-0.2"
gui_field 2 "0.2"
m=$(gui_mark)
settings_ok
page_has '1 .*length\s+-0\.2 \.\. 0\.2 A' "$m"
settings_dialog 8 "Global Parameters of the Refinement"
gui_field 4 "no"
m=$(gui_mark)
settings_ok
page_has 'sigma\^2 off start 0,' "$m"
status_has 2 'Global parameters: .*sigma\^2 held at 0' "$m"

gui_menu_pick "$ox" "$oy" 3 5
status_has 1 'Side Tilt' "$LAST_MARK"
gui_menu_pick "$ox" "$oy" 3 16
status_has 2 'Added to Refinement: Side Tilt' "$LAST_MARK"
page_has '2 Side Tilt' "$LAST_MARK"
settings_dialog 10 "Remove Parameter from the Refinement"
gui_field 0 "2"
m=$(gui_mark)
settings_ok
status_has 2 'Removed from Refinement: Side Tilt' "$m"
gui_rows 0 | cut -f3 | grep -q 'Side Tilt' && gui_fail "still on the page: $(gui_rows 0 | cut -f3)"
gui_rows 0 | cut -f3 | grep -qP '^1 .*length' || gui_fail "the length is gone: $(gui_rows 0 | cut -f3)"

gui_menu_pick "$ox" "$oy" 3 18
status_has 4 'Refine: ' "$LAST_MARK"
# The window answers while the fit runs.
m=$(gui_mark)
gui_sync "$MID_X" "$MID_Y"
grep -P '^status\t4\t' "$TRACE" | tail -n1 | grep -qP 'Refine: (first|iteration)' ||
  echo "note: the fit ended before the key was answered"
status_has 4 'Refine done: R ' "$m"
status_has 16 ' \| Undo Refine$' "$m"
value=$(gui_rows 0 | cut -f3 | grep -oP 'length = \K-?[0-9.e-]+')
[ -n "$value" ] || gui_fail "no refined length on the page: $(gui_rows 0 | cut -f3)"
awk -v v="$value" 'BEGIN { exit !(v > -0.11 && v < -0.09) }' || gui_fail "refined length $value, not -0.1"
gui_rows 0 | cut -f3 | grep -qP '^R-factor [0-9.]+ before, [0-9.]+ after' || gui_fail "no R-factors on the page"
gui_stop
echo "refine: ok"
