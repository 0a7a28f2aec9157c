// Texts of printing shared by the program and the component host: the print preview's
// status line and the PDF file a document prints to.
#pragma once

#include <cstdint>
#include <string>

namespace klv::app {

// The status text of the preview window for a page.
std::string PreviewStatusText(int32_t Page, int32_t Count);
// The PDF file written for a document: its name with ".pdf" added.
std::string PdfFileNameFor(const std::string& DocumentName);

}  // namespace klv::app
