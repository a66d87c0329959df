#pragma once
// Report output into PDF files in place of the screen and the printer:
// when the environment variable SONARIS_REPORT_PDF names a folder, every
// report's preview and print write the report there as a PDF instead (for
// machines without a display or printer, and for tests).
#include <string>

namespace plat {

// The folder named by SONARIS_REPORT_PDF; "" when the variable is unset
// or empty (the report goes to the screen or the printer).
std::string reportPdfFolder();

// Reserves a new file in the folder for one report and returns its full
// name: "<stem>-<yyyymmdd-hhnnss-zzz>.pdf" by the clock's now, with "-2",
// "-3", ... before ".pdf" when that name is taken. The file is created
// empty, so no other report takes the same name. A missing folder is
// created. Throws FileError naming the folder when it cannot be made or
// written.
std::string newReportPdfFile(const std::string& folder, const std::string& stem);

} // namespace plat
