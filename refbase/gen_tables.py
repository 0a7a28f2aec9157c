#!/usr/bin/env python3
"""Turns one reference-table text file (UTF-8) into Windows-1251 constant arrays.

Usage: gen_tables.py INPUT.tsv OUT_DIR

Writes OUT_DIR/<stem>_data.h and OUT_DIR/<stem>_data.cpp. A file that breaks a rule of
its own header is refused with "FILE:LINE: reason" on standard error, exit status 1, and
nothing is written, so the build stops there.

File format (see refbase/data/README.md for the full description):

  # comment                      comments and directives only before @data
  @table NAME                    C++ name of the generated data object
  @rows N                        exact number of records
  @field NAME TYPE [flags]       one per field, in record order; TYPE text | list | bool
  @shared NAME ...               run-time lists a list line may name as {{NAME}}
  @define NAME VALUE             a list written once, expanded where {{NAME}} stands
  @data                          every following line is one record

A record is its fields separated by TAB. Escapes: \\ backslash, \t tab, \n line break
(inside a list field: the break between two lines). A bool field is 1 or 0.

Field flags: unique (no two records equal), nonempty, lower, upper (the text must be in
that case), max=N (characters per text or per list line), lines=A..B (list line count),
noemptyline (no empty line in the list), sep=space (list lines separated by single
blanks instead of \n), multiline (a text field may hold \n).
"""
import os
import re
import sys
import tempfile


class DataError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: {message}")


SHARED_MARK = 0xFFFFFFFF
ESCAPES = {"\\": "\\", "t": "\t", "n": "\n"}


def unescape(raw, path, lineno):
    out = []
    i = 0
    while i < len(raw):
        c = raw[i]
        if c == "\\":
            if i + 1 >= len(raw) or raw[i + 1] not in ESCAPES:
                bad = raw[i:i + 2]
                raise DataError(path, lineno, f"unknown escape '{bad}' (use \\\\, \\t or \\n)")
            out.append(ESCAPES[raw[i + 1]])
            i += 2
            continue
        if ord(c) < 0x20 or ord(c) == 0x7F:
            raise DataError(path, lineno, f"control character U+{ord(c):04X} in the text")
        out.append(c)
        i += 1
    return "".join(out)


def encode_1251(text, path, lineno, what):
    try:
        return text.encode("cp1251")
    except UnicodeEncodeError as e:
        ch = text[e.start]
        raise DataError(path, lineno, f"{what}: character '{ch}' (U+{ord(ch):04X}) has no Windows-1251 form")


class Field:
    def __init__(self, name, kind, flags, path, lineno):
        if kind not in ("text", "list", "bool"):
            raise DataError(path, lineno, f"field {name}: unknown type '{kind}'")
        self.name, self.kind = name, kind
        self.unique = self.nonempty = self.lower = self.upper = False
        self.noemptyline = self.multiline = False
        self.max = None
        self.lines = None
        self.sep = "\n"
        for f in flags:
            if f in ("unique", "nonempty", "lower", "upper", "noemptyline", "multiline"):
                setattr(self, f, True)
            elif f.startswith("max="):
                self.max = int(f[4:])
            elif f.startswith("lines="):
                m = re.fullmatch(r"(\d+)\.\.(\d+)", f[6:])
                if not m:
                    raise DataError(path, lineno, f"field {name}: bad flag '{f}'")
                self.lines = (int(m.group(1)), int(m.group(2)))
            elif f == "sep=space":
                self.sep = " "
            else:
                raise DataError(path, lineno, f"field {name}: unknown flag '{f}'")


class Table:
    def __init__(self, path):
        self.path = path
        self.name = None
        self.rows = None
        self.fields = []
        self.shared = []
        self.defines = {}
        self.records = []  # list of (lineno, [value...]); text: bytes, bool: bool, list: [bytes|int]


def split_list(field, text, table, lineno, depth=0):
    """A list field's text as lines: bytes, or an int for a shared run-time list."""
    if text == "":
        return []
    parts = text.split(" ") if field.sep == " " else text.split("\n")
    lines = []
    for p in parts:
        m = re.fullmatch(r"\{\{([A-Za-z_][A-Za-z0-9_]*)\}\}", p)
        if m:
            name = m.group(1)
            if name in table.defines:
                if depth > 8:
                    raise DataError(table.path, lineno, f"list {name} names itself")
                lines.extend(split_list(field, table.defines[name], table, lineno, depth + 1))
            elif name in table.shared:
                lines.append(table.shared.index(name))
            else:
                raise DataError(table.path, lineno, f"field {field.name}: unknown list '{{{{{name}}}}}'")
            continue
        if field.sep == " " and p == "":
            raise DataError(table.path, lineno, f"field {field.name}: empty item (two blanks in a row)")
        lines.append(p)
    return lines


def check_text(field, text, table, lineno, what):
    if field.max is not None and len(text) > field.max:
        raise DataError(table.path, lineno,
                        f"{what} is {len(text)} characters long, longer than {field.max}")
    if field.lower and text != text.lower():
        raise DataError(table.path, lineno, f"{what} must be lower case: '{text}'")
    if field.upper and text != text.upper():
        raise DataError(table.path, lineno, f"{what} must be upper case: '{text}'")
    return encode_1251(text, table.path, lineno, what)


def parse(path):
    table = Table(path)
    in_data = False
    with open(path, "rb") as f:
        raw_lines = f.read().split(b"\n")
    if raw_lines and raw_lines[-1] == b"":
        raw_lines.pop()
    seen = {}
    for lineno, raw in enumerate(raw_lines, 1):
        try:
            line = raw.decode("utf-8")
        except UnicodeDecodeError:
            raise DataError(path, lineno, "the line is not valid UTF-8")
        if line.endswith("\r"):
            raise DataError(path, lineno, "carriage return at the end of the line (use LF line ends)")
        if not in_data:
            if line == "" or line.startswith("#"):
                continue
            words = line.split(None, 2) if line.startswith("@define") else line.split()
            d = words[0]
            if d == "@table" and len(words) == 2:
                table.name = words[1]
            elif d == "@rows" and len(words) == 2 and words[1].isdigit():
                table.rows = int(words[1])
            elif d == "@field" and len(words) >= 3:
                if any(x.name == words[1] for x in table.fields):
                    raise DataError(path, lineno, f"field {words[1]} declared twice")
                table.fields.append(Field(words[1], words[2], words[3:], path, lineno))
            elif d == "@shared" and len(words) >= 2:
                table.shared.extend(words[1:])
            elif d == "@define" and len(words) == 3:
                table.defines[words[1]] = unescape(words[2], path, lineno)
            elif d == "@data" and len(words) == 1:
                if not table.name or not table.fields:
                    raise DataError(path, lineno, "@data before @table and @field")
                in_data = True
            else:
                raise DataError(path, lineno, f"unknown or malformed directive: {line}")
            continue
        cells = line.split("\t")
        if len(cells) != len(table.fields):
            raise DataError(path, lineno,
                            f"{len(cells)} fields, the table has {len(table.fields)}")
        values = []
        for field, cell in zip(table.fields, cells):
            text = unescape(cell, path, lineno)
            what = f"field {field.name}"
            if field.kind == "bool":
                if text not in ("0", "1"):
                    raise DataError(path, lineno, f"{what} must be 0 or 1, not '{text}'")
                values.append(text == "1")
                continue
            if field.kind == "text":
                if "\n" in text and not field.multiline:
                    raise DataError(path, lineno, f"{what} holds a line break")
                if field.nonempty and text == "":
                    raise DataError(path, lineno, f"{what} is empty")
                if field.unique:
                    if text in seen.setdefault(field.name, {}):
                        raise DataError(path, lineno,
                                        f"{what}: duplicate '{text}' (first at line {seen[field.name][text]})")
                    seen[field.name][text] = lineno
                values.append(check_text(field, text, table, lineno, what))
                continue
            lines = split_list(field, text, table, lineno)
            out = []
            for n, item in enumerate(lines, 1):
                if isinstance(item, int):
                    out.append(item)
                    continue
                if field.noemptyline and item == "":
                    raise DataError(path, lineno, f"{what}: line {n} is empty")
                out.append(check_text(field, item, table, lineno, f"{what}, line {n}"))
            if field.lines and not (field.lines[0] <= len(out) <= field.lines[1]):
                raise DataError(path, lineno,
                                f"{what} has {len(out)} lines, not {field.lines[0]} to {field.lines[1]}")
            if field.nonempty and not out:
                raise DataError(path, lineno, f"{what} is empty")
            values.append(out)
        table.records.append((lineno, values))
    if table.name is None or not in_data:
        raise DataError(path, len(raw_lines), "no @table or no @data line")
    if table.rows is not None and table.rows != len(table.records):
        raise DataError(path, len(raw_lines), f"{len(table.records)} records, @rows says {table.rows}")
    return table


def c_literal(data):
    out = ['"']
    for b in data:
        if b == 0x22:
            out.append('\\"')
        elif b == 0x5C:
            out.append("\\\\")
        elif 0x20 <= b < 0x7F and b != 0x3F:
            out.append(chr(b))
        else:
            out.append(f"\\{b:03o}")
    out.append('"')
    return "".join(out)


def emit(table, out_dir):
    stem = os.path.splitext(os.path.basename(table.path))[0]
    pool = bytearray()
    index = {}

    def intern(data):
        if data not in index:
            index[data] = len(pool)
            pool.extend(data)
        return index[data]

    cells, lines = [], []
    for _, values in table.records:
        for field, v in zip(table.fields, values):
            if field.kind == "bool":
                cells.append((1 if v else 0, 0))
            elif field.kind == "text":
                cells.append((intern(v), len(v)))
            else:
                cells.append((len(lines), len(v)))
                for item in v:
                    lines.append((item, SHARED_MARK) if isinstance(item, int) else (intern(item), len(item)))
    name = table.name
    src = os.path.relpath(table.path, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    head = f"// Generated from {src} by refbase/gen_tables.py at build time; do not edit.\n"
    h = [head, "#pragma once\n\n#include \"refbase/RefTableData.h\"\n\nnamespace klv::refbase::data {\n\n"]
    h.append(f"inline constexpr int32_t k{name}Rows = {len(table.records)};\n")
    for i, f in enumerate(table.fields):
        h.append(f"inline constexpr int32_t k{name}_{f.name} = {i};\n")
    h.append(f"extern const TRefTableData {name};\n\n}}  // namespace klv::refbase::data\n")
    c = [head, f"#include \"{stem}_data.h\"\n\nnamespace klv::refbase::data {{\nnamespace {{\n\n"]
    c.append("const char kPool[] =\n")
    if not pool:
        c.append('    ""')
    for i in range(0, len(pool), 96):
        c.append("    " + c_literal(pool[i:i + 96]) + ("\n" if i + 96 < len(pool) else ""))
    c.append(";\n\n")
    def spans(label, items):
        c.append(f"const TRefSpan {label}[] = {{\n")
        if not items:
            c.append("    {0, 0},\n")
        for i in range(0, len(items), 6):
            c.append("    " + " ".join(f"{{{o}u, {n}u}}," for o, n in items[i:i + 6]) + "\n")
        c.append("};\n\n")
    spans("kCells", cells)
    spans("kLines", lines)
    shared = ", ".join(f'"{s}"' for s in table.shared) or "nullptr"
    c.append(f"const char* const kShared[] = {{{shared}}};\n\n}}  // namespace\n\n")
    c.append(f"const TRefTableData {name} = {{kPool, kCells, kLines, kShared, {len(table.shared)}, "
             f"{len(table.records)}, {len(table.fields)}}};\n\n}}  // namespace klv::refbase::data\n")
    for suffix, text in (("_data.h", "".join(h)), ("_data.cpp", "".join(c))):
        target = os.path.join(out_dir, stem + suffix)
        if os.path.exists(target):
            with open(target, "r", encoding="ascii") as f:
                if f.read() == text:
                    continue
        fd, tmp = tempfile.mkstemp(dir=out_dir, prefix="." + stem)
        with os.fdopen(fd, "w", encoding="ascii") as f:
            f.write(text)
        os.replace(tmp, target)


def main(argv):
    if len(argv) != 3:
        print("usage: gen_tables.py INPUT.tsv OUT_DIR", file=sys.stderr)
        return 2
    try:
        table = parse(argv[1])
    except DataError as e:
        print(f"error: {e}", file=sys.stderr)
        # No stale output may outlive a refused file.
        stem = os.path.splitext(os.path.basename(argv[1]))[0]
        for suffix in ("_data.h", "_data.cpp"):
            try:
                os.remove(os.path.join(argv[2], stem + suffix))
            except OSError:
                pass
        return 1
    except OSError as e:
        print(f"error: {argv[1]}: {e.strerror}", file=sys.stderr)
        return 1
    os.makedirs(argv[2], exist_ok=True)
    emit(table, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
