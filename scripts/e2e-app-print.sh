#!/usr/bin/env bash
# End-to-end test of printing in the program's main window, on a virtual X display with a
# window manager and real X input.
#
#   scripts/e2e-app-print.sh path/to/kelvora
#
# A document of 150 numbered lines is printed with Ctrl+P into a PDF file: in the print
# dialog End chooses the last device of the list (the PDF file), Tab reaches the file's
# name, Enter confirms. The PDF is read back (pdftotext, pdfinfo): every line, the header's
# document name, the footer's "Kelvora" and "Страница N из M" on each page, A4 pages. A
# second print into a folder that does not exist is refused with a message and leaves no
# file. Every wait is for a condition with a deadline. Exits 77 (skipped) when a tool is
# missing.
set -uo pipefail

KELVORA=$(realpath "${1:?usage: e2e-app-print.sh path/to/kelvora}")
E2E_HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=e2e-app-print
# shellcheck source=e2e-lib.sh
. "$E2E_HERE/e2e-lib.sh"
e2e_init Xvfb xdotool python3 openbox xprop pdftotext pdfinfo

start_display
[ "$HAVE_WM" = 1 ] || die "no window manager: the dialogs' activation cannot be checked"
private_home

DOC="$WORK/site/doc.txt"
for i in $(seq 1 150); do echo "line $i of the document"; done >"$DOC"
PDF="$WORK/site/doc-printed.pdf"

KLV_BACKEND=x11 "$KELVORA" "$DOC" >>"$WORK/out" 2>>"$WORK/err" &
APP_PID=$!
APP_PIDS+=("$APP_PID")
WID=$(wait_window "Kelvora.*")
[ -n "$WID" ] || die "no visible Kelvora window"
wait_idle "$APP_PID"

# ---- Ctrl+P into a PDF file -----------------------------------------------------------------
open_print || die "Ctrl+P opened no window titled Печать"
pass "Ctrl+P opened the print dialog"
print_into "$PDF"
wait_for '[ -z "$(window_titled "Печать")" ]' 100 && pass "Enter confirmed the dialog" || fail "the dialog stayed open"
wait_for '[ -s "$PDF" ]' 150 || die "no PDF file was written"
pdfinfo "$PDF" >"$WORK/pdfinfo.txt" 2>&1 || die "pdfinfo could not read the PDF"
PAGES=$(awk '/^Pages:/{print $2}' "$WORK/pdfinfo.txt")
[ "${PAGES:-0}" -ge 3 ] && pass "the PDF has $PAGES pages" || fail "pages: ${PAGES:-none}"
grep -qE '^Page size: +595\.[0-9]+ x 841\.[0-9]+ pts \(A4\)' "$WORK/pdfinfo.txt" && pass "the pages are A4" ||
  fail "size: $(grep '^Page size' "$WORK/pdfinfo.txt")"
pdftotext -layout "$PDF" "$WORK/pdf.txt" || die "pdftotext could not read the PDF"
missing=0
for i in $(seq 1 150); do grep -qF "line $i of the document" "$WORK/pdf.txt" || missing=$((missing + 1)); done
[ $missing = 0 ] && pass "every line of the document reads back from the PDF" || fail "$missing lines are missing"
grep -qF "$DOC" "$WORK/pdf.txt" && pass "the header names the document by its path" || fail "no document key in the header"
[ "$(grep -c 'Kelvora' "$WORK/pdf.txt")" = "$PAGES" ] && pass "the footer names the program on every page" ||
  fail "footer 'Kelvora' found $(grep -c 'Kelvora' "$WORK/pdf.txt") times on $PAGES pages"
numbered=0
for ((p = 1; p <= PAGES; ++p)); do grep -qF "Страница $p из $PAGES" "$WORK/pdf.txt" && numbered=$((numbered + 1)); done
[ "$numbered" = "$PAGES" ] && pass "the footer numbers the pages: Страница N из $PAGES" ||
  fail "$numbered of $PAGES pages numbered"

# ---- a file that cannot be written ----------------------------------------------------------
BAD="$WORK/site/no-such-folder/doc.pdf"
open_print || die "Ctrl+P opened no print dialog the second time"
print_into "$BAD"
# The message box comes with the error; Enter closes it.
wait_for '[ -n "$(X xdotool getactivewindow 2>/dev/null)" ] && [ "$(X xdotool getactivewindow)" != "$WID" ] &&
  [ -z "$(window_titled "Печать")" ]' 150 && pass "a file that cannot be written is reported" ||
  fail "no message for a file that cannot be written"
X xdotool key Return
wait_for '[ "$(X xdotool getactivewindow 2>/dev/null)" = "$WID" ]' 100 || focus "$WID"
[ ! -e "$WORK/site/no-such-folder" ] && pass "nothing was left on the disk" || fail "something was written"

close_and_wait "$WID" "$APP_PID"
e2e_finish
