// Scope guards the edit control's sources share: a paint batch, an undo block and a
// value set for the scope, each undone when the scope ends, also when it ends by an
// exception.
#pragma once

#include "editor/KlvEdit.h"

namespace klv::editor {

class TPaintBatch {
 public:
  explicit TPaintBatch(TCustomKlvEdit* E) : FEdit(E) { FEdit->BeginUpdate(); }
  ~TPaintBatch() { FEdit->EndUpdate(); }
  TPaintBatch(const TPaintBatch&) = delete;
  TPaintBatch& operator=(const TPaintBatch&) = delete;

 private:
  TCustomKlvEdit* FEdit;
};

class TUndoBlock {
 public:
  explicit TUndoBlock(TKlvEditUndoList* L) : FList(L) { FList->BeginBlock(); }
  ~TUndoBlock() { FList->EndBlock(); }
  TUndoBlock(const TUndoBlock&) = delete;
  TUndoBlock& operator=(const TUndoBlock&) = delete;

 private:
  TKlvEditUndoList* FList;
};

// Sets Ref to NewValue for the scope and gives it its old value back afterwards.
template <class T>
class TScoped {
 public:
  TScoped(T& Ref, T NewValue) : FRef(Ref), FOld(Ref) { Ref = NewValue; }
  ~TScoped() { FRef = FOld; }
  TScoped(const TScoped&) = delete;
  TScoped& operator=(const TScoped&) = delete;

 private:
  T& FRef;
  T FOld;
};

}  // namespace klv::editor
