/*
 * Shows a directory tree in which each node's user data holds one pointer to a heap record with
 * the folder's name and, once read, its subfolder names. SetRootPath lists the top level and gives
 * the base tree a node count. The base tree then calls back: InitNode builds a record from the
 * parent's list, InitChildren reads the disk for the next level, and FreeNode deletes the record.
 * Painting and path building go through the same records, initializing nodes that have none yet.
 */
#include "treeview/FolderTreeDemo.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "classlib/SysUtils.h"

namespace klv::treeview {

KLV_CLASS_IMPL(TFolderTree)

TFolderTree::TFolderTree(TComponent* AOwner) : TBaseVxTree(AOwner) {
  // The tree stores only a pointer per node, because the record contains strings that need real
  // construction and destruction. InitNode copies the pointer in and FolderOf copies it out.
  SetNodeDataSize(static_cast<int32_t>(sizeof(TFolder*)));
  OnInitNode = TVxInitNodeEvent(this, &TFolderTree::InitNode);
  OnInitChildren = TVxInitChildrenEvent(this, &TFolderTree::InitChildren);
  OnFreeNode = TVxFreeNodeEvent(this, &TFolderTree::FreeNode);
}

TFolderTree::~TFolderTree() {
  // The records must go while this class's handlers still exist.
  Clear();
}

// Goes one level deep. A directory that cannot be opened gives an empty list, and an error midway
// keeps the names found so far; either way the read is counted.
std::vector<std::string> TFolderTree::ListFolders(const std::string& Path) {
  ++FFolderReads;
  std::vector<std::string> Names;
  std::error_code Error;
  for (std::filesystem::directory_iterator It(Path, Error), End; !Error && It != End; It.increment(Error)) {
    std::error_code E2;
    // is_directory follows links, so the second test is what keeps linked folders out and prevents
    // endless loops through them.
    if (It->is_directory(E2) && !It->is_symlink(E2)) Names.push_back(It->path().filename().string());
  }
  // Byte order, so "Zoo" comes before "alpha".
  std::sort(Names.begin(), Names.end());
  return Names;
}

void TFolderTree::SetRootPath(const std::string& Path) {
  // Old nodes go before the list they index is replaced, and the new count is set last because
  // InitNode looks names up in FTopFolders.
  Clear();
  FRootPath = Path;
  FTopFolders = ListFolders(Path);
  SetRootNodeCount(static_cast<uint32_t>(FTopFolders.size()));
}

TFolderTree::TFolder* TFolderTree::FolderOf(PVxNode Node) {
  if (!Node || Node == GetRootNode()) return nullptr;
  TFolder* F = nullptr;
  std::memcpy(&F, UserDataOf(Node), sizeof(F));
  return F;
}

std::string TFolderTree::FullPathOf(PVxNode Node) {
  const std::string Relative = RelativePathOf(Node);
  // With root "/srv", a node "a/b" gives "/srv/a/b"; nil or the hidden root node gives "/srv"
  // itself.
  return Relative.empty() ? FRootPath : FRootPath + "/" + Relative;
}

std::string TFolderTree::RelativePathOf(PVxNode Node) {
  std::string Path;
  for (PVxNode Run = Node; Run && Run != GetRootNode(); Run = Run->Parent) {
    // The name exists only once InitNode has run. The path grows from the right: "deep",
    // "two/deep", "alpha/two/deep".
    if (!Run->Has(nsInitialized)) InitializeNode(Run);
    TFolder* F = FolderOf(Run);
    Path = (F ? F->Name : std::string("?")) + (Path.empty() ? "" : "/" + Path);
  }
  return Path;
}

std::string TFolderTree::NameOf(PVxNode Node) {
  if (Node && !Node->Has(nsInitialized)) InitializeNode(Node);
  TFolder* F = FolderOf(Node);
  return F ? F->Name : std::string();
}

void TFolderTree::InitNode(TBaseVxTree*, PVxNode Parent, PVxNode Node, TVxNodeInitStates& States) {
  // A record is stored even when the index is outside the list; its name then stays empty. A nil
  // Parent means a top-level node.
  auto* F = new TFolder;
  if (!Parent) {
    if (Node->Index < FTopFolders.size()) F->Name = FTopFolders[Node->Index];
  } else if (TFolder* P = FolderOf(Parent); P && Node->Index < P->Subfolders.size()) {
    F->Name = P->Subfolders[Node->Index];
  }
  std::memcpy(UserDataOf(Node), &F, sizeof(F));
  // Whether it has subfolders is learnt when it is opened; until then it offers a button.
  States.Include(ivsHasChildren);
}

void TFolderTree::InitChildren(TBaseVxTree*, PVxNode Node, uint32_t& Count) {
  TFolder* F = FolderOf(Node);
  if (!F) return;
  // Listed tells a folder that was read and found empty from one never read, so an empty folder is
  // not read again.
  if (!F->Listed) {
    F->Subfolders = ListFolders(FullPathOf(Node));
    F->Listed = true;
  }
  Count = static_cast<uint32_t>(F->Subfolders.size());
}

void TFolderTree::FreeNode(TBaseVxTree*, PVxNode Node) { delete FolderOf(Node); }

int32_t TFolderTree::NodeWidth(PVxNode Node, TColumnIndex, TCanvas* C) {
  std::string Name;
  klv::classlib::Utf8ToCp1251(NameOf(Node), Name);
  // The 4 pixels are the 2-pixel text inset used in PaintClientArea, on both sides.
  return (C ? C : Canvas())->TextWidth(Name) + 4;
}

void TFolderTree::TextInfo(PVxNode Node, TColumnIndex Column, TFont* Font, TRect& R, std::u16string& Text) {
  TBaseVxTree::TextInfo(Node, Column, Font, R, Text);
  const std::string N = NameOf(Node);
  Text.assign(N.begin(), N.end());
}

void TFolderTree::PaintClientArea() {
  TCanvas* C = Canvas();
  const TRect Client = GetClientRect();
  C->GetBrush()->SetColor(GetColor());
  C->FillRect(Client);
  int64_t Top = 0;
  // Top is the upper edge of the row at the client's top, negative when that row is partly
  // scrolled out, so the partial row is painted too.
  PVxNode Node = NodeAtPosition(0, 0, true, &Top);
  const bool Focus = Focused();
  for (int64_t Y = Top; Node && Y < Client.bottom; Node = NextVisibleNode(Node)) {
    const int32_t H = GetNodeHeight(Node);
    const int32_t RowTop = static_cast<int32_t>(Y);
    const int32_t Indent = static_cast<int32_t>(GetIndent());
    const int32_t Level = static_cast<int32_t>(NodeLevel(Node));
    const int32_t X0 = static_cast<int32_t>(GetOffsetX()) + Level * Indent;
    // The button: a box with a minus (expanded) or a plus.
    if (Node->Has(nsHasChildren)) {
      const int32_t BX = X0 + Indent / 2, BY = RowTop + H / 2;
      C->GetBrush()->SetColor(GetColor());
      C->GetPen()->SetColor(clBtnShadow);
      // Right and bottom edges and line ends are exclusive: the box spans BX-4 to BX+4 and the
      // minus BX-2 to BX+2, both centred on BX.
      C->Rectangle(BX - 4, BY - 4, BX + 5, BY + 5);
      C->GetPen()->SetColor(clWindowText);
      C->MoveTo(BX - 2, BY);
      C->LineTo(BX + 3, BY);
      if (!Node->Has(nsExpanded)) {
        C->MoveTo(BX, BY - 2);
        C->LineTo(BX, BY + 3);
      }
    }
    const int32_t TextX = X0 + Indent + GetMargin();
    std::string Name;
    klv::classlib::Utf8ToCp1251(NameOf(Node), Name);
    const TRect Label{TextX, RowTop, TextX + NodeWidth(Node, NoColumn, C), RowTop + H};
    if (Node->Has(nsSelected)) {
      C->GetBrush()->SetColor(Focus ? clHighlight : clBtnFace);
      C->FillRect(Label);
      C->GetFont()->SetColor(Focus ? clHighlightText : clWindowText);
    } else {
      C->GetBrush()->SetColor(GetColor());
      C->GetFont()->SetColor(clWindowText);
    }
    // A clear brush keeps the text from painting its own background over the label; solid is
    // restored for the next row's fills.
    C->GetBrush()->SetStyle(bsClear);
    // Measuring a fixed string instead of the name puts the text at the same height in rows of
    // equal height.
    C->TextOut(TextX + 2, RowTop + (H - C->TextHeight("Wg")) / 2, Name);
    C->GetBrush()->SetStyle(bsSolid);
    if (Node == GetFocusedNode() && Focus) C->DrawFocusRect(Label);
    Y += H;
  }
}

}  // namespace klv::treeview
