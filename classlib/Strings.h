// TStrings, the abstract list of 8-bit strings with an object per line, and TStringList,
// the list that owns its storage.
//
// TStrings keeps no lines itself: a descendant provides the storage operations (Get,
// Put, GetCount, GetObject, PutObject, Insert, Delete, Clear ...) and the base builds
// everything else on them: Text, CommaText, DelimitedText, Names/Values, Assign,
// AddStrings, the update counter, loading and saving. Strings are bytes (std::string,
// NUL bytes included); nothing is converted between code pages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Events.h"

class TStream;

// The line break that Text and SaveToStream write.
inline constexpr const char* sLineBreak = "\r\n";

class TStrings : public TPersistent {
  KLV_CLASS(TStrings, TPersistent)
 public:
  TStrings() = default;
  ~TStrings() override = default;

  // --- Storage operations a descendant provides ---------------------------
  virtual int32_t GetCount() const = 0;
  virtual std::string Get(int32_t Index) const = 0;
  // The base replaces the line by Delete and InsertObject, keeping its object.
  virtual void Put(int32_t Index, const std::string& S);
  virtual TObject* GetObject(int32_t Index) const { return nullptr; }
  virtual void PutObject(int32_t Index, TObject* AObject) {}
  virtual void Insert(int32_t Index, const std::string& S) = 0;
  virtual void InsertObject(int32_t Index, const std::string& S, TObject* AObject);
  virtual void Delete(int32_t Index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(int32_t Index1, int32_t Index2);
  virtual int32_t GetCapacity() const { return GetCount(); }
  virtual void SetCapacity(int32_t NewCapacity) {}
  // Every line followed by sLineBreak (so a non-empty result ends with one).
  virtual std::string GetTextStr() const;
  // Clears the list and adds one line per CR LF, CR or LF; a final break does not start
  // another line. Inside one update.
  virtual void SetTextStr(const std::string& Value);
  // Called when the update counter leaves 0 (True) and returns to 0 (False).
  virtual void SetUpdateState(bool Updating) {}
  // How names and lines are compared (IndexOf, IndexOfName, Values): the base ignores
  // Windows-1251 letter case.
  virtual int32_t CompareStrings(const std::string& S1, const std::string& S2) const;

  // --- Built on the storage operations -------------------------------------
  virtual int32_t Add(const std::string& S);
  virtual int32_t AddObject(const std::string& S, TObject* AObject);
  void Append(const std::string& S) { Add(S); }
  // Appends every line of Strings with its object, inside one update.
  virtual void AddStrings(TStrings* Strings);
  // Moves the line (with its object) from CurIndex to NewIndex.
  virtual void Move(int32_t CurIndex, int32_t NewIndex);
  virtual int32_t IndexOf(const std::string& S) const;
  int32_t IndexOfName(const std::string& Name) const;
  int32_t IndexOfObject(TObject* AObject) const;
  // Same count and byte-equal lines.
  bool Equals(TStrings* Strings) const;
  // From another TStrings: its lines, objects, separators and quote character.
  void Assign(TPersistent* Source) override;

  void BeginUpdate();
  void EndUpdate();
  int32_t GetUpdateCount() const { return FUpdateCount; }

  // Indexed properties Strings and Objects.
  std::string GetStrings(int32_t Index) const { return Get(Index); }
  void SetStrings(int32_t Index, const std::string& S) { Put(Index, S); }
  TObject* GetObjects(int32_t Index) const { return GetObject(Index); }
  void SetObjects(int32_t Index, TObject* AObject) { PutObject(Index, AObject); }
  std::string operator[](int32_t Index) const { return Get(Index); }

  // Text property.
  std::string GetText() const { return GetTextStr(); }
  void SetText(const std::string& Value) { SetTextStr(Value); }

  // Lines joined by Delimiter; a line that is empty or holds a blank, a control
  // character, the quote character or the delimiter is quoted with QuoteChar and its
  // inner quote characters doubled. With StrictDelimiter only the delimiter and the
  // quote character (and an empty line) cause quoting.
  std::string GetDelimitedText() const;
  // Clears the list and splits Value at Delimiter and, unless StrictDelimiter, at blanks
  // and control characters outside quotes; a quoted part is unquoted.
  void SetDelimitedText(const std::string& Value);
  // DelimitedText with ',' and '"' whatever Delimiter and QuoteChar are, never strict.
  std::string GetCommaText() const;
  void SetCommaText(const std::string& Value);

  char GetDelimiter() const { return FDelimiter; }
  void SetDelimiter(char Value) { FDelimiter = Value; }
  char GetQuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char Value) { FQuoteChar = Value; }
  bool GetStrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }
  char GetNameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char Value) { FNameValueSeparator = Value; }

  // "Name=Value" lines. Names(i) is "" for a line without the separator.
  std::string GetNames(int32_t Index) const;
  std::string GetValues(const std::string& Name) const;
  // An empty Value deletes the line; a missing name is added. A sorted list keeps the
  // changed line in its sorted place.
  void SetValues(const std::string& Name, const std::string& Value);
  std::string GetValueFromIndex(int32_t Index) const;
  void SetValueFromIndex(int32_t Index, const std::string& Value);

  // Bytes as they are. LoadFromStream reads from the stream's position to its end.
  virtual void LoadFromFile(const std::string& FileName);
  virtual void LoadFromStream(TStream* Stream);
  // SaveToFile writes through a temporary file that replaces the old one only when the
  // whole text is on disk.
  virtual void SaveToFile(const std::string& FileName);
  virtual void SaveToStream(TStream* Stream);

 protected:
  // Raises EStringListError "Invalid stringlist index %d".
  [[noreturn]] void IndexError(int32_t Index) const;
  // Replaces a line for SetValues / SetValueFromIndex: Put, or whatever a list that
  // refuses Put (a sorted one) does instead.
  virtual void ReplaceLine(int32_t Index, const std::string& S) { Put(Index, S); }

 private:
  std::string GetDelimitedWith(char Delim, char Quote, bool Strict) const;
  void SetDelimitedWith(const std::string& Value, char Delim, char Quote, bool Strict);

  int32_t FUpdateCount = 0;
  char FDelimiter = ',';
  char FQuoteChar = '"';
  char FNameValueSeparator = '=';
  bool FStrictDelimiter = false;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
using TStringListSortCompare = std::function<int32_t(TStringList* List, int32_t Index1, int32_t Index2)>;

class TStringList : public TStrings {
  KLV_CLASS(TStringList, TStrings)
 public:
  TStringList() = default;
  explicit TStringList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
  ~TStringList() override;

  int32_t GetCount() const override { return static_cast<int32_t>(FList.size()); }
  // Out of range raises EStringListError "Invalid stringlist index %d".
  std::string Get(int32_t Index) const override;
  // Raises EStringListError "Operation not allowed on sorted list" when Sorted.
  void Put(int32_t Index, const std::string& S) override;
  TObject* GetObject(int32_t Index) const override;
  void PutObject(int32_t Index, TObject* AObject) override;
  // Index 0..Count; raises "Operation not allowed on sorted list" when Sorted.
  void Insert(int32_t Index, const std::string& S) override;
  void InsertObject(int32_t Index, const std::string& S, TObject* AObject) override;
  void Delete(int32_t Index) override;
  void Clear() override;
  void Exchange(int32_t Index1, int32_t Index2) override;
  int32_t GetCapacity() const override { return static_cast<int32_t>(FList.capacity()); }
  void SetCapacity(int32_t NewCapacity) override;
  void SetUpdateState(bool Updating) override;
  // Windows-1251 aware, with or without letter case as CaseSensitive says.
  int32_t CompareStrings(const std::string& S1, const std::string& S2) const override;

  // Sorted: the new line goes to its sorted place; a line already present is ignored
  // (dupIgnore, returning its index), added (dupAccept) or refused with EStringListError
  // "String list does not allow duplicates" (dupError).
  int32_t Add(const std::string& S) override;
  int32_t AddObject(const std::string& S, TObject* AObject) override;
  int32_t IndexOf(const std::string& S) const override;
  // Binary search of a sorted list: True and the index of the (first) match, or False
  // and the index where S would be inserted.
  bool Find(const std::string& S, int32_t& Index) const;
  virtual void Sort();
  // Sorts by Compare (a stable sort: equal lines keep their order).
  virtual void CustomSort(const TStringListSortCompare& Compare);

  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates GetDuplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool GetCaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  // The list frees its objects when it deletes their lines or is destroyed.
  bool GetOwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

  // Fired before and after each change; while an update is open only once each, around
  // the whole update.
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void Changed();
  virtual void Changing();
  // A sorted list moves the new line to its sorted place (keeping its object).
  void ReplaceLine(int32_t Index, const std::string& S) override;

 private:
  struct TStringItem {
    // A constructor of its own, so that a line is built in place by every compiler we use
    // (clang 14 builds no aggregate from parentheses).
    TStringItem() = default;
    TStringItem(const std::string& S, TObject* AObject) : FString(S), FObject(AObject) {}
    std::string FString;
    TObject* FObject = nullptr;
  };
  void InsertItem(int32_t Index, const std::string& S, TObject* AObject);
  void CheckIndex(int32_t Index) const;

  std::vector<TStringItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  TDuplicates FDuplicates = dupIgnore;
};
