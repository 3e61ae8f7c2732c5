// The EN 50160 and GOST 32145 compliance reports: the pairs each report fills
// its template with, and the writers that choose the template and write the
// RTF file.
#pragma once

#include <string>

#include "app/reports/standards/gost32145.h"
#include "app/reports/standards/report_inputs.h"
#include "app/reports/standards/rtf_report.h"

namespace ks::reports {

// The standards of Create32145Report: the EN 50160 report of a Russian user
// interface from the GOST 32145 block, and the GOST 32145 report.
inline constexpr int kStandardGR54149 = 2;
inline constexpr int kStandardGost32145 = 3;

// The EN 50160 report from the EN 50160 block.
str_map Build50160Items(const ReportInputs& inputs);
ReportStatus Create50160Report(const ReportInputs& inputs, const std::string& targetPath);

// The reports of the GOST 32145 block: standard 3 prints the figures of
// results (computed from the inputs), any other standard the instrument's own
// result lines.
str_map Build32145Items(const ReportInputs& inputs, int standard, const Gost32145Results& results);
// The template of a standard: "Template-50160-ru.rtf" for 2, the "32145" stem
// by language for 3, "Template-50160-default.rtf" for any other.
std::string Template32145For(const ReportInputs& inputs, int standard);
ReportStatus Create32145Report(const ReportInputs& inputs, const std::string& targetPath, int standard);

}  // namespace ks::reports
