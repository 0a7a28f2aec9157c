// The shared highlighter instances.
#include "highlight/KlvHighlighterShared.h"

TKlvSharedHighlighters::TKlvSharedHighlighters() : FOwner(std::make_unique<TComponent>(nullptr)) {
  KlvHTML = new TKlvHTMLKlv(FOwner.get());
}

TKlvSharedHighlighters::~TKlvSharedHighlighters() = default;

TKlvCustomHighlighter* TKlvSharedHighlighters::ByName(const std::string& Name) const {
  if (Name == "html") return KlvHTML;
  return nullptr;
}

TKlvSharedHighlighters& SharedHighlighters() {
  static TKlvSharedHighlighters Registry;
  return Registry;
}
