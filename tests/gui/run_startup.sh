#!/usr/bin/env bash
# Start-up: the window, its bars, buttons and FEFF input page, the model on
# black; an unknown file type; no display at all.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"

# Without a display: one clear line and status 1.
msg=$(env -u DISPLAY "$VELMORA" "$SRC/examples/zn_imidazole.inp" 2>&1)
rc=$?
[ $rc -eq 1 ] || gui_fail "no display: exit status $rc"
[ "$(printf '%s\n' "$msg" | wc -l)" -eq 1 ] || gui_fail "no display: more than one line: $msg"
case "$msg" in *"cannot open display"*xvfb-run*) ;; *) gui_fail "no display: $msg" ;; esac
# A display that does not answer: the same.
msg=$(DISPLAY=:$((5000 + RANDOM % 1000)) "$VELMORA" "$SRC/examples/zn_imidazole.inp" 2>&1)
rc=$?
[ $rc -eq 1 ] && [ "$(printf '%s\n' "$msg" | wc -l)" -eq 1 ] || gui_fail "dead display: status $rc: $msg"
case "$msg" in *"cannot open display"*xvfb-run*) ;; *) gui_fail "dead display: $msg" ;; esac

cp "$SRC/examples/zn_imidazole.inp" "$SCRATCH/zn.inp"
cd "$SCRATCH"
gui_start zn.inp
# Three quarters of the 1280 x 1024 screen across, centred, 30 from the
# top, as tall as the plot window below it leaves (see run_layout).
[ "$WW" = 960 ] && [ "$WH" = 654 ] || gui_fail "window is ${WW}x$WH"
[ "$WX" = 160 ] && [ "$WY" = 30 ] || gui_fail "window at $WX,$WY"
# The text columns start wider than the old 150 pixels: the FEFF input's
# atom lines fit (a third of the window), the information column beside it.
[ "$INPUT_W" = 320 ] && [ "$INFO_W" -gt 150 ] && [ "$INFO_W" -le 320 ] ||
  gui_fail "columns: information $INFO_W, input $INPUT_W"
[ $((PIC_X + AW + INFO_W + INPUT_W)) = "$WW" ] && [ $((PIC_Y + AH + 30)) = "$WH" ] ||
  gui_fail "layout does not fill the window: $(grep -P '^layout\t' "$TRACE" | tail -n1)"

[ "$(gui_status 0)" = "File = zn.inp   " ] || gui_fail "file line: '$(gui_status 0)'"
case "$(gui_status 1)" in "Select Atoms | Potential = "*" | Group = None") ;;
  *) gui_fail "mode line: '$(gui_status 1)'" ;; esac
case "$(gui_status 3)" in "Euler Angles = 0.00  0.00  -0.00  |  Translate = 0.000A  0.000A  0.000A ") ;;
  *) gui_fail "view line: '$(gui_status 3)'" ;; esac
[ -z "$(gui_status 2)" ] || gui_fail "selection line not empty"
gui_rows 1 | head -n1 | grep -qP '^0\t0\tTITLE ' || gui_fail "input page does not start with the title"
gui_rows 1 | grep -qP '\tPOTENTIALS$' || gui_fail "input page has no POTENTIALS card"
for label in "Select Atoms" "Length" "Edit" "Undo|Redo" " Run FEFF" "Plot EXAFS" "Files"; do
  grep -qP "^button\t\d+\t1\t\Q$label\E$" "$TRACE" || gui_fail "no button '$label'"
done

# The model in colour on black.
gui_shot "$SCRATCH/start.png"
cp "$SCRATCH/start.png" "$ARTIFACTS/startup.png"
bg=$(gui_pixel "$SCRATCH/start.png" $((PIC_X + AW - 10)) $((PIC_Y + AH - 10)))
gui_colour_near "$bg" "0,0,0" 5 || gui_fail "background in the picture's corner is $bg"
read -r ax ay < <(gui_atom_xy 0)
zn=$(gui_pixel "$SCRATCH/start.png" "$ax" "$ay")
gui_colour_near "$zn" "0,0,0" 30 && gui_fail "no atom drawn at $ax,$ay ($zn)"
gui_stop

# A file whose type cannot be told opens no window: one line on stderr and
# status 1, as without a display.
echo "not a structure" >notes.txt
"$VELMORA" notes.txt >/dev/null 2>notes.stderr
[ $? -eq 1 ] || gui_fail "unknown type: exit status is not 1"
[ "$(wc -l <notes.stderr)" -eq 1 ] || gui_fail "unknown type: stderr is not one line: $(cat notes.stderr)"
grep -q "notes.txt" notes.stderr || gui_fail "unknown type: stderr does not name the file"
echo "startup: ok"
