#!/usr/bin/env bash
# Saving through the system file dialogs (velmora_open): the FEFF input from
# the Files menu and from the input panel's menu, the info page from the
# report menu. The dialog is driven with keys: the path, then Return.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
gui_start "$SRC/tests/gui/data/plane.inp"

# save_through TITLE PATH: answers the GTK save dialog titled TITLE.
save_through() {
  local d _
  for _ in $(seq 200); do
    d=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$d" ] && break
    sleep 0.1
  done
  [ -n "$d" ] || gui_fail "no dialog '$1'"
  sleep 0.5
  xdotool windowfocus --sync "$d"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$2"
  sleep 0.2
  xdotool key Return
  for _ in $(seq 100); do
    [ -s "$2" ] && return 0
    sleep 0.1
  done
  gui_fail "nothing saved at $2"
}

read -r fx fy < <(gui_button_xy 6)
gui_menu_open "$fx" "$fy" 1
gui_menu_choose 6                       # "Save INP"
save_through "Save INP File" "$SCRATCH/from_files.inp"
head -n1 from_files.inp | grep -q '^TITLE oxygens and carbons' || gui_fail "saved input: $(head -n2 from_files.inp)"
grep -q '^ATOMS' from_files.inp || gui_fail "saved input has no ATOMS"
[ "$(grep -c 'Created by' from_files.inp)" -eq 1 ] || gui_fail "saved input is not the page text"

gui_menu_open 825 300 3                 # the input panel's menu
gui_menu_choose 4                       # "Save INP File"
save_through "Save INP File" "$SCRATCH/from_panel.inp"
cmp -s from_files.inp from_panel.inp || gui_fail "the two saves differ"

# The info page after two picks.
read -r x0 y0 < <(gui_atom_xy 0)
read -r x1 y1 < <(gui_atom_xy 1)
gui_click "$x0" "$y0" 3
gui_click "$x1" "$y1" 3
gui_wait '^row\t0\t\d+\t0\tDistances:$' 1 10 || gui_fail "no info page"
gui_menu_open 675 300 3                 # the info panel's report menu
gui_menu_choose 1                       # "Save in File"
save_through "Save Text File" "$SCRATCH/info.txt"
grep -q '^Distances:$' info.txt || gui_fail "saved info page: $(cat info.txt)"
grep -q ' : 2\.0000A' info.txt || gui_fail "saved info page lacks the distance: $(cat info.txt)"
gui_alive || gui_fail "velmora ended"
echo "files: ok"
