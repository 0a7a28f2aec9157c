// Template expansion: a keyword typed in an edit control becomes a longer text when the
// control runs ecAutoCompletion. The templates (name, comment, text) are parsed from a
// plain list of strings, either bracket headers ("[name | comment]" then the text lines)
// or "=" lines (a name line, then "=text" lines).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Strings.h"
#include "editor/KlvEdit.h"

class TCustomKlvAutoComplete : public TComponent {
  KLV_CLASS(TCustomKlvAutoComplete, TComponent)
 public:
  explicit TCustomKlvAutoComplete(TComponent* AOwner);
  // Clears Editor and detaches every control from the last to the first.
  ~TCustomKlvAutoComplete() override;

  // The template source; any change to it makes the next expansion parse it again.
  TStrings* GetAutoCompleteList() const { return FAutoCompleteList.get(); }
  // Copies the list.
  virtual void SetAutoCompleteList(TStrings* Value);
  TCustomKlvEdit* GetEditor() const { return FEditor; }
  // Detaches the old Editor and attaches the new one.
  void SetEditor(TCustomKlvEdit* Value);
  // Attaches a control besides Editor (once per control): its ecAutoCompletion expands.
  void AddEditor(TCustomKlvEdit* AEditor);
  // Detaches a control (clearing Editor when it is that one).
  void RemoveEditor(TCustomKlvEdit* AEditor);
  int32_t EditorCount() const { return int32_t(FEditors.size()); }
  const std::string& GetEndOfTokenChr() const { return FEndOfTokenChr; }
  void SetEndOfTokenChr(const std::string& Value) { FEndOfTokenChr = Value; }
  bool GetCaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }

  // Expands the token left of AEditor's caret.
  virtual void ExecuteAtCaret(TCustomKlvEdit* AEditor);
  // Replaces AToken before the caret with the template it names (equal name, else the
  // only name that begins with it), indented to the token's column, the caret where the
  // template's first "|" stood. One undoable change; nothing in a read-only control.
  virtual void ExecuteCompletion(const std::string& AToken, TCustomKlvEdit* AEditor);
  // Reads AutoCompleteList into the templates.
  virtual void ParseCompletionList();

  // The parsed templates (parsing first when the list changed).
  int32_t TemplateCount();
  const std::string& TemplateName(int32_t Index) const { return FNames[size_t(Index)]; }
  const std::string& TemplateComment(int32_t Index) const { return FComments[size_t(Index)]; }
  const std::string& TemplateText(int32_t Index) const { return FTexts[size_t(Index)]; }

  // The token left of the caret: the characters above blank and outside EndOfTokenChr
  // that end at the caret; empty beyond the line's end.
  std::string TokenAtCaret(TCustomKlvEdit* AEditor) const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void ListChanged(TObject*) { FParsed = false; }
  void Hook(TObject* Sender, bool AfterProcessing, bool& Handled, TKlvEditorCommand& Command, char& AChar, void* Data,
            void* HandlerData);
  THookedCommandEvent HookEvent() { return MakeEvent(this, &TCustomKlvAutoComplete::Hook); }
  void Forget(TCustomKlvEdit* AEditor, bool Going);
  // The index of the template AToken names, or -1.
  int32_t FindTemplate(const std::string& AToken) const;

  std::unique_ptr<TStringList> FAutoCompleteList;
  std::vector<std::string> FNames, FComments, FTexts;
  TCustomKlvEdit* FEditor = nullptr;
  std::vector<TCustomKlvEdit*> FEditors;
  std::string FEndOfTokenChr = "()[]{}.";
  bool FCaseSensitive = false;
  bool FParsed = false;
};

class TKlvAutoComplete : public TCustomKlvAutoComplete {
  KLV_CLASS(TKlvAutoComplete, TCustomKlvAutoComplete)
 public:
  explicit TKlvAutoComplete(TComponent* AOwner) : TCustomKlvAutoComplete(AOwner) {}
};
