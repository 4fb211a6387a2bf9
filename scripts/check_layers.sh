#!/usr/bin/env bash
# Checks that every #include "..." of the program's own code points down the
# layer table (or within its own folder). Exit status 1 and one line per
# offending include otherwise.
#
# Layer table, lowest first. A folder may include its own files and any
# folder of a lower layer; folders that share a layer do not include each
# other. The OpenGL layer (gl/, whose files are named *_gl.cpp and *_gl.h,
# and shell/main.cpp) may include everything; no other folder holds a file
# of that layer. tools/ may include base/ and layers 1-4 only. The build
# refuses an include up the table as well (each layer's library sees only
# the folders below it); this check also covers neighbours and tools/.
#   0 base
#   1 model
#   2 text
#   3 files
#   4 view process plot
#   5 edit
#   6 shell
#   7 gl (the OpenGL layer), shell/main.cpp
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

# Sets layer to the layer of folder $1 (-1: not one of the program's).
# No subshells: the check forks nothing per file, so it stays quick on a
# busy machine.
layer_of() {
  case "$1" in
    base) layer=0 ;;
    model) layer=1 ;;
    text) layer=2 ;;
    files) layer=3 ;;
    view|process|plot) layer=4 ;;
    edit) layer=5 ;;
    shell) layer=6 ;;
    gl) layer=7 ;;
    tools) layer=4 ;;
    *) layer=-1 ;;
  esac
}

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)"'
status=0
checked=0
while IFS= read -r file; do
  dir=${file%%/*}
  base=${file##*/}
  gl=0
  [ "$dir" = gl ] && gl=1
  case "$base" in
    *_gl.cpp | *_gl.h)
      if [ "$gl" -eq 0 ]; then
        echo "layers: $file belongs to the OpenGL layer, in gl/"
        status=1
      fi
      ;;
  esac
  [ "$file" = shell/main.cpp ] && gl=1
  layer_of "$dir"
  mine=$layer
  while IFS= read -r line || [ -n "$line" ]; do
    [[ $line =~ $include_re ]] || continue
    inc=${BASH_REMATCH[1]}
    target=${inc%%/*}
    [ "$target" = "$inc" ] && continue  # a header beside the file
    layer_of "$target"
    theirs=$layer
    [ "$theirs" -lt 0 ] && continue     # not one of the program's folders
    checked=$((checked + 1))
    [ "$gl" -eq 1 ] && continue
    [ "$target" = "$dir" ] && continue
    if [ "$dir" = tools ]; then
      # tools/NAME/... may include its own files, base/ and layers 1-4.
      [ "$theirs" -le 4 ] && [ "$target" != tools ] && continue
      case "$inc" in tools/*) continue ;; esac
    fi
    if [ "$theirs" -ge "$mine" ]; then
      echo "layers: $file includes $inc (layer $theirs from layer $mine)"
      status=1
    fi
  done < "$file"
done < <(find base model text files view process plot edit shell gl tools -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)

if [ "$status" -eq 0 ]; then
  echo "layers: $checked includes checked, all point down"
fi
exit $status
