#!/usr/bin/env bash
# "Quit Velmora" asks first: Cancel keeps the program running, OK ends it
# with status 0.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
gui_start "$SRC/tests/gui/data/plane.inp"
read -r fx fy < <(gui_button_xy 6)   # "Files"

quit_dialog() {
  local m
  m=$(gui_mark)
  gui_menu_open "$fx" "$fy" 1
  gui_menu_choose 10
  gui_wait '^dialog\topen\tQuit Velmora\?$' "$m" || gui_fail "no confirmation"
  gui_wait '^button\t\d+\t1\tCancel$' "$m" || gui_fail "no Cancel button"
}
# The confirmation box lies at (150, 85) in the window, 256 x 58; its
# buttons "OK" and "Cancel" are 60 x 22 at x 58 and 138, 27 above its bottom.
quit_dialog
m=$(gui_mark)
gui_click $((150 + 138 + 30)) $((85 + 31 + 11)) 1
gui_wait '^dialog\tclosed' "$m" || gui_fail "Cancel did not close the box"
# Still running: the next box is drawn.
gui_alive || gui_fail "Cancel ended the program"

quit_dialog
gui_click $((150 + 58 + 30)) $((85 + 31 + 11)) 1
gui_wait_exit || gui_fail "OK did not end the program"
[ $GUI_RC -eq 0 ] || gui_fail "exit status $GUI_RC after quitting: $(cat "$OUT")"

# Return in the box is OK too.
gui_start "$SRC/tests/gui/data/plane.inp"
quit_dialog
xdotool mousemove --window "$WID" 400 300 key Return
gui_wait_exit || gui_fail "Return did not confirm"
[ $GUI_RC -eq 0 ] || gui_fail "exit status $GUI_RC after Return: $(cat "$OUT")"
echo "quit: ok"
