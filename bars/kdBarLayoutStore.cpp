// The toolbar layout store: one walk over the bars and named sub-items serves both
// forms; a registry store and an INI store say where each node and value lives.
#include "bars/kdBarLayoutStore.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "bars/kdBar.h"
#include "classlib/Exceptions.h"
#include "classlib/Forms.h"
#include "classlib/IniFiles.h"
#include "classlib/Registry.h"
#include "classlib/Scopes.h"
#include "classlib/Streams.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/win32_registry.h"

namespace klv::bars::layout {

namespace {

// Both readers drop stored bits outside this mask, so a byte of 0xF3 acts as 0x03.
constexpr uint8_t kUserDefineBits = 0x0F;  // udCaption, udGlyph, udPaintStyle, udWidth
// The bit's position is the enum's value, so the stored form depends on the order of the
// TkdBarUserDefine members.
constexpr uint8_t kGlyphBit = 1u << udGlyph;
// Bounds how many bars one read may append, counted from the number present when it starts: with 5
// bars, growth stops at 1029.
constexpr int32_t kMostNewBars = 1024;

// Serves as the key form of TItemIndex, so names must pass through it both when stored and when
// looked up. The cast to unsigned char matters because tolower is undefined for negative char
// values.
std::string LowerAscii(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return R;
}

// Accepts text only if all of it is a number once outer spaces are stripped: " +12 " gives 12,
// while "12px", an empty text and a number too large for 32 bits give none.
std::optional<int32_t> ParseInt(std::string_view Text) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  // from_chars takes a minus sign but not a plus sign, so the plus has to go first.
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  int32_t V = 0;
  auto [End, Err] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  // from_chars stops without an error at the first character that is no digit, so the end must be
  // compared too; for "12px" it stops after "12" and the value is refused.
  if (Err != std::errc() || End != Text.data() + Text.size() || Text.empty()) return std::nullopt;
  return V;
}

// ---------------------------------------------------------------------------------------
// Nodes: a registry key or an INI section, written and read value by value.

class TNodeWriter {
 public:
  // Nodes are destroyed through base pointers held in unique_ptr; the virtual destructor is what
  // lets a registry node close its key then.
  virtual ~TNodeWriter() = default;
  virtual void Int(const char* Name, int32_t Value) = 0;
  virtual void Bool(const char* Name, bool Value) = 0;
  virtual void Text(const char* Name, const std::string& Value) = 0;
  // Each form picks its own representation: a single binary byte in the registry, a plain integer
  // in an INI file.
  virtual void UserDefine(uint8_t Bits) = 0;
  virtual void Glyph(TBitmap* Glyph) = 0;
};

// Absence is reported separately from a value such as 0 or false, so the reading code can leave a
// setting as it is when nothing usable was stored.
class TNodeReader {
 public:
  virtual ~TNodeReader() = default;
  // Each: the value when present and of the right type, else none.
  virtual std::optional<int32_t> Int(const char* Name) = 0;
  virtual std::optional<bool> Bool(const char* Name) = 0;
  virtual std::optional<std::string> Text(const char* Name) = 0;
  virtual std::optional<uint8_t> UserDefine() = 0;
  // The glyph's BMP file bytes (none in an INI file).
  virtual std::optional<std::string> Glyph() = 0;
};

// Where the nodes of one manager's layout live.
class TStore {
 public:
  virtual ~TStore() = default;
  // The reading code asks this where a missing value means different things: in an INI file it
  // stands for a default or an unusable section, in the registry it mostly leaves the present
  // value alone.
  virtual bool IsIni() const = 0;
  // The node of the options and the bar count.
  virtual std::string MainNode() const = 0;
  // A bar or sub-item node ("Bar3", "SubItem_Name") and a link node under one of them.
  virtual std::string TopNode(const std::string& Name) const = 0;
  virtual std::string ChildNode(const std::string& Node, const std::string& Name) const = 0;
  // Names of the nodes directly under the main level / under a node, as stored.
  virtual std::vector<std::string> TopNames() = 0;
  virtual std::vector<std::string> ChildNames(const std::string& Node) = 0;
  // May give null when the node cannot be made; callers then leave out that node and go on, except
  // that a missing main node ends the write.
  virtual std::unique_ptr<TNodeWriter> Create(const std::string& Node) = 0;
  // None when the node does not exist.
  virtual std::unique_ptr<TNodeReader> Open(const std::string& Node) = 0;
};

// ---- Registry

class TRegNode : public TNodeWriter, public TNodeReader {
 public:
  // Takes over an open key and closes it on destruction. Only a successfully opened key may be
  // passed, and the object must not be copied, or the key would be closed twice.
  explicit TRegNode(HKEY Key) : FKey(Key) {}
  ~TRegNode() override { RegCloseKey(FKey); }

  // The cast keeps the bit pattern, so -1 is stored as 0xFFFFFFFF and the reading side casts it
  // back to -1.
  void Int(const char* Name, int32_t Value) override {
    const uint32_t V = static_cast<uint32_t>(Value);
    Set(Name, REG_DWORD, &V, 4);
  }
  void Bool(const char* Name, bool Value) override { Int(Name, Value ? 1 : 0); }
  // The size counts the terminating null, which REG_SZ data is expected to include.
  void Text(const char* Name, const std::string& Value) override { Set(Name, REG_SZ, Value.c_str(), Value.size() + 1); }
  void UserDefine(uint8_t Bits) override { Set("UserDefine", REG_BINARY, &Bits, 1); }
  // The bitmap is built as a complete BMP file in memory, the form that ReadOneLink later hands to
  // LoadFromStream.
  void Glyph(TBitmap* Glyph) override {
    std::string Bmp;
    klv::classlib::AppendBitmapFile(Glyph, Bmp);
    Set("UserGlyph", REG_BINARY, Bmp.data(), Bmp.size());
  }

  std::optional<int32_t> Int(const char* Name) override {
    DWORD Type = 0, Size = 4;
    uint32_t V = 0;
    // The buffer holds just four bytes, so longer data makes the query fail; the type and size
    // checks refuse shorter data and four bytes of another type.
    if (RegQueryValueEx(FKey, Name, nullptr, &Type, reinterpret_cast<BYTE*>(&V), &Size) != ERROR_SUCCESS ||
        Type != REG_DWORD || Size != 4)
      return std::nullopt;
    return static_cast<int32_t>(V);
  }
  std::optional<bool> Bool(const char* Name) override {
    auto V = Int(Name);
    if (!V) return std::nullopt;
    return *V != 0;
  }
  std::optional<std::string> Text(const char* Name) override {
    DWORD Type = 0;
    auto Data = Raw(Name, Type);
    // An expandable string is accepted too, but it is returned as stored, with its variables not
    // expanded.
    if (!Data || (Type != REG_SZ && Type != REG_EXPAND_SZ)) return std::nullopt;
    // The stored data normally carries its terminating null; cutting at the first one keeps it out
    // of names and captions that are compared later.
    if (const size_t Nul = Data->find('\0'); Nul != std::string::npos) Data->resize(Nul);
    return Data;
  }
  std::optional<uint8_t> UserDefine() override {
    DWORD Type = 0;
    auto Data = Raw("UserDefine", Type);
    // Exactly one byte is expected, matching what the writer stores; any other size counts as no
    // value.
    if (!Data || Type != REG_BINARY || Data->size() != 1) return std::nullopt;
    return static_cast<uint8_t>((*Data)[0]);
  }
  // Only the type is checked here. Whether the bytes form a bitmap shows when ReadOneLink loads
  // them, and a failure there drops the glyph alone.
  std::optional<std::string> Glyph() override {
    DWORD Type = 0;
    auto Data = Raw("UserGlyph", Type);
    if (!Data || Type != REG_BINARY) return std::nullopt;
    return Data;
  }

 private:
  // Every registry write ends here. A failure throws, and since the writing walk catches nothing,
  // the layout write stops at that value with the earlier ones already stored.
  void Set(const char* Name, DWORD Type, const void* Data, size_t Size) {
    if (RegSetValueEx(FKey, Name, 0, Type, static_cast<const BYTE*>(Data), static_cast<DWORD>(Size)) != ERROR_SUCCESS)
      throw ERegistryException(std::string("Failed to set data for '") + Name + "'");
  }
  // Asks for the size first and then for the data, and hands the type back through `Type`. A value
  // with no data gives an empty string, not none.
  std::optional<std::string> Raw(const char* Name, DWORD& Type) {
    DWORD Size = 0;
    if (RegQueryValueEx(FKey, Name, nullptr, &Type, nullptr, &Size) != ERROR_SUCCESS) return std::nullopt;
    std::string Data(Size, '\0');
    if (Size &&
        RegQueryValueEx(FKey, Name, nullptr, &Type, reinterpret_cast<BYTE*>(Data.data()), &Size) != ERROR_SUCCESS)
      return std::nullopt;
    // The second query may report fewer bytes than the first if the value changed in between, so
    // the string is cut to what was really read.
    Data.resize(Size);
    return Data;
  }
  HKEY FKey;
};

class TRegStore : public TStore {
 public:
  // The path must start with a backslash, as NormalizeRegistryPath leaves it, because opening and
  // creating skip the first character of every node name.
  explicit TRegStore(std::string Path) : FPath(std::move(Path)) {}
  bool IsIni() const override { return false; }
  std::string MainNode() const override { return FPath; }
  std::string TopNode(const std::string& Name) const override { return FPath + "\\" + Name; }
  std::string ChildNode(const std::string& Node, const std::string& Name) const override { return Node + "\\" + Name; }
  std::vector<std::string> TopNames() override { return ChildNames(FPath); }
  // A key that cannot be opened gives an empty list, which the reader treats like a node without
  // children.
  std::vector<std::string> ChildNames(const std::string& Node) override {
    std::vector<std::string> Names;
    HKEY Key = OpenKey(Node);
    if (!Key) return Names;
    // Registry key names have at most 255 characters, so 256 leaves room for the terminating null.
    char Buf[256];
    for (DWORD I = 0;; ++I) {
      // The call overwrites this length with that of the name found, so it must be set back to the
      // full buffer size on each turn.
      DWORD Len = sizeof Buf;
      // The end of the list arrives as an error code; any other error ends the loop as well and
      // keeps the names found so far.
      if (RegEnumKeyEx(Key, I, Buf, &Len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      Names.emplace_back(Buf, Len);
    }
    RegCloseKey(Key);
    return Names;
  }
  std::unique_ptr<TNodeWriter> Create(const std::string& Node) override {
    HKEY Key = nullptr;
    DWORD Disposition = 0;
    // The API wants a path relative to the root key, hence the step over the leading backslash.
    // Missing keys along the path are made too, and an existing key is opened with its values
    // kept.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, Node.c_str() + 1, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                       nullptr, &Key, &Disposition) != ERROR_SUCCESS)
      return nullptr;
    return std::make_unique<TRegNode>(Key);
  }
  // The key is opened for reading only, so the node is handed out as a reader; a write through it
  // would be refused.
  std::unique_ptr<TNodeReader> Open(const std::string& Node) override {
    HKEY Key = OpenKey(Node);
    return Key ? std::make_unique<TRegNode>(Key) : nullptr;
  }

 private:
  static HKEY OpenKey(const std::string& Node) {
    HKEY Key = nullptr;
    return RegOpenKeyEx(HKEY_CURRENT_USER, Node.c_str() + 1, 0, KEY_READ, &Key) == ERROR_SUCCESS ? Key : nullptr;
  }
  std::string FPath;
};

// ---- INI

class TIniNode : public TNodeWriter, public TNodeReader {
 public:
  // The INI object is borrowed and must outlive the node.
  TIniNode(TCustomIniFile* Ini, std::string Section) : FIni(Ini), FSection(std::move(Section)) {}

  void Int(const char* Name, int32_t Value) override { FIni->WriteInteger(FSection, Name, Value); }
  void Bool(const char* Name, bool Value) override { FIni->WriteBool(FSection, Name, Value); }
  void Text(const char* Name, const std::string& Value) override { FIni->WriteString(FSection, Name, Value); }
  void UserDefine(uint8_t Bits) override { Int("UserDefine", Bits); }
  void Glyph(TBitmap*) override {}  // an INI file keeps no glyphs

  // A stored text that is no whole number counts as missing, so the caller's fallback applies to
  // damaged values as well.
  std::optional<int32_t> Int(const char* Name) override {
    if (!FIni->ValueExists(FSection, Name)) return std::nullopt;
    return ParseInt(FIni->ReadString(FSection, Name, ""));
  }
  std::optional<bool> Bool(const char* Name) override {
    auto V = Int(Name);
    if (!V) return std::nullopt;
    return *V != 0;
  }
  std::optional<std::string> Text(const char* Name) override {
    // Testing for existence first keeps a stored empty text apart from an absent one: a caption
    // saved as empty is applied, an absent one leaves the bar's caption alone.
    if (!FIni->ValueExists(FSection, Name)) return std::nullopt;
    return FIni->ReadString(FSection, Name, "");
  }
  // The writer stores the bits in full, so the glyph bit can be set although no glyph was kept. It
  // is cleared here so that a link does not claim a glyph that cannot be loaded.
  std::optional<uint8_t> UserDefine() override {
    auto V = Int("UserDefine");
    if (!V) return std::nullopt;
    return static_cast<uint8_t>(*V & kUserDefineBits & ~kGlyphBit);
  }
  std::optional<std::string> Glyph() override { return std::nullopt; }

 private:
  TCustomIniFile* FIni;
  std::string FSection;
};

class TIniStore : public TStore {
 public:
  // Borrows the INI object, which must live as long as the store and the nodes it makes.
  TIniStore(TCustomIniFile* Ini, std::string Prefix) : FIni(Ini), FPrefix(std::move(Prefix)) {}
  bool IsIni() const override { return true; }
  std::string MainNode() const override { return FPrefix + "Main"; }
  std::string TopNode(const std::string& Name) const override { return FPrefix + Name; }
  std::string ChildNode(const std::string& Node, const std::string& Name) const override { return Node + "." + Name; }
  std::vector<std::string> TopNames() override {
    Index();
    return FChildren[""];
  }
  std::vector<std::string> ChildNames(const std::string& Node) override {
    Index();
    auto It = FChildren.find(Node);
    return It == FChildren.end() ? std::vector<std::string>{} : It->second;
  }
  std::unique_ptr<TNodeWriter> Create(const std::string& Node) override {
    // Writing through the new node may add a section, so the index is dropped and built afresh at
    // the next request for names.
    FIndexed = false;
    return std::make_unique<TIniNode>(FIni, Node);
  }
  std::unique_ptr<TNodeReader> Open(const std::string& Node) override {
    // Unlike Create, this refuses a missing section, which is how the reader tells "nothing
    // stored" from "stored without values".
    if (!FIni->SectionExists(Node)) return nullptr;
    return std::make_unique<TIniNode>(FIni, Node);
  }

 private:
  // One pass over the sections: every section of the prefix filed under its parent ("" for
  // the main level: "«prefix»Bar0"; "«prefix»Bar0" for "«prefix»Bar0.ItemLink2").
  void Index() {
    // The reader asks for child names once for each bar and sub-item; keeping the index saves a
    // pass over all sections each time.
    if (FIndexed) return;
    FIndexed = true;
    FChildren.clear();
    TStringList Sections;
    FIni->ReadSections(&Sections);
    for (int32_t I = 0; I < Sections.GetCount(); ++I) {
      const std::string S = Sections.Get(I);
      // Sections of other forms or managers are passed over, and so is one with nothing after the
      // prefix. Letter case counts here.
      if (S.size() <= FPrefix.size() || S.compare(0, FPrefix.size(), FPrefix) != 0) continue;
      // The last dot decides the level. With prefix "Form1.Mgr." (10 characters), "Form1.Mgr.Bar0"
      // has its last dot at 9, inside the prefix, so "Bar0" is on the main level;
      // "Form1.Mgr.Bar0.ItemLink2" has it at 14, so "ItemLink2" is filed under "Form1.Mgr.Bar0".
      const size_t Dot = S.rfind('.');
      if (Dot < FPrefix.size())
        FChildren[""].push_back(S.substr(FPrefix.size()));
      else
        FChildren[S.substr(0, Dot)].push_back(S.substr(Dot + 1));
    }
  }
  TCustomIniFile* FIni;
  std::string FPrefix;
  bool FIndexed = false;
  // Keyed by the parent's full section name, prefix included, with short child names as values;
  // ChildNode joins the two again.
  std::unordered_map<std::string, std::vector<std::string>> FChildren;
};

// ---------------------------------------------------------------------------------------
// Writing

bool HasUsageData(const TkdBarItemLinks* Links) {
  // Writer and reader apply this same test, so usage figures are neither stored nor read for
  // collections that do not use them.
  return HasEnhancedLook(Links->GetBarManager()) && Links->GetUseRecentItems();
}

// The item's name is the sole key by which a link finds its item on reading, so a link without one
// could not be restored.
bool IsStorable(const TkdBarItemLink* Link) { return Link->GetItem() && !Link->GetItem()->GetName().empty(); }

// Packs the set into one byte, with bit n standing for the enum member of value n; ReadOneLink
// unpacks it the same way.
uint8_t UserDefineBits(const TkdBarItemLink* Link) {
  uint8_t Bits = 0;
  for (TkdBarUserDefine D : {udCaption, udGlyph, udPaintStyle, udWidth})
    if (Link->GetUserDefine().Contains(D)) Bits |= static_cast<uint8_t>(1u << D);
  return Bits;
}

// `Owner` must be the writer already open on `Node`: the count goes into it and each link gets a
// child node. Links keep their position as index even when some are left out, so three links with
// an unnamed second one give a count of 3 and the nodes ItemLink0 and ItemLink2.
void WriteLinks(TStore& Store, TkdBarItemLinks* Links, const std::string& Node, TNodeWriter& Owner, bool WithVisible) {
  Owner.Int("ItemLinkCount", Links->GetCount());
  const bool Usage = HasUsageData(Links);
  for (int32_t J = 0; J < Links->GetCount(); ++J) {
    TkdBarItemLink* L = Links->GetItem(J);
    if (!IsStorable(L)) continue;
    auto W = Store.Create(Store.ChildNode(Node, "ItemLink" + std::to_string(J)));
    if (!W) continue;
    W->Text("ItemName", L->GetItem()->GetName());
    W->Bool("BeginGroup", L->GetStoredBeginGroup());
    const uint8_t Bits = UserDefineBits(L);
    W->UserDefine(Bits);
    // A user value is written only along with its bit, and the reader looks for it only when the
    // bit is set; the two sides must stay in step.
    if (Bits & (1u << udCaption)) W->Text("UserCaption", L->GetUserCaption());
    if (Bits & kGlyphBit) W->Glyph(L->GetUserGlyph());
    if (Bits & (1u << udPaintStyle)) W->Int("UserPaintStyle", L->GetUserPaintStyle());
    if (Bits & (1u << udWidth)) W->Int("UserWidth", L->GetUserWidth());
    // Visibility is stored for links on bars; the layout walk passes false for the links of
    // sub-items.
    if (WithVisible) W->Bool("Visible", L->GetVisible());
    if (Usage) {
      W->Int("UseCount", L->UseCount);
      W->Int("RecentIndex", L->GetRecentIndex());
    }
  }
}

void WriteOptions(TkdBarManager* M, TNodeWriter& W) {
  if (HasEnhancedLook(M)) {
    W.Bool("MenusShowRecentItemsFirst", M->GetMenusShowRecentItemsFirst());
    W.Bool("ShowFullMenusAfterDelay", M->GetShowFullMenusAfterDelay());
  }
  W.Bool("LargeIcons", M->GetLargeIcons());
  W.Int("MenuAnimations", M->GetMenuAnimations());
  W.Bool("ShowHint", M->GetShowHint());
  W.Bool("ShowShortCutInHint", M->GetShowShortCutInHint());
  // The reader needs this count: without it no bars are read at all, and bar nodes at or above it
  // are ignored.
  W.Int("BarCount", M->Bars()->Count());
}

void WriteBar(TStore& Store, TkdBar* Bar, const std::string& Node, TNodeWriter& W) {
  // The bar's name finds it again when the program's set of bars has changed since.
  if (!Bar->Name.empty()) W.Text("Name", Bar->Name);
  W.Text("Caption", Bar->GetCaption());
  // The value is left out when there is no such dock. An INI read takes that absence as "none",
  // while a registry read leaves the bar's setting untouched.
  if (Bar->GetDockedDockControl()) W.Text("DockedDockControl", DockControlPath(Bar->GetDockedDockControl()));
  W.Int("DockedDockingStyle", Bar->DockedDockingStyle);
  W.Int("DockedLeft", Bar->GetDockedLeft());
  W.Int("DockedTop", Bar->GetDockedTop());
  W.Bool("OneOnRow", Bar->OneOnRow);
  W.Int("Row", Bar->GetRow());
  W.Int("FloatLeft", Bar->GetFloatLeft());
  W.Int("FloatTop", Bar->GetFloatTop());
  W.Int("FloatClientWidth", Bar->GetFloatClientWidth());
  W.Int("FloatClientHeight", Bar->GetFloatClientHeight());
  if (Bar->GetDockControl()) W.Text("DockControl", DockControlPath(Bar->GetDockControl()));
  // Stored even when a dock control is named above, since the reader falls back on the style if
  // that path no longer leads to a dock.
  W.Int("DockingStyle", Bar->GetDockingStyle());
  W.Bool("Visible", Bar->GetVisible());
  WriteLinks(Store, Bar->ItemLinks(), Node, W, true);
}

// Every item of the manager that has a menu of its own and a name, in item-list order.
std::vector<std::pair<TkdBarItem*, TkdBarItemLinks*>> NamedSubItems(TkdBarManager* M) {
  std::vector<std::pair<TkdBarItem*, TkdBarItemLinks*>> R;
  for (int32_t I = 0; I < M->GetItemCount(); ++I) {
    TkdBarItem* Item = M->GetItem(I);
    // Unnamed items are passed over because their node name, "SubItem_" and the name, would tell
    // nothing about the item.
    if (TkdBarItemLinks* Links = Item->GetSubItemLinks(); Links && !Item->GetName().empty()) R.push_back({Item, Links});
  }
  return R;
}

void WriteLayout(TkdBarManager* M, TStore& Store) {
  {
    // The main node comes first and stands for the whole layout: if it cannot be made, nothing
    // else is written, and ReadLayout does nothing without it. The inner block closes it before
    // the bars are written.
    auto Main = Store.Create(Store.MainNode());
    if (!Main) return;
    WriteOptions(M, *Main);
  }
  for (int32_t I = 0; I < M->Bars()->Count(); ++I) {
    // The index is the bar's present position, used to find bars that have no name.
    const std::string Node = Store.TopNode("Bar" + std::to_string(I));
    if (auto W = Store.Create(Node)) WriteBar(Store, M->Bars()->GetItem(I), Node, *W);
  }
  for (auto& [Item, Links] : NamedSubItems(M)) {
    const std::string Node = Store.TopNode("SubItem_" + Item->GetName());
    if (auto W = Store.Create(Node)) WriteLinks(Store, Links, Node, *W, false);
  }
}

// ---------------------------------------------------------------------------------------
// Reading

// The items by name without regard to case, the first of a name winning (as a lookup
// through the item list would), built once per read.
class TItemIndex {
 public:
  // emplace leaves an existing entry alone, which is what makes the first item of a name win. The
  // item pointers are borrowed, so the items must stay alive while the index is in use.
  explicit TItemIndex(TkdBarManager* M) {
    for (int32_t I = 0; I < M->GetItemCount(); ++I)
      if (TkdBarItem* Item = M->GetItem(I); !Item->GetName().empty()) FItems.emplace(LowerAscii(Item->GetName()), Item);
  }
  TkdBarItem* Find(const std::string& Name) const {
    auto It = FItems.find(LowerAscii(Name));
    return It == FItems.end() ? nullptr : It->second;
  }

 private:
  std::unordered_map<std::string, TkdBarItem*> FItems;
};

// The indexes of the stored nodes named Stem«n» (n a stored index below Limit), ascending.
std::vector<int32_t> StoredIndexes(const std::vector<std::string>& Names, std::string_view Stem, int32_t Limit) {
  // With stem "Bar" and limit 10, the names "Bar10", "bar2", "Bar2", "Bar07" and "BarX" give just
  // 2: 10 is not below the limit, a leading zero is refused, "X" is no number, and the two
  // spellings of 2 count once.
  std::vector<int32_t> R;
  for (const std::string& N : Names) {
    if (N.size() <= Stem.size() || !SameText(N.substr(0, Stem.size()), std::string(Stem))) continue;
    const int32_t I = ParseStoredIndex(std::string_view(N).substr(Stem.size()));
    if (I >= 0 && I < Limit) R.push_back(I);
  }
  // Stores may list names in text order, where "Bar10" comes before "Bar2"; sorting by number
  // restores the saved order.
  std::sort(R.begin(), R.end());
  R.erase(std::unique(R.begin(), R.end()), R.end());
  return R;
}

// Runs one step of applying a stored value; a setter that refuses the value (a glyph
// that is no bitmap) leaves the value out and the rest goes on.
template <class F>
bool Guarded(F&& Step) {
  // Only the class library's Exception and its descendants are held back; anything else passes
  // through to the caller. The result tells whether the step ran to its end.
  try {
    Step();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

void ReadOneLink(TStore& Store, TkdBarItemLinks* Links, TNodeReader& R, const TItemIndex& Items, bool WithVisible,
                 bool Usage) {
  const auto Name = R.Text("ItemName");
  TkdBarItem* Item = Name ? Items.Find(*Name) : nullptr;
  // An item that the program no longer has drops its link. This is tested before Add, so no empty
  // link is left in the collection.
  if (!Item) return;
  TkdBarItemLink* L = Links->Add();
  Guarded([&] { L->SetItem(Item); });
  if (auto V = R.Bool("BeginGroup")) Guarded([&] { L->SetBeginGroup(*V); });
  // Without a stored set the link gets no user values, even if values such as UserCaption are
  // there.
  uint8_t Bits = R.UserDefine().value_or(0) & kUserDefineBits;
  std::optional<std::string> Bmp;
  if (Bits & kGlyphBit) {
    Bmp = R.Glyph();
    if (!Bmp) Bits &= static_cast<uint8_t>(~kGlyphBit);  // no glyph stored with it: the item's own shows
  }
  TkdBarUserDefines Define;
  for (TkdBarUserDefine D : {udCaption, udGlyph, udPaintStyle, udWidth})
    if (Bits & (1u << D)) Define.Include(D);
  Guarded([&] { L->SetUserDefine(Define); });
  if (Bits & (1u << udCaption))
    if (auto V = R.Text("UserCaption")) Guarded([&] { L->SetUserCaption(*V); });
  if (Bmp) {
    const bool Loaded = Guarded([&] {
      TBitmap Glyph;
      TStringStream Stream(*Bmp);
      Glyph.LoadFromStream(&Stream);
      L->SetUserGlyph(&Glyph);
    });
    // The set was applied with the glyph bit before the bitmap proved unreadable, so it is applied
    // again without it; otherwise the link would be marked as having a glyph of its own while none
    // was loaded.
    if (!Loaded) {
      Define.Exclude(udGlyph);
      Guarded([&] { L->SetUserDefine(Define); });
    }
  }
  // The range is tested before the cast, so a damaged number cannot become an enum value that does
  // not exist.
  if (Bits & (1u << udPaintStyle))
    if (auto V = R.Int("UserPaintStyle"); V && *V >= psStandard && *V <= psCaptionGlyph)
      Guarded([&] { L->SetUserPaintStyle(static_cast<TkdBarPaintStyle>(*V)); });
  if (Bits & (1u << udWidth)) {
    auto V = R.Int("UserWidth");
    // An INI file whose width is missing or unreadable gets 100; from the registry the link simply
    // keeps the width it has.
    if (!V && Store.IsIni()) V = 100;
    if (V) Guarded([&] { L->SetUserWidth(*V); });
  }
  if (WithVisible)
    if (auto V = R.Bool("Visible")) Guarded([&] { L->SetVisible(*V); });
  if (Usage) {
    // Usage figures are parked in the Loaded fields and taken over by ApplyLoadedState once all
    // links are read. A count must be 0 or more, whereas a recent index may also be -1.
    if (auto V = R.Int("UseCount"); V && *V >= 0) L->LoadedUseCount = *V;
    if (auto V = R.Int("RecentIndex"); V && *V >= -1) L->LoadedRecentIndex = *V;
  }
}

void ReadLinks(TStore& Store, TkdBarItemLinks* Links, const std::string& Node, TNodeReader& Owner,
               const TItemIndex& Items, bool WithVisible) {
  // One refresh of the collection's lists for the whole read; its loaded state applies
  // also after a failure.
  TUpdateScope Update(Links);
  // Scopes end in reverse order, so the loaded state is applied while the update is still open,
  // and the refresh comes after it.
  TScopeExit Apply([Links] { Links->ApplyLoadedState(); });
  // Clearing comes before the count is looked at, so a missing or zero count leaves the collection
  // empty rather than unchanged.
  Links->Clear();
  const int32_t Count = Owner.Int("ItemLinkCount").value_or(0);
  if (Count <= 0) return;
  const bool Usage = HasUsageData(Links);
  // Ascending order rebuilds the saved sequence, and gaps close up: ItemLink0 and ItemLink2 become
  // the first and second links. Nodes at or above the count are ignored.
  for (int32_t J : StoredIndexes(Store.ChildNames(Node), "ItemLink", Count))
    if (auto R = Store.Open(Store.ChildNode(Node, "ItemLink" + std::to_string(J))))
      ReadOneLink(Store, Links, *R, Items, WithVisible, Usage);
}

// Each option is applied by itself, so one that is missing or unreadable keeps its present value.
// The condition on the first two mirrors WriteOptions.
void ReadOptions(TkdBarManager* M, TNodeReader& R) {
  if (HasEnhancedLook(M)) {
    if (auto V = R.Bool("MenusShowRecentItemsFirst")) M->SetMenusShowRecentItemsFirst(*V);
    if (auto V = R.Bool("ShowFullMenusAfterDelay")) M->SetShowFullMenusAfterDelay(*V);
  }
  if (auto V = R.Bool("LargeIcons")) M->SetLargeIcons(*V);
  if (auto V = R.Int("MenuAnimations"); V && *V >= maNone && *V <= maFade)
    M->SetMenuAnimations(static_cast<TkdBarMenuAnimations>(*V));
  if (auto V = R.Bool("ShowHint")) M->SetShowHint(*V);
  if (auto V = R.Bool("ShowShortCutInHint")) M->SetShowShortCutInHint(*V);
}

// Either sign is enough: the bar's own flag, or the manager naming it as its main menu. Such bars
// are neither hidden before the read nor left hidden after it.
bool IsMainMenuBar(const TkdBar* Bar) { return Bar->GetIsMainMenu() || Bar->GetBarManager()->GetMainMenuBar() == Bar; }

// Turns a stored number into a docking style only if it lies within the enum's range; otherwise
// the caller leaves the style as it is.
std::optional<TkdBarDockingStyle> DockingStyleOf(std::optional<int32_t> V) {
  if (!V || *V < dsNone || *V > dsBottom) return std::nullopt;
  return static_cast<TkdBarDockingStyle>(*V);
}

void ReadBarValues(TkdBarManager* M, TStore& Store, TkdBar* Bar, TNodeReader& R) {
  const bool Ini = Store.IsIni();
  // Most setters run guarded one by one, so a value that is refused does not keep the later ones
  // from being applied.
  if (auto V = R.Text("Caption")) Guarded([&] { Bar->SetCaption(*V); });
  if (auto V = R.Text("DockedDockControl"))
    Guarded([&] { Bar->SetDockedDockControl(M->FindDockControlByPath(*V)); });
  else if (Ini)
    Guarded([&] { Bar->SetDockedDockControl(nullptr); });
  if (auto V = DockingStyleOf(R.Int("DockedDockingStyle"))) Bar->DockedDockingStyle = *V;
  if (auto V = R.Int("DockedLeft")) Guarded([&] { Bar->SetDockedLeft(*V); });
  if (auto V = R.Int("DockedTop")) Guarded([&] { Bar->SetDockedTop(*V); });
  if (auto V = R.Bool("OneOnRow")) Bar->OneOnRow = *V;
  if (auto V = R.Int("Row")) Guarded([&] { Bar->SetRow(*V); });
  if (auto V = R.Int("FloatLeft")) Guarded([&] { Bar->SetFloatLeft(*V); });
  if (auto V = R.Int("FloatTop")) Guarded([&] { Bar->SetFloatTop(*V); });
  if (auto V = R.Int("FloatClientWidth")) Guarded([&] { Bar->SetFloatClientWidth(*V); });
  if (auto V = R.Int("FloatClientHeight")) Guarded([&] { Bar->SetFloatClientHeight(*V); });
  // A stored dock site that no longer resolves leaves the bar where the docking style
  // puts it; a resolved one gives the side itself, so the style is not applied over it.
  TkdBarDockControl* Dock = nullptr;
  // FindDockControlByPath gives null for an unknown path, which leads to the docking style below.
  if (auto V = R.Text("DockControl")) Dock = M->FindDockControlByPath(*V);
  if (Dock)
    Guarded([&] { Bar->SetDockControl(Dock); });
  else if (auto V = DockingStyleOf(R.Int("DockingStyle")))
    Guarded([&] { Bar->SetDockingStyle(*V); });
  auto Visible = R.Bool("Visible");
  // A bar whose visibility is missing in an INI file is hidden. From the registry nothing is set,
  // so a bar that ReadBars hid stays hidden.
  if (!Visible && Ini) Visible = false;
  // The main menu is shown whatever was stored, so a layout cannot leave the program without it.
  if (IsMainMenuBar(Bar)) Visible = true;
  if (Visible) Guarded([&] { Bar->SetVisible(*Visible); });
}

void ReadBars(TkdBarManager* M, TStore& Store, int32_t Count, const TItemIndex& Items) {
  TkdBars* Bars = M->Bars();
  // Every bar but the main menu starts out hidden, so a bar that the stored layout does not
  // mention stays hidden.
  for (int32_t I = 0; I < Bars->Count(); ++I)
    if (TkdBar* Bar = Bars->GetItem(I); !IsMainMenuBar(Bar)) Guarded([&] { Bar->SetVisible(false); });
  // A stored index appends bars up to it, but only so far: no layout has thousands of
  // bars, and a damaged count or key name must not make start-up append bars for ever.
  const int64_t Reach = int64_t{Bars->Count()} + kMostNewBars;
  // A stored count of 2000000 with 8 bars present gives a limit of 1032. `Reach` is fixed before
  // bars are appended, so it does not grow with them.
  const int32_t Limit = static_cast<int32_t>(std::min<int64_t>(Count, Reach));
  const std::vector<std::string> Names = Store.TopNames();
  // A node that names its bar lands on the bar of that name wherever it stands now; one
  // without a name (stored before names were) on the bar at its index. A name no bar has
  // is a bar of the user's own, made again at the end.
  std::vector<TkdBar*> Taken;
  // Searches the live collection each time, because earlier nodes may have added bars. Case is
  // ignored and the first bar of a name wins.
  auto ByName = [&](const std::string& N) -> TkdBar* {
    for (int32_t J = 0; J < Bars->Count(); ++J)
      if (TkdBar* Bar = Bars->GetItem(J); SameText(Bar->Name, N)) return Bar;
    return nullptr;
  };
  for (int32_t I : StoredIndexes(Names, "Bar", Limit)) {
    const std::string Node = Store.TopNode("Bar" + std::to_string(I));
    auto R = Store.Open(Node);
    if (!R) continue;
    // An INI section without a readable Row falls back to -1000 and is skipped, as is any row
    // below -999.
    if (Store.IsIni() && R->Int("Row").value_or(-1000) < -999) continue;
    TkdBar* Bar = nullptr;
    if (auto Name = R->Text("Name"); Name && !Name->empty()) {
      Bar = ByName(*Name);
      if (!Bar) {
        // Named bars are appended one at a time without regard to their index, so they need their
        // own check against the same bound.
        if (Bars->Count() >= Reach) continue;
        Bar = Bars->Add();
        Bar->Name = *Name;
      }
    } else {
      while (Bars->Count() <= I) Bars->Add();
      // The loop above ends because `I` is below `Limit`, which never exceeds `Reach`.
      Bar = Bars->GetItem(I);
    }
    if (std::find(Taken.begin(), Taken.end(), Bar) != Taken.end()) continue;  // one node per bar
    // When two nodes lead to the same bar, the one with the lower index is used, since nodes are
    // visited in ascending order.
    Taken.push_back(Bar);
    // The former lock state is kept and put back rather than simply cleared, so a bar that was
    // already locked stays so, also when reading throws.
    const bool WasLocked = Bar->GetLockUpdate();
    Bar->SetLockUpdate(true);
    TScopeExit Unlock([Bar, WasLocked] { Bar->SetLockUpdate(WasLocked); });
    ReadLinks(Store, Bar->ItemLinks(), Node, *R, Items, true);
    ReadBarValues(M, Store, Bar, *R);
  }
}

void RealignDocks(TkdBarManager* M) {
  for (int32_t I = 0; I < M->GetDockControlCount(); ++I) M->GetDockControl(I)->Realign();
}

void ReadLayout(TkdBarManager* M, TStore& Store) {
  auto Main = Store.Open(Store.MainNode());
  // Without a main node the manager is left exactly as it was: no bar is hidden and no menu
  // cleared.
  if (!Main) return;
  const bool WasLocked = M->GetLockUpdate();
  M->SetLockUpdate(true);
  TScopeExit Unlock([M, WasLocked] { M->SetLockUpdate(WasLocked); });
  ReadOptions(M, *Main);
  const TItemIndex Items(M);
  // A missing or negative count skips the bars altogether, leaving them as they are; the sub-items
  // below are still read.
  if (auto Count = Main->Int("BarCount"); Count && *Count >= 0) {
    // The bars go and come in the collection's loading state, as when the form loads: a
    // dock lines its bars up once at the end, by their stored rows, instead of after
    // every bar that is hidden or shown.
    TkdBars* Bars = M->Bars();
    {
      // The inner block puts the loading state back before the test below it, which therefore sees
      // the state this call found.
      const bool WasLoading = Bars->IsLoading();
      Bars->SetLoading(true);
      TScopeExit Back([&] { Bars->SetLoading(WasLoading); });
      ReadBars(M, Store, *Count, Items);
    }
    // If the collection was loading already when the read began, the docks are not realigned here.
    if (!Bars->IsLoading()) RealignDocks(M);
  }
  for (auto& [Item, Links] : NamedSubItems(M)) {
    const std::string Node = Store.TopNode("SubItem_" + Item->GetName());
    auto R = Store.Open(Node);
    if (!R) continue;
    // ReadLinks clears the collection before anything else, so an INI section without a usable
    // count must be passed over to keep the menu's present links.
    if (Store.IsIni() && R->Int("ItemLinkCount").value_or(-1) < 0) continue;
    ReadLinks(Store, Links, Node, *R, Items, false);
  }
}

// Gives the start of a dotted dock path: an open form by name, without regard to case. Null when
// there is no screen object or no such form.
TComponent* FindGlobalForm(const std::string& Name) {
  if (!Screen) return nullptr;
  for (int32_t I = 0; I < Screen->GetFormCount(); ++I)
    if (TCustomForm* F = Screen->GetForms(I); F && !F->GetName().empty() && SameText(F->GetName(), Name)) return F;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------

std::string NormalizeRegistryPath(const std::string& Path) {
  // Gives the one shape that TRegStore expects: a leading backslash and no trailing one.
  // "Software\App\" becomes "\Software\App", and a lone backslash becomes empty, which callers
  // take as "no path" and do nothing.
  if (Path.empty()) return Path;
  std::string R = Path;
  if (R.front() != '\\') R.insert(R.begin(), '\\');
  if (R.size() > 1 && R.back() == '\\') R.pop_back();
  return R == "\\" ? std::string() : R;
}

std::string DockControlPath(const TComponent* DockControl) {
  if (!DockControl) return {};
  std::string Path = DockControl->GetName();
  // Climbs the owners and puts each name in front, so a dock owned by a form gives "Form1.Dock1".
  // Owners without a name add nothing. FindDockControlByPath walks the same path downwards.
  for (const TComponent* C = DockControl->Owner(); C; C = C->Owner())
    if (!C->GetName().empty()) Path = C->GetName() + "." + Path;
  return Path;
}

std::string IniSectionPrefix(const TkdBarManager* Manager) {
  const TCustomForm* Form = Manager->GetOwnerForm();
  // The closing dot keeps managers apart whose names start alike: "Form1.Bars1." does not match a
  // section that begins with "Form1.Bars10.".
  return (Form ? Form->GetName() : std::string()) + "." + Manager->GetName() + ".";
}

// Accepts only the spelling that std::to_string produces, so each index has one text form: "0" and
// "12" pass, while "07", "+3", "-1" and "2147483648" give -1. Capping the text at ten digits keeps
// the 64-bit sum from overflowing.
int32_t ParseStoredIndex(std::string_view Text) {
  if (Text.empty() || Text.size() > 10 || (Text.size() > 1 && Text[0] == '0')) return -1;
  int64_t V = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') return -1;
    V = V * 10 + (C - '0');
  }
  return V > INT32_MAX ? -1 : static_cast<int32_t>(V);
}

void WriteLinksToRegistry(TkdBarItemLinks* Links, const std::string& KeyPath, bool WithVisible) {
  const std::string Node = NormalizeRegistryPath(KeyPath);
  // An empty path is refused here because the store would otherwise strip a character that is not
  // there.
  if (Node.empty()) return;
  TRegStore Store(Node);
  if (auto W = Store.Create(Node)) WriteLinks(Store, Links, Node, *W, WithVisible);
}

void ReadLinksFromRegistry(TkdBarItemLinks* Links, const std::string& KeyPath, bool WithVisible) {
  const std::string Node = NormalizeRegistryPath(KeyPath);
  // The manager is needed to look items up by name; without one the links stay untouched.
  if (Node.empty() || !Links->GetBarManager()) return;
  TRegStore Store(Node);
  // The temporary item index lives until the whole call is done, so passing it by reference is
  // sound.
  if (auto R = Store.Open(Node)) ReadLinks(Store, Links, Node, *R, TItemIndex(Links->GetBarManager()), WithVisible);
}

// Works on the caller's INI object and does not flush it; with an INI class that buffers, saving
// the file remains the caller's task.
void WriteLinksToIni(TkdBarItemLinks* Links, TCustomIniFile* Ini, const std::string& Section, bool WithVisible) {
  TIniStore Store(Ini, "");
  if (auto W = Store.Create(Section)) WriteLinks(Store, Links, Section, *W, WithVisible);
}

void ReadLinksFromIni(TkdBarItemLinks* Links, TCustomIniFile* Ini, const std::string& Section, bool WithVisible) {
  // Returning before ReadLinks matters, since that would clear the collection first.
  if (!Links->GetBarManager()) return;
  TIniStore Store(Ini, "");
  if (auto R = Store.Open(Section))
    ReadLinks(Store, Links, Section, *R, TItemIndex(Links->GetBarManager()), WithVisible);
}

}  // namespace klv::bars::layout

// ---------------------------------------------------------------------------------------
// The manager's side

using namespace klv::bars::layout;

void TkdBarManager::WriteLayoutToRegistry(const std::string& Path) {
  const std::string Node = NormalizeRegistryPath(Path);
  if (Node.empty()) return;
  // One key stays open for writing over the whole write, so the registry file is written
  // once, when it closes, instead of at every key the layout opens and closes.
  TRegistry Hold;
  // Creates the key if needed. When it cannot be opened, the method returns without touching the
  // stored layout.
  if (!Hold.OpenKey(Node, true)) return;
  {
    // The names are collected before any key is deleted. Old nodes must go because a layout with
    // fewer bars or links would otherwise leave nodes of the former one among the new.
    TStringList Old;
    Hold.GetKeyNames(&Old);
    for (int32_t I = 0; I < Old.GetCount(); ++I) Hold.DeleteKey(Node + "\\" + Old.Get(I));
  }
  TRegStore Store(Node);
  WriteLayout(this, Store);
  Hold.CloseKey();
}

void TkdBarManager::ReadLayoutFromRegistry(const std::string& Path) {
  const std::string Node = NormalizeRegistryPath(Path);
  if (Node.empty()) return;
  TRegStore Store(Node);
  ReadLayout(this, Store);
}

// Loads the whole file, replaces only this manager's sections in memory and writes it back once,
// so layouts of other managers in the same file survive.
void TkdBarManager::WriteLayoutToIni(const std::string& FileName) {
  if (FileName.empty()) return;
  TMemIniFile Ini(FileName);
  const std::string Prefix = IniSectionPrefix(this);
  // The prefix is compared exactly: another form's or manager's layout differing only in
  // letter case is not this one.
  Ini.EraseSections([&](const std::string& S) { return S.compare(0, Prefix.size(), Prefix) == 0; });
  TIniStore Store(&Ini, Prefix);
  WriteLayout(this, Store);
  // The changes exist only in memory until this call; without it the file would stay as it was.
  Ini.UpdateFile();
}

void TkdBarManager::ReadLayoutFromIni(const std::string& FileName) {
  // A missing file leaves the present layout alone.
  if (FileName.empty() || !FileExists(FileName)) return;
  TMemIniFile Ini(FileName);
  TIniStore Store(&Ini, IniSectionPrefix(this));
  ReadLayout(this, Store);
}

// Resolves what DockControlPath produced. "Form1.Panel1.Dock1" starts at the form Form1 and
// descends through Panel1 to Dock1; a path without a dot is looked up directly in the manager's
// own form.
TkdBarDockControl* TkdBarManager::FindDockControlByPath(const std::string& Path) const {
  if (Path.empty()) return nullptr;
  const TComponent* Base = nullptr;
  std::string_view Rest = Path;
  if (const size_t Dot = Path.find('.'); Dot != std::string::npos) {
    Base = FindGlobalForm(Path.substr(0, Dot));
    Rest.remove_prefix(Dot + 1);
  } else {
    Base = FOwnerForm;
  }
  while (Base) {
    const size_t Dot = Rest.find('.');
    // For the last part `Dot` is npos, and substr then takes all that remains. A part that is not
    // found makes `Base` null, which ends the loop.
    Base = Base->FindComponent(Rest.substr(0, Dot));
    if (Dot == std::string_view::npos) break;
    Rest.remove_prefix(Dot + 1);
  }
  // A component that is found but is no dock control gives null, just as a failed search does.
  return dynamic_cast<TkdBarDockControl*>(const_cast<TComponent*>(Base));
}
