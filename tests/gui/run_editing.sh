#!/usr/bin/env bash
# Editing the zinc-imidazole example as a user does: "Rock" and "Adjust
# Length" by mouse drags with the FEFF text following, "Add Atoms" in a
# turned view, "Add Bonds", "Delete Atoms/Bonds"; then every edit undone
# (Ctrl+Z and the "Undo|Redo" button) back to the file's own FEFF text,
# redone to the edited text, and a new edit after an undo that drops the
# redo steps; the saved edit reads back the same.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
EXAMPLE=$SRC/examples/zn_imidazole.inp
# The text "Save INP" writes right after start-up.
"$VELMORA" -save=start.inp "$EXAMPLE" || gui_fail "velmora -save failed"
gui_start "$EXAMPLE" # sets the picture's layout: AW, AH, ...

# The input page scrolled so that its first row is the "ATOMS" line: the
# zinc and the first ring are in view.
atoms_line=$(($(grep -n '^ATOMS' start.inp | cut -d: -f1) - 1))
m=$(gui_mark)
xdotool mousemove --window "$WID" 300 60
for _ in $(seq "$atoms_line"); do xdotool key Down; done
gui_wait "^page\t1\t$atoms_line\t" "$m" || gui_fail "the input page did not scroll to line $atoms_line"
atom_row() { gui_rows 1 | awk -F'\t' -v r=$(($1 + 1)) '$1 == r { print $3 }'; } # row of atom $1
rows_now() { gui_rows 1 | cut -f1,3; }
# Number of rows that differ between two row listings.
rows_changed() { diff <(echo "$1") <(echo "$2") | grep -c '^>'; }

# settle: every event sent so far handled and drawn (pointer parked on the
# text column, away from the atoms).
settle() { gui_sync $((INPUT_X + 30)) 300; }
pick() { # right clicks on atoms
  local a x y
  for a in "$@"; do
    read -r x y < <(gui_atom_xy "$a")
    gui_click "$x" "$y" 3
  done
  settle
}
# A left-button drag on empty space of the drawing area by $1 pixels to the
# right (negative: to the left), in small steps.
EMPTY_X=$((PIC_X + 150)) EMPTY_Y=$((PIC_Y + AH - 40))
drag_right() {
  local to=$((EMPTY_X + $1)) step=$(($1 / 6))
  gui_press "$EMPTY_X" "$EMPTY_Y" 1
  for k in 1 2 3 4 5; do gui_move $((EMPTY_X + k * step)) "$EMPTY_Y"; done
  gui_move "$to" "$EMPTY_Y"
  gui_release 1
  settle
}
ops_menu() { # the operations menu: the operation button's right button
  local x y
  read -r x y < <(gui_button_xy 1)
  gui_menu_open "$x" "$y" 3
  gui_menu_choose "$@"
  settle
}
select_atoms() { # "Select Atoms": from an operation the picks stay, a second click clears them
  local x y
  read -r x y < <(gui_button_xy 0)
  gui_click "$x" "$y" 1
  settle
  gui_click "$x" "$y" 1
  settle
  [ -z "$(gui_status 2)" ] || gui_fail "picks not cleared: '$(gui_status 2)'"
}
value_of() { gui_status 2 | sed -n 's/.* = \([-0-9.]*\)A\{0,1\} *$/\1/p'; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }

# Every click here picks an atom: bonds drawn in front of one must not take
# the click ("Select Bonds" -> "off" in the view menu).
read -r bx by < <(gui_button_xy 2)
gui_menu_open "$bx" "$by" 3
gui_menu_choose 2 2
settle

# --- Rock: NE2 the centre, CD2 its neighbour, the zinc moves about NE2.
pick 1 2 0
ops_menu 2
case "$(gui_status 1)" in "Rock Atoms |"*) ;; *) gui_fail "not in Rock: '$(gui_status 1)'" ;; esac
angle0=$(value_of)
[ -n "$angle0" ] || gui_fail "no angle in the pick line: '$(gui_status 2)'"
rows0=$(rows_now)
zinc0=$(atom_row 0)
# A tenth of the drawing area turns by 0.02 pi: 3.6 degrees (the drag is
# a whole number of pixels).
TENTH=$((AW / 10))
drag_right $TENTH
angle1=$(value_of)
near "$(awk -v a="$angle0" -v b="$angle1" 'BEGIN { d = a - b; print d < 0 ? -d : d }')" \
  "$(awk -v p=$TENTH -v w="$AW" 'BEGIN { print 36 * p / w }')" 0.01 ||
  gui_fail "Rock turned by $angle0 -> $angle1"
zinc1=$(atom_row 0)
[ "$zinc1" != "$zinc0" ] || gui_fail "the zinc's line did not change: '$zinc1'"
[ "$(rows_changed "$rows0" "$(rows_now)")" = 1 ] || gui_fail "more than the zinc's line changed: $(diff <(echo "$rows0") <(rows_now))"
# Dragging back restores the zinc's coordinates (within rounding).
drag_right $((-TENTH))
read -r x0 y0 z0 _ <<<"$zinc0"
read -r x1 y1 z1 _ <<<"$(atom_row 0)"
near "$x0" "$x1" 2e-5 && near "$y0" "$y1" 2e-5 && near "$z0" "$z1" 2e-5 ||
  gui_fail "dragging back left the zinc at '$(atom_row 0)', was '$zinc0'"
near "$(value_of)" "$angle0" 0.002 || gui_fail "dragging back: angle $(value_of), was $angle0"

# --- Adjust Length of zinc - NE2: "Move Group" moves the whole first ring
# (rows of atoms 1-9), "Move Atom" only the NE2.
select_atoms
pick 0 1
ops_menu 1
case "$(gui_status 1)" in "Adjust Length |"*) ;; *) gui_fail "not in Adjust Length: '$(gui_status 1)'" ;; esac
near "$(value_of)" 2.0 1e-4 || gui_fail "length before: '$(gui_status 2)'"
rows0=$(rows_now)
QUARTER=$((AW / 4))
longer=$(awk -v p=$QUARTER -v w="$AW" 'BEGIN { printf "%.6f", p / w }')
drag_right $QUARTER # a quarter of the drawing area: 0.25 A longer
near "$(value_of)" "$(awk -v l="$longer" 'BEGIN { print 2 + l }')" 2e-4 || gui_fail "Move Group length: '$(gui_status 2)'"
[ "$(rows_changed "$rows0" "$(rows_now)")" = 9 ] || gui_fail "Move Group did not move the nine ring atoms: $(diff <(echo "$rows0") <(rows_now))"
ops_menu 9 1 # "Move Atom or Group" -> "Move Atom": the operation starts again
rows0=$(rows_now)
drag_right $QUARTER
near "$(value_of)" "$(awk -v l="$longer" 'BEGIN { print 2 + 2 * l }')" 2e-4 || gui_fail "Move Atom length: '$(gui_status 2)'"
[ "$(rows_changed "$rows0" "$(rows_now)")" = 1 ] || gui_fail "Move Atom moved more than the atom: $(diff <(echo "$rows0") <(rows_now))"
[ "$(atom_row 1)" != "$(echo "$rows0" | awk -F'\t' '$1 == 2 { print $2 }')" ] || gui_fail "the NE2 did not move"


# --- Add Atoms in a turned view: the atom appears under the mouse.
edit_menu() { # the edit menu: the "Edit" button's left button
  local x y
  read -r x y < <(gui_button_xy 2)
  gui_menu_open "$x" "$y" 1
  gui_menu_choose "$@"
  settle
}
select_atoms
m=$(gui_mark)
gui_press "$EMPTY_X" "$EMPTY_Y" 1
gui_move $((EMPTY_X + 30)) $((EMPTY_Y - 20))
gui_move $((EMPTY_X + 70)) $((EMPTY_Y - 50))
gui_release 1
settle
gui_wait '^status\t3\tEuler Angles = (?!0\.00  0\.00  -0\.00 )' "$m" || gui_fail "the view did not turn: '$(gui_status 3)'"
edit_menu 1
case "$(gui_status 1)" in "Add Atoms |"*) ;; *) gui_fail "not in Add Atoms: '$(gui_status 1)'" ;; esac
pick 5 # the anchor: the first ring's CE1
# The point of the drawing area farthest from every atom drawn.
read -r tx ty < <(gui_empty_point)
gui_click "$tx" "$ty" 3
settle
read -r nx ny < <(gui_atom_xy 37)
[ -n "$nx" ] || gui_fail "no new atom drawn: '$(gui_status 1)'"
[ $((nx - tx)) -le 2 ] && [ $((tx - nx)) -le 2 ] && [ $((ny - ty)) -le 2 ] && [ $((ty - ny)) -le 2 ] ||
  gui_fail "the new atom is drawn at $nx,$ny, the mouse was at $tx,$ty"

# --- Add Bonds: the zinc and the first ring's CD2; Delete: its HD2.
edit_menu 2
pick 0 2
case "$(gui_top_bar)" in *"| Undo Add Bond") ;; *) gui_fail "no bond added: '$(gui_top_bar)'" ;; esac
edit_menu 4
pick 6
case "$(gui_top_bar)" in *"| Undo Delete Atom") ;; *) gui_fail "no atom deleted: '$(gui_top_bar)'" ;; esac
awk -F'\t' '$1 == "drawn" { d = 0 } $1 == "atom" && $2 == 6 { d = 1 } END { exit !d }' "$TRACE" &&
  gui_fail "the deleted atom is still drawn"

# --- Restrict to the current potential (the zinc's), unrestrict, centre.
edit_menu 14 2
edit_menu 14 5
read -r bx by < <(gui_button_xy 2)
gui_menu_open "$bx" "$by" 3 # the view menu
gui_menu_choose 5           # "Center on Molecule"
settle
case "$(gui_top_bar)" in *"| Undo Center on Molecule") ;; *) gui_fail "not centred: '$(gui_top_bar)'" ;; esac

# --- Undo and redo. The FEFF text is compared through "Save INP" (Files
# menu), answered in the save dialog with keys as a user would; the line
# with the date of the run is left out of the comparisons.
save_inp() {
  local x y
  read -r x y < <(gui_button_xy 6)
  gui_menu_open "$x" "$y" 1
  gui_menu_choose 6
  gui_save_through "Save INP File" "$1"
}
undated() { grep -v 'Created by Velmora' "$1"; }
same_text() { diff <(undated "$1") <(undated "$2") >/dev/null; }
key_in_window() { xdotool mousemove --window "$WID" 200 200 key "$1"; settle; }
undo_button() { # left button undoes, right button redoes
  local x y
  read -r x y < <(gui_button_xy 3)
  gui_click "$x" "$y" "$1"
  settle
}
# The names as set: the bar may shorten them at a word (run_guards checks how).
mode_line_has() { case "$(gui_top_bar_whole)" in *"$1"*) return 0 ;; esac; return 1; }

save_inp edited.inp
same_text edited.inp start.inp && gui_fail "the edits left the text as it was"
# Ten steps: two Rock drags, two Length drags, add atom, add bond, delete
# atom, restrict, unrestrict, centre.
for _ in 1 2 3 4 5; do key_in_window ctrl+z; done
mode_line_has "Undo Add Atom" || gui_fail "after five Ctrl+Z: '$(gui_top_bar)'"
for _ in 1 2 3 4 5; do undo_button 1; done
mode_line_has "Redo Rock Atoms" && ! mode_line_has "Undo " || gui_fail "after ten undos: '$(gui_top_bar)'"
undo_button 1 # nothing left
[ "$(gui_status 2)" = "Nothing to undo" ] || gui_fail "an undo too many: '$(gui_status 2)'"
save_inp undone.inp
same_text undone.inp start.inp || gui_fail "undo did not restore the file's text: $(diff <(undated start.inp) <(undated undone.inp) | head -20)"

for _ in 1 2 3 4; do key_in_window ctrl+y; done
key_in_window ctrl+shift+z
mode_line_has "Redo Add Bond" || gui_fail "after five redos: '$(gui_top_bar)'"
for _ in 1 2 3 4 5; do undo_button 3; done
mode_line_has "Undo Center on Molecule" && ! mode_line_has "Redo " || gui_fail "after ten redos: '$(gui_top_bar)'"
save_inp redone.inp
cmp -s redone.inp edited.inp || gui_fail "redo did not restore the edited text: $(diff edited.inp redone.inp | head -20)"

# A new edit after an undo drops the redo steps.
key_in_window ctrl+z
mode_line_has "Redo Center" || gui_fail "after Ctrl+Z: '$(gui_top_bar)'"
edit_menu 14 2
mode_line_has "Undo Restrict to Potential" && ! mode_line_has "Redo " || gui_fail "a new edit kept the redo: '$(gui_top_bar)'"
gui_alive || gui_fail "velmora ended"

# The saved edit reads back to the same text.
"$VELMORA" -save=again.inp edited.inp || gui_fail "velmora -save of the edited file failed"
same_text again.inp edited.inp || gui_fail "the edited file reads back differently: $(diff <(undated edited.inp) <(undated again.inp) | head -20)"
echo "editing: ok"
