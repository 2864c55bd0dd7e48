#!/usr/bin/env bash
# LibreOffice Writer on a small document (document.fodt), with the accessibility bus on:
# - quillpick reads exactly through accessibility, the clipboard untouched: one paragraph,
#   three paragraphs, the whole document (a table among the paragraphs), a table cell's text;
#   each compared with the known text and with Writer's own copy of the same selection;
# - inkpress's text and HTML pastes arrive in the document, the HTML one in bold;
# - Writer's own copy comes back whole after a text paste, and pastes back into Writer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../harness/lib.sh"
source "$here/../programs/session_peers.sh"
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

# Writer's copy of the whole document is on the clipboard now. A text paste at the document's
# end puts every one of its types back (Writer renders its own document format anew for each
# read, so those two need only be there), and pasted back into Writer it gives the whole
# document again.
document=$(plain_lines "$copied")
writer_copy="$e2e_temp_dir/writer-copy"
record_twice "$writer_copy"
xdotool key ctrl+End
inkpress_start
inkpress_paste '{"type":"paste_text","text":" End"}'
e2e_wait_until "the restore of Writer's copy" log_has "Deferred clipboard restore completed"
expect_as_recorded "Writer's copy after a text paste" "$writer_copy"
inkpress_stop
expect_as_recorded "Writer's copy served by the keeper" "$writer_copy"
echo "Writer's copy: the same $(wc -l <"$writer_copy/types") types, $(wc -l <"$writer_copy/varying") of them Writer's own renders"
xdotool key ctrl+End ctrl+v
# Read from the selection Writer offers as PRIMARY, which leaves the clipboard to the paste.
document_is() {
  xdotool key ctrl+a
  [[ "$(plain_lines "$(xclip -selection primary -o 2>/dev/null)")" == "$1" ]]
}
app_wait_until "the restored copy pasted back into Writer" document_is "$document End$document"
echo PASS
