// Shared fixture of the tree view tests: a tree whose nodes carry a pointer-sized
// datum, report a fixed content width and text, and log their events.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "treeview/VxTrees.h"

namespace klv::treeview::testutil {

using klv::classlib::testutil::TOwned;

class TTestTree : public TBaseVxTree {
 public:
  explicit TTestTree(TComponent* AOwner) : TBaseVxTree(AOwner) { SetNodeDataSize(static_cast<int32_t>(sizeof(void*))); }
  int32_t NodeWidth(PVxNode Node, TColumnIndex Column, TCanvas* Canvas) override { return ContentWidth; }
  void TextInfo(PVxNode Node, TColumnIndex Column, TFont* Font, TRect& R, std::u16string& Text) override {
    TBaseVxTree::TextInfo(Node, Column, Font, R, Text);
    Text = NodeText;
  }
  // Handlers of a test often capture the test's locals; they go before the tree does
  // (its destruction still frees nodes).
  void ClearEvents() {
    OnFreeNode = nullptr;
    OnChange = nullptr;
    OnStructureChange = nullptr;
    OnFocusChanged = nullptr;
    OnFocusChanging = nullptr;
    OnInitNode = nullptr;
    OnInitChildren = nullptr;
    OnExpanded = nullptr;
    OnExpanding = nullptr;
    OnCollapsed = nullptr;
    OnCollapsing = nullptr;
    OnChecked = nullptr;
    OnChecking = nullptr;
    OnStateChange = nullptr;
    OnUpdating = nullptr;
    OnScroll = nullptr;
    OnHotChange = nullptr;
  }
  int32_t ContentWidth = 50;
  std::u16string NodeText = u"node";
};

// Records events as short texts ("init 3", "free 2") with nodes named by a callback.
class TEventLog {
 public:
  std::vector<std::string> Lines;
  std::function<std::string(PVxNode)> Name = [](PVxNode N) { return N ? std::to_string(N->Index) : "nil"; };
  void Add(const std::string& What, PVxNode N) { Lines.push_back(What + " " + Name(N)); }
  std::string Joined() const {
    std::string S;
    for (const auto& L : Lines) S += (S.empty() ? "" : ", ") + L;
    return S;
  }
  void Clear() { Lines.clear(); }
};

// A tree on a headless form, with its window.
class TreeTest : public klv::classlib::testutil::ControlTest {
 protected:
  void SetUp() override {
    Form = klv::classlib::testutil::PlainForm(300, 200);
    Tree = new TTestTree(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBorderStyle(bsNone);
    Tree->SetBounds(0, 0, 300, 200);
    Form->Show();
    Tree->HandleNeeded();
  }
  void TearDown() override {
    if (Tree) Tree->ClearEvents();
    Form.reset();
    ControlTest::TearDown();
  }
  TOwned<TForm> Form;
  TTestTree* Tree = nullptr;
};

}  // namespace klv::treeview::testutil
