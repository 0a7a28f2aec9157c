// The Windows interfaces as this program uses them: include this one header.
#pragma once

#include "platform/win32_types.h"
#include "platform/win32_kernel.h"
#include "platform/win32_registry.h"
#include "platform/win32_gdi.h"
#include "platform/win32_user.h"
