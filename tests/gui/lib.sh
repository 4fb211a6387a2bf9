# Helpers for driving velmora under a private Xvfb with real X events.
# A test script sources this file and calls gui_init BUILD_DIR SOURCE_DIR.
#
# What the program shows is read from its drawing trace (VELMORA_TRACE):
# every status line, page row, button, dialog field and menu label is
# written there as it is drawn, and after each redraw of the structure the
# window position of every atom. Pixels are read from screenshots.
#
# Every wait is for an event: a trace line, a window that appears or goes, a
# file that a traced step wrote, a process that ends. A slow machine only
# makes the waits longer; GUI_PATIENCE (seconds) is the safety net against
# a program that hangs, never what decides a check.

set -u
GUI_PATIENCE=${VELMORA_GUI_PATIENCE:-1200}

gui_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${TRACE:-}" ] && [ -f "$TRACE" ]; then
    echo "--- last status lines" >&2
    grep -P '^status\t' "$TRACE" | tail -n 8 >&2
    echo "--- end of the trace (without atom, row and menu lines)" >&2
    grep -vP '^(atom|row|menu|plotmenu)\t' "$TRACE" | tail -n 30 >&2
    [ -n "${VELMORA_GUI_KEEP:-}" ] && cp "$TRACE" "$VELMORA_GUI_KEEP"
  fi
  if [ -n "${OUT:-}" ] && [ -s "$OUT" ]; then
    echo "--- program output" >&2
    tail -n 20 "$OUT" >&2
  fi
  exit 1
}

gui_cleanup() {
  if [ -n "${VPID:-}" ]; then kill "$VPID" 2>/dev/null; wait "$VPID" 2>/dev/null; fi
  if [ -n "${XPID:-}" ]; then kill "$XPID" 2>/dev/null; wait "$XPID" 2>/dev/null; fi
  [ -n "${SCRATCH:-}" ] && rm -rf "$SCRATCH"
}

# Starts an Xvfb of its own on a display number it picks itself (parallel
# runs never collide), its log in $1.log; sets GUI_XVFB_PID and
# GUI_XVFB_DISPLAY (":N") once the server accepts clients: it writes the
# number only then.
gui_xvfb() {
  local base=$1 end=$((SECONDS + GUI_PATIENCE))
  rm -f "$base.display"
  # -noreset: the server keeps its state (the pointer's place among it)
  # when the last program closes, as a desktop's server does.
  Xvfb -displayfd 9 -screen 0 "${GUI_SCREEN:-1280x1024}x24" -nolisten tcp -noreset 9>"$base.display" 2>"$base.log" &
  GUI_XVFB_PID=$!
  until [ -s "$base.display" ] && grep -q '^[0-9][0-9]*$' "$base.display"; do
    kill -0 "$GUI_XVFB_PID" 2>/dev/null && [ $SECONDS -le $end ] || return 1
    sleep 0.1
  done
  GUI_XVFB_DISPLAY=":$(head -n1 "$base.display")"
}

# True in the sanitizer flavour of the build.
gui_sanitized() { grep -q '^VELMORA_SANITIZE:BOOL=ON' "$BUILD/CMakeCache.txt" 2>/dev/null; }

# Starts Xvfb on a display it picks itself (parallel runs never collide).
gui_init() {
  BUILD=$1
  SRC=$2
  VELMORA=$BUILD/velmora
  FIXTURES=$SRC/tests/fixtures
  ARTIFACTS=$BUILD/gui-artifacts
  mkdir -p "$ARTIFACTS"
  SCRATCH=$(mktemp -d)
  trap gui_cleanup EXIT
  [ -x "$VELMORA" ] || gui_fail "no program at $VELMORA"
  command -v Xvfb >/dev/null || gui_fail "Xvfb is not installed"
  command -v xdotool >/dev/null || gui_fail "xdotool is not installed"
  gui_xvfb "$SCRATCH/xvfb" || gui_fail "Xvfb did not start: $(cat "$SCRATCH/xvfb.log")"
  XPID=$GUI_XVFB_PID
  export DISPLAY=$GUI_XVFB_DISPLAY
  TRACE=$SCRATCH/trace.txt
  OUT=$SCRATCH/out.txt
  # The plot window keeps the user's choices in a settings file: each test
  # starts from none and never touches the user's own.
  export XDG_CONFIG_HOME=$SCRATCH/config
  # In sanitizer builds: the X and GL libraries keep allocations to the end
  # of the process, which the leak check would count against a clean exit.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  # Mesa's software renderer starts a thread per core in every process;
  # window tests run side by side, so each program draws on one.
  export LP_NUM_THREADS=${LP_NUM_THREADS:-1}
}

# Waits until the trace (from line $2 on, default 1) has a line matching
# the Perl regex $1 and sets GUI_AT to that line's number; gives up when
# velmora has ended or after GUI_PATIENCE seconds. The trace is followed as
# it grows (tail waits on the file, it does not poll), so a wait costs no
# work while nothing is written; grep matches whole lines only.
gui_wait() {
  local pattern=$1 from=${2:-1} n fd follower
  local pid=()
  [ -n "${VPID:-}" ] && pid=(--pid="$VPID")
  exec {fd}< <(exec timeout "$GUI_PATIENCE" tail -n "+$from" -F "${pid[@]}" "$TRACE" 2>/dev/null)
  follower=$!
  n=$(grep -nP -m1 -- "$pattern" <&"$fd" | cut -d: -f1)
  kill "$follower" 2>/dev/null
  exec {fd}<&-
  [ -n "$n" ] || return 1
  GUI_AT=$((from + n - 1))
}

# Waits until the command "$@" succeeds (same safety net as gui_wait).
gui_until() {
  local end=$((SECONDS + GUI_PATIENCE))
  until "$@"; do
    if [ -n "${VPID:-}" ] && ! kill -0 "$VPID" 2>/dev/null; then return 1; fi
    [ $SECONDS -le $end ] || return 1
    sleep 0.1
  done
}

# After a menu chosen with trace mark $1: waits for the redraw the program
# makes once the menu has gone (the delayed one after "menustatus 0"), so
# that a screenshot shows the finished picture.
gui_wait_menu_redrawn() {
  gui_wait '^menustatus\t0$' "$1" || return 1
  gui_wait '^redraw\tdelayed\t' "$((GUI_AT + 1))" || return 1
  gui_wait '^drawn\tstructure\t' "$((GUI_AT + 1))"
}

# Waits until velmora has handled every input event sent so far and drawn
# what they asked for: a key (that changes nothing) is sent with the pointer
# at window point ($1, $2); X delivers it after every event sent before it,
# and the trace says "keydone" at the end of the main-loop turn that handled
# it, once all windows are drawn.
gui_sync() {
  local m
  m=$(gui_mark)
  xdotool mousemove --window "$WID" "$1" "$2" key z
  gui_wait '^keydone\t122$' "$m"
}

# Waits until velmora has ended and sets GUI_RC to its exit status.
gui_wait_exit() {
  local end=$((SECONDS + GUI_PATIENCE))
  while kill -0 "$VPID" 2>/dev/null; do
    [ $SECONDS -le $end ] || return 1
    sleep 0.1
  done
  wait "$VPID"
  GUI_RC=$?
  VPID=
}

# Number of the next line the trace will hold: pass it to gui_wait to wait
# for what follows.
gui_mark() { if [ -f "$TRACE" ]; then echo $(($(wc -l <"$TRACE") + 1)); else echo 1; fi; }
gui_next() { gui_mark; }

# Starts velmora with the given arguments and waits until the window, its
# panels and buttons are drawn and its menus made.
gui_start() {
  rm -f "$TRACE"
  VELMORA_TRACE=$TRACE "$VELMORA" "$@" >"$OUT" 2>&1 &
  VPID=$!
  gui_wait '^button\t6\t' 1 || gui_fail "the window did not come up for: $*"
  gui_wait '^drawn\tstructure' 1 || gui_fail "the structure was not drawn"
  gui_wait '^status\t0\t' 1 || gui_fail "the bottom bar was not drawn"
  # The panels, buttons, plot window and pop-up menus are made after the
  # first picture; tests read the menus' labels from the trace. (With
  # VELMORA_MENUS_ON_DEMAND=1 the menus come only when the pointer reaches a
  # window that has one.)
  gui_wait '^startup\tdone$' 1 || gui_fail "the start-up work did not end"
  if [ "${VELMORA_MENUS_ON_DEMAND:-}" != 1 ]; then
    grep -qP '^menus\tmade$' "$TRACE" || gui_fail "the menus were not made"
  fi
  WID=$(xdotool search --name '^velmora$' | head -n1)
  [ -n "$WID" ] || gui_fail "no window titled velmora"
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  WX=$X WY=$Y WW=$WIDTH WH=$HEIGHT
  gui_layout
}

# The structure window's layout as last traced: the picture at (PIC_X,
# PIC_Y) of AW x AH, the information column from INFO_X (INFO_W wide), the
# FEFF input column from INPUT_X (INPUT_W wide), and the picture's centre
# (MID_X, MID_Y), all in window pixels.
gui_layout() {
  local lo tb aw ah cw sw
  read -r lo tb aw ah cw sw < <(grep -P '^layout\t' "$TRACE" | tail -n1 | cut -f2-)
  [ -n "${sw:-}" ] || gui_fail "no layout in the trace"
  PIC_X=$lo PIC_Y=$tb AW=$aw AH=$ah
  INFO_X=$((lo + aw)) INFO_W=$((cw - sw))
  INPUT_X=$((lo + aw + cw - sw)) INPUT_W=$sw
  MID_X=$((lo + aw / 2)) MID_Y=$((tb + ah / 2))
}

# The plot window lowers itself after its first picture. gui_plot_raise
# brings it on top, as a click on it does on a desktop, and sets PWID, PX,
# PY once it is there.
gui_stacked_below() { # true when window $1 is below window $2 among the top-level windows
  # xwininfo lists the root's children from the top of the stack down.
  xwininfo -root -children | awk -v a="$(printf '0x%x' "$1")" -v b="$(printf '0x%x' "$2")" '
    $1 == a { ia = NR } $1 == b { ib = NR } END { exit !(ia && ib && ia > ib) }'
}
gui_plot_raise() {
  local m
  gui_wait '^drawn\tplot\t' 1 || gui_fail "the plot was not drawn"
  PWID=$(xdotool search --name '^plot velmora$' | head -n1)
  [ -n "$PWID" ] || gui_fail "no window titled plot velmora"
  gui_until gui_stacked_below "$PWID" "$WID" || gui_fail "the plot window did not go below"
  m=$(gui_mark)
  xdotool windowraise "$PWID"
  gui_until gui_stacked_below "$WID" "$PWID" || gui_fail "the plot window was not raised"
  eval "$(xdotool getwindowgeometry --shell "$PWID")"
  PX=$X PY=$Y
  # A plot window the structure window covered in part is drawn again once
  # on top; one that lay beside or below it (the usual screen) shows all it
  # had already.
  if [ $((WX + WW)) -gt "$PX" ] && [ $((PX + WIDTH)) -gt "$WX" ] &&
     [ $((WY + WH)) -gt "$PY" ] && [ $((PY + HEIGHT)) -gt "$WY" ]; then
    gui_wait '^drawn\tplot\t' "$m" || gui_fail "the plot window was not drawn on top"
  fi
}

gui_stop() {
  if [ -n "${VPID:-}" ]; then kill "$VPID" 2>/dev/null; wait "$VPID" 2>/dev/null; fi
  VPID=
}

gui_alive() { kill -0 "$VPID" 2>/dev/null; }

# The text of status line N as last drawn.
gui_status() { grep -P "^status\t$1\t" "$TRACE" | tail -n1 | cut -f3-; }

# The left of the structure window's top bar as last drawn: line 1 (mode,
# potential, group) and the undo and redo names after it (lines 16 and 17).
gui_top_bar() { echo "$(gui_status 1)$(gui_status 16)$(gui_status 17)"; }
# The same with the undo and redo names whole where the bar shortened them.
gui_whole() { # N: status line N as set, whether drawn whole or shortened
  awk -F'\t' -v n="$1" '$1 == "status" && $2 == n { t = substr($0, length($1 $2) + 3); w = "" }
    $1 == "statuswhole" && $2 == n { w = substr($0, length($1 $2) + 3) } END { print (w != "" ? w : t) }' "$TRACE"
}
gui_top_bar_whole() { echo "$(gui_status 1)$(gui_whole 16)$(gui_whole 17)"; }

# Rows of page P as last drawn: "i<TAB>held<TAB>text" per row.
gui_rows() {
  awk -F'\t' -v p="$1" '
    $1 == "page" && $2 == p { n = 0; delete rows; next }
    $1 == "row" && $2 == p { rows[n++] = $3 "\t" $4 "\t" substr($0, index($0, $5)) }
    END { for (i = 0; i < n; i++) print rows[i] }' "$TRACE"
}
# First visible line of page P as last drawn.
gui_page_first() { grep -P "^page\t$1\t" "$TRACE" | tail -n1 | cut -f3; }

# Window position of atom I after the last redraw: "x y" (rounded).
gui_atom_xy() {
  grep -P "^atom\t$1\t" "$TRACE" | tail -n1 | awk -F'\t' '{ printf "%d %d\n", $3 + 0.5, $4 + 0.5 }'
}

# The point of the drawing area farthest from every atom drawn last (clear
# of the buttons at its left), as "x y" in window pixels.
gui_empty_point() {
  awk -F'\t' -v x0="$PIC_X" -v aw="$AW" -v wh="$((PIC_Y + AH + 30))" '
  $1 == "drawn" { n = 0 } $1 == "atom" { x[n] = $3; y[n] = $4; n++ }
  END {
    best = -1
    for (px = x0 + 130; px <= x0 + aw - 30; px += 10) for (py = 50; py <= wh - 50; py += 10) {
      d = 1e9
      for (i = 0; i < n; i++) { e = (px - x[i]) ^ 2 + (py - y[i]) ^ 2; if (e < d) d = e }
      if (d > best) { best = d; bx = px; by = py }
    }
    print bx, by
  }' "$TRACE"
}

# menu X Y BUTTON ENTRY...: chooses from the menu opened there; LAST_MARK
# is the trace line before it.
gui_menu_pick() {
  local x=$1 y=$2 b=$3
  shift 3
  LAST_MARK=$(gui_mark)
  gui_menu_open "$x" "$y" "$b"
  gui_menu_choose "$@"
}
# Waits for the dialog to be drawn with that title since LAST_MARK; the
# pointer then rests in the dialog, which gives it the keys.
gui_dialog_up() {
  gui_wait "^dialog\topen\t$1$" "$LAST_MARK" || gui_fail "no dialog \"$1\""
  gui_move 300 120
}
# Field N of the open dialog: go to it from the first field, clear it, type.
gui_field() {
  local keys=() i
  for ((i = 0; i < 20; i++)); do keys+=(Up); done
  for ((i = 0; i < $1; i++)); do keys+=(Down); done
  xdotool key "${keys[@]}" Home ctrl+k type --delay 5 -- "$2"
}

# Mouse actions in window coordinates.
gui_click() { xdotool mousemove --window "$WID" "$1" "$2" click "$3"; }
gui_press() { xdotool mousemove --window "$WID" "$1" "$2" mousedown "$3"; }
gui_release() { xdotool mouseup "$1"; }
gui_move() { xdotool mousemove --window "$WID" "$1" "$2"; }
gui_key() { xdotool key --window "$WID" "$@"; }

# gui_return_until_gone TITLE ID WHAT [XDOTOOL-ARGS...]: presses Return in
# the chooser ID titled TITLE until it is gone. A Return or a typed name
# that reaches the chooser before it has settled is lost, and nothing tells
# when it has: while the chooser is up it is given the focus again, the
# answer retyped (XDOTOOL-ARGS, e.g. "key ctrl+a type NAME") and Return
# pressed again, less and less often (a second Return while the first is
# being checked only starts the check again). WHAT names the failure.
gui_return_until_gone() {
  local title=$1 id=$2 what=$3
  shift 3
  local end=$((SECONDS + GUI_PATIENCE)) next=$((SECONDS + 5)) gap=5
  xdotool key Return
  until gui_window_gone "$title"; do
    gui_alive || gui_fail "velmora ended"
    [ $SECONDS -le $end ] || gui_fail "the dialog '$title' did not $what"
    if [ $SECONDS -ge $next ]; then
      timeout 10 xdotool windowfocus --sync "$id" 2>/dev/null
      if ! gui_window_gone "$title"; then
        [ $# -eq 0 ] || xdotool "$@"
        xdotool key Return
      fi
      gap=$((gap * 2))
      next=$((SECONDS + gap))
    fi
    sleep 0.2
  done
}

# gui_dialog_answer TITLE NAME: answers the file dialog titled TITLE (a
# regex) with NAME, then Return until the dialog has taken it (a Return that
# comes before the dialog has settled the typed name is lost, and nothing
# tells when it has).
gui_dialog_answer() {
  local d
  d=$(timeout "$GUI_PATIENCE" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
  [ -n "$d" ] || gui_fail "no dialog '$1'"
  xdotool windowfocus --sync "$d"
  xdotool key --clearmodifiers ctrl+a type --delay 10 "$2"
  gui_return_until_gone "$1" "$d" "take $2" key --clearmodifiers ctrl+a type --delay 10 "$2"
}

# gui_save_through TITLE NAME: answers the GTK save dialog titled TITLE with a
# plain NAME and waits for the file. The dialog opens in velmora's working
# folder ($SCRATCH); a name without a folder leaves the name entry nothing
# to complete from other folders (a completion list open over the entry
# takes the Return for itself), and no name here starts like a file that is
# already in the folder.
gui_save_through() {
  gui_dialog_answer "$1" "$2"
  # velmora writes the file when it reads the answer.
  gui_until test -s "$2" || gui_fail "nothing saved at $2"
}
gui_window_gone() { [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]; }

# Screenshot of the whole screen into $1 (PNG).
gui_shot() { import -window root "$1" || gui_fail "screenshot failed"; }
# Colour "r,g,b" (0..255) of window pixel (x, y) in screenshot $1.
gui_pixel() {
  local sx=$(($2 + WX)) sy=$(($3 + WY))
  convert "$1" -format "%[fx:int(255*p{$sx,$sy}.r+0.5)],%[fx:int(255*p{$sx,$sy}.g+0.5)],%[fx:int(255*p{$sx,$sy}.b+0.5)]" info:
}
# True when colour "r,g,b" $1 is within $3 (default 40) of "r,g,b" $2 on every channel.
gui_colour_near() {
  local IFS=,
  local a=($1) b=($2) tol=${3:-40}
  for i in 0 1 2; do
    local d=$((a[i] - b[i]))
    [ ${d#-} -le "$tol" ] || return 1
  done
  return 0
}

# Pop-up menus. freeglut shows a menu as an override-redirect window named
# "freeglut menu", entries 25 pixels high below a 2-pixel border; a click
# opens it and a click on an entry chooses it.
gui_menu_windows() {
  local w
  for w in $(xdotool search --onlyvisible --name '^freeglut menu$' 2>/dev/null); do
    xwininfo -id "$w" | awk '
      /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
      /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
  done
}
# Opens the menu attached to button $3 at window point ($1, $2).
menu_open() { [ -n "$(gui_menu_windows)" ]; }
menu_closed() { [ -z "$(gui_menu_windows)" ]; }
gui_menu_open() {
  gui_click "$1" "$2" "$3"
  gui_until menu_open || gui_fail "no menu opened at $1,$2"
}
# Screen point of entry $1 of the open menu whose left edge is furthest right
# (the innermost sub-menu).
gui_menu_entry_point() {
  gui_menu_windows | sort -n | tail -n1 | awk -v e="$1" '{ dx = $3 < 60 ? int($3 / 2) : 30; printf "%d %d\n", $1 + dx, $2 + 2 + 25 * (e - 1) + 12 }'
}
# Chooses entries: gui_menu_choose 7 8 hovers entry 7 (a sub-menu) and
# clicks entry 8 of the sub-menu that opens.
# The pointer is moved onto an entry and then within it: the first motion
# may only enter the menu's window, the second highlights the entry. The X
# server hands the motions and the click to freeglut in this order.
gui_menu_choose() {
  local n=$# k=0 e x y before end
  for e in "$@"; do
    k=$((k + 1))
    read -r x y < <(gui_menu_entry_point "$e")
    if [ $k -lt $n ]; then
      # A sub-menu opens while the pointer moves over its entry: move until
      # its window is there.
      before=$(gui_menu_windows | wc -l)
      end=$((SECONDS + GUI_PATIENCE))
      while [ "$(gui_menu_windows | wc -l)" -le "$before" ]; do
        [ $SECONDS -le $end ] || gui_fail "sub-menu $e did not open"
        xdotool mousemove "$x" "$y" mousemove "$((x + 2))" "$((y + 1))"
        sleep 0.1
      done
    else
      xdotool mousemove "$x" "$y" mousemove "$((x + 2))" "$((y + 1))" click 1
    fi
  done
  gui_until menu_closed || gui_fail "the menu did not close"
}

# Menu-bar buttons: centre of button k (0 "Select Atoms" ... 6 "Files").
gui_button_xy() { echo "57 $((30 + 15 + 35 * $1 + 12))"; }

gui_check() {
  local what=$1
  shift
  "$@" || gui_fail "$what"
}
