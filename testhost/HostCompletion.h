// The host's word completion: one completion proposal on the host form, attached to every
// document's edit control, that Ctrl+Space opens with the document's distinct words in
// two formatted columns, until the editing aids fill the list with what a language offers.
#pragma once

#include <string>
#include <vector>

#include "editor/KlvCompletionProposal.h"
#include "editor/KlvEdit.h"

namespace klv::app {

// The distinct words of a text (runs of Edit's identifier characters of at least two
// characters), sorted without regard to ASCII case; at most Limit of them.
std::vector<std::string> DistinctWords(const TCustomKlvEdit* Edit, size_t Limit = 5000);

// Attaches Edit to the host's proposal, which is made (owned by Host) for the first
// document; a freed edit control leaves it by itself. With Report on, opening, accepting
// and closing the list are written to standard output (the end-to-end test reads them).
// Returns the proposal.
TKlvCompletionProposal* AttachHostCompletion(TComponent* Host, TKlvEdit* Edit, bool Report);

}  // namespace klv::app
