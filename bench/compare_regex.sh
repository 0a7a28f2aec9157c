#!/usr/bin/env bash
# Times a suite of regular expressions through our engine (klv), PCRE2's interpreter
# (pcre2, no JIT) and libstdc++ std::regex (std) on one generated text, in one run.
#   bench/compare_regex.sh [BUILD_DIR] [MEGABYTES]
# Prints one row per expression (seconds per engine, the match count, whether the counts
# agree) and, last, the median ratios klv/pcre2 and std/klv.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$root/build-d}
mb=${2:-50}
bin="$build/bench/regex_count"
[ -x "$bin" ] || { echo "compare_regex: $bin not built (target regex_count)" >&2; exit 2; }
text=/tmp/klv_regex_${mb}mb.txt
if [ ! -s "$text" ]; then
  echo "building $text ($mb MB of mixed HTML, PHP and Russian text)" >&2
  python3 "$root/bench/make_regex_text.py" "$text" "$mb"
fi
u() { printf '%s' "$1" | iconv -f utf-8 -t cp1251; }

# name | flags | expression
suite=(
  "literal||function"
  "literal-rare||wrapper\">"
  "literal-ci|-i|SESSION"
  "literal-ci-2|-i|Return"
  "class||[0-9]+px"
  "class-hex||#[0-9a-f]{6}"
  "alternation||error|warning|request"
  "alternation-grp||<(div|span|td)"
  "anchored||^    \\\$[a-z]+"
  "anchored-end||[.!?]\$"
  "ip||\\d+\\.\\d+\\.\\d+\\.\\d+"
  "backref-tag||<(\\w+)[^>]*>[^<]*</\\1>"
  "backref-word||\\b(\\w+) \\1\\b"
  "cyrillic|| $(u 'страница')"
  "cyrillic-alt||$(u 'поиск|замена|шаблон')"
  "cyrillic-class||$(u '[А-Я][а-я]+')"
  "lazy-quote||href=\"(.*?)\""
  "word-suffix||\\w+ing\\b"
)

timeit() {  # engine flags pattern -> "seconds count" (matching time, file reading excluded)
  local engine=$1 flags=$2 pat=$3 err count
  err=$(mktemp)
  if count=$("$bin" --engine="$engine" --time $flags "$pat" "$text" 2>"$err"); then
    echo "$(tail -n 1 "$err") $count"
  else
    echo "0 error:$(head -c 60 "$err" | tr ' \n' '__')"
  fi
  rm -f "$err"
}

printf '%-16s %9s %9s %9s %10s %s\n' expression klv pcre2 std matches agree
ratios_kp=(); ratios_sk=()
for entry in "${suite[@]}"; do
  name=${entry%%|*}; rest=${entry#*|}; flags=${rest%%|*}; pat=${rest#*|}
  read -r tk ck < <(timeit klv "$flags" "$pat")
  read -r tp cp < <(timeit pcre2 "$flags" "$pat")
  read -r ts cs < <(timeit std "$flags" "$pat")
  agree=yes
  [ "$ck" = "$cp" ] || agree="NO (pcre2 $cp)"
  [ "$ck" = "$cs" ] || agree="$agree; std $cs"
  printf '%-16s %9.3f %9.3f %9.3f %10s %s\n' "$name" "$tk" "$tp" "$ts" "$ck" "$agree"
  ratios_kp+=("$(echo "$tk / $tp" | bc -l)")
  ratios_sk+=("$(echo "$ts / $tk" | bc -l)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
printf 'median klv/pcre2: %.3f\n' "$(median "${ratios_kp[@]}")"
printf 'median std/klv:   %.3f\n' "$(median "${ratios_sk[@]}")"
