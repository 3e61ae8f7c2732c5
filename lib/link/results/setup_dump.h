// Text dump of a setup result file: every tag and every field of the file, one
// line each under the setup's dotted field names.
#pragma once

#include <cstdio>

#include "kestrum/result_code.h"

namespace zelvo {

// Reads a setup file from the current position of in, in the file's order
// (one tag word before each of its 33 blocks, then the final tag word), and
// prints it to out. False for a null file, and when the input ends before
// the final tag word: the lines up to the missing field stay printed.
bool DumpSetupFileAsText(std::FILE* in, std::FILE* out);

// Creates the text file at outPath (replacing a file there) and dumps into it:
// 8 for a missing argument or a failed dump, 23 when the file cannot be made.
ResultCode DumpSetupFileToFile(std::FILE* in, const char* outPath);

}  // namespace zelvo
