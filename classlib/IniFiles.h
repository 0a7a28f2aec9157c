// Ini files: "[Section]" headers followed by "Name=Value" lines. TMemIniFile holds the
// whole file in memory and writes it with UpdateFile; TIniFile writes the file after every
// change. Section and value names are compared without letter case; lines that are
// neither (comments, blank lines) are kept where they were, so rewriting a file loses
// nothing. Files are written through a temporary that replaces the old file only once
// complete; a file that cannot be read starts empty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "classlib/Object.h"

class TStrings;

class TCustomIniFile : public TObject {
  KLV_CLASS(TCustomIniFile, TObject)
 public:
  explicit TCustomIniFile(const std::string& AFileName);
  ~TCustomIniFile() override = default;
  const std::string& GetFileName() const { return FFileName; }

  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  // An integer in decimal (or "0x" hexadecimal); anything else gives Default.
  int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const;
  void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
  // "0" is False, any other integer True; a missing or non-integer value gives Default.
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  // The names in a section / the sections; Strings is cleared first.
  void ReadSection(const std::string& Section, TStrings* Strings) const;
  void ReadSections(TStrings* Strings) const;
  // "Name=Value" for every value of the section.
  void ReadSectionValues(const std::string& Section, TStrings* Strings) const;
  void EraseSection(const std::string& Section);
  // Erases every section whose name Which accepts (one change for all of them).
  void EraseSections(const std::function<bool(const std::string& Section)>& Which);
  void DeleteKey(const std::string& Section, const std::string& Ident);
  bool SectionExists(const std::string& Section) const;
  bool ValueExists(const std::string& Section, const std::string& Ident) const;
  // Writes the file now (raises the class library's write error, the old file intact).
  virtual void UpdateFile();
  // Replaces the contents by the lines of Text / gives them as text.
  void SetText(const std::string& Text);
  std::string GetText() const;

 protected:
  // Called after every change.
  virtual void Modified() {}
  void LoadFile();

 private:
  struct TLine {
    std::string Name;  // empty: not a value (comment, blank, malformed)
    std::string Raw;   // the line as read or written
  };
  struct TSection {
    std::string Name;
    std::vector<TLine> Lines;
  };
  const TSection* FindSection(const std::string& Name) const;
  TSection* FindSection(const std::string& Name);
  static const TLine* FindLine(const TSection& S, const std::string& Ident);
  void SectionsChanged() { FIndexValid = false; }
  void IndexSections() const;
  void IndexSection(size_t Position) const;

  std::string FFileName;
  std::vector<std::string> FPreamble;  // lines before the first section
  std::vector<TSection> FSections;
  // Where each section is by its name's AnsiSameText key, so that a file of a thousand
  // sections finds one at once; names without a key (the platform compares them) are
  // searched in turn.
  mutable std::unordered_map<std::string, std::vector<size_t>> FSectionIndex;
  mutable std::vector<size_t> FUnkeyedSections;
  mutable bool FIndexValid = false;
};

class TMemIniFile : public TCustomIniFile {
  KLV_CLASS(TMemIniFile, TCustomIniFile)
 public:
  explicit TMemIniFile(const std::string& AFileName);
};

class TIniFile : public TCustomIniFile {
  KLV_CLASS(TIniFile, TCustomIniFile)
 public:
  explicit TIniFile(const std::string& AFileName);

 protected:
  void Modified() override { UpdateFile(); }
};
