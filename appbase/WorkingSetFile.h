// The working-set file: one line per document, "path|start|length|encoding", lines ending
// in CR LF, in the order of the document tabs; the line of the document that was active
// ends in "|active", unless it is the first line (a set without a mark brings its first
// document to the front: files written before the mark listed the active one first). Lines
// are read from the right, so a path may itself hold "|": a last field "active" marks the
// active document, then a field that is "bytes", "utf8" or "utf8bom" is the file's
// encoding (lines written before the encoding was kept have none: nothing is then known of
// it), then the selection length, the selection start, and everything before them the
// path. A field in the encoding's place that is neither an encoding nor a number, after two
// numbers, is an encoding this version cannot read: it is kept for the report and the path
// stays whole. A selection field that is missing or no decimal number counts as 0 (the
// caret at the start); a negative number counts as 0 too. Blank lines are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextFileEncoding.h"

struct TWorkingSetEntry {
  std::string Path;
  int32_t SelStart = 0;
  int32_t SelLength = 0;
  std::optional<klv::platform::TTextFileEncoding> Encoding;  // none in older files
  std::string BadEncoding;                                   // an encoding field this version cannot read, as it stands
  bool Active = false;
  bool operator==(const TWorkingSetEntry&) const = default;
};

// False for a line that is blank after trimming.
bool ParseWorkingSetLine(std::string_view Line, TWorkingSetEntry& Entry);
// The lines of a file (CR LF, LF or CR breaks), blank ones left out.
std::vector<TWorkingSetEntry> ParseWorkingSet(std::string_view Text);
// Each entry as "path|start|length" CR LF, with "|encoding" before the break when known
// and "|active" last for the active entry when it is not the first.
std::string FormatWorkingSet(const std::vector<TWorkingSetEntry>& Entries);
// The index of the entry to bring to the front after loading: the marked one, else (a
// file of an older version) the first; 0 for an empty set.
size_t ActiveWorkingSetEntry(const std::vector<TWorkingSetEntry>& Entries);

// A set's name: letters (Latin and Cyrillic), digits, blank, '!', '-' and '_'; not blank.
bool IsValidSetName(const std::string& Name);
