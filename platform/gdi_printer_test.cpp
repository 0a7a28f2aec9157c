// Printer DCs: device capabilities, documents into PDF files and spooler jobs.
#include <gtest/gtest.h>

#include "platform/Printing.h"
#include "platform/win32.h"

namespace {
using namespace klv::platform::printing;
TEST(PrinterDC, PlaceholderBuilds) { SUCCEED(); }
}  // namespace
