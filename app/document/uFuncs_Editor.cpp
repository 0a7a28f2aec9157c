// Helpers of the document windows that need the window system (app/document/uFuncs_Editor.h).
#include "app/document/uFuncs_Editor.h"

#include "app/document/uEditor.h"
#include "appbase/uFuncs.h"
#include "app/document/uEditorHost.h"
#include "classlib/Scopes.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditUndo.h"
#include "classlib/Graphics.h"
#include "classlib/SysUtils.h"
#include "classlib/StdCtrls.h"
#include "platform/CodePages.h"
#include "platform/Keyboard.h"

void TakeKeptEncoding(TfmEditor* Window, klv::platform::TTextFileEncoding Kept) {
  if (!Window || !Window->seEditor) return;
  const TKlvEditStringList* Lines = Window->seEditor->GetLines();
  for (int32_t I = 0; I < Lines->GetCount(); ++I)
    for (const char C : Lines->GetLineView(I))
      if (static_cast<unsigned char>(C) >= 0x80) return;
  Window->FileEncoding = Kept;
}

void InsertTextInEditor(TfmEditor* Window, const std::string& Text, bool Select) {
  if (Text.empty() || !Window) return;
  TKlvEdit* E = Window->seEditor;
  const int32_t Start = E->GetSelStart();
  E->SetSelText(Text);
  ClickEditControl(E);
  // Positions count each line break as two characters, as the text's own breaks do.
  if (Select) {
    E->SetSelStart(Start);
    E->SetSelLength(int32_t(Text.size()));
  } else {
    int32_t After = Start + int32_t(Text.size());
    if (Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "()") == 0) --After;
    E->SetSelStart(After);
    E->SetSelLength(0);
  }
  Window->ShowEditorPage();
}

void ClickEditControl(TKlvEdit* Edit) {
  if (!Edit) return;
  if (IEditorHost* Host = EditorHost()) Host->KeepCodeExplorerFindings();
  if (Edit->CanFocus()) Edit->SetFocus();
}

std::string SelectionModeCaption(TKlvSelectionMode Mode) {
  switch (Mode) {
    case smLine: return Cp1251("Выделение строк");
    case smColumn: return Cp1251("Выделение столбцов");
    default: return {};
  }
}

namespace {
// A canvas to measure on, with the default font. Its size plays no part in a text's
// width: keep it small, a large one costs a cleared bitmap per measure.
struct TMeasure {
  TBitmap Bitmap;
  TMeasure(int32_t W, int32_t H) { Bitmap.SetSize(W, H); }
  TCanvas* Canvas() { return Bitmap.GetCanvas(); }
};
}  // namespace

int32_t MeasureTextWidth(const std::string& Text, const std::string& FontName, bool Bold, bool Margin) {
  if (Text.empty()) return 0;
  TMeasure M(1, 1);
  TCanvas* C = M.Canvas();
  if (!FontName.empty() && Screen) {
    TStrings* Fonts = Screen->GetFonts();
    const std::string Wanted = AnsiLowerCase(FontName);
    for (int32_t I = 0; Fonts && I < Fonts->GetCount(); ++I)
      if (AnsiLowerCase(Fonts->Get(I)) == Wanted) {
        C->GetFont()->SetName(FontName);
        break;
      }
  }
  if (Bold) C->GetFont()->SetStyle(TFontStyles{fsBold});
  return C->TextWidth(Text) + (Margin ? 10 : 0);
}

std::string FitTextToWidth(const std::string& Text, int32_t Width) {
  if (Trim(Text).empty()) return Text;
  const int32_t Limit = Width > 10 ? Width - 10 : Width;
  TMeasure M(1, 1);
  // The text is cut three characters at a time from its end until it fits (a cut below
  // four characters that still does not fit is given as it is). The cuts are looked
  // through by halves, not one by one: a long line (a minified script's, in the find in
  // files' list) would take thousands of measures of the whole line, each hit of it.
  const auto Length = [&](size_t Cuts) { return Text.size() - 3 * Cuts; };
  const auto Fits = [&](size_t Cuts) { return M.Canvas()->TextWidth(Text.substr(0, Length(Cuts))) <= Limit; };
  if (Fits(0)) return Text;
  const size_t Last = Text.size() < 4 ? 0 : (Text.size() - 4) / 3 + 1;  // the first cut below four
  if (!Fits(Last)) return Text.substr(0, Length(Last));
  size_t Low = 0, High = Last;  // Low does not fit, High does
  while (High - Low > 1) {
    const size_t Mid = Low + (High - Low) / 2;
    (Fits(Mid) ? High : Low) = Mid;
  }
  return Text.substr(0, Length(High)) + "...";
}

std::string FitPathToWidth(const std::string& Path, int32_t Width) {
  const char D = PathDelimiterOf(Path) ? PathDelimiterOf(Path) : '/';
  if (Trim(Path).empty() || CountChar(D, Path) <= 1 || MeasureTextWidth(Path, "", false, false) <= Width) return Path;
  std::string S = Path;
  do {
    S = ShortenPathOnce(S);
  } while (CountChar(D, S) > 2 && MeasureTextWidth(S, "", false, false) > Width);
  return S;
}

int32_t FindListItemByKey(TListBox* List, const std::string& Key) {
  if (!List) return -1;
  TStrings* Items = List->GetItems();
  for (int32_t I = 0; I < Items->GetCount(); ++I) {
    const std::string& S = Items->Get(I);
    if (klv::platform::Cp1251SameText(S.substr(0, S.find('\t')), Key)) return I;
  }
  return -1;
}

bool IsUSKeyboardLayout() { return reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)) == 0x04090409u; }

void EnsureUSKeyboardLayout() {
  if (!IsUSKeyboardLayout()) ActivateKeyboardLayout(LoadKeyboardLayout("00000409", 0), 0);
}

void InsertEditorText(TCustomKlvEdit* Target, TBufferCoord At, const std::string& Text) {
  // Made as one edit of the control, in its normal selection mode and whether or not it is
  // read-only: undo then takes it back whole, and the steps before it keep their places
  // (lines put straight into the list would shift the text under them).
  const bool ReadOnly = Target->GetReadOnly();
  const TKlvSelectionMode Mode = Target->GetSelectionMode();
  TScopeExit Restore([Target, ReadOnly, Mode] {
    Target->SetSelectionMode(Mode);
    Target->SetReadOnly(ReadOnly);
  });
  Target->SetReadOnly(false);
  Target->SetSelectionMode(smNormal);
  Target->SetCaretAndSelection(At, At, At);
  // Its own step: an insert right after another is not undone together with it.
  Target->GetUndoList()->AddGroupBreak();
  Target->SetSelText(Text);
}
