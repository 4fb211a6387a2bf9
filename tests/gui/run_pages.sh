#!/usr/bin/env bash
# The text pages: keys scroll the page of the focused window, a held FEFF
# input line lights up its atom, the info page and its report menu, the
# column border drags, and Page Down still scrolls while a dialog is open.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
gui_start "$FIXTURES/feffinp/feff85_legacy_example_531atoms.inp"
# Panel 4 (info) from INFO_X, panel 5 (input) from INPUT_X (gui_layout);
# Page Down moves by the rows a panel shows less two.
key_in() { # key_in X Y KEY: the pointer gives the focus
  xdotool mousemove --window "$WID" "$1" "$2" key "$3"
}
first_after() { # first_after PAGE MARK: first visible line drawn after MARK
  gui_wait "^page\t$1\t" "$2" || gui_fail "page $1 not redrawn"
  grep -P "^page\t$1\t" "$TRACE" | tail -n1 | cut -f3
}

count=$(grep -P '^page\t1\t' "$TRACE" | tail -n1 | cut -f5)
[ "$count" -gt 560 ] || gui_fail "input page has only $count lines"
rows=$(grep -P '^page\t1\t' "$TRACE" | tail -n1 | cut -f4)
[ "$rows" -gt 20 ] || gui_fail "the input page shows only $rows rows"
step=$((rows - 2))
m=$(gui_mark); key_in "$MID_X" "$MID_Y" Next
[ "$(first_after 1 "$m")" = $step ] || gui_fail "Page Down in the drawing area: first line $(gui_page_first 1)"
m=$(gui_mark); key_in "$MID_X" "$MID_Y" Down
[ "$(first_after 1 "$m")" = $((step + 1)) ] || gui_fail "Down: first line $(gui_page_first 1)"
m=$(gui_mark); key_in "$MID_X" "$MID_Y" End
[ "$(first_after 1 "$m")" = $((count - rows)) ] || gui_fail "End: first line $(gui_page_first 1)"
m=$(gui_mark); key_in "$MID_X" "$MID_Y" Home
[ "$(first_after 1 "$m")" = 0 ] || gui_fail "Home: first line $(gui_page_first 1)"

# Holding an atom line of the input page reports that atom.
m=$(gui_mark); key_in "$MID_X" "$MID_Y" Next
first_after 1 "$m" >/dev/null
row=$(gui_rows 1 | grep -nP '^\d+\t\d+\t\s+-?\d+\.\d+\s+-?\d+\.\d+\s+-?\d+\.\d+\s+\d+ ' | head -n1 | cut -d: -f1)
[ -n "$row" ] || gui_fail "no atom line in view: $(gui_rows 1 | head -n 30)"
i=$((row - 1))
m=$(gui_mark)
gui_press $((INPUT_X + 50)) $((30 + 17 + 16 * i - 4)) 1   # the panel starts below the 30-pixel bar
gui_wait '^status\t2\tATOM ' "$m" || gui_fail "holding an atom line reports nothing"
gui_wait "^row\t1\t$i\t1\t" "$m" || gui_fail "the held line is not highlighted"
gui_wait '^drawn' "$m" || gui_fail "the structure was not redrawn for the held line"
m=$(gui_mark)
gui_release 1
gui_wait "^row\t1\t$i\t0\t" "$m" || gui_fail "the line stays highlighted after the release"

# Holding a potential line reports the potential (the file's cards, kept
# in the header, put the potentials just below the first screen).
m=$(gui_mark); key_in "$MID_X" "$MID_Y" Home
first_after 1 "$m" >/dev/null
potential_row() { gui_rows 1 | grep -nP '^\d+\t\d+\t    1    29 ' | head -n1 | cut -d: -f1; }
if [ -z "$(potential_row)" ]; then
  m=$(gui_mark); key_in "$MID_X" "$MID_Y" Next
  first_after 1 "$m" >/dev/null
fi
row=$(potential_row)
[ -n "$row" ] || gui_fail "no potential line in view"
i=$((row - 1))
m=$(gui_mark)
gui_press $((INPUT_X + 50)) $((30 + 17 + 16 * i - 4)) 1
gui_wait '^status\t2\tPOTENTIAL 1 : Cu : ' "$m" || gui_fail "holding a potential line: '$(gui_status 2)'"
gui_release 1

# Pick an atom; the info page lists its distances, then its nearest atoms.
read -r ax ay < <(gui_atom_xy 0)
m=$(gui_mark)
gui_click "$ax" "$ay" 3
gui_wait '^row\t0\t\d+\t0\tDistances:$' "$m" || gui_fail "no distances on the info page"
m=$(gui_mark)
gui_menu_open $((INFO_X + 40)) 200 3           # report menu of the info panel
gui_menu_choose 4                 # "Nearest Atoms"
gui_wait '^choose\t22\t4$' "$m" || gui_fail "Nearest Atoms not chosen"
gui_wait '^page\t0\t0\t' "$((GUI_AT + 1))" || gui_fail "info page not redrawn"
gui_rows 0 | grep -q 'Distances:' && gui_fail "info page still lists distances"
m=$(gui_mark)
gui_menu_open $((INFO_X + 40)) 200 3
gui_menu_choose 5 14              # "Nearest Atom Limit " -> "16"
gui_wait '^choose\t26\t14$' "$m" || gui_fail "limit 16 not chosen"
gui_wait '^page\t0\t' "$((GUI_AT + 1))" || gui_fail "info page not redrawn"
gui_wait '^menu\t26\t14\t\* 16 \*$' "$m" || gui_fail "limit 16 not marked"
n0=$(grep -P '^page\t0\t' "$TRACE" | tail -n1 | cut -f5)
[ "$n0" -gt 40 ] || gui_fail "only $n0 nearest-atom lines within 16 A"
m=$(gui_mark); key_in $((INFO_X + 40)) 300 Next
[ "$(first_after 0 "$m")" = $step ] || gui_fail "Page Down over the info panel: first line $(gui_page_first 0)"

# Dragging the border of the input panel 50 pixels to the left widens it
# at the cost of the info panel; the drawing area keeps its width.
m=$(gui_mark)
gui_press $((INPUT_X + 2)) 300 1
gui_move $((INPUT_X - 48)) 300
# Each move is taken from the grab point in the panel, which moves with the
# border: release only once the panel has followed.
gui_wait "^panel\t5\t$((INPUT_W + 50))\t$AH$" "$m" || gui_fail "input panel not widened: $(grep -P '^panel\t5' "$TRACE" | tail -n1)"
gui_wait "^panel\t4\t$((INFO_W - 50))\t$AH$" "$m" || gui_fail "info panel did not give the room: $(grep -P '^panel\t4' "$TRACE" | tail -n1)"
gui_release 1
# A key after the release: the input panel drawn for it shows the border
# where the release left it.
m=$(gui_mark); key_in $((INPUT_X + 50)) 300 Up
gui_wait '^page\t1\t' "$m" || gui_fail "input panel not redrawn"
w=$(head -n "$GUI_AT" "$TRACE" | grep -P '^panel\t5\t' | tail -n1 | cut -f3)
[ "$w" = $((INPUT_W + 50)) ] || gui_fail "the release moved the border again: width $w"

# With the quit confirmation open, arrows go to the box, Page Down scrolls.
read -r fx fy < <(gui_button_xy 6)
gui_menu_open "$fx" "$fy" 1
gui_menu_choose 10
gui_wait '^dialog\topen\t' 1 || gui_fail "no dialog"
before=$(gui_page_first 1)
m=$(gui_mark); key_in "$MID_X" "$MID_Y" Next
[ "$(first_after 1 "$m")" = $((before + step)) ] || gui_fail "Page Down with a dialog open: $(gui_page_first 1)"
gui_alive || gui_fail "velmora ended"
echo "pages: ok"
