// placeholder
#include "editor/KlvCompletionProposal.h"
#include <gtest/gtest.h>
