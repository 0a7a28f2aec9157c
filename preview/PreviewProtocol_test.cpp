// The channel's byte form: every kind survives the trip, bytes in any pieces give the same
// messages, and malformed frames are refused with a reason without reading past the end.
#include "preview/PreviewProtocol.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace klv::preview {
namespace {

using K = TPreviewKind;

// Checks the encoder and the reader against each other and then against bytes built by hand.
// RoundTripCases supplies sample messages to two tests: one sends each through its own reader, the
// other joins the editor's events into one stream and cuts it into pieces. Le32, Frame and Kind
// assemble the malformed frames, which the encoder would not produce. The last test sends a frame
// through a real socket pair.
TPreviewMessage Make(K Kind, void (*Fill)(TPreviewMessage&)) {
  TPreviewMessage M;
  M.Kind = Kind;
  Fill(M);
  return M;
}

// ReadBy is the side whose reader must accept the message; the stream test also uses it to pick
// out the cases that one reader can take together.
struct TRoundTripCase {
  const char* Name;
  TPreviewSide ReadBy;
  TPreviewMessage Message;
};

// A new kind is exercised only once it has a row here. Set only fields that the kind carries: the
// round trip compares whole messages, so any other field would come back as its default and fail
// the comparison.
std::vector<TRoundTripCase> RoundTripCases() {
  // The explicit length of 11 (five control or high bytes and the six of " bytes") is needed
  // because the text starts with a zero byte; without it the string would end there and be empty.
  const std::string Binary("\0\xff\r\n\x80 bytes", 11);
  return {
      {"create with a 64-bit host", TPreviewSide::psHelper,
       Make(K::pkCreate, [](TPreviewMessage& M) { M.View = 7, M.Host = 0x1234567890ABCDEFull; })},
      {"navigate bypassing the cache", TPreviewSide::psHelper,
       Make(K::pkNavigate,
            [](TPreviewMessage& M) { M.View = 1, M.Text = "file:///tmp/%D0%B0.html", M.BypassCache = true; })},
      {"load HTML with its base", TPreviewSide::psHelper,
       Make(K::pkLoadHtml,
            [](TPreviewMessage& M) {
              // Non-ASCII text shows that lengths count bytes, not characters: in UTF-8 the
              // heading is 17 characters but 25 bytes.
              M.View = 2, M.Text = "<h1>Документ</h1>", M.Text2 = "about:Документ%20не%20сохранялся!";
            })},
      {"stop", TPreviewSide::psHelper, Make(K::pkStop, [](TPreviewMessage& M) { M.View = 3; })},
      {"reload", TPreviewSide::psHelper, Make(K::pkReload, [](TPreviewMessage& M) { M.View = 3; })},
      {"find backward matching case", TPreviewSide::psHelper,
       Make(K::pkFind, [](TPreviewMessage& M) { M.View = 4, M.Text = "word", M.Forward = false, M.MatchCase = true; })},
      {"find with an empty text ends finding", TPreviewSide::psHelper,
       Make(K::pkFind, [](TPreviewMessage& M) { M.View = 4, M.Forward = true; })},
      {"page bytes", TPreviewSide::psHelper,
       Make(K::pkPageBytes, [](TPreviewMessage& M) { M.View = 5, M.Request = 99; })},
      {"print to a PDF file as a preview", TPreviewSide::psHelper,
       Make(K::pkPrint,
            [](TPreviewMessage& M) { M.View = 5, M.Request = 100, M.Text2 = "/tmp/a b.pdf", M.Preview = true; })},
      {"destroy", TPreviewSide::psHelper, Make(K::pkDestroy, [](TPreviewMessage& M) { M.View = -1; })},
      {"ping", TPreviewSide::psHelper, Make(K::pkPing, [](TPreviewMessage& M) { M.Request = 77; })},
      {"plug ready", TPreviewSide::psEditor, Make(K::evPlugReady, [](TPreviewMessage& M) { M.View = 8; })},
      {"navigating", TPreviewSide::psEditor,
       Make(K::evNavigating, [](TPreviewMessage& M) { M.View = 8, M.Text = "http://example.org/?a=1&b=x+y%26z"; })},
      {"progress", TPreviewSide::psEditor,
       Make(K::evProgress, [](TPreviewMessage& M) { M.View = 8, M.Position = 42, M.Maximum = 100; })},
      {"empty status text", TPreviewSide::psEditor, Make(K::evStatusText, [](TPreviewMessage& M) { M.View = 8; })},
      {"load finished", TPreviewSide::psEditor,
       Make(K::evLoadFinished, [](TPreviewMessage& M) { M.View = 8, M.Text = "about:blank"; })},
      {"page bytes with zeros and high bytes", TPreviewSide::psEditor,
       [&] {
         // Built in place instead of through Make because it needs Binary: a lambda that captures
         // cannot become the plain function pointer Make takes.
         TPreviewMessage M;
         M.Kind = K::evPageBytes, M.View = 8, M.Request = 3, M.Text = Binary;
         return M;
       }()},
      {"printed with an error", TPreviewSide::psEditor,
       Make(K::evPrinted, [](TPreviewMessage& M) { M.View = 8, M.Request = 4, M.Ok = false, M.Text = "no printer"; })},
      {"printed", TPreviewSide::psEditor,
       Make(K::evPrinted, [](TPreviewMessage& M) { M.View = 8, M.Request = 5, M.Ok = true; })},
      {"view lost", TPreviewSide::psEditor, Make(K::evViewLost, [](TPreviewMessage& M) { M.View = 9; })},
      {"pong", TPreviewSide::psEditor, Make(K::evPong, [](TPreviewMessage& M) { M.Request = 77; })},
  };
}

TEST(PreviewProtocolTest, EveryKindComesBackAsItWasSent) {
  for (const TRoundTripCase& C : RoundTripCases()) {
    SCOPED_TRACE(C.Name);
    const std::string Frame = EncodePreviewMessage(C.Message);
    TPreviewReader Reader(C.ReadBy);
    Reader.Feed(Frame.data(), Frame.size());
    TPreviewMessage Got;
    ASSERT_EQ(Reader.Next(Got), TPreviewReader::TResult::rrMessage) << Reader.Error();
    // The defaulted comparison covers every member, so this also proves that nothing leaked into
    // fields the kind does not send.
    EXPECT_EQ(Got, C.Message);
    // Asking again shows that the frame was consumed and is not handed out twice.
    EXPECT_EQ(Reader.Next(Got), TPreviewReader::TResult::rrNeedMore);
    EXPECT_EQ(Reader.Pending(), 0u);
  }
}

TEST(PreviewProtocolTest, FieldsAKindDoesNotCarryAreNotSent) {
  TPreviewMessage M;
  // A stop message carries only its view, so the text, host and ok flag set here must vanish.
  M.Kind = K::pkStop, M.View = 1, M.Text = "dropped", M.Host = 5, M.Ok = true;
  const std::string Frame = EncodePreviewMessage(M);
  // Length prefix, kind and view: 10 bytes, with no room for the other fields.
  EXPECT_EQ(Frame.size(), 4u + 2u + 4u);
  TPreviewReader Reader(TPreviewSide::psHelper);
  Reader.Feed(Frame.data(), Frame.size());
  TPreviewMessage Got;
  ASSERT_EQ(Reader.Next(Got), TPreviewReader::TResult::rrMessage);
  EXPECT_EQ(Got.View, 1);
  EXPECT_TRUE(Got.Text.empty());
  EXPECT_EQ(Got.Host, 0u);
  EXPECT_FALSE(Got.Ok);
}

// A stream of several messages fed in pieces of every size from one byte up gives the
// same messages in the same order, and nothing before a frame is whole.
TEST(PreviewProtocolTest, BytesInAnyPiecesGiveTheSameMessages) {
  std::vector<TPreviewMessage> Sent;
  std::string Stream;
  for (const TRoundTripCase& C : RoundTripCases()) {
    // A reader accepts the kinds of one side only, so a command in the stream would put it into
    // its failed state.
    if (C.ReadBy != TPreviewSide::psEditor) continue;
    Sent.push_back(C.Message);
    EncodePreviewMessage(C.Message, Stream);
  }
  // Pieces of 1 to 3 bytes split even the length prefix, while the last size delivers the whole
  // stream in one Feed, so that many frames wait at once.
  for (size_t Piece : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{7}, size_t{64}, Stream.size()}) {
    SCOPED_TRACE("pieces of " + std::to_string(Piece));
    TPreviewReader Reader(TPreviewSide::psEditor);
    std::vector<TPreviewMessage> Got;
    for (size_t At = 0; At < Stream.size(); At += Piece) {
      // The last piece is cut to what remains, since the stream's size need not be a multiple of
      // Piece.
      Reader.Feed(Stream.data() + At, std::min(Piece, Stream.size() - At));
      TPreviewMessage M;
      TPreviewReader::TResult R;
      while ((R = Reader.Next(M)) == TPreviewReader::TResult::rrMessage) Got.push_back(M);
      // The inner loop ends on the first result that is not a message; it must be a request for
      // more bytes, even after the final piece, because the stream ends exactly at a frame's end.
      ASSERT_EQ(R, TPreviewReader::TResult::rrNeedMore) << Reader.Error();
    }
    EXPECT_EQ(Got, Sent);
    EXPECT_EQ(Reader.Pending(), 0u);
  }
}

// Written separately from the encoder's own helper, so a byte-order mistake there would not cancel
// out here. Le32(1025) gives 01 04 00 00.
std::string Le32(uint32_t V) {
  std::string S;
  for (int I = 0; I < 4; ++I) S.push_back(static_cast<char>((V >> (8 * I)) & 0xFF));
  return S;
}
// Always states the true length of Body, so the fault under test lies inside the body; cases about
// the length itself call Le32 directly.
std::string Frame(const std::string& Body) { return Le32(static_cast<uint32_t>(Body.size())) + Body; }
// The braces make a string of these two characters, low byte first; parentheses would ask for a
// count and a fill character instead.
std::string Kind(uint16_t K) { return std::string{static_cast<char>(K & 0xFF), static_cast<char>(K >> 8)}; }

// ErrorHas is only a part of the expected reason, so the wording around it may change without
// breaking the case.
struct TMalformedCase {
  const char* Name;
  TPreviewSide Side;
  std::string Bytes;
  const char* ErrorHas;
};

// Each case breaks one rule and keeps what comes before it valid, so the expected check is the one
// reached. The flag case, for example, is a navigate with view 1 and an empty text, so its final
// byte 2 is read as the bypass flag. In the 4 GB case only 3 bytes follow the announced length.
TEST(PreviewProtocolTest, MalformedFramesAreRefusedWithTheirReason) {
  const TMalformedCase Cases[] = {
      {"a frame shorter than its kind", TPreviewSide::psHelper, Le32(1) + "x", "shorter than its kind"},
      {"a length over the limit", TPreviewSide::psEditor, Le32(0xFFFFFFF0u), "longer than the limit"},
      {"an unknown kind", TPreviewSide::psHelper, Frame(Kind(55) + Le32(1)), "unknown message kind 55"},
      {"an event sent to the helper", TPreviewSide::psHelper, Frame(Kind(101) + Le32(1)), "not expected"},
      {"a command sent to the editor", TPreviewSide::psEditor, Frame(Kind(4) + Le32(1)), "not expected"},
      {"a view cut short", TPreviewSide::psHelper, Frame(Kind(4) + "\x01\x00"), "ends inside its view"},
      {"a host cut short", TPreviewSide::psHelper, Frame(Kind(1) + Le32(1) + "1234567"), "ends inside its host"},
      {"a text longer than its frame", TPreviewSide::psEditor, Frame(Kind(104) + Le32(1) + Le32(100) + "abc"),
       "ends inside its text"},
      {"a text length near 4 GB", TPreviewSide::psEditor, Frame(Kind(104) + Le32(1) + Le32(0xFFFFFFFFu) + "abc"),
       "ends inside its text"},
      {"a flag that is neither 0 nor 1", TPreviewSide::psHelper, Frame(Kind(2) + Le32(1) + Le32(0) + "\x02"),
       "neither 0 nor 1"},
      {"bytes after the last field", TPreviewSide::psHelper, Frame(Kind(5) + Le32(1) + "!"),
       "bytes after its last field"},
  };
  for (const TMalformedCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPreviewReader Reader(C.Side);
    Reader.Feed(C.Bytes.data(), C.Bytes.size());
    TPreviewMessage M;
    ASSERT_EQ(Reader.Next(M), TPreviewReader::TResult::rrError);
    EXPECT_NE(Reader.Error().find(C.ErrorHas), std::string::npos) << Reader.Error();
    // Failed for good: a valid frame after it is not read as a message.
    TPreviewMessage Valid;
    // The kind is one this side may receive, so only the earlier failure can be the cause of the
    // refusal.
    Valid.Kind = C.Side == TPreviewSide::psHelper ? K::pkStop : K::evPlugReady;
    const std::string More = EncodePreviewMessage(Valid);
    Reader.Feed(More.data(), More.size());
    EXPECT_EQ(Reader.Next(M), TPreviewReader::TResult::rrError);
  }
}

// An oversized length is refused from its four bytes alone: the reader does not wait for
// (or keep) the gigabytes it announces.
TEST(PreviewProtocolTest, AnOversizedFrameIsRefusedBeforeItsBodyArrives) {
  TPreviewReader Reader(TPreviewSide::psEditor, 1024);
  // Six bytes in all: a length one over the limit of 1024 and a kind, but no fields. A reader that
  // waited for the body would answer rrNeedMore here.
  const std::string Head = Le32(1025) + Kind(104);
  Reader.Feed(Head.data(), Head.size());
  TPreviewMessage M;
  EXPECT_EQ(Reader.Next(M), TPreviewReader::TResult::rrError);
  // Failing also lets go of the bytes already held.
  EXPECT_EQ(Reader.Pending(), 0u);
}

TEST(PreviewProtocolTest, TheChannelCarriesAFrame) {
  int Fds[2];
  // The descriptors have no values unless this succeeds, so the test must stop here otherwise.
  ASSERT_TRUE(MakePreviewChannel(Fds));
  TPreviewMessage M;
  M.Kind = K::evLoadFinished, M.View = 3, M.Text = "file:///x.html";
  const std::string Out = EncodePreviewMessage(M);
  // Writing first lets one thread play both sides: the socket buffers the 28-byte frame, whereas
  // reading first would block.
  ASSERT_EQ(write(Fds[1], Out.data(), Out.size()), static_cast<ssize_t>(Out.size()));
  char Buffer[256];
  // The whole frame is already waiting and fits the buffer, so one read is enough here; a real
  // receiver would feed the reader after each read.
  const ssize_t N = read(Fds[0], Buffer, sizeof Buffer);
  ASSERT_GT(N, 0);
  TPreviewReader Reader(TPreviewSide::psEditor);
  Reader.Feed(Buffer, static_cast<size_t>(N));
  TPreviewMessage Got;
  ASSERT_EQ(Reader.Next(Got), TPreviewReader::TResult::rrMessage);
  EXPECT_EQ(Got, M);
  close(Fds[0]);
  close(Fds[1]);
}

}  // namespace
}  // namespace klv::preview
