// What a node of the explorer tree shows and what the tree does with it through the
// shell: cell texts, hints, icons with overlay and ghosting, text colours, executing a
// node (or browsing it), and renaming in place.
#include "shell/VxExplorerTree.h"

#include "classlib/Exceptions.h"
#include "classlib/ImageList.h"
#include "platform/win32_imagelist.h"
#include "treeview/VxTrees_PaintInfo.h"
#include "shell/VxIconThread.h"
#include "shell/VxShellUtilities.h"
#include "shell/VxWideStrings.h"

// --- Texts ------------------------------------------------------------------------------------

void TCustomVxExplorerTree::FireOnGetText(PVxNode Node, TColumnIndex Column, TVSTTextType TextType,
                                          std::u16string& Text) {
  // A node without a namespace is not a shell item. It has no default text, so the event handler
  // starts from an empty string and supplies all of it.
  TNamespace* NS = NamespaceOf(Node);
  if (!NS) {
    Text.clear();
    FireOnGetKETText(Column, Node, Text, nullptr);
    return;
  }
  // A negative column means the tree has no columns, and the node then shows its name.
  if (Column < 0) {
    Text = NS->NameInFolder();
  } else if (FColumnDetails != cdShellColumns) {
    auto* Col = dynamic_cast<TKETColumn*>(GetHeader()->GetColumns()->Items(Column));
    // A column that is not a TKETColumn counts as a file name column.
    switch (Col ? Col->GetColumnDetails() : cdFileName) {
      case cdFileName: Text = NS->NameInFolder(); break;
      case cdSize:
        Text = FFileSizeFormat == fsfExplorer ? NS->SizeKBText()
               : FFileSizeFormat == fsfActual ? NS->SizeText()
                                              : NS->SizeOnDiskText();
        break;
      case cdType: Text = NS->FileTypeText(); break;
      case cdModified: Text = NS->WriteTimeText(); break;
      case cdAccessed: Text = NS->AccessTimeText(); break;
      case cdCreated: Text = NS->CreationTimeText(); break;
      case cdAttributes: Text = NS->AttributeText(); break;
      case cdPath: Text = NS->NameParseAddress(); break;
      case cdDOSName: Text = NS->ShortFileName(); break;
      // Text stays as the caller passed it, because only the event handler knows what a custom
      // column holds.
      case cdCustom: break;
    }
  } else if (Column == 0) {
    Text = NS->NameInFolder();
  } else if (Column < FShellColumnCount) {
    // Columns from FShellColumnCount on are not the shell's, so they fall through and get their
    // text from the handler.
    Text = NS->DetailsText(Column);
  }
  (void)TextType;
  // The event comes last so that the handler sees the default text and can keep, change or replace
  // it.
  FireOnGetKETText(Column, Node, Text, NS);
}

void TCustomVxExplorerTree::FireOnGetKETText(TColumnIndex Column, PVxNode Node, std::u16string& Text, TNamespace* NS) {
  if (OnGetKETText) OnGetKETText(this, Column, Node, NS, Text);
}

void TCustomVxExplorerTree::FireOnGetHint(PVxNode Node, TColumnIndex Column, std::u16string& Text) {
  if (HasShellOption(toShellHints)) {
    // With shell hints on, the inherited hint is not asked at all. A node without a namespace then
    // keeps the text it came in with.
    if (TNamespace* NS = NamespaceOf(Node)) Text = NS->InfoTip();
    return;
  }
  TCustomVxStringTree::FireOnGetHint(Node, Column, Text);
}

// --- Icons and colours ---------------------------------------------------------------------------

void TCustomVxExplorerTree::AskSpecialIcons() const {
  // The two indexes are looked up once, on first use, and kept. Code that needs them must go
  // through the accessors below, which make sure this has run.
  if (FSpecialIconsAsked) return;
  FSpecialIconsAsked = true;
  FFolderImageIndex = SpecialIconIndex(0);
  FFileImageIndex = SpecialIconIndex(2);
}

int32_t TCustomVxExplorerTree::FolderImageIndex() const {
  AskSpecialIcons();
  return FFolderImageIndex;
}

int32_t TCustomVxExplorerTree::FileImageIndex() const {
  AskSpecialIcons();
  return FFileImageIndex;
}

void TCustomVxExplorerTree::FireOnGetImageIndex(PVxNode Node, TVxImageKind Kind, TColumnIndex Column, bool& Ghosted,
                                                int32_t& Index) {
  TNamespace* NS = NamespaceOf(Node);
  const TColumnIndex Main = GetHeader()->GetColumns()->Count() > 0 ? GetHeader()->GetMainColumn() : NoColumn;
  // Only the main column carries images. With no columns, the column passed in must be NoColumn to
  // match.
  if (!NS || Column != Main) return;
  // The icon is left to the image thread only if that thread is registered and the tree is not
  // being designed. Otherwise control drops to the direct lookup below.
  if (!NS->ThreadIconLoaded() && FImageThreadRegistered && !GetComponentState().Contains(csDesigning)) {
    if (Kind == ikNormal || Kind == ikSelected) {
      // Painting asks for the same node again and again. The pending mark makes sure that one
      // request is queued, not one for each repaint.
      if (!NS->ThreadIconPending()) {
        NS->SetThreadIconPending(true);
        FIconPendingNodes.insert(Node);
        ImageThreadManager()->QueueItem(this, WM_ICONTHREADRESULT, NS->AbsolutePIDL(), HasImageOption(toLargeImages),
                                        Node, 0);
      }
      Index = NS->IsFolder() && NS->IsFileSystem() ? FolderImageIndex() : FileImageIndex();
    } else {
      // No overlay or state image while the icon is pending; DrawNodeImage stops at a negative
      // overlay index.
      Index = -1;
    }
    return;
  }
  if (!HasFolderOption(toDisableGhostedFolders)) Ghosted = NS->IsGhosted();
  // A node cut to the clipboard is drawn ghosted until it is pasted or the mark goes.
  if (HasImageOption(toMarkCutAndCopy) && Node->Has(nsCutOrCopy) && HasState(tsCutPending)) Ghosted = true;
  switch (Kind) {
    case ikNormal: Index = NS->IconIndex(GetExpanded(Node), 0, true); break;
    case ikSelected:
      // An expanded node shows the open icon anyway; the option extends this to selected nodes
      // that are collapsed.
      Index = NS->IconIndex(HasFolderOption(toShowOpenIconOnSelect) || GetExpanded(Node), 0, true);
      break;
    case ikOverlay:
      // The shell's overlay takes precedence. If it is hidden by option or not available, a link
      // gives index 1 and a shared item 0, and an item that is both counts as a link.
      if (!HasImageOption(toHideOverlay) && NS->ShellIconOverlay())
        Index = NS->OverlayIndex() - 1;
      else if (NS->IsLink())
        Index = 1;
      else if (NS->IsShared())
        Index = 0;
      break;
    case ikState: break;
  }
}

void TCustomVxExplorerTree::FireOnPaintText(PVxNode Node, TCanvas* Canvas, TColumnIndex Column, TVSTTextType TextType) {
  if (TNamespace* NS = NamespaceOf(Node); NS && !HasFolderOption(toNoUseKETColorsProp)) {
    if (TextType == ttNormal) {
      const bool Hot = Node == GetHotNode() && GetTreeOptions()->GetPaintOptions().Contains(toHotTrack);
      // Hot, selected and drop target nodes keep the colour already set on the canvas, which has
      // to suit their own background.
      if (!Hot && !GetSelected(Node) && Node != GetDropTargetNode()) {
        // Compression is tested first, so a compressed folder gets the compressed colour and not
        // the folder colour.
        if (NS->IsCompressed())
          Canvas->GetFont()->SetColor(FKETColors->GetCompressedTextColor());
        else if (NS->IsFolder())
          Canvas->GetFont()->SetColor(FKETColors->GetFolderTextColor());
        else
          Canvas->GetFont()->SetColor(FKETColors->GetFileTextColor());
      }
    } else if (NS->IsCompressed()) {
      // Text other than the normal kind is recoloured for compressed items only, whether or not
      // the node is selected or hot.
      Canvas->GetFont()->SetColor(FKETColors->GetCompressedTextColor());
    }
  }
  // The inherited step runs after the colours are set, so whatever it does to the font has the
  // last word.
  TCustomVxStringTree::FireOnPaintText(Node, Canvas, Column, TextType);
}

void TCustomVxExplorerTree::DrawNodeImage(TVxPaintInfo& PaintInfo, TVxImageKind Which, bool DoOverlay,
                                          TCustomImageList* Images) {
  const TVxCellImage& I = PaintInfo.Images[Which == ikState ? ciState : ciNormal];
  TNamespace* NS = NamespaceOf(PaintInfo.Node);
  // State images, missing images and nodes without a namespace need no shell treatment and are
  // left to the inherited drawing.
  if (!Images || I.Index < 0 || Which == ikState || !NS) {
    TCustomVxStringTree::DrawNodeImage(PaintInfo, Which, DoOverlay, Images);
    return;
  }
  // A ghosted (hidden) item: its icon half toward the window colour.
  if (I.Ghosted)
    ImageList_DrawEx(Images->GetHandle(), I.Index, PaintInfo.Canvas->GetHandle(), I.X, I.Y, 0, 0, CLR_NONE,
                     ColorToRGB(GetColor()), ILD_TRANSPARENT | ILD_BLEND50);
  else
    Images->Draw(PaintInfo.Canvas, I.X, I.Y, I.Index, dsTransparent, itImage, true);
  if (!DoOverlay) return;
  // The overlay the shell names is drawn as its image in the system list.
  bool Ghosted = false;
  // The index serves only as a yes or no here. The image to draw is asked from the parent folder
  // below.
  if (QueryImageIndex(PaintInfo.Node, ikOverlay, PaintInfo.Column, Ghosted) < 0) return;
  int Image = -1;
  TNamespace* Parent = NS->Parent();
  IShellIconOverlay* Overlay = Parent ? Parent->ShellIconOverlay() : nullptr;
  // The overlay interface belongs to a folder and answers for its children, hence the parent's
  // interface with the child's relative PIDL. S_FALSE is a success code but means no overlay, so
  // anything except S_OK draws nothing.
  if (!Overlay || Overlay->GetOverlayIconIndex(NS->RelativePIDL(), &Image) != S_OK) Image = -1;
  if (Image >= 0) Images->Draw(PaintInfo.Canvas, I.X, I.Y, Image, dsTransparent, itImage, true);
}

// --- Executing ---------------------------------------------------------------------------------

void TCustomVxExplorerTree::ExecuteNode(PVxNode Node) {
  TNamespace* NS = NamespaceOf(Node);
  if (!NS || !HasMiscOption(toExecuteOnDblClk)) return;
  std::u16string WorkingDir, CmdLine;
  bool Allow = true;
  // The handler can fill in the working directory and arguments or cancel the call. Both strings
  // are passed on as it leaves them.
  if (OnShellExecute) OnShellExecute(this, NS, WorkingDir, CmdLine, Allow);
  if (!Allow) return;
  BrowseOrExecute(NS, WorkingDir, CmdLine);
  // With this option on, BrowseOrExecute has passed false as the last argument of ShellExecute for
  // shortcuts, and following the link to its folder is done here in the tree.
  if (NS->IsLink() && HasMiscOption(toBrowseExecuteFolderShortcut)) FollowFolderShortcut(NS, WorkingDir, CmdLine);
}

void TCustomVxExplorerTree::BrowseOrExecute(TNamespace* NS, std::u16string& WorkingDir,
                                            std::u16string& CmdLineArgument) {
  if (!NS) return;
  bool AllowFolders = true;
  // With the option off, folders are left to the shell. With it on, an ordinary folder gets
  // AllowFolders false, while a .zip folder still gets true unless toBrowseExecuteZipFolder is set
  // too.
  if (HasMiscOption(toBrowseExecuteFolder) && NS->IsFolder()) {
    AllowFolders = false;
    if (NS->Extension() == u".zip") AllowFolders = !HasMiscOption(toBrowseExecuteZipFolder);
  }
  NS->ShellExecute(WorkingDir, CmdLineArgument, AllowFolders, !HasMiscOption(toBrowseExecuteFolderShortcut));
}

void TCustomVxExplorerTree::FollowFolderShortcut(TNamespace* NS, const std::u16string&, const std::u16string&) {
  if (!NS || !NS->IsLink()) return;
  TVxShellLink Link(nullptr);
  if (!Link.LoadShortcut(NS->NameParseAddress())) return;
  // The target must be an existing directory and have a PIDL, because BrowseTo works on PIDLs. A
  // shortcut to a file ends here.
  if (!WideDirectoryExists(Link.TargetPath) || !Link.TargetPIDL) return;
  if (AcceptBrowseTarget(Link.TargetPIDL))
    BrowseTo(Link.TargetPIDL, HasSyncOption(toExpandTarget), HasSyncOption(toSelectTarget), false,
             HasSyncOption(toCollapseTargetFirst), true);
}

// --- Renaming in place ---------------------------------------------------------------------------

void TCustomVxExplorerTree::FireOnEditing(PVxNode Node, TColumnIndex Column, bool& Allowed) {
  // This step can only narrow the permission: an edit already refused stays refused, and without
  // columns the name is editable.
  if (Allowed && Column >= 0) {
    auto* Col = dynamic_cast<TKETColumn*>(GetHeader()->GetColumns()->Items(Column));
    // With shell columns, column 0 and custom columns behind the shell's own can be edited.
    // Otherwise the column's kind decides, and a column of another class counts as the file name.
    const TColumnDetails Kind = Col ? Col->GetColumnDetails() : cdFileName;
    if (FColumnDetails == cdShellColumns)
      Allowed = Column == 0 || (Kind == cdCustom && Column >= FShellColumnCount);
    else
      Allowed = Kind == cdFileName || Kind == cdCustom;
  }
  // Read-only is tested after the column rules, so it overrides whatever they allowed.
  if (HasMiscOption(toKETReadOnly)) Allowed = false;
  TCustomVxStringTree::FireOnEditing(Node, Column, Allowed);
}

void TCustomVxExplorerTree::FireOnNewText(PVxNode Node, TColumnIndex Column, const std::u16string& NewText) {
  if (HasState(tsEditStartPending)) MessageBeep(0);
  bool Custom = false;
  if (Column >= 0) {
    // The test for a custom column has to agree with the one in FireOnEditing, since anything not
    // recognised as custom here is taken as a new file name.
    auto* Col = dynamic_cast<TKETColumn*>(GetHeader()->GetColumns()->Items(Column));
    Custom =
        FColumnDetails == cdShellColumns ? Column >= FShellColumnCount : Col && Col->GetColumnDetails() == cdCustom;
  }
  // Text of a custom column belongs to the application. It must not reach Rename, which would
  // change the item on disk.
  if (Custom) {
    TCustomVxStringTree::FireOnNewText(Node, Column, NewText);
    return;
  }
  TNamespace* NS = NamespaceOf(Node);
  if (!NS) return;
  if (NS->Rename(NewText)) {
    // The cached data still describes the item under its old name, so it is dropped before the
    // repaint asks for the texts again.
    NS->InvalidateCache();
    RepaintNode(Node);
  } else {
    // The shell refused (an existing name, a bad character): edit the same node again.
    FEditAgainNode = Node;
    // Posted rather than sent, so the new edit starts from the message loop after the current one
    // has finished with this call.
    PostMessage(Handle(), WM_EDITNODEAGAIN, reinterpret_cast<WPARAM>(Node), 0);
  }
}

// --- New folders ----------------------------------------------------------------------------

void TCustomVxExplorerTree::CreateNewFolder(LPCITEMIDLIST ParentPIDL, const std::u16string& NewName,
                                            std::u16string& NewFolderPath) {
  // A missing option is the one failure reported by an exception here. The later failures return
  // quietly and leave NewFolderPath empty, which is how a caller can tell.
  if (!HasTreeMiscOption(toEditable))
    throw EAssertionFailed("You must set the toEditable option to Edit paths (VxExplorerTree, line 5466)");
  NewFolderPath.clear();
  if (!ParentPIDL) return;
  TNamespace Parent(const_cast<LPITEMIDLIST>(ParentPIDL), nullptr);
  // The PIDL belongs to the caller. Without this, the local namespace would free it when the
  // method returns.
  Parent.SetFreePIDLOnDestroy(false);
  const std::u16string ParentPath = WideRemoveTrailingBackslash(Parent.NameForParsing());
  if (!WideDirectoryExists(ParentPath)) return;
  // The parent's node is secured before anything is written to disk, so a parent the tree cannot
  // show gets no new folder.
  PVxNode Node = FindOrCreateNodeByPIDL(ParentPIDL, false, true);
  if (!Node) return;
  const std::u16string Path = WideNewFolderName(ParentPath, NewName);
  if (Path.empty() || !WideCreateDirectory(Path)) return;
  // The shell may list a new folder late: looked for a while before giving up (the
  // change notifier then re-reads the parent).
  LPITEMIDLIST Found = nullptr;
  // Up to 200 tries with 10 ms between them, so about 2 seconds plus the time for listing. The
  // calling thread is blocked meanwhile.
  for (int Try = 0; Try < 200 && !Found; ++Try) {
    Found = FindChildByParsingName(&Parent, Path);
    if (!Found) Sleep(10);
  }
  if (!Found) return;
  // The new namespace takes over Found and frees it with itself, so it is not freed here.
  PVxNode Added =
      AddCustomNode(Node, new TNamespace(Found, nullptr), HasTreeMiscOption(toCheckSupport), chtTriStateCheckBox);
  if (!Added) return;
  // The old selection is cleared first so that the new folder ends up as the only selected node.
  UnselectAll();
  SetFocusedNode(Added);
  SetSelected(Added, true);
  // The path returned comes from the added item, not from the path requested, and is set only once
  // the node is in the tree.
  NewFolderPath = NamespaceOf(Added)->NameForEditing();
  EditNodeCell(Added, GetHeader()->GetColumns()->Count() > 0 ? 0 : NoColumn);
}

LPITEMIDLIST TCustomVxExplorerTree::FindChildByParsingName(TNamespace* NS, const std::u16string& Path) {
  if (!NS || !NS->IsFolder()) return nullptr;
  LPITEMIDLIST Result = nullptr;
  NS->EnumerateChildren(
      true, true, true,
      [&](LPITEMIDLIST Child, TNamespace* Folder, void*, bool& Terminate) {
        TNamespace Item(PIDLMgr()->AppendPIDL(Folder->AbsolutePIDL(), Child), nullptr);
        // The callback owns each child PIDL it is handed. It can be freed at once because Item
        // works on the combined absolute PIDL.
        PIDLMgr()->FreePIDL(Child);
        if (Item.NameForParsing() != Path) return false;
        // Item frees its PIDL when the callback returns, so the match is copied. The copy then
        // belongs to the caller, and null means no child has this path.
        Result = PIDLMgr()->CopyPIDL(Item.AbsolutePIDL());
        // Ends the listing at the first match, so a second one could not overwrite Result and leak
        // the copy.
        Terminate = true;
        return true;
      },
      nullptr);
  return Result;
}
