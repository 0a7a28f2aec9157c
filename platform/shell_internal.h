// What the shell_*.cpp sources share: the namespace's internal helpers.
#pragma once

#include "platform/win32_shell.h"
