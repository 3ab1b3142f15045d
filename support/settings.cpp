#include "support/settings.h"

int tabWidth = 0;
const char* inputFileName = nullptr;
OutputStream* outputStream = nullptr;
