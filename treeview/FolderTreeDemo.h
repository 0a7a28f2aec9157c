// A test tool: a tree view filled on demand with the folders below a directory. Each
// node carries a pointer to its folder's record; a node's subfolders are read when it is
// first expanded. It paints its rows plainly (name, indentation, button, selection) so it
// can be looked at before the tree's own painting exists.
#pragma once

#include <string>
#include <vector>

#include "treeview/VxTrees.h"

namespace klv::treeview {

class TFolderTree : public TBaseVxTree {
  KLV_CLASS(TFolderTree, TBaseVxTree)
 public:
  explicit TFolderTree(TComponent* AOwner);
  ~TFolderTree() override;

  // Shows the folders of Path (a native path, UTF-8) as the top-level nodes.
  void SetRootPath(const std::string& Path);
  const std::string& GetRootPath() const { return FRootPath; }
  // The node's folder, relative to the root path ("a/b"); empty for nil.
  std::string RelativePathOf(PVxNode Node);
  std::string NameOf(PVxNode Node);
  // How many folders were read from disk (each node's listing is read once).
  int32_t FolderReads() const { return FFolderReads; }

  int32_t NodeWidth(PVxNode Node, TColumnIndex Column, TCanvas* Canvas) override;
  void TextInfo(PVxNode Node, TColumnIndex Column, TFont* Font, TRect& R, std::u16string& Text) override;
  void PaintClientArea() override;

 private:
  struct TFolder {
    std::string Name;
    std::vector<std::string> Subfolders;  // read when the node's children are created
    bool Listed = false;
  };
  TFolder* FolderOf(PVxNode Node);
  std::string FullPathOf(PVxNode Node);
  void InitNode(TBaseVxTree* Sender, PVxNode Parent, PVxNode Node, TVxNodeInitStates& States);
  void InitChildren(TBaseVxTree* Sender, PVxNode Node, uint32_t& Count);
  void FreeNode(TBaseVxTree* Sender, PVxNode Node);
  std::vector<std::string> ListFolders(const std::string& Path);

  std::string FRootPath;
  std::vector<std::string> FTopFolders;
  int32_t FFolderReads = 0;
};

}  // namespace klv::treeview
