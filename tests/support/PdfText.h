#pragma once
// Reading back the PDF files that reports write, through poppler's
// pdftotext and pdfinfo (package poppler-utils).
#include <string>

namespace testsupport {

// The text of the pages first to last (1-based; 0 for the document's
// first or last page), UTF-8, each line as pdftotext lays it out with
// -layout; throws std::runtime_error when pdftotext fails.
std::string pdfText(const std::string& file, int first = 0, int last = 0);

// Renders one page (1-based) as a grey-scale PGM picture at dpi dots an
// inch with poppler's pdftoppm, beside the PDF file; the picture's file
// name. Throws std::runtime_error when pdftoppm fails.
std::string pdfPageImage(const std::string& file, int page, int dpi);

// Number of pages; throws std::runtime_error when pdfinfo fails.
int pdfPageCount(const std::string& file);

// Text with every run of blanks and line breaks made one blank, so a test
// can look for a phrase however the lines were broken.
std::string collapseBlanks(const std::string& text);

} // namespace testsupport
