// Win32 user interfaces of the platform layer.
#pragma once

#include "platform/win32_types.h"
