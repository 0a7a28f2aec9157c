// The bar painter gallery: every drawing operation of every command-bar painter
// (Standard, Enhanced, Flat, Office11, and XP over the test theme) in every state, in one
// PNG for a person to look at. A test tool; a test runs it so it keeps working.
#include <cstdio>
#include <string>

#include "bars/BarPainterGallery.h"
#include "lookandfeel/kdThemeManager.h"
#include "platform/Png.h"
#include "platform/uxtheme_fake.h"

int main(int argc, char** argv) {
  const std::string Path = argc > 1 ? argv[1] : "bars_gallery.png";
  klv::platform::test::FakeTheme Theme;
  klv::lookandfeel::RestartThemeManager();
  TBitmap Picture;
  const int Calls = klv::bars::gallery::DrawGallery(Picture);
  std::string Error;
  if (!klv::platform::WritePng(Picture.GetHandle(), Path, &Error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", Path.c_str(), Error.c_str());
    return 1;
  }
  std::printf("%d operations drawn into %s (%dx%d)\n", Calls, Path.c_str(), Picture.GetWidth(), Picture.GetHeight());
  return Calls > 0 ? 0 : 1;
}
