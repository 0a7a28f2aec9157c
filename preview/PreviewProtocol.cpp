// The editor-helper channel's byte form: encoding, the incremental reader and the socket
// pair.
#include "preview/PreviewProtocol.h"

#include <sys/socket.h>

#include <cstring>
#include <initializer_list>

namespace klv::preview {
namespace {

// Turns preview messages into length-prefixed frames and back, with one table, kKinds, deciding
// the layout of each kind. The encoder and DecodePreviewBody walk the same field list in the same
// order, so the two directions cannot drift apart; hosts and texts have their own branches, flags
// are found through FlagOf and the rest are 32-bit integers from IntOf. The reader gathers bytes
// from Feed, cuts whole frames in Next and hands each body to the decoder. Its first error is kept
// and ends all further reading.
enum class TField : uint8_t {
  fView,
  fRequest,
  fHost,
  fPosition,
  fMaximum,
  fBypass,
  fForward,
  fMatchCase,
  fPreview,
  fOk,
  fText,
  fText2
};

// Fields gives the order on the wire. An initializer_list does not own its elements: the rows of
// kKinds are valid because their arrays live as long as that static table, so do not build a row
// from a list that dies earlier.
struct TKindInfo {
  TPreviewKind Kind;
  const char* Name;
  TPreviewSide ReadBy;
  std::initializer_list<TField> Fields;
};

using enum TField;
using enum TPreviewKind;
// Reordering a row's fields changes the bytes sent, so both ends must be built from the same
// table. A new TField also needs an entry in FlagOf or IntOf, or a branch of its own in both the
// encoder and the decoder.
const TKindInfo kKinds[] = {
    {pkCreate, "create", TPreviewSide::psHelper, {fView, fHost}},
    {pkNavigate, "navigate", TPreviewSide::psHelper, {fView, fText, fBypass, fText2}},
    {pkLoadHtml, "load HTML", TPreviewSide::psHelper, {fView, fText, fText2}},
    {pkStop, "stop", TPreviewSide::psHelper, {fView}},
    {pkReload, "reload", TPreviewSide::psHelper, {fView}},
    {pkFind, "find", TPreviewSide::psHelper, {fView, fText, fForward, fMatchCase}},
    {pkPageBytes, "page bytes", TPreviewSide::psHelper, {fView, fRequest}},
    {pkPrint, "print", TPreviewSide::psHelper, {fView, fRequest, fText, fText2, fPreview}},
    {pkDestroy, "destroy", TPreviewSide::psHelper, {fView}},
    {pkPing, "ping", TPreviewSide::psHelper, {fRequest}},
    {evPlugReady, "plug ready", TPreviewSide::psEditor, {fView}},
    {evNavigating, "navigating", TPreviewSide::psEditor, {fView, fText}},
    {evProgress, "progress", TPreviewSide::psEditor, {fView, fPosition, fMaximum}},
    {evStatusText, "status text", TPreviewSide::psEditor, {fView, fText}},
    {evLoadFinished, "load finished", TPreviewSide::psEditor, {fView, fText}},
    {evPageBytes, "page bytes", TPreviewSide::psEditor, {fView, fRequest, fText}},
    {evPrinted, "printed", TPreviewSide::psEditor, {fView, fRequest, fOk, fText}},
    {evViewLost, "view lost", TPreviewSide::psEditor, {fView}},
    {evPong, "pong", TPreviewSide::psEditor, {fRequest}},
};

// Null for a kind with no row. The decoder depends on this, since it casts any 16-bit number from
// the wire to TPreviewKind before looking it up.
const TKindInfo* InfoOf(TPreviewKind Kind) {
  for (const TKindInfo& Info : kKinds)
    if (Info.Kind == Kind) return &Info;
  return nullptr;
}

// Shifting instead of copying memory keeps the order little-endian on any host: 0x01020304 goes
// out as 04 03 02 01.
void Put32(std::string& Out, uint32_t V) {
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<char>((V >> (8 * I)) & 0xFF));
}
void Put64(std::string& Out, uint64_t V) {
  for (int I = 0; I < 8; ++I) Out.push_back(static_cast<char>((V >> (8 * I)) & 0xFF));
}
// Does no bounds check: the caller must have made sure that At + Bytes lies within S.
uint64_t Get(std::string_view S, size_t At, int Bytes) {
  uint64_t V = 0;
  // The unsigned char cast stops a byte such as 0xFF from being sign-extended over the higher
  // bytes, and widening to 64 bits first makes shifts of 32 and more valid.
  for (int I = 0; I < Bytes; ++I) V |= uint64_t{static_cast<unsigned char>(S[At + I])} << (8 * I);
  return V;
}

// Message or const Message: the same map serves the encoder and the decoder.
template <class TMessage>
auto FlagOf(TMessage& M, TField F) -> decltype(&M.Ok) {
  switch (F) {
    case fBypass: return &M.BypassCache;
    case fForward: return &M.Forward;
    case fMatchCase: return &M.MatchCase;
    case fPreview: return &M.Preview;
    case fOk: return &M.Ok;
    // Null means "not a flag"; both field loops use it to fall through to the integer branch.
    default: return nullptr;
  }
}
template <class TMessage>
auto IntOf(TMessage& M, TField F) -> decltype(&M.View) {
  switch (F) {
    case fView: return &M.View;
    case fRequest: return &M.Request;
    case fPosition: return &M.Position;
    case fMaximum: return &M.Maximum;
    // The callers dereference the result untested, so hosts, texts and flags must be handled
    // before IntOf is asked.
    default: return nullptr;
  }
}
const char* FieldName(TField F) {
  switch (F) {
    case fView: return "view";
    case fRequest: return "request";
    case fHost: return "host";
    case fPosition: return "position";
    case fMaximum: return "maximum";
    case fBypass: return "bypass flag";
    case fForward: return "forward flag";
    case fMatchCase: return "match-case flag";
    case fPreview: return "preview flag";
    case fOk: return "ok flag";
    case fText: return "text";
    case fText2: return "second text";
  }
  return "?";
}

}  // namespace

bool PreviewKindReadBy(TPreviewKind Kind, TPreviewSide Side) {
  const TKindInfo* Info = InfoOf(Kind);
  return Info && Info->ReadBy == Side;
}

const char* PreviewKindName(TPreviewKind Kind) {
  const TKindInfo* Info = InfoOf(Kind);
  return Info ? Info->Name : "?";
}

void EncodePreviewMessage(const TPreviewMessage& Message, std::string& Out) {
  const TKindInfo* Info = InfoOf(Message.Kind);
  // Out may already hold earlier frames, so the length is patched relative to this frame's start.
  const size_t Start = Out.size();
  Put32(Out, 0);  // the length, filled in below
  Out.push_back(static_cast<char>(static_cast<uint16_t>(Message.Kind) & 0xFF));
  Out.push_back(static_cast<char>(static_cast<uint16_t>(Message.Kind) >> 8));
  const TPreviewMessage& M = Message;
  if (Info) {
    for (TField F : Info->Fields) {
      if (F == fHost) {
        Put64(Out, M.Host);
      } else if (F == fText || F == fText2) {
        const std::string& S = F == fText ? M.Text : M.Text2;
        Put32(Out, static_cast<uint32_t>(S.size()));
        Out += S;
      } else if (const bool* Flag = FlagOf(M, F)) {
        Out.push_back(*Flag ? 1 : 0);
      } else {
        // Negative numbers travel as two's complement: View -1 is sent as FF FF FF FF and the
        // decoder's casts bring it back.
        Put32(Out, static_cast<uint32_t>(*IntOf(M, F)));
      }
    }
  }
  // The length leaves out its own four bytes: a stop message has 2 bytes of kind and 4 of view, so
  // it says 6 in a frame of 10.
  const uint32_t Length = static_cast<uint32_t>(Out.size() - Start - 4);
  for (int I = 0; I < 4; ++I) Out[Start + I] = static_cast<char>((Length >> (8 * I)) & 0xFF);
}

std::string EncodePreviewMessage(const TPreviewMessage& Message) {
  std::string Out;
  EncodePreviewMessage(Message, Out);
  return Out;
}

std::string DecodePreviewBody(std::string_view Body, TPreviewSide Side, TPreviewMessage& Message) {
  if (Body.size() < 2) return "frame too short for its kind";
  const auto Kind = static_cast<TPreviewKind>(Get(Body, 0, 2));
  const TKindInfo* Info = InfoOf(Kind);
  if (!Info) return "unknown message kind " + std::to_string(static_cast<unsigned>(Kind));
  if (Info->ReadBy != Side)
    return std::string("message \"") + Info->Name + "\" is not expected on this side of the channel";
  // Decoding into a fresh message gives fields the kind does not carry their defaults, and leaves
  // the caller's Message untouched when the body is refused.
  TPreviewMessage M;
  M.Kind = Kind;
  size_t At = 2;
  auto Missing = [&](TField F) { return std::string("\"") + Info->Name + "\" ends inside its " + FieldName(F); };
  for (TField F : Info->Fields) {
    if (F == fHost) {
      if (Body.size() - At < 8) return Missing(F);
      M.Host = Get(Body, At, 8);
      At += 8;
    } else if (F == fText || F == fText2) {
      if (Body.size() - At < 4) return Missing(F);
      const uint64_t Length = Get(Body, At, 4);
      At += 4;
      // Compares with what is left instead of adding Length to At, and does so before anything is
      // copied. At never passes the end, so the subtraction cannot wrap.
      if (Body.size() - At < Length) return Missing(F);
      (F == fText ? M.Text : M.Text2).assign(Body.substr(At, Length));
      At += Length;
    } else if (bool* Flag = FlagOf(M, F)) {
      if (Body.size() - At < 1) return Missing(F);
      const unsigned char B = static_cast<unsigned char>(Body[At++]);
      if (B > 1) return std::string("\"") + Info->Name + "\" has a " + FieldName(F) + " that is neither 0 nor 1";
      *Flag = B == 1;
    } else {
      if (Body.size() - At < 4) return Missing(F);
      *IntOf(M, F) = static_cast<int32_t>(static_cast<uint32_t>(Get(Body, At, 4)));
      At += 4;
    }
  }
  // A body must be used up exactly; surplus bytes mean the two sides disagree about the layout.
  if (At != Body.size()) return std::string("\"") + Info->Name + "\" has bytes after its last field";
  Message = std::move(M);
  return {};
}

TPreviewReader::TPreviewReader(TPreviewSide Side, size_t MaxFrame) : FSide(Side), FMaxFrame(MaxFrame) {}

void TPreviewReader::Feed(const void* Data, size_t Size) {
  if (Failed() || Size == 0) return;
  // Drop what has been read before growing, so a long stream keeps a small buffer.
  if (FStart > 0 && FStart * 2 >= FBuffer.size()) {
    // Waiting until at least half the buffer is consumed means an erase never moves more bytes
    // than were read: with 600 of 1000 read it moves 400, with 100 of 1000 it waits.
    FBuffer.erase(0, FStart);
    FStart = 0;
  }
  FBuffer.append(static_cast<const char*>(Data), Size);
}

// Why must not be empty, because Failed() is judged by the error text alone. Dropping the buffer
// also brings Pending() to 0.
TPreviewReader::TResult TPreviewReader::Fail(std::string Why) {
  FError = std::move(Why);
  FBuffer.clear();
  FStart = 0;
  return TResult::rrError;
}

// One Feed may complete several frames, so call this until it returns something other than
// rrMessage.
TPreviewReader::TResult TPreviewReader::Next(TPreviewMessage& Message) {
  if (Failed()) return TResult::rrError;
  const std::string_view Held = std::string_view(FBuffer).substr(FStart);
  if (Held.size() < 4) return TResult::rrNeedMore;
  const uint64_t Length = Get(Held, 0, 4);
  if (Length < 2) return Fail("frame of " + std::to_string(Length) + " bytes is shorter than its kind");
  if (Length > FMaxFrame)
    return Fail("frame of " + std::to_string(Length) + " bytes is longer than the limit of " +
                std::to_string(FMaxFrame));
  // Tested after both length limits, so a bad length fails at once instead of waiting for a body
  // that may never come.
  if (Held.size() - 4 < Length) return TResult::rrNeedMore;
  std::string Why = DecodePreviewBody(Held.substr(4, Length), FSide, Message);
  if (!Why.empty()) return Fail(std::move(Why));
  // Only a decoded frame is stepped over; its bytes stay in the buffer until Feed drops them or
  // the buffer is read to its end.
  FStart += 4 + Length;
  if (FStart == FBuffer.size()) {
    FBuffer.clear();
    FStart = 0;
  }
  return TResult::rrMessage;
}

// The caller owns both descriptors and must close them. A stream socket keeps no message
// boundaries, which is why the receiving end needs TPreviewReader.
bool MakePreviewChannel(int Fds[2]) { return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Fds) == 0; }

}  // namespace klv::preview
