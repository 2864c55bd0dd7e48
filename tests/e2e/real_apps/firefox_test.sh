#!/usr/bin/env bash
# Firefox ESR on a local page (page.html), with the accessibility bus on:
# - quillpick reads page selections exactly through accessibility, the clipboard untouched: a
#   line, a few words, a sentence with a link, a selection over two paragraphs and a list, a
#   contenteditable's select-all (bold, italic, link, list, image), a textarea; each compared
#   with the known text and with Firefox's own copy of the same selection;
# - the first read right after the start goes through accessibility too;
# - Firefox's own rich copy of a selection comes back whole, every type byte for byte, after a
#   text paste (and from the keeper once inkpress has exited);
# - inkpress's text and HTML pastes arrive in a contenteditable, formatting kept, nothing else.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../harness/lib.sh"
source "$here/../programs/session_peers.sh"
source "$here/apps_lib.sh"

page="file://$here/page.html"
profile="$HOME/profile"
mkdir -p "$profile"
# No first-run pages, default-browser question or data-reporting notice in front of the page.
cat >"$profile/user.js" <<'PREFS'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.tabs.warnOnClose", false);
PREFS

# The page applies the selection named by the address's fragment and puts its name in the title.
# A loaded Firefox now and then misses the address typed while it is busy: typed again then.
show_case() {
  local title="Selection page $1 — Mozilla Firefox" attempt
  for attempt in 1 2 3; do
    xdotool key ctrl+l
    xdotool type --delay 5 "$page#$1"
    xdotool key Return
    (e2e_deadline=20 && e2e_wait_until "" active_window_name_is "$title") 2>/dev/null && return
  done
  e2e_fail "the page did not apply '$1'; the window is '$(active_window_name)'"
}

start_app "Selection page start — Mozilla Firefox" \
  firefox-esr --no-remote --new-instance --profile "$profile" "$page#start"

# The first read comes right after Firefox built its accessible tree of the page. (The address
# typed puts the focus into the page, where the new window had it in the address bar.)
line="Plain paragraph text for the first line."
show_case line
app_wait_until "Firefox's accessible tree to show the selection" \
  "$here/focused_selection_ready.py" "$(e2e_active_window_pid)"
expect_accessibility_read "$line" "the first read after the start"
expect_same_as_app_copy "$line" "line"

check_case() {
  local name=$1 text=$2
  show_case "$name"
  expect_accessibility_read "$text" "$name"
  expect_same_as_app_copy "$text" "$name"
}
check_case words "paragraph text"
check_case link "sentence with a link inside of"
check_case across $'for the first line.\nA sentence with a link inside of it.\nFirst item\nSecond'

# Firefox's copy of that selection (HTML with its context, the page's address, the text) is on
# the clipboard now. A text paste over the page, where Control+V changes nothing, puts it back.
firefox_copy="$e2e_temp_dir/firefox-copy"
record "$firefox_copy"
grep -qx text/html "$firefox_copy/types" || e2e_fail "Firefox's copy offers no HTML: $(cat "$firefox_copy/types")"
inkpress_start
inkpress_paste '{"type":"paste_text","text":"over the page"}'
e2e_wait_until "the restore of Firefox's copy" log_has "Deferred clipboard restore completed"
expect_as_recorded "Firefox's copy after a text paste" "$firefox_copy"
inkpress_stop
expect_as_recorded "Firefox's copy served by the keeper" "$firefox_copy"
echo "Firefox's copy: the same $(wc -l <"$firefox_copy/types") types, byte for byte"
# The image has no text (an empty alt): it stands for nothing in the text, as in a copy.
check_case editor $'BoldPart normal ItalicPart LinkPart\nListOne\nListTwo'

# A textarea, selected with the keyboard from where the page put the caret.
show_case area
xdotool key --delay 20 $(printf 'shift+Right %.0s' {1..13})
app_wait_until "the textarea's selection" primary_is $'line one\nArea'
expect_accessibility_read $'line one\nArea' "textarea"
expect_same_as_app_copy $'line one\nArea' "textarea"

# --- Pastes into an empty contenteditable ------------------------------------------------------
show_case paste
inkpress_start
# (No space at the end of a paste: an editable page keeps it as a no-break space.)
inkpress_paste '{"type":"paste_text","text":"pasted-✓-"}'
inkpress_paste '{"type":"paste_text","text":"rich","html":"<b>rich</b>"}'
inkpress_stop
show_case pasted
expect_accessibility_read "pasted-✓-rich" "the pasted text"
app_copy >/dev/null
html=$(xclip -selection clipboard -o -t text/html 2>/dev/null || true)
[[ "$html" == *"<b>rich</b>"* ]] || e2e_fail "the HTML paste lost its formatting: $html"
echo PASS
