// Setting the first interface's ErrorMessage (lsd_file.h).
#pragma once

#include "tamarak/lsd_file.h"

namespace tamarak {

// Replaces ErrorMessage with the printf-style formatted text (any length).
void SetErrorMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tamarak
