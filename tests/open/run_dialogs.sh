#!/usr/bin/env bash
# velmora_open driven as velmora drives it: commands into its standard input,
# its dialogs answered with real X events (xdotool) on a private Xvfb, and
# the exact answer lines checked.
#   bash run_dialogs.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
bin=$build/tools/open/velmora_open
[ -x "$bin" ] || { echo "missing $bin"; exit 1; }
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "missing $tool"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
open_pid=
cleanup() {
  [ -n "$open_pid" ] && kill "$open_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and tells it.
# It writes the number once it takes clients.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb_pid=$!
until [ -s "$work/display" ]; do
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start"; exit 1; }
  sleep 0.1
done
export DISPLAY=:$(head -1 "$work/display")
# No session bus here: keep the toolkit's settings in memory.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
# In a sanitizer build the toolkit's own allocations, never freed, are not
# ours to report.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

start_open() {
  rm -f "$work/in" "$work/out" "$work/err"
  mkfifo "$work/in"
  : >"$work/out"
  # Appending, so that emptying the file between checks leaves no hole.
  VELMORA_OPEN_TRACE=1 "$bin" <"$work/in" >>"$work/out" 2>"$work/err" &
  open_pid=$!
  exec 3>"$work/in"
}

send() { printf '%s\n' "$@" >&3; }

# Waits are for events (a window, an answer line, the program's end); the
# limit is only a guard against a hang, never what decides a check on a
# slow machine.
patience=${VELMORA_GUI_PATIENCE:-1200}

# Id of the window whose title is exactly $1, once it is shown.
wait_window() {
  local id end=$((SECONDS + patience))
  while [ $SECONDS -le $end ]; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$open_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits until standard output holds $1 lines.
wait_lines() {
  local end=$((SECONDS + patience))
  while [ $SECONDS -le $end ]; do
    [ "$(wc -l <"$work/out")" -ge "$1" ] && return 0
    kill -0 "$open_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits until velmora_open has ended.
wait_ended() {
  local end=$((SECONDS + patience))
  while kill -0 "$open_pid" 2>/dev/null; do
    [ $SECONDS -le $end ] || return 1
    sleep 0.1
  done
}

# Waits until the window $1 has the keyboard focus: a chooser takes it
# only once it has finished mapping.
wait_focus() {
  local end=$((SECONDS + patience))
  while [ "$(xdotool getwindowfocus 2>/dev/null)" != "$1" ]; do
    [ $SECONDS -le $end ] || return 1
    kill -0 "$open_pid" 2>/dev/null || return 1
    xdotool windowfocus "$1" 2>/dev/null
    sleep 0.1
  done
}

# How many presses of the key $1 the chooser has handled to the end.
keys_handled() { grep -cxF "$(printf 'key\t%s' "${1##*+}")" "$work/err"; }

# Presses $2 in window $1 until the command $3... succeeds. The name entry
# completes what was typed from the folder listing it loads, and a key
# pressed before that has settled is swallowed: the key is pressed again, at
# growing gaps, while the window still holds the focus, and only once every
# earlier press has been handled (a press that is merely slow must not be
# followed by a second one acting on the dialog the first one left).
press_key_until() {
  local id=$1 key=$2 gap=1 next end=$((SECONDS + patience)) base sent=1
  shift 2
  base=$(keys_handled "$key")
  xdotool key "$key"
  next=$((SECONDS + gap))
  until "$@"; do
    [ $SECONDS -le $end ] || return 1
    kill -0 "$open_pid" 2>/dev/null || return 1
    if [ $SECONDS -ge $next ] && [ "$(keys_handled "$key")" -ge $((base + sent)) ] &&
       [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ]; then
      "$@" && break
      xdotool key "$key"
      sent=$((sent + 1))
      gap=$((gap * 2))
      next=$((SECONDS + gap))
    fi
    sleep 0.1
  done
}

shown() { xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1"; }
# $1 answer lines have come, or window $2 is gone.
answered() { [ "$(wc -l <"$work/out")" -ge "$1" ] || ! shown "$2"; }
# A window other than $1 (a message) is shown.
message_shown() { xdotool search --onlyvisible --classname . 2>/dev/null | grep -vqx "$1"; }
# The chooser says it took the pattern $1 as its filter.
filter_taken() { grep -qxF "$(printf 'filter\t%s' "$1")" "$work/err"; }

# Presses $2 in window $1 until $3 answer lines have come or it is gone.
press_until() { press_key_until "$1" "$2" answered "$3" "$1"; }

# Presses $2 in window $1 until a message is shown; prints its id.
press_until_message() {
  press_key_until "$1" "$2" message_shown "$1" || return 1
  xdotool search --onlyvisible --classname . 2>/dev/null | grep -vx "$1" | head -1
}

# Presses Return in window $1 until the chooser took the pattern $2.
press_until_filter() { press_key_until "$1" Return filter_taken "$2"; }

# Waits until window $1 is no longer shown.
wait_gone() {
  local end=$((SECONDS + patience))
  while shown "$1"; do
    [ $SECONDS -le $end ] || return 1
    sleep 0.1
  done
}

# Keys into the window: focus it, type text (may be empty), press a key.
keys_to() {
  local id=$1 text=$2 key=$3
  wait_focus "$id"
  [ -n "$text" ] && xdotool type --delay 15 "$text"
  xdotool key "$key"
}

# As keys_to, for the key that answers: pressed until $4 answer lines came.
answer_with() {
  local id=$1 text=$2 key=$3 lines=$4
  wait_focus "$id"
  [ -n "$text" ] && xdotool type --delay 15 "$text"
  press_until "$id" "$key" "$lines"
}

expect_out() {
  local name=$1 expected=$2
  local lines
  lines=$(printf '%s' "$expected" | grep -c '')
  wait_lines "$lines" || true
  local got
  got=$(cat "$work/out")
  [ "$got" == "$expected" ] || fail "$name: expected [$expected] got [$got]"
  : >"$work/out"
}

# A window that has appeared takes keys once it holds the focus.
settle() { wait_focus "$w"; }

mkdir -p "$work/data"
echo "TITLE a" >"$work/data/a.inp"
echo "existing" >"$work/data/model.inp"

start_open

# Save Text File with no argument: the name typed without extension gets .txt.
send "savetext  "
if w=$(wait_window "Save Text File"); then
  answer_with "$w" "$work/data/report" Return 2
  expect_out "savetext" "back
\$file $work/data/report"'.txt'
else
  fail "no Save Text File dialog"
fi

# Save into a folder that does not exist: refused, the dialog stays.
send "savetext  "
if w=$(wait_window "Save Text File"); then
  settle
  xdotool type --delay 15 "$work/no-such-folder/x.txt"
  if m=$(press_until_message "$w" Return); then
    [ -s "$work/out" ] && fail "save into a missing folder answered: $(cat "$work/out")"
    # Escape closes the message, then the dialog.
    xdotool key Escape
    wait_gone "$m"
  else
    fail "no message for a missing folder"
  fi
  answer_with "$w" "" Escape 1
  expect_out "savetext missing folder" '$cancel'
else
  fail "no Save Text File dialog"
fi

# A path longer than an answer carries (1,023 characters) is refused with a
# message, never answered cut short as another name: the folder (setdir)
# and the proposed name, which runs through folders of its own, make 1,060.
long_dir=$work/long/$(printf 'a%.0s' $(seq 200))/$(printf 'b%.0s' $(seq 200))
long_name=$(printf 'c%.0s' $(seq 200))/$(printf 'd%.0s' $(seq 200))/$(printf 'e%.0s' $(seq 200))
mkdir -p "$long_dir/$long_name"
long_name=$long_name/$(printf 'f%.0s' $(seq $((1060 - ${#long_dir} - ${#long_name} - 2))))
send "setdir $long_dir" "saveinp $long_name"
message_or_answer() { message_shown "$1" || [ -s "$work/out" ]; }
if w=$(wait_window "Save INP File"); then
  settle
  press_key_until "$w" Return message_or_answer "$w"
  if [ -s "$work/out" ]; then
    fail "an over-long path was answered: $(cut -c1-80 "$work/out")"
    : >"$work/out"
  else
    m=$(xdotool search --onlyvisible --classname . 2>/dev/null | grep -vx "$w" | head -1)
    xdotool key Escape
    wait_gone "$m"
    answer_with "$w" "" Escape 1
    expect_out "saveinp over-long path" '$cancel'
  fi
else
  fail "no Save INP File dialog for the over-long path"
fi

# setdir is not answered; the proposed name then lies in that folder, and
# the existing file is replaced only after a yes.
send "setdir $work/data" "saveinp model.inp"
if w=$(wait_window "Save INP File"); then
  settle
  keys_to "$w" "" Return
  if c=$(wait_window "Confirm Save As"); then
    settle
    keys_to "$c" "" Escape # no: back in the chooser
    wait_gone "$c"
    [ -s "$work/out" ] && fail "answered before the replace question was settled"
    keys_to "$w" "" Return
    c=$(wait_window "Confirm Save As") && answer_with "$c" "" Return 2
  else
    fail "no replace question"
  fi
  expect_out "saveinp replace" "back
\$file $work/data/model.inp"
else
  fail "no Save INP File dialog"
fi

# Open INP File: an existing file is answered; a missing one is refused.
send "openinp  "
if w=$(wait_window "Open INP File"); then
  settle
  xdotool type --delay 15 "$work/data/missing.inp"
  if m=$(press_until_message "$w" Return); then
    [ -s "$work/out" ] && fail "missing file answered: $(cat "$work/out")"
    xdotool key Escape # the message
    wait_gone "$m"
  else
    fail "no message for a missing file"
  fi
  keys_to "$w" "" ctrl+l
  xdotool key ctrl+a
  xdotool type --delay 15 "$work/data/a.inp"
  press_until "$w" Return 1
  expect_out "openinp" "\$file $work/data/a.inp"
else
  fail "no Open INP File dialog"
fi

# A pattern typed into the data kind's Open dialog becomes its "Typed Pattern"
# filter and stays for the next one: that dialog then lists only a.chi, and
# Return opens it.
mkdir -p "$work/exafs"
echo "1 2" >"$work/exafs/a.chi"
echo "1 2" >"$work/exafs/b.exf"
send "setdir $work/exafs" "opendata  "
if w=$(wait_window "Open EXAFS Data File"); then
  settle
  keys_to "$w" "" ctrl+l
  xdotool type --delay 15 '*.chi'
  press_until_filter "$w" '*.chi' || fail "the pattern did not become the filter"
  [ -s "$work/out" ] && fail "a pattern was answered: $(cat "$work/out")"
  answer_with "$w" "" Escape 1
  expect_out "opendata pattern" '$cancel'
  send "opendata  "
  if w=$(wait_window "Open EXAFS Data File"); then
    answer_with "$w" "" Return 1
    expect_out "opendata kept pattern" "\$file $work/exafs/a.chi"
  else
    fail "no second Open EXAFS Data File dialog"
  fi
else
  fail "no Open EXAFS Data File dialog"
fi

# Filters match names in either case: the INP filter lists MODEL.INP, and
# Return opens it.
mkdir -p "$work/upper"
echo "TITLE b" >"$work/upper/MODEL.INP"
echo "notes" >"$work/upper/notes.txt"
send "setdir $work/upper" "openinp  "
if w=$(wait_window "Open INP File"); then
  answer_with "$w" "" Return 1
  expect_out "openinp upper-case name" "\$file $work/upper/MODEL.INP"
  # Without an answer the dialog is still up: close it and drop its cancel.
  if xdotool search --onlyvisible --name "^Open INP File\$" >/dev/null 2>&1; then
    keys_to "$w" "" Escape
    wait_lines 1
    : >"$work/out"
  fi
else
  fail "no Open INP File dialog for the upper-case name"
fi

# Two commands in one write: each dialog in turn, each answered on closing.
printf 'opendatafit \nopentext \n' >&3
if w=$(wait_window "Open EXAFS and Fit File"); then
  answer_with "$w" "" Escape 1
  expect_out "opendatafit cancel" '$cancel'
else
  fail "no Open EXAFS and Fit File dialog"
fi
if w=$(wait_window "Open Text File"); then
  answer_with "$w" "" Escape 1
  expect_out "opentext cancel" '$cancel'
else
  fail "no Open Text File dialog"
fi

# exit: ends at once without a word.
send "exit"
if ! wait_ended; then
  fail "exit did not end the program"
else
  wait "$open_pid"; rc=$?
  [ $rc -eq 0 ] || fail "exit status $rc"
fi
[ -s "$work/out" ] && fail "output after exit: $(cat "$work/out")"
exec 3>&-
open_pid=

# Standard input closed without exit: ends with status 0.
start_open
exec 3>&-
if ! wait_ended; then
  fail "closed input did not end the program"
else
  wait "$open_pid" || fail "closed input: status $?"
fi
open_pid=

# No display: every dialog is answered as cancelled, one line on stderr.
out=$(printf 'savetext  \nopeninp \nsetdir /tmp\nexit\n' | DISPLAY= WAYLAND_DISPLAY= timeout "$patience" "$bin" 2>"$work/err")
[ "$out" == '$cancel
$cancel' ] || fail "no display: got [$out]"
[ "$(grep -c '' "$work/err")" -eq 1 ] || fail "no display: stderr [$(cat "$work/err")]"

[ $failures -eq 0 ] && echo "velmora_open dialogs: all passed"
exit $((failures > 0))
