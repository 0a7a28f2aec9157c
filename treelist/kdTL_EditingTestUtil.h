// Random mouse and key steps over an editable tree list, shared by the seeded test of the
// tree list and the fuzz target: each step reads its bytes from a source (a seeded
// generator or the fuzzer's input), and the binding of the in-place editor is checked
// after each one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "platform/user_testing.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

namespace klv::treelist::test {

// A form with an editable tree list of two text columns and a mask column, 30 nodes in
// three levels, and an edit that can take the focus away.
struct TEditingBench {
  TForm* Form = nullptr;
  TkdTreeList* Tree = nullptr;
  TEdit* Other = nullptr;
  bool Refuse = false;  // the next validations refuse the value
  int Refusals = 0;     // refusals that reached the application
  // A refused value kept the edit open while its row may have moved away: the editor then
  // stays where it was until the edit ends.
  bool RefusedWhileOpen = false;

  static constexpr int W = 320, H = 200;

  TEditingBench() {
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, W + 20, H + 60);
    Tree = new TkdTreeList(Form);
    Tree->SetParent(Form);
    Tree->SetBounds(0, 0, W, H);
    Other = new TEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(0, H + 10, 100, 21);
    Tree->BeginUpdate();
    Tree->CreateColumn()->SetWidth(120);
    Tree->CreateColumn()->SetWidth(100);
    Tree->CreateColumn(TkdTreeListMaskColumn::StaticClass())->SetWidth(80);
    Tree->SetOptions(TkdTreeListOptions{aoEditing, aoColumnSizing, aoTabThrough, aoMultiSelect, aoTabs});
    Tree->SetOptionsEx(TkdTreeListOptionsEx{aoEnterShowEditor, aoRowSizing});
    for (int R = 0; R < 5; ++R) {
      TkdTreeListNode* N = Tree->Add();
      N->SetString(0, "r" + std::to_string(R));
      for (int C = 0; C < 5; ++C) {
        TkdTreeListNode* K = N->AddChild();
        K->SetString(0, "k" + std::to_string(R) + std::to_string(C));
        K->SetString(1, std::to_string(C));
      }
    }
    Tree->EndUpdate();
    Tree->OnEditValidate = [this](TObject*, std::string& Error, bool& Accept) {
      if (Refuse) Accept = false;
    };
    Application->OnException = [this](TObject*, Exception*) {
      ++Refusals;
      RefusedWhileOpen = true;
    };
    Form->Show();
    Tree->SetFocus();
    Pump();
  }
  ~TEditingBench() {
    Application->OnException = nullptr;
    TObject::Free(Form);
  }
  TEditingBench(const TEditingBench&) = delete;
  TEditingBench& operator=(const TEditingBench&) = delete;

  static void Pump() {
    Application->ProcessMessages();
    klv::platform::test::PumpMessages();
  }

  // Every node, parents before children.
  std::vector<TkdTreeListNode*> Nodes() const {
    std::vector<TkdTreeListNode*> Result;
    for (TkdTreeListNode* N = Tree->GetFirstNode(); N; N = N->GetNext()) Result.push_back(N);
    return Result;
  }

  // One step; Next() gives the next byte of the step's source.
  template <class TNext>
  void Step(TNext&& Next) {
    namespace pt = klv::platform::test;
    const uint8_t Op = Next();
    POINT Origin{0, 0};
    ClientToScreen(Tree->GetHandle(), &Origin);
    const int X = Origin.x + Next() % W, Y = Origin.y + Next() % H;
    auto Modified = [&](uint8_t Mods, auto&& Action) {
      if (Mods & 1) pt::KeyDown(VK_SHIFT);
      if (Mods & 2) pt::KeyDown(VK_CONTROL);
      Action();
      if (Mods & 2) pt::KeyUp(VK_CONTROL);
      if (Mods & 1) pt::KeyUp(VK_SHIFT);
    };
    static const UINT Keys[] = {VK_F2,    VK_RETURN, VK_ESCAPE, VK_TAB,  VK_UP,  VK_DOWN,  VK_LEFT,
                                VK_RIGHT, VK_PRIOR,  VK_NEXT,   VK_HOME, VK_END, VK_SPACE, VK_BACK};
    // Closing an editor whose value is refused raises, wherever the closing comes from (a
    // collapse, a column change, the focus moving): the step ends there.
    try {
      switch (Op % 16) {
        case 0:
        case 1: {
          const uint8_t Mods = Next() % 8 == 0 ? Next() % 4 : 0;
          Modified(Mods, [&] { pt::MouseClick(X, Y); });
          break;
        }
        case 2:
          pt::MouseClick(X, Y);
          pt::MouseClick(X, Y);  // a double click
          break;
        case 3:
          pt::MouseDown(X, Y);
          pt::MouseMove(X + Next() % 30 - 15, Y + Next() % 30 - 15);
          pt::MouseUp(X + Next() % 30 - 15, Y + Next() % 30 - 15);
          break;
        case 4:
        case 5:
        case 6: {
          const uint8_t Mods = Next() % 6 == 0 ? Next() % 4 : 0;
          const UINT Key = Keys[Next() % (sizeof Keys / sizeof Keys[0])];
          Modified(Mods, [&] { pt::KeyPress(Key); });
          break;
        }
        case 7: {
          static const char Typed[] = "ab1+-*xz 9";
          pt::TypeText(std::string(1, Typed[Next() % (sizeof Typed - 1)]));
          break;
        }
        case 8: pt::AdvanceClock(GetDoubleClickTime() + 1 + Next() % 50); break;
        case 9: {
          // The nodes change under an open editor.
          std::vector<TkdTreeListNode*> All = Nodes();
          const uint8_t What = Next();
          if (All.empty() || What % 3 == 0) {
            if (All.size() < 80) Tree->Add()->SetString(0, "n" + std::to_string(What));
          } else if (What % 3 == 1) {
            TkdTreeListNode* N = All[Next() % All.size()];
            if (All.size() < 80) N->AddChild()->SetString(0, "c" + std::to_string(What));
          } else {
            All[Next() % All.size()]->Free();
          }
          break;
        }
        case 10: {
          std::vector<TkdTreeListNode*> All = Nodes();
          if (!All.empty()) {
            TkdTreeListNode* N = All[Next() % All.size()];
            N->SetExpanded(!N->GetExpanded());
          }
          break;
        }
        case 11:
          Tree->BeginUpdate();
          Tree->EndUpdate();
          break;
        case 12:
          if (Next() & 1)
            Other->SetFocus();
          else
            Tree->SetFocus();
          break;
        case 13: Refuse = Next() % 4 == 0; break;
        case 14: Tree->SetFocusedColumn(Next() % 3); break;
        case 15:
          if (Next() & 1)
            Tree->HideEditor();
          else
            Tree->ShowEditor();
          break;
      }
      Pump();
    } catch (const EkdEditInvalidInput&) {
      ++Refusals;
      RefusedWhileOpen = true;
      Pump();
    }
    if (!Tree->IsEditorOpen()) RefusedWhileOpen = false;
  }

  // Empty when the editor's binding is sound: an open edit has its editor bound to a live
  // node at a valid column and shown; a closed one is bound to nothing and hidden.
  std::string BindingFault() const {
    TkdInplaceEdit* E = Tree->GetInplaceEditor();
    const bool Shown = E && E->HandleAllocated() && IsWindowVisible(E->GetHandle());
    TkdTreeListNode* Bound = Tree->GetEditNode();
    if ((Bound == nullptr) != (Tree->GetEditColumn() < 0)) return "edit node and edit column disagree";
    if (Bound) {
      bool Live = false;
      for (TkdTreeListNode* N : Nodes()) Live = Live || N == Bound;
      if (!Live) return "the editor is bound to a node that is gone";
      if (Tree->GetEditColumn() >= Tree->GetVisibleColumnCount()) return "the edit column is out of range";
      if (!Tree->IsEditorOpen()) return "a bound editor while the edit is closed";
    }
    if (Tree->IsEditorOpen() && !Bound) return "an open edit without a bound editor";
    if (Shown && Bound && !RefusedWhileOpen) {
      // Over its cell: the cell's edit rectangle, 2 pixels more on every side.
      TRect Want = Tree->GetEditorRect(Bound, Tree->GetEditColumn());
      InflateRect(&Want, 2, 2);
      RECT Got{};
      GetWindowRect(E->GetHandle(), &Got);
      POINT Origin{0, 0};
      ClientToScreen(Tree->GetHandle(), &Origin);
      OffsetRect(&Got, -Origin.x, -Origin.y);
      if (Got.left != Want.left || Got.top != Want.top || Got.right != Want.right || Got.bottom != Want.bottom)
        return "the editor is not over its cell";
    }
    if (Shown && !Tree->IsEditorOpen()) return "the editor shows while the edit is closed";
    return std::string();
  }
};

}  // namespace klv::treelist::test
