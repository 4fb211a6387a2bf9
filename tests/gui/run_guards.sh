#!/usr/bin/env bash
# Edits that would give FEFF a model it cannot run, or one that changes on
# reading back, are refused with the reason beside the field or warned
# about, as a user meets them in one session on the zinc-imidazole example:
# a group name in use, a potential label with a blank, "Set Value..." that
# would put atoms on top of each other, a second absorbing atom and a
# hidden absorber; the saved text read back; then the top bar with long
# undo and redo names in a narrowed window.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
gui_start "$SRC/examples/zn_imidazole.inp"
read -r ex ey < <(gui_button_xy 2) # "Edit": the edit menu (left), the view menu (right)
read -r ox oy < <(gui_button_xy 1) # the operation button: the operations menu (right)

settle() { gui_sync $((INPUT_X + 30)) 300; }
menu() { gui_menu_pick "$@"; }
dialog_up() { gui_dialog_up "$@"; }
field() { gui_field "$@"; }
confirm() { # Enter, then the check's verdict; a refused dialog is drawn again
  local m
  m=$(gui_mark)
  xdotool key Return
  gui_wait "^dialog\t$1\t" "$m" || gui_fail "dialog not $1: $(grep -P '^(dialog|field|reason)\t' "$TRACE" | tail -n 8)"
  CONFIRM_MARK=$m
  if [ "$1" = refused ]; then
    gui_wait '^dialog\topen\t' $((GUI_AT + 1)) || gui_fail "refused dialog not drawn again"
  fi
}
# The reason drawn beside field N since the last confirm.
reason_is() {
  local got
  got=$(tail -n "+$CONFIRM_MARK" "$TRACE" | grep -P "^reason\t$1\t" | tail -n1 | cut -f3-)
  [ "$got" = "$2" ] || gui_fail "field $1: reason '$got', expected '$2'"
}
status_has() { # status_has N REGEX MARK
  gui_wait "^status\t$1\t$2" "$3" || gui_fail "status line $1: '$(gui_status "$1")'"
}
pick() { # right clicks on atoms
  local a x y
  for a in "$@"; do
    read -r x y < <(gui_atom_xy "$a")
    gui_click "$x" "$y" 3
  done
  settle
}
select_atoms() { # "Select Atoms" twice: the picks are cleared
  local x y
  read -r x y < <(gui_button_xy 0)
  gui_click "$x" "$y" 1
  settle
  gui_click "$x" "$y" 1
  settle
}

# Every click here picks an atom: "Select Bonds" -> "off" in the view menu.
menu "$ex" "$ey" 3 2 2
settle

# ---- a group name in use ("Edit Group" -> "Create Group") ----
menu "$ex" "$ey" 1 12 1
dialog_up "Create Group"
field 0 "HIS_1"
confirm refused
reason_is 0 "group HIS_1 exists"
field 0 "his 2"
confirm refused
reason_is 0 "one word, without blanks"
field 0 "Pocket_of_the_zinc"
confirm accepted
status_has 1 '.*Group = Pocket_of_the_zinc' "$CONFIRM_MARK"

# ---- "Add Atoms" right after loading: the current potential is the
# absorber's, so the new atom is a second absorber ----
menu "$ex" "$ey" 1 1
settle
pick 5 # the anchor
read -r tx ty < <(gui_empty_point)
m=$(gui_mark)
gui_click "$tx" "$ty" 3
status_has 2 'Warning: atom Zn\(1:37\) is a second absorber \(potential 0\)$' "$m"
m=$(gui_mark)
xdotool mousemove --window "$WID" 200 200 key ctrl+z
status_has 17 ' \| Redo Add Atom$' "$m"
select_atoms

# ---- "Set Value..." that would put atoms on top of each other ----
pick 0 1
menu "$ox" "$oy" 3 1 # "Length"
status_has 1 'Adjust Length' "$LAST_MARK"
menu "$ox" "$oy" 3 14
dialog_up "Adjust Length"
field 0 "0.001"
confirm refused
reason_is 0 "a number from 0.5 to 1000 A"
field 0 "1e-30"
confirm refused
reason_is 0 "a number from 0.5 to 1000 A"
# "Cancel": the middle button below the field. The one-field dialog is 42
# characters of the 8-pixel font wide (buttons centred on that; widening for
# a reason leaves them in place) and 1 * 16 + 70 high.
m=$(gui_mark)
gui_click $((150 + 336 / 2)) $((85 + 86 - 16)) 1
gui_wait '^dialog\tclosed' "$m" || gui_fail "Cancel did not close the value dialog"

# Rock with the zinc the centre: HIS_1's NE2 stays, HIS_2 turns about the
# zinc; at 0 degrees its NE2 would land on HIS_1's.
select_atoms
pick 0 1 10
menu "$ox" "$oy" 3 2 # "Rock"
status_has 1 'Rock Atoms' "$LAST_MARK"
menu "$ox" "$oy" 3 14
dialog_up "Rock Atoms"
field 0 "0"
confirm refused
reason_is 0 "it would put N(2:10) 0.000 A from N(2:1)"
status_has 2 'Rock Atoms : refused, it would put N\(2:10\) 0\.000 A from N\(2:1\) \(under 0\.5 A\)' "$CONFIRM_MARK"
field 0 "100"
confirm accepted
status_has 16 ' \| Undo Set Value$' "$CONFIRM_MARK"
select_atoms

# ---- "Create Potential" with a blank in its label ----
menu "$ex" "$ey" 1 8 1
dialog_up "Create Potential"
field 0 "Cu"
field 1 "my label"
confirm refused
reason_is 1 "one word, without blanks"
field 1 "my_label"
confirm accepted
status_has 1 'Select Atoms \| Potential = \d+ : my_label \(unused\) \| ' "$CONFIRM_MARK"

# The saved text: no two group lines of one name, no two atoms within 0.5 A.
read -r fx fy < <(gui_button_xy 6)
gui_menu_open "$fx" "$fy" 1
gui_menu_choose 6
gui_save_through "Save INP File" saved.inp
awk '/^\*\*GROUPS/ { g = 1; next } g && /^\*\*/ && NF == 4 { if (seen[$4]++) { print "group", $4, "twice"; bad = 1 } }
     END { exit bad }' saved.inp || gui_fail "a group name is written twice"
"$VELMORA" -save=again.inp saved.inp || gui_fail "the saved file does not read back"
awk '/^ATOMS/ { a = 1; next } a && /^END/ { a = 0 } a && NF >= 4 && $1 ~ /^-?[0-9.]+$/ { x[n] = $1; y[n] = $2; z[n] = $3; n++ }
     END {
       for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) {
         d = sqrt((x[i] - x[j]) ^ 2 + (y[i] - y[j]) ^ 2 + (z[i] - z[j]) ^ 2)
         if (d < 0.5) { print "atoms", i, j, d; bad = 1 }
       }
       exit bad
     }' again.inp || gui_fail "two atoms closer than 0.5 A in the saved text"

# ---- "Restrict to Atom" round a far CB hides the absorber ----
menu "$ex" "$ey" 1 14 1
settle
m=$(gui_mark)
pick 7
status_has 2 'Warning: the absorber Zn\(1:0\) is hidden; no atom of potential 0 is left in sight' "$m"

# ---- the top bar with long names in a narrowed window: "Delete
# Restricted Atoms" undone leaves "Redo Delete Restricted Atoms", the mode
# "Set Atom to Current Potential" ----
menu "$ex" "$ey" 1 15
settle
m=$(gui_mark)
xdotool mousemove --window "$WID" 200 200 key ctrl+z
status_has 17 ' \| Redo Delete' "$m"
menu "$ex" "$ey" 1 6
status_has 1 'Set Atom to Current Potential \| ' "$LAST_MARK"
top_bar_ok() { # the last drawing of the top bar: names whole or cut at a word, nothing overlapping
  awk -F'\t' -v full9="$1" -v full10="$2" '
    $1 == "panel" && $2 == 0 { delete box; delete text; next }
    $1 == "status" { text[$2] = $3 }
    $1 == "statusbox" { x[$2] = $3; w[$2] = $4; box[$2] = 1 }
    END {
      if (!(1 in box)) { print "no line 1"; exit 1 }
      end = x[1] + w[1]
      for (n = 16; n <= 17; n++) {
        full = n == 16 ? full9 : full10
        if (!(n in box)) continue
        t = text[n]
        if (t != full) {
          if (substr(t, length(t) - 2) != "...") { print "line", n, "cut without ...:", t; exit 1 }
          stem = substr(t, 1, length(t) - 3)
          if (substr(full, 1, length(stem)) != stem || substr(full, length(stem) + 1, 1) != " ") { print "line", n, "not cut at a word:", t; exit 1 }
        }
        if (x[n] < end) { print "line", n, "overlaps what is before it"; exit 1 }
        end = x[n] + w[n]
      }
      if ((3 in box) && x[3] < end) { print "line 3 overlaps the names:", x[3], "<", end; exit 1 }
      exit 0
    }' "$TRACE"
}
for width in 1250 820 700 560; do
  m=$(gui_mark)
  xdotool windowsize "$WID" "$width" 700
  gui_wait "^panel\t0\t$width\t" "$m" || gui_fail "the top bar was not drawn $width wide"
  gui_wait '^statusbox\t1\t' "$GUI_AT" || gui_fail "line 1 not drawn at $width"
  # On the picture: the text columns may lie beyond a narrowed window.
  gui_sync 100 300 || gui_fail "no redraw at $width"
  top_bar_ok " | Undo Restrict to Atom" " | Redo Delete Restricted Atoms" || gui_fail "top bar at $width: $(grep -P '^(panel\t0|status\t(1|3|16|17)|statusbox)\t' "$TRACE" | tail -n 6)"
  # Wide enough, both names show whole beside line 3.
  if [ "$width" = 1250 ]; then
    [ "$(gui_status 16)" = " | Undo Restrict to Atom" ] && [ "$(gui_status 17)" = " | Redo Delete Restricted Atoms" ] &&
      [ -n "$(gui_status 3)" ] || gui_fail "at $width: '$(gui_status 16)' '$(gui_status 17)' '$(gui_status 3)'"
  fi
done
gui_alive || gui_fail "velmora ended"
echo "guards: ok"
