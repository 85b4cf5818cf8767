#!/usr/bin/env bash
# run_script_test.sh - scripts/run.sh (make run) keeps the program folder from run to run: what
# the program wrote stays, a sample file that is missing comes back, and "fresh" (make run-fresh)
# starts again from the sample. The program is a stand-in script that writes into its folder.
# Usage: run_script_test.sh SOURCE_TREE
source "$(dirname "$0")/testlib.sh" "$@"

build="$work/build"
mkdir -p "$build/sample-home/system" "$build/sample-home/fog"
echo "firstTimeFlag=1" > "$build/sample-home/system/grimholt.ini"
echo "sample archive" > "$build/sample-home/enemy.pod"
# The program: with BUILD=1 it builds an archive and writes its settings, as a first session
# with the file manager would.
cat > "$build/grimedit" <<'PROGRAM'
#!/usr/bin/env bash
[ "${BUILD:-}" = 1 ] || exit 0
echo "built" > "$GRIM_HOME/levels.pod"
echo "firstTimeFlag=0" > "$GRIM_HOME/system/grimholt.ini"
PROGRAM
chmod +x "$build/grimedit"

run() { (unset GRIM_HOME; export BUILD=${BUILD:-}; bash "$src/scripts/run.sh" "$build" "$@" > /dev/null); }

home="$build/run-home"
BUILD=1 run || fail "the first run failed"
[ -d "$home/fog" ] || fail "the sample's empty folder was not made"
run || fail "the second run failed"
[ "$(cat "$home/levels.pod" 2>/dev/null)" = "built" ] || fail "the built archive was lost"
grep -q "firstTimeFlag=0" "$home/system/grimholt.ini" || fail "the settings were reset"

rm "$home/enemy.pod"
run || fail "the third run failed"
[ "$(cat "$home/enemy.pod" 2>/dev/null)" = "sample archive" ] || fail "a missing file stayed away"

# run-fresh: only what the sample holds and the program writes.
echo "mine" > "$home/notes.txt"
run fresh || fail "the fresh run failed"
[ -e "$home/notes.txt" ] && fail "run-fresh kept a file of the old folder"

[ "$failures" -eq 0 ] && echo "run.sh keeps the program folder"
exit $((failures > 0))
