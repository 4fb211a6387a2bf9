#!/usr/bin/env bash
# Saving through the system file dialogs (velmora_open): the FEFF input from
# the Files menu and from the input panel's menu, the info page from the
# report menu. The dialog is driven with keys: the path, then Return.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
gui_start "$SRC/tests/gui/data/plane.inp"


read -r fx fy < <(gui_button_xy 6)
gui_menu_open "$fx" "$fy" 1
gui_menu_choose 6                       # "Save INP"
gui_save_through "Save INP File" menu_save.inp
head -n1 menu_save.inp | grep -q '^TITLE oxygens and carbons' || gui_fail "saved input: $(head -n2 menu_save.inp)"
grep -q '^ATOMS' menu_save.inp || gui_fail "saved input has no ATOMS"
[ "$(grep -c 'Created by' menu_save.inp)" -eq 1 ] || gui_fail "saved input is not the page text"

gui_menu_open $((INPUT_X + 75)) 300 3                 # the input panel's menu
gui_menu_choose 4                       # "Save INP File"
gui_save_through "Save INP File" panel_save.inp
cmp -s menu_save.inp panel_save.inp || gui_fail "the two saves differ"

# The info page after two picks.
read -r x0 y0 < <(gui_atom_xy 0)
read -r x1 y1 < <(gui_atom_xy 1)
gui_click "$x0" "$y0" 3
gui_click "$x1" "$y1" 3
gui_wait '^row\t0\t\d+\t0\tDistances:$' 1 || gui_fail "no info page"
gui_menu_open $((INFO_X + 40)) 300 3                 # the info panel's report menu
gui_menu_choose 1                       # "Save in File"
gui_save_through "Save Text File" info.txt
grep -q '^Distances:$' info.txt || gui_fail "saved info page: $(cat info.txt)"
grep -q ' : 2\.0000A' info.txt || gui_fail "saved info page lacks the distance: $(cat info.txt)"
gui_alive || gui_fail "velmora ended"
echo "files: ok"
