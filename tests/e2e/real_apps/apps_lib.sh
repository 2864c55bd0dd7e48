# Helpers for the tests against real desktop applications (one application per test, one
# session each). Source after the harness and the programs' libraries.
#
# These applications take seconds to start on a loaded machine: waits for them get a deadline
# of their own (E2E_APP_DEADLINE, 90 s), every other wait the harness's.

app_deadline=${E2E_APP_DEADLINE:-90}
quillpick_log="$e2e_temp_dir/quillpick.log"

# Settings, profiles and caches of the applications stay in a home of the test's own. Helpers
# an application started (a KDE application's launcher) may still write there while the test
# ends; they end with the session, and the home is removed as far as it can be.
app_home=$(mktemp -d "${TMPDIR:-/tmp}/e2e-app-home.XXXXXX")
trap 'e2e_cleanup; rm -rf "$app_home" 2>/dev/null || true' EXIT
export HOME="$app_home" XDG_CONFIG_HOME="$app_home/.config"
export XDG_CACHE_HOME="$app_home/.cache" XDG_DATA_HOME="$app_home/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
export LC_ALL=C.UTF-8

# e2e_wait_until with the applications' deadline.
app_wait_until() {
  local e2e_deadline=$app_deadline
  e2e_wait_until "$@"
}

active_window_name() { xdotool getactivewindow getwindowname 2>/dev/null; }
active_window_name_is() { [[ "$(active_window_name)" == "$1" ]]; }
# shellcheck disable=SC2053 # a pattern on purpose
active_window_name_matches() { [[ "$(active_window_name)" == $1 ]]; }

# Starts COMMAND... in the background (its output in $e2e_temp_dir/app.log) and waits until a
# window whose name matches the pattern TITLE is the active one. Sets APP_PID.
start_app() {
  local title=$1
  shift
  "$@" >"$e2e_temp_dir/app.log" 2>&1 &
  APP_PID=$!
  e2e_cleanup_pids+=("$APP_PID")
  app_wait_until "the window '$title' to be active" active_window_name_matches "$title"
}

# The selection read by quillpick: ANSWER holds its answer line, the log is $quillpick_log.
read_selection() {
  ANSWER=$("$quillpick_bin" get-selection 2>"$quillpick_log") ||
    e2e_fail "quillpick exited with status $? (log: $(cat "$quillpick_log"))"
}

# Fails unless ANSWER is a success with exactly TEXT through METHOD (no html, no paths).
expect_answer() {
  /usr/bin/python3 -c 'import json, sys
want = {"success": True, "text": sys.argv[2], "method": sys.argv[3]}
sys.exit(0 if json.loads(sys.argv[1]) == want else 1)' "$ANSWER" "$1" "$2" ||
    e2e_fail "$3: answer $ANSWER, expected $(json_string "$1") via $2 (log: $(cat "$quillpick_log"))"
}

# The selection read through accessibility, exactly TEXT, with the clipboard left to its
# earlier owner. WHAT names the case in failures.
expect_accessibility_read() {
  local text=$1 what=$2
  set_clipboard_elsewhere "earlier clipboard"
  read_selection
  expect_answer "$text" accessibility "$what"
  echo "read: $what"
  ! grep -q "Starting CGEvent method" "$quillpick_log" || e2e_fail "$what: the copy route ran"
  clipboard_is "earlier clipboard" || e2e_fail "$what: the clipboard changed: $(clipboard_text)"
}

primary_is() { [[ "$(xclip -selection primary -o 2>/dev/null; echo x)" == "$1x" ]]; }

# Types KEYS... (xdotool key names; a sequence that gives the same selection when typed again)
# and waits until the application's selection, as its own PRIMARY shows it, is TEXT. An
# application that has only just shown its window may miss keys: they are typed again then.
select_with_keys() {
  local text=$1 attempt
  shift
  for attempt in 1 2 3; do
    xdotool key --delay 30 "$@"
    (e2e_deadline=20 && e2e_wait_until "" primary_is "$text") 2>/dev/null && return
  done
  e2e_fail "the application's selection is $(json_string "$(xclip -selection primary -o 2>/dev/null)"), not $(json_string "$text")"
}

# The application's own copy of its selection (Control+C), as plain text.
app_copy() {
  set_clipboard_elsewhere "before the application's copy"
  xdotool key ctrl+c
  app_wait_until "the application's copy" clipboard_changed_from "before the application's copy"
  clipboard_text
}
clipboard_changed_from() { [[ "$(clipboard_text; echo x)" != "$1x" ]]; }

# A text as a rich-text copy lays it out, reduced to its words and line breaks: lines without
# their indentation and trailing spaces, no empty lines, no line break at the end.
plain_lines() {
  /usr/bin/python3 -c 'import sys
print("\n".join(line.strip() for line in sys.argv[1].split("\n") if line.strip()), end="")' "$1"
}

# Fails unless TEXT (a selection read) and the application's own copy of the same selection
# hold the same lines.
expect_same_as_app_copy() {
  local text=$1 what=$2 copied
  copied=$(app_copy)
  [[ "$(plain_lines "$copied")" == "$(plain_lines "$text")" ]] ||
    e2e_fail "$what: the application's own copy is $(json_string "$copied")"
}

# A paste through inkpress: ACTION_JSON is one paste_text action.
inkpress_paste() {
  inkpress_request "{\"type\":\"execute\",\"actions\":[$1]}"
  expect_success
}

# Selects with KEYS... (xdotool key names), then checks that quillpick reads TEXT exactly through
# accessibility and that the application's own copy of the selection holds the same lines.
check_key_selection() {
  local what=$1 text=$2
  shift 2
  select_with_keys "$text" "$@"
  expect_accessibility_read "$text" "$what"
  expect_same_as_app_copy "$text" "$what"
}

# At the start of a plain-text editor's document: a text paste, then an HTML paste (whose plain
# text arrives), then the editor's own save, so the test can compare the saved file.
paste_text_and_html_at_start() {
  xdotool key ctrl+Home
  inkpress_start
  inkpress_paste '{"type":"paste_text","text":"pasted ✓ "}'
  inkpress_paste '{"type":"paste_text","text":"rich ","html":"<b>rich</b> "}'
  inkpress_stop
  xdotool key ctrl+s
}
