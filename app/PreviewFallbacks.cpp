// Stand-ins for the preview engine and the foreign-window host while a build has neither:
// an engine that is never available and a display without native child windows. The
// build adds each half only when the real one is missing from the tree, so the preview
// page then shows its notice instead of failing to link.
#include <cstdint>

#ifdef KLV_PREVIEW_ENGINE_FALLBACK
#include "app/PreviewEngine.h"

namespace klv::app {

namespace {

class TNoPreviewEngine : public IPreviewEngine {
 public:
  bool Available() const override { return false; }
  int32_t CreateView(uint64_t, IPreviewSink*) override { return 0; }
  void DestroyView(int32_t) override {}
  void Navigate(int32_t, const std::string&, bool) override {}
  void LoadHtml(int32_t, const std::string&, const std::string&) override {}
  void Stop(int32_t) override {}
  void Reload(int32_t) override {}
  void Find(int32_t, const std::string&, bool, bool) override {}
  int32_t RequestPageBytes(int32_t) override { return 0; }
  int32_t Print(int32_t, const TPreviewPrintTarget&) override { return 0; }
};

IPreviewEngine* TestEngine = nullptr;

}  // namespace

IPreviewEngine& PreviewEngine() {
  static TNoPreviewEngine None;
  return TestEngine ? *TestEngine : None;
}

void SetPreviewEngineForTesting(IPreviewEngine* Engine) { TestEngine = Engine; }

}  // namespace klv::app
#endif

#ifdef KLV_FOREIGN_HOST_FALLBACK
#include "platform/ForeignWindow.h"

namespace klv::platform {

uint64_t AttachForeignHost(HWND) { return 0; }
void DetachForeignHost(HWND) {}
bool ForeignWindowEmbedded(HWND) { return false; }

}  // namespace klv::platform
#endif
