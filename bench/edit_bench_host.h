// The edit control as the program shows an HTML document, for the edit benchmarks: a
// form on the headless backend with the multi-language highlighter attached as the
// program attaches it, and generated HTML of any size.
#pragma once

#include <chrono>
#include <random>
#include <string>

#include "classlib/Forms.h"
#include "editor/KlvEdit.h"
#include "highlight/KlvHighlighterShared.h"

namespace klv::bench {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point T0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - T0).count();
}

// The multi-language highlighter configured for HTML, as the program uses it.
inline TKlvMultiKlv* HtmlHighlighter() {
  static TKlvMultiKlv* Multi = [] {
    auto* M = new TKlvMultiKlv(SharedHighlighters().Owner());
    SharedHighlighters().ConfigureHtmlMulti(M);
    return M;
  }();
  return Multi;
}

struct THost {
  explicit THost(bool Highlighted = true, int W = 800, int H = 600) {
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, W, H);
    Edit = new TKlvEdit(Form);
    Edit->SetParent(Form);
    Edit->SetAlign(alClient);
    if (Highlighted) Edit->SetHighlighter(HtmlHighlighter());
    Form->Show();
    Application->ProcessMessages();
  }
  ~THost() {
    Edit->SetSearchEngine(nullptr);
    TObject::Free(Form);
  }
  void Paint() { Edit->Update(); }
  TForm* Form;
  TKlvEdit* Edit;
};

// HTML of about Bytes bytes with lines ended by LF: tags, text and now and then a
// script or style block; "wp-content" stands in about one line in 25 (about 80,000
// times in 100 MB), in attribute values and in text.
inline std::string GeneratedHtml(size_t Bytes) {
  static const char* const Words[] = {"lorem",       "ipsum",      "dolor",      "sit",    "amet",
                                      "consectetur", "adipiscing", "elit",       "sed",    "do",
                                      "eiusmod",     "tempor",     "incididunt", "labore", "magna"};
  static const char* const Tags[] = {"div", "span", "p", "li", "td", "a", "em", "strong"};
  std::mt19937 Rnd(1);
  std::string T = "<!DOCTYPE html>\n<html>\n<head><title>Replace test</title></head>\n<body>\n";
  T.reserve(Bytes + 256);
  int N = 0;
  while (T.size() < Bytes) {
    const int Depth = int(Rnd() % 6) + 1;
    const char* Tag = Tags[Rnd() % 8];
    const unsigned Kind = Rnd() % 100;
    T.append(size_t(Depth), '\t');
    if (Kind < 4) {
      T += "<img src=\"/wp-content/uploads/img";
      T += std::to_string(N);
      T += ".png\" alt=\"\">";
    } else if (Kind < 15) {
      T += "<";
      T += Tag;
      T += " class=\"c" + std::to_string(N % 97) + "\">";
    } else if (Kind < 28) {
      T += "</";
      T += Tag;
      T += ">";
    } else if (Kind < 29) {
      // Blocks over several lines, as real pages and templates have them: each line's
      // state depends on the lines before it.
      T += "<script>\nvar n = " + std::to_string(N) +
           ";\n/* a comment\n over lines */ if (n < 3) { n = n * 2; }\n</script>";
    } else if (Kind < 30) {
      T += "<style>\n.c" + std::to_string(N % 97) + " {\n  color: #123456;\n  margin: 0\n}\n</style>";
    } else if (Kind < 31) {
      T += "<?php\n  $n = " + std::to_string(N) + ";\n  /* over\n  lines */ echo $n;\n?>";
    } else {
      T += "<";
      T += Tag;
      T += " id=\"n" + std::to_string(N) + "\">";
      const int Count = int(Rnd() % 11) + 2;
      for (int I = 0; I < Count; ++I) {
        if (I) T += ' ';
        T += Words[Rnd() % 15];
      }
      if (Rnd() % 100 == 0) T += " see wp-content";
      T += "</";
      T += Tag;
      T += ">";
    }
    T += '\n';
    ++N;
  }
  T += "</body>\n</html>\n";
  return T;
}

}  // namespace klv::bench
