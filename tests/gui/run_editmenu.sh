#!/usr/bin/env bash
# The edit menu's lists and commands: the current potential chosen from the
# potential list, its element changed through the element sub-menus,
# restricting to it and undoing the restriction, the restrict range.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
gui_start "$SRC/tests/gui/data/spread.inp"
read -r ex ey < <(gui_button_xy 2)   # "Edit": left button, the edit menu
edit_menu() {
  LAST_MARK=$(gui_mark)
  gui_menu_open "$ex" "$ey" 1
  gui_menu_choose "$@"
}
atoms_drawn() { # atom positions traced after the last redraw
  awk -F'\t' '$1 == "drawn" { n = 0 } $1 == "atom" { n++ } END { print n }' "$TRACE"
}

# The potential list: "*0 : Zn*" (current), "  1 : O  ", "  2 : C  ".
gui_check "potential list" grep -qP '^menu\t7\t1\t\*0 : Zn\*$' "$TRACE"
gui_check "potential list" grep -qP '^menu\t7\t2\t  1 : O  $' "$TRACE"
edit_menu 7 3
gui_wait '^status\t1\tSelect Atoms \| Potential = 2 : C \| ' "$LAST_MARK" || gui_fail "mode line: '$(gui_status 1)'"
gui_wait '^menu\t7\t3\t\*2 : C\*$' "$LAST_MARK" || gui_fail "C not marked in the list"
gui_wait '^menu\t11\t1\t  0 : Zn  $' "$LAST_MARK" || gui_fail "Zn still marked in the delete list"

# "Change Current Potential Element" -> "Li - Ne" -> N (the fifth symbol).
edit_menu 8 3 2 5
gui_wait '^choose\t10\t507$' "$LAST_MARK" || gui_fail "element N not chosen"
gui_wait '^row\t1\t\d+\t0\t    2     7 ' "$LAST_MARK" || gui_fail "input page not rewritten: $(gui_rows 1 | grep -A3 POTENTIALS)"

# Restrict to the current potential: only its two atoms (no other within
# 5 A) stay; then undo it.
[ "$(atoms_drawn)" = 5 ] || gui_fail "$(atoms_drawn) atoms drawn at the start"
edit_menu 14 2
gui_wait_menu_redrawn "$LAST_MARK" || gui_fail "not redrawn after restricting"
[ "$(atoms_drawn)" = 2 ] || gui_fail "$(atoms_drawn) atoms drawn after restricting"
edit_menu 14 5
gui_wait_menu_redrawn "$LAST_MARK" || gui_fail "not redrawn after unrestricting"
[ "$(atoms_drawn)" = 5 ] || gui_fail "$(atoms_drawn) atoms drawn after unrestricting"

# "Restrict Range (Angstroms)" -> "3".
edit_menu 14 6 1
gui_wait '^menu\t20\t1\t\* 3 \*$' "$LAST_MARK" || gui_fail "range 3 not marked"
gui_wait '^menu\t20\t3\t5$' "$LAST_MARK" || gui_fail "range 5 still marked"
gui_alive || gui_fail "velmora ended"
echo "edit menu: ok"
