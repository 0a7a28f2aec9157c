// The look-and-feel gallery: every element of every painter (standard, flat, ultra-flat,
// and the themed one over the test theme) in every state, in one PNG for a person to
// look at. A test tool; a test runs it so it keeps working.
#include <cstdio>
#include <string>

#include "lookandfeel/PainterGallery.h"
#include "lookandfeel/PainterGallery_Tabs.h"
#include "lookandfeel/kdThemeManager.h"
#include "platform/Png.h"
#include "platform/uxtheme_fake.h"

int main(int argc, char** argv) {
  const std::string Path = argc > 1 ? argv[1] : "lookandfeel_gallery.png";
  klv::platform::test::FakeTheme Theme;
  klv::lookandfeel::RestartThemeManager();
  TBitmap Picture;
  const int Calls = klv::lookandfeel::gallery::DrawGallery(Picture);
  std::string Error;
  if (!klv::platform::WritePng(Picture.GetHandle(), Path, &Error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", Path.c_str(), Error.c_str());
    return 1;
  }
  std::printf("%d elements drawn into %s (%dx%d)\n", Calls, Path.c_str(), Picture.GetWidth(), Picture.GetHeight());
  // The sheet of tab strips beside it: name.png gives name_tabs.png.
  const size_t Dot = Path.rfind(".png");
  const std::string TabsPath = (Dot == std::string::npos ? Path : Path.substr(0, Dot)) + "_tabs.png";
  TBitmap Tabs;
  const int Strips = klv::lookandfeel::gallery::DrawTabStripGallery(Tabs);
  if (!klv::platform::WritePng(Tabs.GetHandle(), TabsPath, &Error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", TabsPath.c_str(), Error.c_str());
    return 1;
  }
  std::printf("%d tab strips drawn into %s (%dx%d)\n", Strips, TabsPath.c_str(), Tabs.GetWidth(), Tabs.GetHeight());
  return Calls > 0 && Strips > 0 ? 0 : 1;
}
