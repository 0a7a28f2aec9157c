// Feeds arbitrary bytes to the image list box: first as a "SaveStrings" list (read, or
// refused without a change), then as a sequence of list changes. After every change the
// records of the rows must be those of a plain model of (text, record) rows, and the
// records must write and read back as they are.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"
#include "dataeditors/dximctrl.h"

namespace {

// One row of the model. Text and record sit together, so erasing or inserting a row keeps them
// paired, which the list box has to manage across two lists.
struct TRow {
  std::string Text, Record;
};

// Reads past the end give 0, so an operation cut short by the end of the input still runs, with
// zeros for its missing arguments.
struct TInput {
  const uint8_t* P;
  const uint8_t* End;
  bool More() const { return P < End; }
  uint8_t Byte() { return P < End ? *P++ : 0; }
  std::string Text() {
    const size_t Want = Byte() % 8;  // read before what is left is measured
    const size_t N = std::min<size_t>(Want, static_cast<size_t>(End - P));
    std::string S(reinterpret_cast<const char*>(P), N);
    P += N;
    return S;
  }
};

// The form of a record: image 3 with no value gives "3,".
std::string Joined(int32_t Image, const std::string& Value) { return IntToStr(Image) + "," + Value; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  // Clamped so that the operations start inside the input or at its end: with 10 bytes and a first
  // byte of 200, Split is 9 and no operation follows.
  const size_t Split = std::min<size_t>(Data[0], Size - 1);
  TkdImageListBox List(nullptr);

  // The first part as a stored list: taken whole or refused with nothing changed.
  TMemoryStream Stored;
  Stored.WriteBuffer(Data + 1, static_cast<int32_t>(Split));
  Stored.SetPosition(0);
  // A record already present makes a half-done read visible: after a refusal it must still be the
  // only one.
  List.GetRecords()->Add("before");
  try {
    List.ReadSaveStrings(&Stored);
  } catch (const EReadError&) {
    if (List.GetRecords()->GetCount() != 1 || List.GetRecords()->Get(0) != "before") __builtin_trap();
  }
  // Drops "before" or whatever was read, since the model starts empty.
  List.GetRecords()->Clear();

  std::vector<TRow> Model;
  TInput In{Data + 1 + Split, Data + Size};
  for (int Steps = 0; In.More() && Steps < 200; ++Steps) {
    const uint8_t Op = In.Byte() % 10;
    const int32_t N = static_cast<int32_t>(Model.size());
    // An empty list takes no bytes for A and B; the cases that need a row then break out at N ==
    // 0.
    const int32_t A = N ? In.Byte() % N : 0, B = N ? In.Byte() % N : 0;
    // Signed, so byte 255 gives -1, for which a new row's record stays empty.
    const int32_t Image = static_cast<int8_t>(In.Byte());
    switch (Op) {
      case 0: {
        const std::string S = In.Text();
        List.AddItem(S, Image);
        Model.push_back({S, Image == -1 ? "" : Joined(Image, "")});
        break;
      }
      case 1: {
        const std::string S = In.Text();
        const int32_t At = static_cast<int8_t>(In.Byte());
        List.InsertItem(At, S, Image);
        // An index outside the list goes to the nearer end: with 4 rows, -3 inserts at 0 and 9 at
        // 4.
        const int32_t I = std::clamp(At, 0, N);
        Model.insert(Model.begin() + I, {S, Image == -1 ? "" : Joined(Image, "")});
        break;
      }
      case 2:
        if (!N) break;
        List.GetItems()->Put(A, In.Text());
        Model[static_cast<size_t>(A)].Text = List.GetItems()->Get(A);
        break;
      case 3:
        if (!N) break;
        List.GetItems()->Delete(A);
        Model.erase(Model.begin() + A);
        break;
      case 4:
        if (!N) break;
        // Here the record travels with the text. B is the final index: moving 0 to 2 in a, b, c
        // gives b, c, a.
        List.MoveItem(A, B);
        if (A != B) {
          const TRow R = Model[static_cast<size_t>(A)];
          Model.erase(Model.begin() + A);
          Model.insert(Model.begin() + B, R);
        }
        break;
      case 5:
        if (!N) break;
        List.GetItems()->Move(A, B);  // the record stays behind: an empty one arrives
        if (A != B) {
          TRow R = Model[static_cast<size_t>(A)];
          R.Record.clear();
          Model.erase(Model.begin() + A);
          Model.insert(Model.begin() + B, R);
        }
        break;
      case 6:
        if (!N) break;
        List.SetImageIndex(A, Image);
        if (List.GetImageIndex(A) != Image) __builtin_trap();
        // Taken from the list, as the model does not parse records; the getter above checks the
        // change, and the loop below that other rows kept theirs.
        Model[static_cast<size_t>(A)].Record = List.GetRecords()->Get(A);
        break;
      case 7: {
        if (!N) break;
        const std::string V = In.Text();
        List.SetItemValue(A, V);
        if (List.GetItemValue(A) != V) __builtin_trap();
        Model[static_cast<size_t>(A)].Record = List.GetRecords()->Get(A);
        break;
      }
      case 8:
        List.SetSorted(true);
        // Stable, so rows whose texts compare equal must keep their order in the list too, each
        // with its record.
        std::stable_sort(Model.begin(), Model.end(),
                         [](const TRow& X, const TRow& Y) { return AnsiCompareText(X.Text, Y.Text) < 0; });
        // Sorting goes off again so that later additions and moves land where the model puts them.
        List.SetSorted(false);
        break;
      case 9:
        List.GetItems()->Clear();
        Model.clear();
        if (List.GetRecords()->GetCount() != 0) __builtin_trap();
        break;
    }
    if (List.GetItems()->GetCount() != static_cast<int32_t>(Model.size())) __builtin_trap();
    for (int32_t I = 0; I < List.GetItems()->GetCount(); ++I) {
      if (List.GetItems()->Get(I) != Model[static_cast<size_t>(I)].Text) __builtin_trap();
      // The record list may be shorter than the items; a row beyond its end counts as having an
      // empty record.
      const std::string R = I < List.GetRecords()->GetCount() ? List.GetRecords()->Get(I) : "";
      if (R != Model[static_cast<size_t>(I)].Record) __builtin_trap();
    }
  }

  TMemoryStream Out;
  List.WriteSaveStrings(&Out);
  Out.SetPosition(0);
  TkdImageListBox Again(nullptr);
  // Not guarded by a try: a list the box wrote itself must be readable, and a refusal ends the run
  // as a failure.
  Again.ReadSaveStrings(&Out);
  if (!Again.GetRecords()->Equals(List.GetRecords())) __builtin_trap();
  return 0;
}
