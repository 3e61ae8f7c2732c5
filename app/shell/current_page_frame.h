// The page frame of print current page, shared by every page it prints: the
// report dialog's (its logo box, logo file and texts) when the program has
// made the dialog, else the text table's defaults.
#pragma once

#include "app/reports/dialog/page_frame.h"

namespace ks::shell {

reports::PageFrame CurrentPageFrame(reports::PrintJob& job, reports::LogoLoader* logo);
// Tells the report dialog that a page of the frame drew its logo.
void NoteLogoPrinted(const reports::PageFrame& frame);

}  // namespace ks::shell
