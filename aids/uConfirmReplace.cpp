// The replacement question (see uConfirmReplace.h).
#include "aids/uConfirmReplace.h"

#include "platform/CodePages.h"
#include "platform/win32_user.h"

using namespace klv::aids;

KLV_CLASS_IMPL(TfmConfirmReplace)

namespace {
TButton* AddButton(TForm* Form, const char* Name, const std::string& Caption, TModalResult Result, int32_t Left) {
  auto* B = new TButton(Form);
  B->SetName(Name);
  B->SetCaption(Caption);
  B->SetModalResult(Result);
  B->SetBounds(Left, Form->GetClientHeight() - 33, 80, 25);
  B->SetParent(Form);
  return B;
}
}  // namespace

TfmConfirmReplace::TfmConfirmReplace(TComponent* AOwner) : TForm(AOwner) {
  SetName("fmConfirmReplace");
  SetCaption(Cp1251("Подтверждение замены"));
  SetBorderStyle(bsDialog);
  SetPosition(poDesigned);
  SetClientWidth(360);
  SetClientHeight(96);

  Image1 = new TImage(this);
  Image1->SetName("Image1");
  Image1->SetBounds(12, 12, 32, 32);
  Image1->GetPicture()->GetIcon()->SetHandle(LoadIcon(nullptr, IDI_QUESTION));
  Image1->SetParent(this);
  lblConfirmation = new TLabel(this);
  lblConfirmation->SetName("lblConfirmation");
  // A fixed box: sized to its text, an empty word-wrapped label would shrink to nothing
  // and then wrap the question a word per line down over the buttons.
  lblConfirmation->SetAutoSize(false);
  lblConfirmation->SetWordWrap(true);
  lblConfirmation->SetBounds(56, 12, GetClientWidth() - 68, 40);
  lblConfirmation->SetParent(this);

  btnReplace = AddButton(this, "btnReplace", Cp1251("&Да"), mrYes, 12);
  btnReplace->SetDefault(true);
  btnSkip = AddButton(this, "btnSkip", Cp1251("&Нет"), mrNo, 98);
  btnCancel = AddButton(this, "btnCancel", Cp1251("От&мена"), mrCancel, 184);
  btnCancel->SetCancel(true);
  btnReplaceAll = AddButton(this, "btnReplaceAll", Cp1251("Да для &всех"), mrYesToAll, 270);
}

TfmConfirmReplace::~TfmConfirmReplace() {
  // The system's icon is shared: the picture lets go of it instead of destroying it.
  if (Image1) Image1->GetPicture()->GetIcon()->ReleaseHandle();
}

void TfmConfirmReplace::PrepareShow(const TRect& EditorRect, int32_t X, int32_t Y1, int32_t Y2,
                                    const std::string& ReplaceText) {
  lblConfirmation->SetCaption(ConfirmReplaceText(ReplaceText));
  const TPoint P = ConfirmationPosition(EditorRect, GetWidth(), GetHeight(), X, Y1, Y2);
  SetBounds(P.x, P.y, GetWidth(), GetHeight());
}

TConfirmReplaceWindow::TConfirmReplaceWindow(TComponent* Owner) : FWindow(new TfmConfirmReplace(Owner)) {}

void TConfirmReplaceWindow::PrepareShow(const TRect& Frame, int32_t X, int32_t Y1, int32_t Y2,
                                        const std::string& ReplaceText) {
  FWindow->PrepareShow(Frame, X, Y1, Y2, ReplaceText);
}

int32_t TConfirmReplaceWindow::ShowModal() { return FWindow->ShowModal(); }
