// The base of the non-visual plug-ins that attach to edit controls: a list of attached
// controls with attach and detach notifications, and (for the hooker plug-ins) a private
// command bound to a shortcut in a control's key map and received through the control's
// command hooks. Private commands are numbered from 64000 up by one process-wide counter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "classlib/Component.h"
#include "editor/KlvEdit.h"

// The counter's value, which then grows by one.
TKlvEditorCommand AllocatePluginCommand();
// Gives a number back: only the one handed out last is taken back (the counter falls to
// it); any other number is ignored.
void ReleasePluginCommand(TKlvEditorCommand aCmd);

class TAbstractKlvPlugin : public TComponent {
  KLV_CLASS(TAbstractKlvPlugin, TComponent)
 public:
  explicit TAbstractKlvPlugin(TComponent* AOwner) : TComponent(AOwner) {}
  // Detaches what is still attached (a descendant detaches first, so that its own
  // EditorDetached sees every control go).
  ~TAbstractKlvPlugin() override;

  // The index of the control in the list, or -1 when it was attached already.
  int32_t AttachEditor(TCustomKlvEdit* AEditor);
  // The index the control had, or -1 when it was not attached.
  int32_t DetachEditor(TCustomKlvEdit* AEditor);
  TCustomKlvEdit* EditorAt(int32_t Index) const { return (*FEditors)[size_t(Index)]; }
  int32_t EditorCount() const { return FEditors ? int32_t(FEditors->size()) : 0; }
  // The first attached control, or nullptr.
  TCustomKlvEdit* GetEditor() const { return FEditors ? FEditors->front() : nullptr; }
  // With at most one control attached, the given one replaces it (nullptr detaches);
  // with several, the given one is added and the others stay.
  void SetEditor(TCustomKlvEdit* Value);
  // Whether the list object exists (it does only while a control is attached).
  bool HasEditorList() const { return FEditors != nullptr; }

 protected:
  virtual void EditorAttached(TCustomKlvEdit* AEditor) {}
  virtual void EditorDetached(TCustomKlvEdit* AEditor) {}
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Detaches the first control until none is left.
  void DetachAll();

 private:
  std::unique_ptr<std::vector<TCustomKlvEdit*>> FEditors;
};

class TAbstractKlvHookerPlugin : public TAbstractKlvPlugin {
  KLV_CLASS(TAbstractKlvHookerPlugin, TAbstractKlvPlugin)
 public:
  explicit TAbstractKlvHookerPlugin(TComponent* AOwner) : TAbstractKlvPlugin(AOwner) {}

  // Binds ANewShortCut (not 0) to ACmd in the control's key map. A binding of
  // AOldShortCut to ACmd gets the new shortcut; otherwise a new binding is appended and
  // HandleCommand becomes one of the control's command hooks. A shortcut bound already
  // raises EKlvKeyError "Shortcut already exists" and leaves the key map as it was.
  void BindCommand(TCustomKlvEdit* AEditor, TKlvEditorCommand ACmd, TShortCut AOldShortCut, TShortCut ANewShortCut);
  // Takes the command hook away and deletes the binding of AShortCut when it is ACmd's.
  void UnbindCommand(TCustomKlvEdit* AEditor, TKlvEditorCommand ACmd, TShortCut AShortCut);

 protected:
  // Registers HandleCommand with the control (once, however often asked).
  void HookEditor(TCustomKlvEdit* AEditor) { AEditor->RegisterCommandHandler(HookEvent(), this); }

  // The command hook (before and after every command of an attached control).
  virtual void HandleCommand(TObject* Sender, bool AfterProcessing, bool& Handled, TKlvEditorCommand& Command,
                             char& AChar, void* Data, void* HandlerData) = 0;

 private:
  void Hook(TObject* Sender, bool AfterProcessing, bool& Handled, TKlvEditorCommand& Command, char& AChar, void* Data,
            void* HandlerData) {
    HandleCommand(Sender, AfterProcessing, Handled, Command, AChar, Data, HandlerData);
  }
  THookedCommandEvent HookEvent() { return MakeEvent(this, &TAbstractKlvHookerPlugin::Hook); }
};
