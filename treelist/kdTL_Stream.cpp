// The node stream of TkdTreeList (its stored "Data"): a marker, the root count and every
// node record in pre-order. Reading checks every count and length against the bytes that
// remain, so a malformed stream is refused with an error instead of allocating or looping
// on made-up sizes; trees of any depth are read and written without recursion.
#include "treelist/kdTL_Control.h"

#include <cstring>
#include <limits>

#include "classlib/Format.h"
#include "classlib/Scopes.h"

namespace {
constexpr int32_t kHeaderSize = 24;
// The least a node record takes: its header size word and a 24-byte header.
constexpr int64_t kMinRecord = 4 + kHeaderSize;

void PutInt32(std::string& Out, int32_t V) {
  uint32_t U = static_cast<uint32_t>(V);
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<char>((U >> (8 * I)) & 0xFF));
}

int32_t GetInt32(const unsigned char* P) {
  return static_cast<int32_t>(static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 |
                              static_cast<uint32_t>(P[2]) << 16 | static_cast<uint32_t>(P[3]) << 24);
}

// Names a node for an error message: its index path from the root and its first text.
std::string NodeName(TkdTreeListNode* Node) {
  std::string Path;
  for (TkdTreeListNode* N = Node; N; N = N->GetParent())
    Path = std::to_string(N->GetIndex()) + (Path.empty() ? "" : "/" + Path);
  return "\"" + Node->GetString(0) + "\" (" + Path + ")";
}

class TDataReader {
 public:
  explicit TDataReader(TStream* AStream) : FStream(AStream) {}

  int64_t Remaining() {
    int64_t Left = FStream->GetSize() - FStream->GetPosition();
    return Left < 0 ? 0 : Left;
  }
  int32_t Int32() {
    unsigned char B[4];
    FStream->ReadBuffer(B, 4);
    return GetInt32(B);
  }
  uint8_t Byte() {
    uint8_t B;
    FStream->ReadBuffer(&B, 1);
    return B;
  }
  std::string Bytes(int64_t Count, const char* What) {
    if (Count < 0 || Count > Remaining())
      throw EReadError(Format("Tree list data: %s of %d bytes is longer than the %d bytes left",
                              {What, static_cast<int64_t>(Count), Remaining()}));
    std::string S(static_cast<size_t>(Count), '\0');
    if (Count > 0) FStream->ReadBuffer(S.data(), static_cast<int32_t>(Count));
    return S;
  }
  // A count of items of at least MinBytes each; negative counts read as 0.
  int32_t Count(int32_t Value, int64_t MinBytes, const char* What) {
    if (Value <= 0) return 0;
    if (static_cast<int64_t>(Value) * MinBytes > Remaining())
      throw EReadError(Format("Tree list data: %d %s cannot fit in the %d bytes left", {Value, What, Remaining()}));
    return Value;
  }

 private:
  TStream* FStream;
};
}  // namespace

void TkdTreeList::WriteData(TStream* Stream) {
  // Every Data word must fit the stream's 32 bits; check them all before writing a byte.
  for (TkdTreeListNode* N = GetFirstNode(); N; N = N->GetNext()) {
    if (!N->IsTextNode()) throw EInvalidCast("Invalid class typecast");
    intptr_t D = N->GetData();
    if (D < std::numeric_limits<int32_t>::min() || D > std::numeric_limits<int32_t>::max())
      throw EWriteError(Format("Tree list data: node %s holds Data %d, which does not fit in 32 bits",
                               {NodeName(N), static_cast<int64_t>(D)}));
  }
  std::string Out;
  PutInt32(Out, -1);
  PutInt32(Out, GetCount());
  for (TkdTreeListNode* N = GetFirstNode(); N; N = N->GetNext()) {
    auto* Text = static_cast<TkdTreeListTextNode*>(N);
    PutInt32(Out, kHeaderSize);
    PutInt32(Out, GetNodeImageIndex(N));
    PutInt32(Out, GetNodeSelectedIndex(N));
    PutInt32(Out, GetNodeStateIndex(N));
    PutInt32(Out, static_cast<int32_t>(N->GetData()));
    PutInt32(Out, N->GetCount());
    PutInt32(Out, static_cast<int32_t>(Text->FStrings.size()));
    for (size_t I = 0; I < Text->FStrings.size(); ++I) {
      const std::string& S = Text->FStrings[I];
      PutInt32(Out, static_cast<int32_t>(S.size()));
      Out += S;
    }
    if (Out.size() >= (1u << 20)) {
      Stream->WriteBuffer(Out.data(), static_cast<int32_t>(Out.size()));
      Out.clear();
    }
  }
  if (!Out.empty()) Stream->WriteBuffer(Out.data(), static_cast<int32_t>(Out.size()));
}

void TkdTreeList::ReadData(TStream* Stream) {
  ClearNodes();
  TUpdateScope<TCustomkdTreeList> Update(this);
  TDataReader R(Stream);
  int32_t K = R.Int32();
  FStreamMarker = 0;
  if (K < 0) {
    FStreamMarker = K;
    K = R.Int32();
  }
  bool LongLengths = FStreamMarker < 0;
  int32_t Roots = R.Count(K, kMinRecord, "root nodes");
  // Reads one record into Node; returns its child count.
  auto ReadRecord = [&](TkdTreeListNode* Node) -> int32_t {
    int32_t H = R.Int32();
    if (H < kHeaderSize)
      throw EReadError(Format("Tree list data: a node header of %d bytes is shorter than %d", {H, kHeaderSize}));
    std::string Header = R.Bytes(H, "a node header");
    auto* P = reinterpret_cast<const unsigned char*>(Header.data());
    Node->SetImageIndex(GetInt32(P));
    Node->SetSelectedIndex(GetInt32(P + 4));
    Node->SetStateIndex(GetInt32(P + 8));
    Node->SetData(GetInt32(P + 12));
    int32_t ChildCount = GetInt32(P + 16);
    int32_t Values = R.Count(GetInt32(P + 20), LongLengths ? 4 : 1, "values");
    for (int32_t I = 0; I < Values; ++I) {
      int64_t Length = LongLengths ? R.Int32() : R.Byte();
      Node->SetString(I, R.Bytes(Length, "a value"));
    }
    return R.Count(ChildCount, kMinRecord, "child nodes");
  };
  // Pre-order with an explicit path of (node, children still to read).
  std::vector<std::pair<TkdTreeListNode*, int32_t>> Path;
  for (int32_t I = 0; I < Roots; ++I) {
    TkdTreeListNode* Root = Add();
    Path.push_back({Root, ReadRecord(Root)});
    while (!Path.empty()) {
      auto& [Node, Left] = Path.back();
      if (Left == 0) {
        Path.pop_back();
        continue;
      }
      --Left;
      TkdTreeListNode* Child = Node->AddChild();
      int32_t Children = ReadRecord(Child);
      Path.push_back({Child, Children});
    }
  }
}
