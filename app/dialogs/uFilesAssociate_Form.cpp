// The associations dialog (see uFilesAssociate_Form.h).
#include "app/dialogs/uFilesAssociate_Form.h"

#include <vector>

#include "app/services/uConsts.h"
#include "appbase/Pictures.h"
#include "classlib/Dialogs.h"
#include "classlib/ImageList.h"
#include "classlib/SysUtils.h"
#include "dataeditors/dximctrl.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"

using klv::app::TFileAssociations;

KLV_CLASS_IMPL(TfmFilesAssociate)

namespace {
// These are positions in ilFilesAssociate, so they hold only while the constructor adds the two
// pictures in this order.
constexpr int32_t kAvailableImage = 0, kRegisteredImage = 1;
}

TfmFilesAssociate::TfmFilesAssociate(TComponent* AOwner, klv::app::TAssocPlaces Places)
    : TfmDialog(AOwner), FAssoc(std::make_unique<TFileAssociations>(std::move(Places))) {
  SetName("fmFilesAssociate");
  SetCaption(Cp1251("Ассоциировать файлы"));
  SetClientWidth(400);
  SetClientHeight(320);
  btClose->SetCaption("&OK");
  HelpContext = 4;

  ilFilesAssociate = new TImageList(this);
  ilFilesAssociate->SetName("ilFilesAssociate");
  // Image 0 an extension supported, 1 one registered.
  klv::appbase::AddListPicture(ilFilesAssociate, klv::appbase::TListPicture::Extension);
  klv::appbase::AddListPicture(ilFilesAssociate, klv::appbase::TListPicture::Registered);

  pcMain = new TkcPageControl(this);
  pcMain->SetName("pcMain");
  pcMain->SetBounds(8, 8, 384, 258);
  pcMain->SetParent(this);
  // The page is owned by the form and attached to pcMain here; the order of the calls below is the
  // order of the tabs.
  auto Page = [this](const char* Name, const char* Caption) {
    auto* P = new TkcTabSheet(this);
    P->SetName(Name);
    P->SetPageControl(pcMain);
    P->SetCaption(Cp1251(Caption));
    return P;
  };
  tsExts = Page("tsExts", "Расширения");
  tsMenu = Page("tsMenu", "Меню");
  tsSupport = Page("tsSupport", "Поддержка");

  auto Label = [this](TWinControl* Parent, const char* Name, const char* Caption, int32_t X, int32_t Y, int32_t W) {
    auto* L = new TLabel(this);
    L->SetName(Name);
    L->SetCaption(Cp1251(Caption));
    L->SetBounds(X, Y, W, 16);
    L->SetParent(Parent);
    return L;
  };
  // The lists are made on tsExts and draw from ilFilesAssociate, so both must exist before the
  // first call. Multiple selection is what lets one click on ">" or "<" move several extensions.
  auto List = [this](const char* Name, int32_t X) {
    auto* L = new TkdImageListBox(this);
    L->SetName(Name);
    L->SetMultiSelect(true);
    L->SetImageList(ilFilesAssociate);
    L->SetBounds(X, 26, 150, 160);
    L->SetParent(tsExts);
    return L;
  };
  auto Button = [this](TWinControl* Parent, const char* Name, const char* Caption, const char* Hint, int32_t X,
                       int32_t Y, int32_t W, TNotifyEvent Click) {
    auto* B = new TButton(this);
    B->SetName(Name);
    B->SetCaption(Cp1251(Caption));
    // A null Hint leaves the button without one, as for the two file-properties buttons; the text
    // is not converted then.
    if (Hint) B->SetHint(Cp1251(Hint));
    B->SetBounds(X, Y, W, 25);
    B->SetParent(Parent);
    B->OnClick = std::move(Click);
    return B;
  };

  Label1 = Label(tsExts, "Label1", "Поддерживаемые", 8, 8, 150);
  Label2 = Label(tsExts, "Label2", "Зарегистрированные", 218, 8, 150);
  lbAvailable = List("lbAvailable", 8);
  lbRegistered = List("lbRegistered", 218);
  // A double click runs the same handler as the button beside the list, so it moves every selected
  // row and not just the one under the mouse.
  lbAvailable->OnDblClick = MakeEvent(this, &TfmFilesAssociate::sbRegClick);
  lbRegistered->OnDblClick = MakeEvent(this, &TfmFilesAssociate::sbUnRegClick);
  sbRegAll = Button(tsExts, "sbRegAll", ">>", "Перенести все", 170, 40, 36,
                    MakeEvent(this, &TfmFilesAssociate::sbRegAllClick));
  sbReg = Button(tsExts, "sbReg", ">", "Перенести выделенные", 170, 72, 36,
                 MakeEvent(this, &TfmFilesAssociate::sbRegClick));
  sbUnReg = Button(tsExts, "sbUnReg", "<", "Перенести выделенные", 170, 112, 36,
                   MakeEvent(this, &TfmFilesAssociate::sbUnRegClick));
  sbUnRegAll = Button(tsExts, "sbUnRegAll", "<<", "Перенести все", 170, 144, 36,
                      MakeEvent(this, &TfmFilesAssociate::sbUnRegAllClick));
  edAdd = new TEdit(this);
  edAdd->SetName("edAdd");
  edAdd->SetMaxLength(5);
  edAdd->SetBounds(218, 194, 114, 21);
  edAdd->SetParent(tsExts);
  sbAdd = Button(tsExts, "sbAdd", "+", "Добавить свое расширение", 338, 192, 30,
                 MakeEvent(this, &TfmFilesAssociate::sbAddClick));

  lbMenuHeading = Label(tsMenu, "lbMenuHeading", "Контекстное меню", 8, 8, 360);
  cbAnyFile = new TCheckBox(this);
  cbAnyFile->SetName("cbAnyFile");
  // The box has no text of its own; Label3 stands beside it as its caption and passes clicks on to
  // it.
  cbAnyFile->SetCaption("");
  cbAnyFile->SetBounds(8, 34, 17, 17);
  cbAnyFile->SetParent(tsMenu);
  Label3 = Label(tsMenu, "Label3", "Добавить команду \"Открыть в Kelvora\" для каждого файла", 28, 35, 340);
  Label3->SetFocusControl(cbAnyFile);
  Label3->OnClick = MakeEvent(this, &TfmFilesAssociate::Label3Click);
  cbAnyFile->OnClick = MakeEvent(this, &TfmFilesAssociate::cbAnyFileClick);

  lbSupportHeading = Label(tsSupport, "lbSupportHeading", "Сведения о поддержке", 8, 8, 360);
  btPutToFileProps = Button(tsSupport, "btPutToFileProps", "Поместить в свойства файлов", nullptr, 8, 34, 220,
                            MakeEvent(this, &TfmFilesAssociate::btPutToFilePropsClick));
  btDelFromFileProps = Button(tsSupport, "btDelFromFileProps", "Убрать из свойств файлов", nullptr, 8, 66, 220,
                              MakeEvent(this, &TfmFilesAssociate::btPutToFilePropsClick));

  // FormCreate fills the lists and ticks the box, so it relies on the controls and handlers set up
  // above.
  OnCreate = MakeEvent(this, &TfmFilesAssociate::FormCreate);
}

TfmFilesAssociate::~TfmFilesAssociate() = default;

void TfmFilesAssociate::FormCreate(TObject*) {
  FillExtLists(lbAvailable, lbRegistered);
  // Ticking runs the box's click, which writes the command again (only when it differs).
  if (FAssoc->IsOpenInVerbRegistered()) cbAnyFile->SetChecked(true);
}

void TfmFilesAssociate::FillExtLists(TkdImageListBox* Supported, TkdImageListBox* Registered) {
  // Registered is not cleared, only added to, so it should be empty when this is called; otherwise
  // extensions it already shows would be added again.
  Supported->Items()->Clear();
  for (std::string_view Ext : EditableExts) Supported->AddItem(std::string(Ext), kAvailableImage);
  for (const std::string& Ext : TFileAssociations::LoadNewExts()) Supported->AddItem(Ext, kAvailableImage);
  // The walk goes from the end because Delete shifts the rows after the deleted one, and those
  // have been visited already. The associated extensions are therefore added in reverse: with a, b
  // and c offered and a and c associated, c is added to Registered before a.
  for (int32_t I = Supported->Items()->GetCount() - 1; I >= 0; --I) {
    const std::string Ext = Supported->Items()->Get(I);
    if (!FAssoc->IsExtAssociated(Ext)) continue;
    Registered->AddItem(Ext, kRegisteredImage);
    Supported->Items()->Delete(I);
  }
}

void TfmFilesAssociate::MoveItems(TkdImageListBox* From, TkdImageListBox* To, bool SelectedOnly, bool Register) {
  // The items done are taken out of From even when a later one fails: each of them is
  // registered (or not) already, and must not show in both lists.
  struct TTakeOut {
    // Rows are deleted in the destructor so that this also happens when an exception leaves the
    // loop. Until then From keeps its length, and the loop's indices and the selection stay valid.
    TkdImageListBox* List;
    std::vector<int32_t> Done;
    ~TTakeOut() {
      // Done is in rising order and is worked off from its end. With rows 0 and 2 done, 2 is
      // deleted before 0; the other way round, the row wanted would have moved to 1 by the time 2
      // was deleted.
      for (auto It = Done.rbegin(); It != Done.rend(); ++It) List->Items()->Delete(*It);
    }
  } TakeOut{From, {}};
  const int32_t Image = Register ? kRegisteredImage : kAvailableImage;
  for (int32_t I = 0; I < From->Items()->GetCount(); ++I) {
    if (SelectedOnly && !From->GetSelected(I)) continue;
    const std::string Ext = From->Items()->Get(I);
    // The desktop is changed before the lists are. If this throws, the current extension is
    // neither added to To nor noted in Done, so it stays in From, and the rows after it are not
    // touched.
    if (Register)
      FAssoc->RegisterExt(Ext);
    else
      FAssoc->UnregisterExt(Ext);
    To->AddItem(Ext, Image);
    TakeOut.Done.push_back(I);
  }
}

void TfmFilesAssociate::sbRegAllClick(TObject*) { MoveItems(lbAvailable, lbRegistered, false, true); }
void TfmFilesAssociate::sbRegClick(TObject*) { MoveItems(lbAvailable, lbRegistered, true, true); }
// Unregistered extensions go to the offered list whether they come from the table or were added by
// the user.
void TfmFilesAssociate::sbUnRegAllClick(TObject*) { MoveItems(lbRegistered, lbAvailable, false, false); }
void TfmFilesAssociate::sbUnRegClick(TObject*) { MoveItems(lbRegistered, lbAvailable, true, false); }

void TfmFilesAssociate::sbAddClick(TObject*) {
  const std::string Ext = Trim(edAdd->GetText());
  // The box shows the trimmed text, so what the user sees is what is looked up and registered;
  // blanks alone end here with an emptied box.
  edAdd->SetText(Ext);
  if (Ext.empty()) return;
  if (lbRegistered->Items()->IndexOf(Ext) >= 0) {
    MessageDlg(Cp1251("Такое расширение уже зарегистрировано!"), mtInformation, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  // Registration comes before the changes to the lists, so a failure that throws leaves both lists
  // and the typed text as they were.
  FAssoc->RegisterExt(Ext);
  const int32_t Offered = lbAvailable->Items()->IndexOf(Ext);
  // An extension already offered just changes lists. One that was not offered is also handed to
  // AddNewExt, the counterpart of the LoadNewExts that FillExtLists reads.
  if (Offered >= 0)
    lbAvailable->Items()->Delete(Offered);
  else
    TFileAssociations::AddNewExt(Ext);
  lbRegistered->AddItem(Ext, kRegisteredImage);
  const int32_t Last = lbRegistered->Items()->GetCount() - 1;
  // The list allows several selected rows, so the earlier ones are deselected one by one. With
  // three rows after the addition, Last is 2 and rows 0 and 1 are cleared, so a following "<"
  // takes back just the new extension.
  for (int32_t I = 0; I < Last; ++I) lbRegistered->SetSelected(I, false);
  lbRegistered->SetItemIndex(Last);
  lbRegistered->SetSelected(Last, true);
  edAdd->SetText("");
}

// Changing the tick runs cbAnyFileClick, which does the registering, so nothing more is called
// here.
void TfmFilesAssociate::Label3Click(TObject*) { cbAnyFile->SetChecked(!cbAnyFile->GetChecked()); }

void TfmFilesAssociate::cbAnyFileClick(TObject*) {
  if (cbAnyFile->GetChecked())
    FAssoc->RegisterOpenInVerb();
  else
    FAssoc->UnregisterOpenInVerb();
}

void TfmFilesAssociate::btPutToFilePropsClick(TObject* Sender) {
  const auto* Clicked = dynamic_cast<TComponent*>(Sender);
  // Both buttons share this handler and are told apart by component name, so the name given in the
  // constructor must match this one. A sender that is no component, or has another name, counts as
  // the adding button; without OnFileProps the click does nothing.
  if (OnFileProps) OnFileProps(Clicked && Clicked->GetName() == "btDelFromFileProps");
}
