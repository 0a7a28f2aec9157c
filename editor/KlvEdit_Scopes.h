// Scope guards the edit control's sources share: a paint batch, a scan batch, an undo block and a
// value set for the scope, each undone when the scope ends, also when it ends by an
// exception. The general guards are the class library's (classlib/Scopes.h); the undo
// block is the edit control's own.
#pragma once

#include "classlib/Scopes.h"
#include "editor/KlvEdit.h"

namespace klv::editor {

// BeginUpdate / EndUpdate of the edit control.
using TPaintBatch = TUpdateScope<TCustomKlvEdit>;

// BeginScanBatch / EndScanBatch of the edit control.
class TScanBatch {
 public:
  explicit TScanBatch(TCustomKlvEdit* E) : FEdit(E) { FEdit->BeginScanBatch(); }
  ~TScanBatch() { FEdit->EndScanBatch(); }
  TScanBatch(const TScanBatch&) = delete;
  TScanBatch& operator=(const TScanBatch&) = delete;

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
using TScoped = TScopedValue<T>;

}  // namespace klv::editor
