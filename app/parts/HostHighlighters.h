// How the host picks a document's highlighter from its file's extension, through the
// process's shared highlighter instances. The filter texts the main window stores with
// its highlighters are the vocabulary of the match: an extension (with its dot) found
// anywhere in a highlighter's filter text picks that highlighter, so a beginning of a
// listed extension (".ph", ".c") is taken by the first filter that holds it.
#pragma once

#include <string>

#include "editor/KlvEdit.h"
#include "highlight/KlvHighlighterShared.h"

namespace klv::app {

// The application's highlighters: the nine shared language instances and the
// multi-language highlighter set up for HTML with styles, scripts and PHP.
struct THostHighlighters {
  const TKlvSharedHighlighters* Shared = nullptr;
  TKlvMultiKlv* Multi = nullptr;
};

// The host's set over the process's registry (SharedHighlighters()): the multi-language
// highlighter is created on first use, owned by the registry's owner, and the language
// instances get the main window's filter texts.
const THostHighlighters& HostHighlighters();

// Gives the shared instances and the multi-language highlighter the filter texts the
// main window stores with them.
void SetMainWindowFilters(const THostHighlighters& H);

// The highlighter for a file extension (with its dot, any case): HTML and PHP documents
// get the multi-language highlighter, the other languages their instance, ".txt" none
// (nullptr); an empty or unknown extension keeps the multi-language highlighter.
TKlvCustomHighlighter* HighlighterByExt(const THostHighlighters& H, const std::string& Ext);

// Sets Edit's highlighter: with UseGiven, Given itself (which may be none); otherwise the
// one HighlighterByExt picks for Ext.
void SetHighlighterByExt(TKlvEdit* Edit, const THostHighlighters& H, const std::string& Ext,
                         TKlvCustomHighlighter* Given = nullptr, bool UseGiven = false);

// The host's call for a document: the extension of FileName (Windows-1251; an untitled
// document passes an empty name) through HostHighlighters().
void SetHostHighlighter(TKlvEdit* Edit, const std::string& FileName);

}  // namespace klv::app
