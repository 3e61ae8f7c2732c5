// Text dumps of the EN 50160 and GOST 32145 monitor-report files: the device
// block, the header items and every result entry as labelled lines.
#pragma once

#include <cstdio>

#include "kestrum/result_code.h"

namespace zelvo {

// The most result entries a dump prints.
inline constexpr int kReportDumpMaxEntries = 1000;

// Read the report file from the current position of in and print it to out.
// False for a null file, and when the input ends early (the lines up to the
// missing part stay printed).
bool Dump50160ReportAsText(std::FILE* in, std::FILE* out);
bool Dump32145ReportAsText(std::FILE* in, std::FILE* out);

// Create the text file at outPath (replacing a file there) and dump into it:
// 8 for a missing argument or a failed dump, 23 when the file cannot be made.
ResultCode Dump50160ReportToFile(std::FILE* in, const char* outPath);
ResultCode Dump32145ReportToFile(std::FILE* in, const char* outPath);

}  // namespace zelvo
