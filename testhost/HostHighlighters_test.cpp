// The host's choice of highlighter by file extension, and the host opening documents
// with it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/parts/HostHighlighters.h"
#include "testhost/demo_form.h"
#include "classlib/SysUtils.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

using namespace klv::app;
namespace test = klv::platform::test;

// Builds a private set of highlighters for each test, so the cases do not depend on the
// program-wide set that HostDocuments uses. Host only points at Shared and Multi. The constructor
// body runs after all three members exist, which is why it can use Multi although that is declared
// further down.
class HostHighlighterChoice : public testing::Test {
 protected:
  HostHighlighterChoice() {
    Host.Shared = &Shared;
    Host.Multi = Multi.get();
    Shared.ConfigureHtmlMulti(Multi.get());
    SetMainWindowFilters(Host);
  }
  // Short names of the outcomes, for a readable table.
  TKlvCustomHighlighter* Named(const std::string& Name) const {
    if (Name == "multi") return Multi.get();
    if (Name == "none") return nullptr;
    return Shared.ByName(Name);
  }
  // The order of these members matters: they are destroyed in reverse, so Host goes first, then
  // Multi, and Shared last, after the multi-language highlighter that was configured from it.
  TKlvSharedHighlighters Shared;
  std::unique_ptr<TKlvMultiKlv> Multi = std::make_unique<TKlvMultiKlv>(nullptr);
  THostHighlighters Host;
};

// Some rows pin the order of the filters as well as their contents. ".c" begins ".cgi", ".css" and
// ".class" but must give perl, and ".v" also begins ".vbs" but must give vrml. ".t" begins ".txt",
// yet it must give multi: only the whole text extension leads to no highlighter.
TEST_F(HostHighlighterChoice, ByExtension) {
  const struct {
    const char* Name;
    const char* Ext;
    const char* Expected;
  } Cases[] = {
      {"html", ".html", "multi"},
      {"htm", ".htm", "multi"},
      {"shtml", ".shtml", "multi"},
      {"upper case", ".HTML", "multi"},
      {"php", ".php", "multi"},
      {"php3", ".php3", "multi"},
      {"inc", ".inc", "multi"},
      {"css", ".css", "css"},
      {"xml", ".xml", "xml"},
      {"xslt", ".xslt", "xml"},
      {"dtd", ".dtd", "xml"},
      {"js", ".js", "js"},
      {"perl script", ".pl", "perl"},
      {"perl module", ".pm", "perl"},
      {"cgi", ".cgi", "perl"},
      {"java", ".java", "java"},
      {"class", ".class", "java"},
      {"vbs", ".vbs", "vbs"},
      {"wrl", ".wrl", "vrml"},
      {"x3d", ".X3D", "vrml"},
      // A beginning of a listed extension goes to the first filter that holds it.
      {"beginning of php", ".ph", "multi"},
      {"beginning of cgi", ".c", "perl"},
      {"beginning of css", ".cs", "css"},
      {"beginning of vbs", ".vb", "vbs"},
      {"beginning of vrml", ".v", "vrml"},
      {"text", ".txt", "none"},
      {"text upper case", ".TXT", "none"},
      {"untitled", "", "multi"},
      {"unknown", ".asp", "multi"},
      {"unknown short", ".t", "multi"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Compares pointers, so the lookup must return the very instance held by the fixture, not an
    // equal one.
    EXPECT_EQ(HighlighterByExt(Host, C.Ext), Named(C.Expected));
  }
}

TEST_F(HostHighlighterChoice, GivenHighlighterIsTakenAsItIs) {
  // The control is released through TObject::Free, so the smart pointer carries its own deleter.
  std::unique_ptr<TKlvEdit, void (*)(TObject*)> Edit(new TKlvEdit(nullptr), [](TObject* O) { TObject::Free(O); });
  SetHighlighterByExt(Edit.get(), Host, ".css");
  EXPECT_EQ(Edit->GetHighlighter(), Shared.KlvCSS);
  // The menu's choice ignores the extension, and may take the highlighter away.
  SetHighlighterByExt(Edit.get(), Host, ".css", Shared.KlvJava, true);
  EXPECT_EQ(Edit->GetHighlighter(), Shared.KlvJava);
  // The last argument makes nullptr count as a choice. The same ".css" without it selected KlvCSS
  // at the start of this test.
  SetHighlighterByExt(Edit.get(), Host, ".css", nullptr, true);
  EXPECT_EQ(Edit->GetHighlighter(), nullptr);
  SetHighlighterByExt(Edit.get(), Host, ".txt");
  EXPECT_EQ(Edit->GetHighlighter(), nullptr);
}

TEST(HostDocuments, OpenedFilesAreHighlightedByTheirExtension) {
  klv::testing::TempFolder Dir{"hosthl"};
  auto* Form = new TfmDemo(nullptr);
  const struct {
    const char* File;
    TKlvCustomHighlighter* Expected;
  } Cases[] = {
      {"page.htm", HostHighlighters().Multi},        {"style.css", SharedHighlighters().KlvCSS},
      {"lib.pm", SharedHighlighters().KlvPerl},      {"notes.txt", nullptr},
      {"missing.wrl", SharedHighlighters().KlvVrml},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    const std::string P = Dir.Path() + "/" + C.File;
    // The one file left unwritten shows that opening a missing path still succeeds and that its
    // highlighter comes from the name alone.
    if (std::string(C.File) != "missing.wrl") std::ofstream(P) << "<b>x</b>\n";
    ASSERT_TRUE(Form->OpenDocument(P));
    EXPECT_EQ(Form->View->GetHighlighter(), C.Expected);
    // Loading the text and setting the highlighter must not count as an edit.
    EXPECT_FALSE(Form->View->GetModified());
  }
  // The HTML document is drawn through the language instances.
  ASSERT_NE(HostHighlighters().Multi->GetDefaultHighlighter(), nullptr);
  // The default must be the shared HTML instance itself.
  EXPECT_EQ(HostHighlighters().Multi->GetDefaultHighlighter(), SharedHighlighters().KlvHTML);
  TObject::Free(Form);
  test::ResetThreadWindows();
  test::PumpMessages();
}

}  // namespace
