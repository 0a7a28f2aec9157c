#include "aids/ManualsTree.h"

#include <gtest/gtest.h>
