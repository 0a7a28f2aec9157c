#include "aids/CompletionLists.h"

#include <gtest/gtest.h>
