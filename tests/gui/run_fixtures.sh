#!/usr/bin/env bash
# Every PDB and FEFF input file of the shared fixtures opens in the window
# without a crash: the structure, the bars and the input page are drawn and
# the program keeps running. Four files are open at a time.
. "$(dirname "$0")/lib.sh"
gui_init "$1" "$2"
cd "$SCRATCH"

# Largest first, so that the long ones overlap with the many small ones.
files=()
while IFS= read -r f; do
  case "$f" in *.pdb | *.ent | *.inp) files+=("$f") ;; esac
done < <(ls -S "$FIXTURES"/pdb/* "$FIXTURES"/feffinp/*)
[ ${#files[@]} -ge 30 ] || gui_fail "only ${#files[@]} fixture files found in $FIXTURES"

# check_one INDEX FILE: exits non-zero with a message on failure.
check_one() {
  local k=$1 f=$2 trace="$SCRATCH/trace_$1.txt" out="$SCRATCH/out_$1.txt" pid end
  local args=("$f")
  case "$f" in *.ent) args=(-pdb "$f") ;; esac
  VELMORA_TRACE=$trace "$VELMORA" "${args[@]}" >"$out" 2>&1 &
  pid=$!
  end=$((SECONDS + 240))
  while [ $SECONDS -le $end ]; do
    if ! kill -0 $pid 2>/dev/null; then
      wait $pid
      echo "$(basename "$f"): ended with status $? before it was drawn: $(tail -n 3 "$out")"
      return 1
    fi
    if [ -f "$trace" ] && grep -qP '^drawn\tstructure' "$trace" && grep -qP '^status\t0\tFile = ' "$trace" &&
      grep -qP '^row\t1\t0\t' "$trace"; then
      break
    fi
    sleep 0.2
  done
  if [ $SECONDS -gt $end ]; then
    kill $pid 2>/dev/null
    echo "$(basename "$f"): not drawn within 240 s"
    return 1
  fi
  sleep 1
  if ! kill -0 $pid 2>/dev/null; then
    wait $pid
    echo "$(basename "$f"): ended with status $? after it was drawn"
    return 1
  fi
  kill $pid
  wait $pid 2>/dev/null
  echo "$(basename "$f"): ok ($(grep -cP '^atom\t' "$trace") atom positions traced)"
  return 0
}

failed=0
running=0
for k in "${!files[@]}"; do
  check_one "$k" "${files[k]}" >"$SCRATCH/result_$k.txt" &
  running=$((running + 1))
  if [ $running -ge 4 ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
cat "$SCRATCH"/result_*.txt
[ $failed -eq 0 ] || gui_fail "some fixture files did not open"
echo "fixtures: ok"
