# Sourced by the commands in scripts/ and demo/run-demo: one short line on
# standard error for each long step, and the step's whole output in a log
# file that is named when the step fails. Set PROGRESS_QUIET to a non-empty
# value to leave out the lines of steps that succeed.

# step WHAT LOG COMMAND...: runs COMMAND with its output appended to LOG.
step() {
    step_what=$1
    step_log=$2
    shift 2
    mkdir -p "$(dirname "$step_log")"
    [ -n "$PROGRESS_QUIET" ] || printf '%s … ' "$step_what" >&2
    step_start=$(date +%s)
    step_status=0
    "$@" >>"$step_log" 2>&1 </dev/null || step_status=$?
    if [ $step_status -eq 0 ]; then
        [ -n "$PROGRESS_QUIET" ] || echo "done in $(( $(date +%s) - step_start )) s" >&2
        return 0
    fi
    [ -z "$PROGRESS_QUIET" ] || printf '%s … ' "$step_what" >&2
    echo "failed (status $step_status); the whole output is in $step_log" >&2
    return $step_status
}

# note WHAT: a line about a step that has no output of its own to keep.
note() {
    [ -n "$PROGRESS_QUIET" ] || echo "$1 …" >&2
}
