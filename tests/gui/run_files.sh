#!/usr/bin/env bash
# Saving through the system file dialogs (velmora_open): the FEFF input from
# the Files menu and from the input panel's menu, the info page from the
# report menu. The dialog is driven with keys: the path, then Return.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
gui_start "$SRC/tests/gui/data/plane.inp"

# save_through TITLE NAME: answers the GTK save dialog titled TITLE with a
# plain NAME and waits for the file. The dialog opens in velmora's working
# folder ($SCRATCH); a name without a folder leaves the name entry nothing
# to complete from other folders (a completion list open over the entry
# takes the Return for itself), and no name here starts like a file that is
# already in the folder.
save_through() {
  local d
  d=$(timeout "$GUI_PATIENCE" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
  [ -n "$d" ] || gui_fail "no dialog '$1'"
  xdotool windowfocus --sync "$d"
  xdotool key --clearmodifiers ctrl+a type --delay 10 "$2"
  xdotool key Return
  # A Return that reaches the chooser before it has settled the typed name
  # is lost, and nothing tells when it has: while the chooser is up and
  # holds the focus, Return is pressed again, less and less often (a second
  # Return while the first is being checked only starts the check again).
  local end=$((SECONDS + GUI_PATIENCE)) next=$((SECONDS + 5)) gap=5
  until window_gone "$1"; do
    gui_alive || gui_fail "velmora ended"
    [ $SECONDS -le $end ] || gui_fail "the dialog '$1' did not take $2"
    if [ $SECONDS -ge $next ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$d" ]; then
      xdotool key Return
      gap=$((gap * 2))
      next=$((SECONDS + gap))
    fi
    sleep 0.2
  done
  # velmora writes the file when it reads the answer.
  gui_until test -s "$2" || gui_fail "nothing saved at $2"
}
window_gone() { [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]; }

read -r fx fy < <(gui_button_xy 6)
gui_menu_open "$fx" "$fy" 1
gui_menu_choose 6                       # "Save INP"
save_through "Save INP File" menu_save.inp
head -n1 menu_save.inp | grep -q '^TITLE oxygens and carbons' || gui_fail "saved input: $(head -n2 menu_save.inp)"
grep -q '^ATOMS' menu_save.inp || gui_fail "saved input has no ATOMS"
[ "$(grep -c 'Created by' menu_save.inp)" -eq 1 ] || gui_fail "saved input is not the page text"

gui_menu_open 825 300 3                 # the input panel's menu
gui_menu_choose 4                       # "Save INP File"
save_through "Save INP File" panel_save.inp
cmp -s menu_save.inp panel_save.inp || gui_fail "the two saves differ"

# The info page after two picks.
read -r x0 y0 < <(gui_atom_xy 0)
read -r x1 y1 < <(gui_atom_xy 1)
gui_click "$x0" "$y0" 3
gui_click "$x1" "$y1" 3
gui_wait '^row\t0\t\d+\t0\tDistances:$' 1 || gui_fail "no info page"
gui_menu_open 675 300 3                 # the info panel's report menu
gui_menu_choose 1                       # "Save in File"
save_through "Save Text File" info.txt
grep -q '^Distances:$' info.txt || gui_fail "saved info page: $(cat info.txt)"
grep -q ' : 2\.0000A' info.txt || gui_fail "saved info page lacks the distance: $(cat info.txt)"
gui_alive || gui_fail "velmora ended"
echo "files: ok"
