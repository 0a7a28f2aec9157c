#!/usr/bin/env bash
# Sorts a generated file of mixed Latin and Cyrillic (Windows-1251) lines as the nodes of
# a string tree (bench/tree_sort: SortByText in the Windows-1251 byte order) and with
# `LC_ALL=C sort` on the same file in the same run; the two outputs must be identical.
# Prints the time ratio tree_sort / sort (whole programs) on its last line.
#
#   bench/compare_tree_sort.sh [TREE_SORT_BINARY] [LINES]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build/bench/tree_sort}
lines=${2:-1000000}
file=/tmp/klv_compare_tree_sort_${lines}.txt

if [[ ! -x $bin ]]; then
  echo "compare_tree_sort: no tree_sort program at $bin (build the target tree_sort)" >&2
  exit 1
fi

if [[ ! -f $file ]]; then
  python3 "$here/make_sort_lines.py" "$file" "$lines" 11
fi

out_klv=$(mktemp /tmp/klv_tsort_klv.XXXXXX)
out_peer=$(mktemp /tmp/klv_tsort_peer.XXXXXX)
trap 'rm -f "$out_klv" "$out_peer"' EXIT

# Wall time and CPU time (user + system) of each program: on a shared machine the CPU
# time is the steadier figure (sort may also use several threads: its CPU time sums them).
cpu() { python3 -c 'import resource,subprocess,sys,time
t=time.time(); r=subprocess.run(sys.argv[1:],stdout=subprocess.PIPE,env=dict(__import__("os").environ,LC_ALL="C"),check=True)
u=resource.getrusage(resource.RUSAGE_CHILDREN)
print("%d %d %s" % ((time.time()-t)*1000, (u.ru_utime+u.ru_stime)*1000, r.stdout.decode().strip()))' "$@"; }
read -r klv_ms klv_cpu inner <<<"$(cpu "$bin" "$file" "$out_klv")"
read -r peer_ms peer_cpu _ <<<"$(cpu sort "$file" -o "$out_peer") x"

if ! cmp -s "$out_klv" "$out_peer"; then
  echo "compare_tree_sort: the orders differ" >&2
  exit 1
fi
echo "lines: $(wc -l < "$out_klv") (identical order)"
echo "tree_sort: ${klv_ms} ms wall, ${klv_cpu} ms CPU (${inner})"
echo "sort (LC_ALL=C): ${peer_ms} ms wall, ${peer_cpu} ms CPU"
python3 -c "print('ratio tree_sort/sort: wall %.2f, CPU %.2f' % ($klv_ms / max($peer_ms, 1), $klv_cpu / max($peer_cpu, 1)))"
