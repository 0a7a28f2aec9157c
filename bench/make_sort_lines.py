#!/usr/bin/env python3
# Writes LINES lines of mixed Latin and Cyrillic words (Windows-1251, CR LF) to PATH, the
# same for the same SEED: the input of the sort comparisons. Written beside and renamed,
# so an interrupted run never leaves half a file behind.
#   make_sort_lines.py PATH LINES SEED
import os
import random
import sys

path, n, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(seed)
words = ["alpha", "Beta", "gamma", "DELTA", "привет", "Ёлка", "ежик", "Жук", "щука", "Яблоко", "zeta", "омега"]
with open(path + ".tmp", "wb") as f:
    for i in range(n):
        line = " ".join(rnd.choice(words) for _ in range(rnd.randint(1, 4))) + " %d" % rnd.randint(0, 99999)
        f.write(line.encode("cp1251") + b"\r\n")
os.replace(path + ".tmp", path)
