# Shared by the scripts (sourced): the compiler launcher and the stage lines with their durations.

# ccache as the compiler launcher when it is installed; an empty list otherwise.
ks6_launcher=()
if command -v ccache >/dev/null 2>&1; then
  ks6_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# stage NAME: prints "== NAME" and, at the next stage or at the end (stage_end), how long the last took.
ks6_stage_name=""
ks6_stage_start=$SECONDS
stage_end() {
  if [ -n "$ks6_stage_name" ]; then
    echo "   ($ks6_stage_name: $((SECONDS - ks6_stage_start)) s)"
  fi
  ks6_stage_name=""
}
stage() {
  stage_end
  ks6_stage_name=$1
  ks6_stage_start=$SECONDS
  echo "== $1"
}

# quietly LOG COMMAND...: runs COMMAND with its output in LOG, and shows the end of LOG if it fails.
quietly() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "failed: $* (the whole output is in $log)" >&2
    return 1
  fi
}
