// TPrinter over a fake spooler: the printer list, metrics, documents, errors.
#include "classlib/Printers.h"

#include <gtest/gtest.h>

#include "platform/Printing.h"

namespace {
TEST(Printers, PlaceholderBuilds) { SUCCEED(); }
}  // namespace
