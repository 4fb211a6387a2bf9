#!/usr/bin/env bash
# The model dialogs typed into from the keyboard: the FEFF header and
# comments, a potential, a group, an atom ("New/Edit Atom"), each refused
# with its flagged fields and then accepted, the FEFF text following; the
# operations menu's "Set Value..." and "Fix Structure".
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
gui_start "$SRC/examples/zn_imidazole.inp"
read -r ex ey < <(gui_button_xy 2)   # "Edit": the edit menu
read -r ox oy < <(gui_button_xy 1)   # the operation button: the operations menu
read -r fx fy < <(gui_button_xy 4)   # " Run FEFF": the FEFF menu on the right button

menu() { gui_menu_pick "$@"; }
dialog_up() { gui_dialog_up "$@"; }
field() { gui_field "$@"; }
# Enter: waits for the check's verdict ("accepted" or "refused").
confirm() {
  local m
  m=$(gui_mark)
  xdotool key Return
  gui_wait "^dialog\t$1\t" "$m" || gui_fail "dialog not $1: $(grep -P '^(dialog|field)\t' "$TRACE" | tail -n 8)"
  CONFIRM_MARK=$m
  # A refused dialog stays up and is drawn again with its flags: the fields
  # as drawn are read once that drawing is in the trace.
  if [ "$1" = refused ]; then
    gui_wait '^dialog\topen\t' $((GUI_AT + 1)) || gui_fail "refused dialog not drawn again"
  fi
}
# The error flags and values of the fields as last drawn: "i<TAB>error<TAB>value".
fields_drawn() { awk -F'\t' '$1 == "dialog" { n = 0; delete f } $1 == "field" { f[n++] = $2 "\t" $3 "\t" $4 } END { for (i = 0; i < n; i++) print f[i] }' "$TRACE"; }
# True when the FEFF input page has a line matching the Perl regex $1: the
# page is scrolled from its top, a screen at a time, and each drawn screen read.
input_has() {
  local m first rows count
  m=$(gui_mark)
  xdotool mousemove --window "$WID" 300 300 key Home
  gui_wait '^page\t1\t0\t' "$m" || gui_fail "input page not scrolled to the top"
  while :; do
    gui_rows 1 | cut -f3 | grep -qP "$1" && return 0
    read -r first rows count < <(grep -P '^page\t1\t' "$TRACE" | tail -n1 | cut -f3-5)
    [ $((first + rows)) -lt "$count" ] || return 1
    m=$(gui_mark)
    xdotool mousemove --window "$WID" 300 300 key Next
    gui_wait "^page\t1\t(?!$first\t)" "$m" || gui_fail "input page not scrolled on from $first"
  done
}
status_has() { # status_has N REGEX MARK
  gui_wait "^status\t$1\t$2" "$3" || gui_fail "status line $1: '$(gui_status "$1")'"
}
right_click_atom() { # in "Select Atoms" a right click picks for good
  local x y m
  read -r x y < <(gui_atom_xy "$1")
  m=$(gui_mark)
  gui_click "$x" "$y" 3
  gui_wait "^status\t2\t" "$m" || gui_fail "no report for atom $1"
}

# ---- header (FEFF menu) and comments (INP menu of the input page) ----
menu "$fx" "$fy" 3 1
dialog_up "Edit INP Header"
fields_drawn | grep -qP '^6\t0\t5\.0$' || gui_fail "RMAX not shown: $(fields_drawn)"
field 0 "Zn imidazole, edited"
field 6 "6.5"
confirm accepted
gui_wait '^dialog\tclosed' "$CONFIRM_MARK" || gui_fail "header dialog still open"
input_has '^TITLE Zn imidazole, edited$' || gui_fail "title not in the FEFF text"
input_has '^RMAX 6\.5$' || gui_fail "RMAX not in the FEFF text"
status_has 16 ' \| Undo Edit Header$' "$CONFIRM_MARK"

# A value FEFF cannot read is refused with its reason beside the field; a
# good one is taken, and "Save INP" writes it.
menu "$fx" "$fy" 3 1
dialog_up "Edit INP Header"
field 6 "abc"
confirm refused
fields_drawn | grep -qP '^6\t1\tabc$' || gui_fail "RMAX abc not flagged: $(fields_drawn)"
tail -n "+$CONFIRM_MARK" "$TRACE" | grep -qxF "$(printf 'reason\t6\ta number from 0.5 to 1000 \xc3\x85')" \
  || gui_fail "no reason for RMAX: $(grep -P '^reason\t' "$TRACE" | tail -n 2)"
field 6 "7.25"
confirm accepted
read -r sx sy < <(gui_button_xy 6) # "Files": "Save INP"
gui_menu_open "$sx" "$sy" 1
gui_menu_choose 6
gui_save_through "Save INP File" header.inp
grep -qx 'RMAX 7.25' header.inp || gui_fail "saved text has no RMAX 7.25: $(grep -i rmax header.inp)"
"$BUILD/velmora" -save=again.inp header.inp && grep -qx 'RMAX 7.25' again.inp \
  || gui_fail "the saved text does not read back with RMAX 7.25"

# The plot window's "Edit FEFF Header" opens the same dialog over the
# structure window; "Cancel" changes nothing.
gui_plot_raise
LAST_MARK=$(gui_mark)
xdotool mousemove --window "$PWID" 750 150 click 3
gui_until menu_open || gui_fail "no column menu in the plot window"
gui_menu_choose 1
dialog_up "Edit INP Header"
field 6 "9.9"
# "Cancel": the middle one of the three buttons below the fields. The
# dialog is 62 characters of the 8-pixel font wide, 8 * 16 + 70 high.
m=$(gui_mark)
gui_click $((150 + 496 / 2)) $((85 + 198 - 16)) 1
gui_wait '^dialog\tclosed' "$m" || gui_fail "Cancel did not close the header dialog"
grep -qP '^dialog\t(accepted|refused)\t' <(tail -n "+$m" "$TRACE") && gui_fail "Cancel ran the check"
input_has '^RMAX 7\.25$' || gui_fail "Cancel changed RMAX"

menu $((INPUT_X + 50)) 200 3 2 # the FEFF input column: "Edit INP Comments"
dialog_up "Edit INP Comments"
field 3 "ring 2 is the one to tilt"
confirm accepted
input_has '^\* ?ring 2 is the one to tilt$' || gui_fail "comment not in the FEFF text"

# ---- potential (edit menu, "Edit Potential") ----
menu "$ex" "$ey" 1 8 1
dialog_up "Create Potential"
field 0 "Zinc"
field 1 "Zn2"
confirm refused
fields_drawn | grep -qP '^0\t1\tZinc$' || gui_fail "Zinc not flagged: $(fields_drawn)"
fields_drawn | grep -qP '^1\t0\tZn2$' || gui_fail "label flagged: $(fields_drawn)"
field 0 "Zn"
confirm accepted
gui_wait '^menu\t7\t5\t\*4 : Zn2\*$' "$CONFIRM_MARK" || gui_fail "Zn2 not current in the potential list"
status_has 1 'Select Atoms \| Potential = \d+ : Zn2 \(unused\) \| ' "$CONFIRM_MARK"
status_has 16 ' \| Undo Create Potential$' "$CONFIRM_MARK"

# ---- group (edit menu, "Edit Group"): create, then rename ----
menu "$ex" "$ey" 1 12 1
dialog_up "Create Group"
field 0 "   "
confirm refused
fields_drawn | grep -qP '^0\t1\t' || gui_fail "blank group name not flagged: $(fields_drawn)"
field 0 "Ring"
confirm accepted
status_has 1 '.*Group = Ring' "$CONFIRM_MARK"
menu "$ex" "$ey" 1 12 2
dialog_up "Rename Group"
field 0 "Pocket"
confirm accepted
status_has 1 '.*Group = Pocket' "$CONFIRM_MARK"

# ---- "Set Value..." in "Adjust Length": Zn and the NE2 of ring 2 ----
right_click_atom 0
right_click_atom 10
menu "$ox" "$oy" 3 14
status_has 2 'Set Value\.\.\. : only in an operation mode' "$LAST_MARK"
menu "$ox" "$oy" 3 1
status_has 1 'Adjust Length' "$LAST_MARK"
menu "$ox" "$oy" 3 14
dialog_up "Adjust Length"
fields_drawn | grep -qP '^0\t0\t2\.0000$' || gui_fail "distance not shown: $(fields_drawn)"
field 0 "0"
confirm refused
field 0 "2.5"
confirm accepted
status_has 2 'Length : .* = 2\.5000A' "$CONFIRM_MARK"
status_has 16 ' \| Undo Set Value$' "$CONFIRM_MARK"
# The whole ring moved along Zn-NE2 (1.15470 * 2.5 / 2 = 1.44338).
input_has '^\s+1\.44338\s+-1\.44338\s+-1\.44338\s+1 NE2' || gui_fail "NE2 line not at 2.5 A"

# ---- "Fix Structure" then "Reset to Start" keeps the new positions ----
menu "$ox" "$oy" 3 13
status_has 2 'Fix Structure : the present positions are now the start positions' "$LAST_MARK"
status_has 16 ' \| Undo Fix Structure$' "$LAST_MARK"
menu "$ox" "$oy" 3 12
gui_wait_menu_redrawn "$LAST_MARK" || gui_fail "not redrawn after Reset to Start"
input_has '^\s+1\.44338\s+-1\.44338\s+-1\.44338\s+1 NE2' || gui_fail "Reset to Start undid the fixed structure"

# ---- "New/Edit Atoms": the clicked atom, then a new one ----
menu "$ex" "$ey" 1 3
status_has 1 'New/Edit Atom' "$LAST_MARK"
read -r x y < <(gui_atom_xy 1)
LAST_MARK=$(gui_mark)
gui_click "$x" "$y" 3
dialog_up "Edit Atom"
fields_drawn | grep -qP '^1\t0\tNE2$' || gui_fail "not the NE2 of ring 1: $(fields_drawn)"
field 2 "1000.5"
field 5 "Zinc"
confirm refused
fields_drawn | grep -qP '^2\t1\t1000\.5$' || gui_fail "x 1000.5 not flagged: $(fields_drawn)"
fields_drawn | grep -qP '^5\t1\tZinc$' || gui_fail "unknown group not flagged: $(fields_drawn)"
fields_drawn | grep -qP '^3\t0\t' || gui_fail "y flagged: $(fields_drawn)"
field 2 "1000"
field 5 "  NONE "
confirm accepted
status_has 16 ' \| Undo Edit Atom$' "$CONFIRM_MARK"
input_has '^\s*1000\.00000\s+1\.15470\s+1\.15470\s+1 NE2' || gui_fail "edited atom not in the FEFF text"
input_has '^\*\*\s+2\s+9\s+HIS_1$' || gui_fail "the atom is still in HIS_1"

# A right click on empty space: "New Atom" with the current potential and group.
LAST_MARK=$(gui_mark)
gui_click $((PIC_X + 150)) $((PIC_Y + 40)) 3 # above the model (the raised plot window covers the bottom)
dialog_up "New Atom"
fields_drawn | grep -qP '^5\t0\tPocket$' || gui_fail "new atom not in the current group: $(fields_drawn)"
field 0 "1"
field 1 "N9"
field 2 "-3.25"
confirm accepted
input_has '^\s+-3\.25000\s+0\.00000\s+0\.00000\s+1 N9' || gui_fail "new atom not in the FEFF text"
gui_alive || gui_fail "velmora ended"
echo "model dialogs: ok"
