#!/usr/bin/env python3
"""The reference-table generator's refusals: each bad fixture under testdata/ is refused
with exit status 1 and an error naming its file and line, and leaves no output behind;
the good fixture becomes a header and a source with Windows-1251 bytes."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GEN = os.path.join(HERE, "gen_tables.py")
DATA = os.path.join(HERE, "testdata")


def run(fixture, out_dir):
    return subprocess.run([sys.executable, GEN, os.path.join(DATA, fixture), out_dir],
                          capture_output=True, text=True)


class Refusals(unittest.TestCase):
    CASES = [
        # fixture, line the error names, what it says
        ("bad_field_count.tsv", 10, "2 fields, the table has 3"),
        ("bad_cp1251.tsv", 10, "has no Windows-1251 form"),
        ("bad_too_long.tsv", 9, "line 2 is 11 characters long, longer than 10"),
        ("bad_duplicate.tsv", 10, "duplicate 'alpha' (first at line 9)"),
        ("bad_escape.tsv", 9, "unknown escape"),
        ("bad_rows.tsv", 11, "3 records, @rows says 2"),
        ("bad_bool.tsv", 9, "must be 0 or 1"),
        ("bad_line_count.tsv", 9, "has 4 lines, not 0 to 3"),
        ("bad_empty_line.tsv", 9, "line 2 is empty"),
        ("bad_unknown_list.tsv", 9, "unknown list '{{FontList}}'"),
        ("bad_case.tsv", 9, "must be lower case"),
    ]

    def test_bad_fixtures_are_refused_with_file_and_line(self):
        for fixture, line, message in self.CASES:
            with self.subTest(fixture=fixture), tempfile.TemporaryDirectory() as out:
                stem = fixture[:-4]
                # A stale output from an earlier good run must not survive the refusal.
                open(os.path.join(out, stem + "_data.cpp"), "w").close()
                r = run(fixture, out)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(f"{fixture}:{line}: ", r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(os.listdir(out), [])

    def test_good_fixture_becomes_windows_1251_arrays(self):
        with tempfile.TemporaryDirectory() as out:
            r = run("good.tsv", out)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(os.path.join(out, "good_data.h")) as f:
                h = f.read()
            with open(os.path.join(out, "good_data.cpp")) as f:
                c = f.read()
            self.assertIn("kFixtureRows = 2;", h)
            self.assertIn("kFixture_Lines = 1;", h)
            # "один" in Windows-1251 is EE E4 E8 ED; the pool spells bytes in octal.
            self.assertIn("\\356\\344\\350\\355", c)
            # The escaped tab and backslash arrive as the bytes themselves.
            self.assertIn("\\011!", c)
            self.assertIn("x\\\\y", c)
            self.assertIn('kShared[] = {"ColorList"}', c)
            self.assertIn("4294967295u", c)  # the shared-list line


if __name__ == "__main__":
    unittest.main()
