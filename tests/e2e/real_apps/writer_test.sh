#!/usr/bin/env bash
# LibreOffice Writer on a small document (document.fodt), with the accessibility bus on:
# - quillpick reads exactly through accessibility, the clipboard untouched: one paragraph,
#   three paragraphs, the whole document (a table among the paragraphs), a table cell's text;
#   each compared with the known text and with Writer's own copy of the same selection;
# - inkpress's text and HTML pastes arrive in the document, the HTML one in bold.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../harness/lib.sh"
source "$here/../programs/programs_lib.sh"
source "$here/apps_lib.sh"

cp "$here/document.fodt" "$e2e_temp_dir/document.fodt"
# The VCL plugin with the accessibility bridge.
export SAL_USE_VCLPLUGIN=gtk3
start_app "document.fodt - LibreOffice Writer" \
  soffice --writer --norestore --nologo --nolockcheck \
  "-env:UserInstallation=file://$HOME/libreoffice" "$e2e_temp_dir/document.fodt"

check_key_selection "one paragraph" "Alpha paragraph one." ctrl+Home shift+End
check_key_selection "three paragraphs" $'Alpha paragraph one.\nBeta paragraph two.\nGamma paragraph three.' \
  ctrl+Home shift+Down shift+Down shift+End
# Whole document: the table's cells come between the paragraphs, one line each, as in a copy.
check_key_selection "the whole document" \
  $'Alpha paragraph one.\nBeta paragraph two.\nGamma paragraph three.\nCell text one\nCell two\nLast.' \
  ctrl+Home ctrl+a
check_key_selection "a table cell" "Cell text one" ctrl+Home Down Down Down shift+End

# --- Pastes at the start of the last paragraph ----------------------------------------------------
# (Control+End from inside a table ends in its last cell: the paragraph is reached line by line.)
xdotool key --delay 30 ctrl+Home Down Down Down Down Home
inkpress_start
inkpress_paste '{"type":"paste_text","text":"Plain ✓ "}'
inkpress_paste '{"type":"paste_text","text":"Rich","html":"<b>Rich</b>"}'
inkpress_stop
# Writer's own copy of the whole document: the pasted texts where they were put, nothing else
# (an HTML paste may come as a paragraph of its own).
xdotool key ctrl+a
copied=$(app_copy)
before=$'Alpha paragraph one.\nBeta paragraph two.\nGamma paragraph three.\nCell text one\nCell two\n'
case "$(plain_lines "$copied")" in
  "${before}Plain ✓ RichLast." | "${before}Plain ✓ Rich"$'\n'"Last.") ;;
  *) e2e_fail "the document after the pastes: $(json_string "$copied")" ;;
esac
html=$(xclip -selection clipboard -o -t text/html 2>/dev/null || true)
grep -q -i -E '<b>Rich</b>|font-weight: ?bold[^>]*>Rich<' <<<"$html" ||
  e2e_fail "the HTML paste lost its bold: $html"
echo PASS
