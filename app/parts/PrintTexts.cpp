/*
 * Builds two printing texts; the document's own extension stays, so "a.txt" prints to "a.txt.pdf".
 */
#include "app/parts/PrintTexts.h"

#include "platform/CodePages.h"

namespace klv::app {

std::string PreviewStatusText(int32_t Page, int32_t Count) {
  return Cp1251("Страница ") + std::to_string(Page) + Cp1251(" из ") + std::to_string(Count);
}

std::string PdfFileNameFor(const std::string& DocumentName) { return DocumentName + ".pdf"; }

}  // namespace klv::app
