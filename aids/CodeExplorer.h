// The code explorer: the scan thread's entries and the tree built from them.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

// A text that many entries hold alike (the file they were found in, the class they belong
// to): one copy shared by all of them instead of one each. A big document has millions of
// entries, and a file's path is long enough to need a block of its own in every copy. It
// reads as the std::string it holds.
class TSharedText {
 public:
  TSharedText() = default;
  TSharedText(const std::string& Text) { Assign(std::string(Text)); }
  TSharedText(std::string&& Text) { Assign(std::move(Text)); }
  TSharedText(const char* Text) { Assign(std::string(Text)); }
  explicit TSharedText(std::shared_ptr<const std::string> Text) : FText(std::move(Text)) {}

  const std::string& str() const { return FText ? *FText : Empty(); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  // The one copy (null when empty), for a holder that shares it on.
  const std::shared_ptr<const std::string>& Shared() const { return FText; }
  bool empty() const { return str().empty(); }
  size_t size() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }
  void clear() { FText.reset(); }

  friend bool operator==(const TSharedText& A, const TSharedText& B) { return A.FText == B.FText || A.str() == B.str(); }
  friend bool operator==(const TSharedText& A, const std::string& B) { return A.str() == B; }
  friend bool operator==(const TSharedText& A, const char* B) { return A.str() == B; }
  friend std::string operator+(const TSharedText& A, const std::string& B) { return A.str() + B; }
  friend std::string operator+(const TSharedText& A, const char* B) { return A.str() + B; }
  friend std::string operator+(const std::string& A, const TSharedText& B) { return A + B.str(); }
  friend std::string operator+(std::string&& A, const TSharedText& B) { return std::move(A) + B.str(); }
  friend std::string operator+(const char* A, const TSharedText& B) { return A + B.str(); }
  friend std::ostream& operator<<(std::ostream& Out, const TSharedText& T) { return Out << T.str(); }

 private:
  void Assign(std::string&& Text) {
    if (!Text.empty()) FText = std::make_shared<const std::string>(std::move(Text));
  }
  static const std::string& Empty() {
    static const std::string None;
    return None;
  }
  std::shared_ptr<const std::string> FText;
};

// One code-explorer entry.
struct TCodeExplRec {
  std::string Category;
  std::string Name;
  std::string Additional;
  TSharedText ClassName;
  TSharedText FileName;
  int32_t Line = 0;
  int32_t Column = 0;
};
