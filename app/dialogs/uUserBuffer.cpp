// The user buffer's dialog (see uUserBuffer.h).
#include "app/dialogs/uUserBuffer.h"

#include <memory>

#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmUserBuffer)

TfmUserBuffer::TfmUserBuffer(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmUserBuffer");
  SetCaption(Cp1251("Пользовательский буфер"));
  SetClientWidth(400);
  SetClientHeight(420);
  lbAdd = new TLabel(this);
  lbAdd->SetName("lbAdd");
  lbAdd->SetCaption(Cp1251("Добавить значение"));
  lbAdd->SetBounds(12, 10, 110, 16);
  lbAdd->SetParent(this);
  lbInsert = new TLabel(this);
  lbInsert->SetName("lbInsert");
  lbInsert->SetCaption(Cp1251("Вставлять значения"));
  lbInsert->SetBounds(130, 10, 258, 16);
  lbInsert->SetParent(this);
  // Slots 1 to 9, then 0: the order of the keys on the keyboard.
  for (int Row = 0; Row < kUserBufferSlots; ++Row) {
    // Row 0 gives slot 1, row 8 gives slot 9, and row 9 gives 10 % 10 = 0.
    const int Slot = (Row + 1) % kUserBufferSlots;
    const std::string Digit(1, char('0' + Slot));
    const int Top = 32 + Row * 28;
    TLabel* Key = new TLabel(this);
    Key->SetName("lbKey" + Digit);
    Key->SetCaption("Ctrl+Alt+" + Digit);
    Key->SetBounds(12, Top + 3, 110, 16);
    Key->SetParent(this);
    TEdit* Field = new TEdit(this);
    Field->SetName("ed" + Digit);
    Field->SetText("");
    Field->SetTag(Slot);
    Field->SetBounds(130, Top, 258, 21);
    Field->SetAnchors(TAnchors{akLeft, akTop, akRight});
    Field->SetParent(this);
    // The arrays are indexed by slot and not by row, so Fields[0] is the bottom field. Loading and
    // saving rely on this.
    Keys[size_t(Slot)] = Key;
    Fields[size_t(Slot)] = Field;
  }
  lbNote = new TLabel(this);
  lbNote->SetName("lbNote");
  lbNote->SetWordWrap(true);
  lbNote->SetCaption(
      Cp1251("Чтобы добавить новое значение в ячейку памяти пользовательского буфера из текстового редактора, "
             "следует нажимать обозначенные сочетания клавиш вместе с клавишей SHIFT"));
  // The last row starts at 32 + 9 * 28 = 284 and its field ends at 305; the note begins at 316 and
  // ends at 360, inside the client height of 420.
  lbNote->SetBounds(12, 32 + kUserBufferSlots * 28 + 4, 376, 44);
  lbNote->SetParent(this);
  btCancel = AddCancelButton();
  HelpContext = 13;
}

// The length check comes first, so "ed10" is refused before its digits are looked at. For "ed4"
// the remaining "4" is turned into a slot, and a negative slot means the character names none.
TEdit* TfmUserBuffer::FieldNamed(const std::string& Name) const {
  if (Name.size() != 3 || Name.compare(0, 2, "ed") != 0) return nullptr;
  const int Slot = UserBufferSlotOfName(std::string_view(Name).substr(2));
  return Slot < 0 ? nullptr : Fields[size_t(Slot)];
}

// A value whose name is no slot finds no field and is skipped. A slot without a value keeps the
// empty text given by the constructor.
void TfmUserBuffer::LoadSlots() {
  for (const auto& [Name, Text] : ReadUserBufferValues())
    if (TEdit* Field = FieldNamed("ed" + Name)) Field->SetText(Text);
}

void TfmUserBuffer::SaveSlots() {
  std::array<std::string, kUserBufferSlots> Texts;
  for (int Slot = 0; Slot < kUserBufferSlots; ++Slot) Texts[size_t(Slot)] = Fields[size_t(Slot)]->GetText();
  WriteUserBufferFields(Texts);  // a key that cannot be opened stores nothing
}

// The slots are read before the dialog appears, and any result other than mrOk drops the edits.
// The form is freed on return, even though it also has an owner.
void ShowUserBufferDialog(TComponent* Owner) {
  std::unique_ptr<TfmUserBuffer> Form(new TfmUserBuffer(Owner));
  Form->LoadSlots();
  if (Form->ShowModal() == mrOk) Form->SaveSlots();
}
