#!/usr/bin/env bash
# The tool's man page as man shows it: every option of the tool's --help among
# its OPTIONS, the sections written by hand beside them, and no complaint from
# man's formatter.
#
#   man_page_check.sh TOOL PAGE   (PAGE: zivirozo.1, or the package's zivirozo.1.gz)
set -euo pipefail
tool=$1 page=$2

fail() {
    echo "man_page_check: FAILED: $page: $*" >&2
    exit 1
}

[ -s "$page" ] || fail "no such page"
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
shown=$(MANWIDTH=200 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>"$errors" | col -b)
warnings=$(cat "$errors")
[ -z "$warnings" ] || fail "man warns: $warnings"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS "JSON FIELDS" "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$shown" || fail "no section $section"
done

# The OPTIONS section: from its heading to the next one. An option is there
# when an entry of it starts with the option ("-q, --quiet", "--format text|json").
options_section=$(awk '/^OPTIONS$/ { on = 1; next } /^[A-Z]/ { on = 0 } on' <<<"$shown")
names=$("$tool" --help | grep -oE '^ +(-[A-Za-z0-9], )?--[a-z][a-z-]*' | grep -oE -- '--?[A-Za-z0-9][a-z-]*')
[ "$(wc -l <<<"$names")" -ge 10 ] || fail "too few options read from $tool --help: $names"
missing=()
for name in $names; do
    grep -qE -- "^ +(-[A-Za-z0-9], )?([a-z-]*, )?$name([ ,]|$)" <<<"$options_section" || missing+=("$name")
done
[ ${#missing[@]} -eq 0 ] || fail "options of --help missing from OPTIONS: ${missing[*]}"
echo "ok: $page: $(wc -w <<<"$names") options of --help, each in OPTIONS"
