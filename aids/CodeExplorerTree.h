// The code explorer's tree as a plain ordered model: categories, entries (with the
// members of each class under the class) and one line node per occurrence; the open state
// of each node survives a rebuild by its text. The window's tree list copies it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aids/CodeExplorerScan.h"

namespace klv::aids {

struct TExplorerNode {
  // Value 0 is the text; 1 line, 2 column, 3 additional, 4 file name or key.
  std::array<std::string, 5> Values;
  int32_t Kind = 0;
  bool Expanded = false;
  TExplorerNode* Parent = nullptr;
  std::vector<std::unique_ptr<TExplorerNode>> Children;
  const std::string& Text() const { return Values[0]; }
};

class TCodeExplorerModel {
 public:
  // Replaces every node by the findings; a pending Stopping ends the adding early.
  void Rebuild(const std::vector<TCodeExplRec>& Entries, const std::string& DocumentKey,
               bool CollapseCats, const std::atomic<bool>* Stopping = nullptr);
  // Skips the next rebuild (the tree keeps its nodes).
  bool SuppressRebuild = false;

  const std::vector<std::unique_ptr<TExplorerNode>>& Roots() const { return FRoots; }
  std::vector<std::unique_ptr<TExplorerNode>>& Roots() { return FRoots; }
  // Entries and members (every node below the roots that is not a line node).
  int32_t EntryCount() const;

  // The entry behind a word among the children of the roots (slashes as "/", case
  // ignored); the last root in order that holds it gives the outputs.
  bool FindCodeExplorerEntry(const std::string& Name, std::string& Category, std::string& FileName,
                             std::string& Additional, int32_t& Line, int32_t& Column) const;

 private:
  void AddEntry(const TCodeExplRec& E, const std::string& DocumentKey, bool CollapseCats,
                const std::vector<TExpandedCats>& States);
  TExplorerNode* FindEntryParentNode(const std::string& Category, const std::string& ClassName,
                                     const std::string& Name, bool& Found);
  std::vector<std::unique_ptr<TExplorerNode>> FRoots;
};

// The node kind of an entry (the reference kinds' numbers).
int32_t CodeExplorerEntryKind(const TCodeExplRec& E);

}  // namespace klv::aids
