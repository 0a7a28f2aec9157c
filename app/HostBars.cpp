// The host's command bars.
#include "app/HostBars.h"

#include <cstdio>

#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/Resources.h"

namespace klv::app {

// Builds two toolbars and a View menu on a form and keeps the menu's check marks in step with what
// the bars show. Toolbar buttons either click an existing menu item or act on whatever editor
// FActive returns at that moment, so a document switch needs no rewiring, only a call to
// UpdateModeButtons. Styles go through SetStyle, which updates the manager, the menu and then the
// listener. StartReport polls ReportLine from a timer and prints each changed line; the file-level
// gReporting names the one instance being reported.
THostBars::THostBars(TForm* Form, TMainMenu* Menu, const TCommands& Commands, TActiveEditor Active)
    : FForm(Form), FActive(std::move(Active)) {
  Manager = new TkdBarManager(Form);
  Manager->SetStyle(bmsUseLookAndFeel);
  Manager->GetLookAndFeel()->SetKind(lfStandard);
  Manager->GetLookAndFeel()->SetNativeStyle(true);

  Standard = Manager->Bars()->Add();
  Standard->SetCaption("Standard");
  btSave = AddButton(Standard, "Save", "KDTOOL_SAVE", Commands.Save, false);
  btCut = AddButton(Standard, "Cut", "KDTOOL_CUT", Commands.Cut, true);
  AddButton(Standard, "Copy", "KDTOOL_COPY", Commands.Copy, false);
  AddButton(Standard, "Paste", "KDTOOL_PASTE", Commands.Paste, false);
  AddButton(Standard, "Undo", nullptr, Commands.Undo, true);
  AddButton(Standard, "Redo", nullptr, Commands.Redo, false);
  AddButton(Standard, "Replace", nullptr, Commands.Replace, true);
  Standard->SetDockingStyle(dsTop);
  Standard->SetVisible(true);

  Mode = Manager->Bars()->Add();
  Mode->SetCaption("Mode");
  static const char* ModeCaptions[] = {"Normal", "Lines", "Columns"};
  for (int I = 0; I < 3; ++I) {
    TkdBarButton* B = AddButton(Mode, ModeCaptions[I], nullptr, nullptr, false);
    B->SetButtonStyle(bsChecked);
    B->SetGroupIndex(1);
    // The loop index doubles as the TKlvSelectionMode value, so the caption order must match that
    // enum: "Columns" at I = 2 sets mode 2. With no active editor the click changes no editor.
    B->OnClick = [this, I](TObject*) {
      if (TKlvEdit* E = FActive()) E->SetSelectionMode(TKlvSelectionMode(I));
    };
    btModes[I] = B;
  }
  btModes[0]->SetDown(true);
  btWordWrap = AddButton(Mode, "Wrap", nullptr, nullptr, true);
  btWordWrap->SetButtonStyle(bsChecked);
  btWordWrap->OnClick = [this](TObject*) {
    if (TKlvEdit* E = FActive()) E->SetWordWrap(btWordWrap->GetDown());
  };
  Mode->SetDockingStyle(dsTop);
  Mode->SetDockedLeft(1000);  // after the Standard toolbar on its row
  Mode->SetVisible(true);

  // View: one checked entry per toolbar.
  miView = new TMenuItem(Form);
  miView->SetCaption("&View");
  // View goes in at index 2 when the menu has more than two items, otherwise at the end: five
  // items give 2, one item gives 1.
  Menu->GetItems()->Insert(Menu->GetItems()->GetCount() > 2 ? 2 : Menu->GetItems()->GetCount(), miView);
  // The check mark is read back from the bar after the change, so it shows the bar's actual state
  // rather than the requested one.
  auto Toggle = [](TkdBar* Bar, TMenuItem* Item) {
    Bar->SetVisible(!Bar->GetVisible());
    Item->SetChecked(Bar->GetVisible());
  };
  miStandard = new TMenuItem(Form);
  miStandard->SetCaption("&Standard toolbar");
  miStandard->SetChecked(true);
  miStandard->OnClick = [this, Toggle](TObject*) { Toggle(Standard, miStandard); };
  miView->Add(miStandard);
  miMode = new TMenuItem(Form);
  miMode->SetCaption("&Mode toolbar");
  miMode->SetChecked(true);
  miMode->OnClick = [this, Toggle](TObject*) { Toggle(Mode, miMode); };
  miView->Add(miMode);
  // "Style": the bars' drawing style, switched at once.
  miStyle = new TMenuItem(Form);
  miStyle->SetCaption("Style");
  miView->Add(miStyle);
  static const char* StyleCaptions[StyleCount] = {"&Look and feel", "&Standard", "&Enhanced",
                                                  "&Flat",          "&Office11", "&XP"};
  for (int I = 0; I < StyleCount; ++I) {
    auto* Item = new TMenuItem(Form);
    Item->SetCaption(StyleCaptions[I]);
    Item->SetRadioItem(true);
    Item->SetGroupIndex(1);
    // The manager already has its style here, bmsUseLookAndFeel from above, so entry 0 starts
    // checked.
    Item->SetChecked(StyleChoices[I] == Manager->GetStyle());
    Item->OnClick = [this, I](TObject*) { SetStyle(StyleChoices[I]); };
    miStyle->Add(Item);
    miStyles[I] = Item;
  }
  // A toolbar closed with its caption's button unchecks its entry.
  Manager->OnBarClose = [this](TkdBarManager*, TkdBar* Bar) {
    (Bar == Standard ? miStandard : miMode)->SetChecked(false);
  };
  // Covers visibility changes that don't start from the View entries; a bar that is neither of the
  // two changes no check mark.
  Manager->OnBarVisibleChange = [this](TkdBarManager*, TkdBar* Bar) {
    if (Bar == Standard) miStandard->SetChecked(Bar->GetVisible());
    if (Bar == Mode) miMode->SetChecked(Bar->GetVisible());
  };
}

// Creates the button, owned by the form, and places it on Bar through an item link; BeginGroup
// belongs to that link, not to the button. Caption also serves as the hint. Glyph and Command may
// be null: the button then has no image, or no click handler until the caller sets one, as the
// Mode buttons do.
TkdBarButton* THostBars::AddButton(TkdBar* Bar, const char* Caption, const char* Glyph, TMenuItem* Command,
                                   bool BeginGroup) {
  auto* B = new TkdBarButton(FForm);
  B->SetCaption(Caption);
  B->SetHint(Caption);
  if (Glyph) {
    TBitmap Image;
    Image.LoadFromResourceName(nullptr, Glyph);
    // A resource that yields an empty bitmap leaves the button with its caption only.
    if (!Image.GetEmpty()) B->SetGlyph(&Image);
  }
  if (Command) B->OnClick = [Command](TObject*) { Command->Click(); };
  TkdBarItemLink* L = Bar->ItemLinks()->Add();
  L->SetItem(B);
  L->SetBeginGroup(BeginGroup);
  return B;
}

namespace {
THostBars* gReporting = nullptr;
std::string gLastReport;
constexpr UINT_PTR kReportTimer = 0x6B62;

// Timer callback, also called directly for the first line. It compares the whole line with the
// last one printed, so an idle program prints nothing however often the timer fires.
void ReportTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!gReporting) return;
  std::string Line = gReporting->ReportLine();
  if (Line == gLastReport) return;
  gLastReport = Line;
  std::printf("%s\n", Line.c_str());
  // Flushed for each line, since output to a pipe is otherwise buffered and a reader would get it
  // late.
  std::fflush(stdout);
}

std::string Pt(int X, int Y) { return std::to_string(X) + "," + std::to_string(Y); }
}  // namespace

// Calling it again on the reporting instance does nothing. The direct tick prints the current
// state without waiting for the first 100 ms; later ticks need a running message loop.
void THostBars::StartReport() {
  if (gReporting == this) return;
  gReporting = this;
  // A timer without a window is identified by the value SetTimer returns, so that value is kept
  // for KillTimer.
  FReportTimer = SetTimer(nullptr, kReportTimer, 100, ReportTick);
  ReportTick(nullptr, 0, 0, 0);
}

// Only the instance being reported stops the timer; clearing gReporting makes a late tick return
// at once.
THostBars::~THostBars() {
  if (gReporting != this) return;
  KillTimer(nullptr, FReportTimer);
  gReporting = nullptr;
}

std::string THostBars::ReportLine() const {
  std::string Line = "bars";
  // Screen centre of an item's button on Bar, or "-" when the bar has no window or the item has no
  // drawn rectangle. An ItemRect from 10 to 34 across gives x = 22 in the bar's client area, which
  // ClientToScreen then shifts.
  auto Center = [](TkdBar* Bar, TkdBarItem* Item) -> std::string {
    TkdBarControl* W = Bar->GetControl();
    if (!W || !W->HandleAllocated()) return "-";
    for (int32_t I = 0; I < Bar->ItemLinks()->GetCount(); ++I) {
      TkdBarItemLink* L = Bar->ItemLinks()->GetItem(I);
      if (L->GetItem() != Item || IsRectEmpty(&L->ItemRect)) continue;
      POINT P{(L->ItemRect.left + L->ItemRect.right) / 2, (L->ItemRect.top + L->ItemRect.bottom) / 2};
      ClientToScreen(W->GetHandle(), &P);
      return Pt(P.x, P.y);
    }
    return "-";
  };
  for (TkdBar* Bar : {Standard, Mode}) {
    TkdBarControl* W = Bar->GetControl();
    Line += " " + std::string(Bar == Standard ? "standard" : "mode") + "=" + std::to_string(int(Bar->GetDockingStyle())) +
            "," + (Bar->GetVisible() ? "1" : "0");
    // A bar without a window gets only its side and visible flag, so a reader must accept two
    // fields as well as six.
    if (W && W->HandleAllocated()) {
      RECT R{};
      GetWindowRect(W->GetHandle(), &R);
      Line += "," + Pt(R.left, R.top) + "," + Pt(R.right, R.bottom);
    }
  }
  Line += " style=" + std::to_string(int(Manager->GetStyle()));
  Line += " save=" + Center(Standard, btSave) + " cut=" + Center(Standard, btCut);
  // Where the Standard toolbar is taken to be dragged: its drag handle when docked, a point
  // on its caption when floating; and the caption's close button.
  TkdBarControl* W = Standard->GetControl();
  std::string Grip = "-", Close = "-";
  if (W && W->HandleAllocated()) {
    RECT R{};
    GetWindowRect(W->GetHandle(), &R);
    // Caption and close rectangles are offset from the window's top left corner. With R.left = 100
    // and C.left = 3 the grip is at x = 109. A docked bar has no caption, so close stays "-" and
    // the grip lies 4 pixels in from the top or left edge.
    if (W->GetDockingStyle() == dsNone) {
      RECT C = W->GetCaptionRect(), X = W->GetCloseButtonRect();
      Grip = Pt(R.left + C.left + 6, R.top + (C.top + C.bottom) / 2);
      Close = Pt(R.left + (X.left + X.right) / 2, R.top + (X.top + X.bottom) / 2);
    } else if (W->IsVertical()) {
      Grip = Pt((R.left + R.right) / 2, R.top + 4);
    } else {
      Grip = Pt(R.left + 4, (R.top + R.bottom) / 2);
    }
  }
  Line += " grip=" + Grip + " close=" + Close;
  return Line;
}

// The listener runs last, so it already sees the manager and the menu in the new style. Every
// entry is set anew, which keeps exactly one checked for a style listed in StyleChoices, even when
// the call didn't come from the menu.
void THostBars::SetStyle(TkdBarManagerStyle Style) {
  Manager->SetStyle(Style);
  for (int I = 0; I < StyleCount; ++I) miStyles[I]->SetChecked(StyleChoices[I] == Style);
  if (OnStyleChanged) OnStyleChanged(Style);
}

void THostBars::UpdateModeButtons() {
  TKlvEdit* E = FActive();
  if (!E) return;
  int M = int(E->GetSelectionMode());
  // A mode outside 0 to 2 has no button, so the pressed one stays as it was.
  if (M >= 0 && M < 3) btModes[M]->SetDown(true);
  btWordWrap->SetDown(E->GetWordWrap());
}

}  // namespace klv::app
