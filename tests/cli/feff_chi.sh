# What FEFF computes from a FEFF input read and saved by velmora without an
# edit: feff8l runs on the original file and on the saved text, each in a
# folder of its own (feff8l reads feff.inp where it runs), and the two
# chi(k) must agree within 1e-4 of max|chi|. Sourced by the run_feff_chi*
# scripts after lib.sh, with the fixtures to run in $@; they run side by
# side, $VELMORA_TEST_JOBS (default 3) at a time. A fixture from which
# feff8l makes no chi.dat (an input for a later FEFF, another dialect, a
# XANES-only run) is skipped with the reason.
feff=${VELMORA_TEST_FEFF:-feff8l}
command -v "$feff" >/dev/null || { echo "SKIP: $feff is not installed"; exit 0; }

# has_points FILE: chi.dat holds at least one point
has_points() { [ -f "$1" ] && grep -qv '^#' "$1"; }

# run_one FIXTURE: one line "FIXTURE ok|SKIP|FAIL text"
run_one() {
  local input=$1 name
  name=$(basename "$input" .inp)
  local dir=$work/$name
  mkdir -p "$dir/original" "$dir/saved"
  cp "$input" "$dir/original/feff.inp"
  if ! "$velmora" "-save=$dir/saved/feff.inp" "$input" >"$dir/save.out" 2>&1; then
    echo "$name FAIL velmora could not save it: $(tail -n 1 "$dir/save.out")"
    return
  fi
  (cd "$dir/original" && "$feff" >log 2>&1) &
  (cd "$dir/saved" && "$feff" >log 2>&1) &
  wait
  if ! has_points "$dir/original/chi.dat"; then
    local why
    why=$(grep -m 1 -iE 'error|fatal' "$dir/original/log" | tr -s ' ')
    echo "$name SKIP feff8l computes no chi(k) from the original${why:+:$why}"
    return
  fi
  if ! has_points "$dir/saved/chi.dat"; then
    echo "$name FAIL no chi.dat from the saved text: $(tail -n 2 "$dir/saved/log" | tr -s ' ' | tr '\n' ' ')"
    return
  fi
  # chi.dat: comment lines start with '#'; columns k, chi, mag, phase.
  local verdict
  verdict=$(awk '
    FNR == 1 { file++ }
    /^#/ || NF < 2 { next }
    file == 1 { k1[++n1] = $1; c1[n1] = $2; next }
    { k2[++n2] = $1; c2[n2] = $2 }
    END {
      if (n1 != n2 || n1 == 0) { printf "FAIL %d points against %d", n1, n2; exit }
      for (i = 1; i <= n1; i++) {
        if (k1[i] != k2[i]) { printf "FAIL k grid differs at point %d", i; exit }
        a = c1[i] < 0 ? -c1[i] : c1[i]; if (a > top) top = a
        d = c1[i] - c2[i]; if (d < 0) d = -d; if (d > diff) diff = d
      }
      r = top > 0 ? diff / top : diff
      printf "%s max|dchi|/max|chi| = %.3g", (r <= 1e-4 ? "ok" : "FAIL"), r
    }' "$dir/original/chi.dat" "$dir/saved/chi.dat")
  echo "$name $verdict"
}
export -f run_one has_points
export velmora work feff

printf '%s\n' "$@" | xargs -P "${VELMORA_TEST_JOBS:-3}" -I{} bash -c 'run_one "$1"' _ {} >"$work/results.txt"
sort "$work/results.txt"
grep -q ' FAIL' "$work/results.txt" && failed=1
[ -s "$work/results.txt" ] || fail "no fixture ran"
