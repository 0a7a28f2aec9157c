// A stand-in for the browser helper in the preview engine's tests: speaks the channel, shows
// nothing. Every view is ready at once; a navigation is reported as started, half done and
// finished; the page's bytes and a print are answered at once. Addresses beginning "fake:"
// make it misbehave on purpose:
//   fake:crash    abort() (as a browser crash would end it)
//   fake:hang     stop reading the channel for good
//   fake:garbage  send a frame that is not a message
//   fake:foreign  report an address and a status text with characters outside
//                 Windows-1251
//   fake:malformed report an address and a status text with malformed UTF-8
//   fake:viewlost report that this one view's browser died
// It ends when the channel closes.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "preview/PreviewProtocol.h"

namespace {

using klv::preview::TPreviewKind;
using klv::preview::TPreviewMessage;

int gFd = -1;

void SendAll(const std::string& Bytes) {
  size_t At = 0;
  while (At < Bytes.size()) {
    const ssize_t N = send(gFd, Bytes.data() + At, Bytes.size() - At, MSG_NOSIGNAL);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) std::exit(0);
    At += static_cast<size_t>(N);
  }
}

void Event(TPreviewKind Kind, int32_t View, void (*Fill)(TPreviewMessage&, const TPreviewMessage&),
           const TPreviewMessage& From) {
  TPreviewMessage M;
  M.Kind = Kind;
  M.View = View;
  if (Fill) Fill(M, From);
  SendAll(klv::preview::EncodePreviewMessage(M));
}

void Loaded(int32_t View, const std::string& Url) {
  TPreviewMessage M;
  M.View = View;
  M.Kind = TPreviewKind::evNavigating, M.Text = Url;
  std::string Out = klv::preview::EncodePreviewMessage(M);
  M.Kind = TPreviewKind::evProgress, M.Text.clear(), M.Position = 50, M.Maximum = 100;
  klv::preview::EncodePreviewMessage(M, Out);
  M.Kind = TPreviewKind::evLoadFinished, M.Text = Url, M.Position = M.Maximum = 0;
  klv::preview::EncodePreviewMessage(M, Out);
  SendAll(Out);
}

void Handle(const TPreviewMessage& C) {
  switch (C.Kind) {
    case TPreviewKind::pkCreate: Event(TPreviewKind::evPlugReady, C.View, nullptr, C); break;
    case TPreviewKind::pkPing:
      Event(
          TPreviewKind::evPong, 0, [](TPreviewMessage& M, const TPreviewMessage& From) { M.Request = From.Request; },
          C);
      break;
    case TPreviewKind::pkNavigate:
      if (C.Text == "fake:crash") std::abort();
      if (C.Text == "fake:hang") {
        for (;;) pause();
      }
      if (C.Text == "fake:garbage") {
        SendAll(std::string("\x03\x00\x00\x00\x39\x30\x00", 7));
        return;
      }
      if (C.Text == "fake:foreign") {
        Event(
            TPreviewKind::evNavigating, C.View,
            [](TPreviewMessage& M, const TPreviewMessage&) {
              M.Text = "http://x/\xE6\x97\xA5?\xD0\xB0=1";  // a CJK letter, then a Cyrillic one
            },
            C);
        Event(
            TPreviewKind::evStatusText, C.View,
            [](TPreviewMessage& M, const TPreviewMessage&) {
              M.Text = "\xE6\x97\xA5 \xD1\x8F\xFF";  // CJK, Cyrillic, a malformed byte
            },
            C);
        return;
      }
      if (C.Text == "fake:malformed") {
        // A cut letter, an overlong '/', an encoded surrogate, a value above U+10FFFF, a
        // whole letter outside Windows-1251 and a cut Cyrillic letter at the end.
        static const char kBytes[] = "\xE6\x97 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xF0\x9F\x98\x80 \xD0";
        Event(
            TPreviewKind::evNavigating, C.View,
            [](TPreviewMessage& M, const TPreviewMessage&) { M.Text = std::string("http://x/") + kBytes; }, C);
        Event(
            TPreviewKind::evStatusText, C.View, [](TPreviewMessage& M, const TPreviewMessage&) { M.Text = kBytes; }, C);
        return;
      }
      if (C.Text == "fake:viewlost") {
        Event(TPreviewKind::evViewLost, C.View, nullptr, C);
        return;
      }
      Loaded(C.View, C.Text);
      break;
    case TPreviewKind::pkLoadHtml: Loaded(C.View, C.Text2); break;
    case TPreviewKind::pkFind:
      Event(
          TPreviewKind::evStatusText, C.View,
          [](TPreviewMessage& M, const TPreviewMessage& From) { M.Text = From.Text; }, C);
      break;
    case TPreviewKind::pkPageBytes:
      Event(
          TPreviewKind::evPageBytes, C.View,
          [](TPreviewMessage& M, const TPreviewMessage& From) {
            M.Request = From.Request;
            M.Text = std::string("<p>\xE9\0</p>", 9);  // bytes as they are, not texts
          },
          C);
      break;
    case TPreviewKind::pkPrint:
      Event(
          TPreviewKind::evPrinted, C.View,
          [](TPreviewMessage& M, const TPreviewMessage& From) {
            M.Request = From.Request;
            M.Ok = !From.Text2.empty();
            if (!M.Ok) M.Text = "printer " + From.Text + " \xD0\xBD\xD0\xB5\xD1\x82";  // "нет"
          },
          C);
      break;
    default: break;
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  for (int I = 1; I < Argc; ++I)
    if (std::strncmp(Argv[I], "--channel-fd=", 13) == 0) gFd = std::atoi(Argv[I] + 13);
  if (gFd < 0) return 2;
  klv::preview::TPreviewReader Reader(klv::preview::TPreviewSide::psHelper);
  char Buffer[65536];
  for (;;) {
    const ssize_t N = read(gFd, Buffer, sizeof Buffer);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return 0;
    Reader.Feed(Buffer, static_cast<size_t>(N));
    TPreviewMessage M;
    klv::preview::TPreviewReader::TResult R;
    while ((R = Reader.Next(M)) == klv::preview::TPreviewReader::TResult::rrMessage) Handle(M);
    if (R == klv::preview::TPreviewReader::TResult::rrError) return 3;
  }
}
