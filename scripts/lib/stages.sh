# Sourced by scripts/test.sh: names the run's stages as they start and, when
# the run ends (passed, failed or interrupted), prints a line per stage with
# its time, then the whole run's.
#   stage NAME   ends the stage before and starts NAME
stage_lines=()
stage_name=""
stage_started=0
run_started=$SECONDS

stage_minutes() { printf '%dm %02ds' $(($1 / 60)) $(($1 % 60)); }

stage_close() {
  [ -n "$stage_name" ] || return 0
  stage_lines+=("$(printf '  %-45s %s  %s' "$stage_name" "$(stage_minutes $((SECONDS - stage_started)))" "$1")")
  stage_name=""
}

stage() {
  stage_close passed
  stage_name=$1
  stage_started=$SECONDS
  echo "== tests: $1"
}

stage_report() {
  local status=$?
  if [ "$status" -eq 0 ]; then stage_close passed; else stage_close "FAILED (exit $status)"; fi
  echo "== stage times"
  [ ${#stage_lines[@]} -eq 0 ] || printf '%s\n' "${stage_lines[@]}"
  printf '  %-45s %s  %s\n' "the whole run" "$(stage_minutes $((SECONDS - run_started)))" \
    "$([ "$status" -eq 0 ] && echo passed || echo "FAILED (exit $status)")"
  return "$status"
}
trap stage_report EXIT
