#!/usr/bin/env bash
# Both windows in sight: on a 1280 x 1024 and a 1366 x 768 screen the plot
# window and the structure window open with no pixel of one under the
# other, each wholly on the screen.
. "$(dirname "$0")/lib.sh"
build=$1 source=$2

for screen in 1280x1024 1366x768; do
  export GUI_SCREEN=$screen
  gui_init "$build" "$source"
  gui_start "$SRC/examples/zn_imidazole.inp"
  gui_wait '^drawn\tplot\t' 1 || gui_fail "$screen: the plot was not drawn"
  PWID=$(xdotool search --name '^plot velmora$' | head -n1)
  [ -n "$PWID" ] || gui_fail "$screen: no window titled plot velmora"
  eval "$(xdotool getwindowgeometry --shell "$PWID")"
  px=$X py=$Y pw=$WIDTH ph=$HEIGHT
  sw=${screen%x*} sh=${screen#*x}
  for w in "$WX $WY $WW $WH structure" "$px $py $pw $ph plot"; do
    read -r x y width height name <<<"$w"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + width)) -le "$sw" ] && [ $((y + height)) -le "$sh" ] ||
      gui_fail "$screen: the $name window ${width}x$height+$x+$y is not wholly on the screen"
  done
  if [ $((WX + WW)) -gt "$px" ] && [ $((px + pw)) -gt "$WX" ] &&
     [ $((WY + WH)) -gt "$py" ] && [ $((py + ph)) -gt "$WY" ]; then
    gui_fail "$screen: the plot window ${pw}x$ph+$px+$py overlaps the structure window ${WW}x$WH+$WX+$WY"
  fi
  gui_shot "$SCRATCH/layout.png"
  cp "$SCRATCH/layout.png" "$ARTIFACTS/layout_$screen.png"
  gui_stop
  gui_cleanup
  trap - EXIT
done
echo "run_layout: both windows in sight on both screens"
