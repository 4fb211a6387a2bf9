# What the command-line tests share: the build and source folders from
# their arguments, the fixtures, a scratch folder removed at the end, and
# fail(), which records a failure and goes on.
#   . lib.sh BUILD_DIR SOURCE_DIR
build=$1
source=$2
fixtures=$source/tests/fixtures
velmora=$build/velmora
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
