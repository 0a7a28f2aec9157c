#include "aids/RefKinds.h"

#include <gtest/gtest.h>
