#!/usr/bin/env bash
# The impostor picture and the fixed-function picture show the same thing.
# velmora draws a protein in "Ball and Stick" once on each path (the trace
# names the path; VELMORA_GL=fixed forces the fixed one), and at the window
# positions of sampled atoms the two screenshots agree in colour (within a
# pixel, as polygons and exact spheres part only at outlines).
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"
pdb=$FIXTURES/pdb/2dsx_rubredoxin_FeCys4.pdb
for path in impostor fixed; do
  if [ $path = fixed ]; then export VELMORA_GL=fixed; else unset VELMORA_GL; fi
  gui_start "$pdb"
  grep -qP "^render\t$path$" "$TRACE" || gui_fail "the trace does not name the $path path: $(grep -P '^render\t' "$TRACE")"
  gui_shot "$path.png"
  cp "$path.png" "$ARTIFACTS/render_paths_$path.png"
  # Window-relative pixels as "x y rrggbb".
  convert "$path.png" -crop "${WW}x${WH}+${WX}+${WY}" +repage txt:- |
    awk 'NR > 1 { split($1, p, /[,:]/); for (i = 2; i <= NF; i++) if ($i ~ /^#/) { print p[1], p[2], substr($i, 2, 6); break } }' \
      >"$path.txt"
  # Every atom's last drawn position: "index x y".
  awk -F'\t' '$1 == "atom" { x[$2] = int($3 + 0.5); y[$2] = int($4 + 0.5) } END { for (i in x) print i, x[i], y[i] }' \
    "$TRACE" | sort -n >"$path.atoms"
  gui_stop
done
unset VELMORA_GL
cmp -s impostor.atoms fixed.atoms || gui_fail "the atoms are not in the same places on both paths"
[ "$(wc -l <impostor.atoms)" -gt 300 ] || gui_fail "too few atoms drawn"
# Every fifth atom: its centre's colour on the impostor path must be within
# 40 on every channel of a colour within one pixel of it on the fixed path.
awk -v tol=40 '
  function hex(s) { return index("0123456789abcdef", tolower(s)) - 1 }
  function channel(c, k) { return hex(substr(c, 2 * k - 1, 1)) * 16 + hex(substr(c, 2 * k, 1)) }
  function near(a, b,   k, d) {
    for (k = 1; k <= 3; k++) { d = channel(a, k) - channel(b, k); if (d > tol || d < -tol) return 0 }
    return 1
  }
  FILENAME == "impostor.atoms" { if (NR % 5 == 0) { sx[++n] = $2; sy[n] = $3 } next }
  FILENAME == "impostor.txt" { imp[$1 " " $2] = $3; next }
  FILENAME == "fixed.txt" { fix[$1 " " $2] = $3; next }
  END {
    for (s = 1; s <= n; s++) {
      c = imp[sx[s] " " sy[s]]
      if (c == "") continue
      samples++
      if (c != "000000") lit++
      ok = 0
      for (dx = -1; dx <= 1 && !ok; dx++) for (dy = -1; dy <= 1 && !ok; dy++) {
        f = fix[(sx[s] + dx) " " (sy[s] + dy)]
        if (f != "" && near(c, f)) ok = 1
      }
      if (!ok) { bad++; print "atom at " sx[s] "," sy[s] ": impostor " c " fixed " fix[sx[s] " " sy[s]] > "/dev/stderr" }
    }
    printf "samples=%d lit=%d differing=%d\n", samples, lit, bad
    exit (samples > 50 && lit > samples / 2 && bad <= samples / 20) ? 0 : 1
  }' impostor.atoms impostor.txt fixed.txt >compare.txt 2>compare.err ||
  gui_fail "the pictures differ: $(cat compare.txt) $(head -n 5 compare.err)"
echo "render_paths: ok ($(cat compare.txt))"
