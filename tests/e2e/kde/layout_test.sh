#!/usr/bin/env bash
# KWin types our keys in whichever of the seat's layouts (E2E_XKB_LAYOUT, two or three of us, ru
# and de) is active, and tells which over D-Bus. With each layout made active in turn by another
# client (gdbus, as a layout switcher does), a character typed alone arrives as itself, typed on
# the key that has it in that layout, where US's key would type another: "." and "," on ru (on
# US's "/" key; US's own keys type "ю" and "б" there), "z" and "y" on de (swapped). A letter only
# another layout has fails with an error naming it, and nothing is typed; Control+A and the
# paste shortcut still work on the Cyrillic layout. When the user's list of layouts changes
# (rotated, as the keyboard settings apply it), the next request types with the new keymap.
set -euo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../wayland/wayland_lib.sh"

kwin_layouts() {
  gdbus call --session --dest org.kde.keyboard --object-path /Layouts \
    --method "org.kde.KeyboardLayouts.$1" "${@:2}"
}
kwin_lists() {
  [[ "$(kwin_layouts getLayoutsList | grep -o "('[a-z]*'" | tr -d "('" | paste -sd,)" == "$1" ]]
}
kwin_layout_is() { [[ "$(kwin_layouts getLayout)" == "(uint32 $1,)" ]]; }
switch_layout() {
  [[ "$(kwin_layouts setLayout "$1")" == "(true,)" ]] || e2e_fail "KWin did not switch to layout $1"
  e2e_wait_until "KWin's layout $1 to be active" kwin_layout_is "$1"
}
content_has_length() { local content; content=$(cat "$dump") && ((${#content} == $1)); }
key_presses() {
  local actions=() key
  for key in "$@"; do
    actions+=("{\"type\":\"key_press\",\"key\":$(json_string "$key"),\"wait_before_ms\":0}")
  done
  local IFS=,
  printf '{"type":"execute","actions":[%s]}' "${actions[*]}"
}

ru_index_of() {
  local list index
  IFS=, read -ra list <<<"$1"
  for index in "${!list[@]}"; do [[ "${list[$index]}" == ru ]] && echo "$index" && return; done
  e2e_fail "$1 has no ru"
}

IFS=, read -ra layouts <<<"${E2E_XKB_LAYOUT:?E2E_XKB_LAYOUT names the layouts}"
dump="$e2e_temp_dir/content"
e2e_start_wayland_textwin --text "" --dump "$dump"
inkpress_start
typed=""
for index in "${!layouts[@]}"; do
  switch_layout "$index"
  case "${layouts[$index]}" in
    us) letters=(z) ;;
    ru) letters=("." ",") ;;
    de) letters=(z y) ;;
    *) e2e_fail "no letters for the layout ${layouts[$index]}" ;;
  esac
  inkpress_request "$(key_presses "${letters[@]}")"
  expect_success
  typed+=$(printf '%s' "${letters[@]}")
  e2e_wait_until "${letters[*]} typed on ${layouts[$index]}" content_has_length "${#typed}"
  e2e_file_equals "$dump" "$typed" ||
    e2e_fail "on ${layouts[$index]}: $(cat "$dump") where $typed was expected"
done

ru_index=$(ru_index_of "$E2E_XKB_LAYOUT")
switch_layout "$ru_index"
inkpress_request "$(key_presses z)"
expected='{"type":"done","success":false,"error":"simulating input failed: (the character U+007A '"'z'"' is not in the current keyboard layout)"}'
[[ "$INKPRESS_ANSWER" == "$expected" ]] || e2e_fail "typing z alone on ru: $INKPRESS_ANSWER"
# A key that types, after it: had "z" typed anything, it would show before this one.
inkpress_request "$(key_presses .)"
expect_success
typed+=.
e2e_wait_until "a key after the refused one" content_has_length "${#typed}"
e2e_file_equals "$dump" "$typed" || e2e_fail "after the refused z: $(cat "$dump")"
inkpress_request '{"type":"execute","actions":[{"type":"key_press","key":"a","modifiers":["ctrl"]},{"type":"paste_text","text":"окей","wait_before_ms":0}]}'
expect_success
e2e_wait_until "select-all and a paste on ru" e2e_file_equals "$dump" "окей"

rotated=$(IFS=,; echo "${layouts[*]:1},${layouts[0]}")
printf '[Layout]\nLayoutList=%s\nUse=true\n' "$rotated" >"$XDG_CONFIG_HOME/kxkbrc"
gdbus emit --session --object-path /Layouts --signal org.kde.keyboard.reloadConfig
e2e_wait_until "KWin's new list of layouts" kwin_lists "$rotated"
ru_index=$(ru_index_of "$rotated")
switch_layout "$ru_index"
inkpress_request "$(key_presses "." ",")"
expect_success
e2e_wait_until "punctuation typed on ru in the new list" content_has_length 6
inkpress_stop
e2e_file_equals "$dump" "окей.," || e2e_fail "in the new list of layouts: $(cat "$dump")"
echo PASS
