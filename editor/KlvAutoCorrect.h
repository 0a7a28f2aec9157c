// Auto-correction: a word typed in an edit control is replaced by its correction from a
// list of pairs ("wrong word", separator, "correction") when the user ends it (a
// character that is neither letter nor digit, a line break or a Tab), and optionally the
// line the caret left is re-checked when the user clicks into the control.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classlib/Component.h"
#include "classlib/Set.h"
#include "classlib/Strings.h"
#include "editor/KlvEdit.h"

enum TAsKlvAutoCorrectOption { ascoCorrectOnMouseDown, ascoIgnoreCase, ascoMaintainCase };
using TAsKlvAutoCorrectOptions = TSet<TAsKlvAutoCorrectOption>;

// 0 lets the correction happen, 1 cancels it.
using TAutoCorrectAction = int32_t;
using TAutoCorrectEvent = TDelegate<void(TObject* Sender, const std::string& AOriginal, const std::string& ACorrection,
                                         int32_t Line, int32_t Column, TAutoCorrectAction& Action)>;

// A letter or digit of Windows-1251 (codes 33 to 255), whatever the process locale.
bool IsAutoCorrectWordChar(char C);

class TCustomKlvAutoCorrect : public TComponent {
  KLV_CLASS(TCustomKlvAutoCorrect, TComponent)
 public:
  explicit TCustomKlvAutoCorrect(TComponent* AOwner);
  ~TCustomKlvAutoCorrect() override;

  TCustomKlvEdit* GetEditor() const { return FEditor; }
  // Moves the command hook, the mouse-down handler and the free notification from the
  // old control to the new one.
  void SetEditor(TCustomKlvEdit* Value);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  TStrings* GetItems() const { return FItems.get(); }
  // Copies the list.
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  char GetItemSepChar() const { return FItemSepChar; }
  void SetItemSepChar(char Value) { FItemSepChar = Value; }
  TAsKlvAutoCorrectOptions GetOptions() const { return FOptions; }
  void SetOptions(TAsKlvAutoCorrectOptions Value) { FOptions = Value; }
  // The caret line (1-based) before the last command, -1 before the first.
  int32_t GetPrevLine() const { return FPrevLine; }

  // Corrects the whole-word occurrences of AMisspelling in AText. With ACaretColumn 0 or
  // above (the key path) AText is the word before the editor's caret and the editor's
  // text changes (one undoable change); with -1 (the mouse path) every occurrence in
  // AText is replaced, the search going on after each inserted correction. True when a
  // correction was made. Nothing without an editor or in a read-only one.
  bool CorrectText(std::string& AText, const std::string& AMisspelling, int32_t ACaretColumn,
                   const std::string& ACorrection);
  // The correction with the letter case of AFound (upper, lower or capitalised).
  static std::string AdaptCase(const std::string& AFound, const std::string& ACorrection);

  TAutoCorrectEvent OnAutoCorrect;
  TNotifyEvent OnCorrected;

 protected:
  virtual void CommandHook(TObject* Sender, bool AfterProcessing, bool& Handled, TKlvEditorCommand& Command,
                           char& AChar, void* Data, void* HandlerData);
  virtual void MouseDownHook(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void Hook(TObject* Sender, bool AfterProcessing, bool& Handled, TKlvEditorCommand& Command, char& AChar, void* Data,
            void* HandlerData) {
    CommandHook(Sender, AfterProcessing, Handled, Command, AChar, Data, HandlerData);
  }
  void Mouse(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    MouseDownHook(Sender, Button, Shift, X, Y);
  }
  void Split(int32_t Index, std::string& Wrong, std::string& Right) const;
  // The first whole-word occurrence of What in Text at or after From, or npos.
  size_t FindWord(const std::string& Text, const std::string& What, size_t From) const;

  TCustomKlvEdit* FEditor = nullptr;
  bool FEnabled = true;
  std::unique_ptr<TStringList> FItems;
  char FItemSepChar = '\t';
  TAsKlvAutoCorrectOptions FOptions{ascoIgnoreCase, ascoMaintainCase};
  int32_t FPrevLine = -1;
};

class TKlvAutoCorrect : public TCustomKlvAutoCorrect {
  KLV_CLASS(TKlvAutoCorrect, TCustomKlvAutoCorrect)
 public:
  explicit TKlvAutoCorrect(TComponent* AOwner) : TCustomKlvAutoCorrect(AOwner) {}
};
