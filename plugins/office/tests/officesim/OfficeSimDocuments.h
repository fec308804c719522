#pragma once
// The stand-in's document formats: small text formats of our own in place
// of Office's files, and what each application saves from them.
//
//   .doc  plain text, one paragraph per line
//   .rtf  what kestrel's stand-in writes (paragraphs ended by \par)
//   .ppt  one slide's text per line
//   .xls  "#sheet NAME" starts a sheet, "#active N" picks the sheet that is
//         active on opening (from 1; default 1), other lines are rows of
//         cells separated by tabs
#include <string>
#include <vector>

namespace officesim {

std::vector<std::string> SplitLines(const std::string& text);
// The paragraphs of a document Word opened (.rtf read as RTF, else text).
std::vector<std::string> WordParagraphs(const std::string& fileName, const std::string& bytes);
std::string WordText(const std::vector<std::string>& paragraphs);
std::string WordHtml(const std::vector<std::string>& paragraphs);
std::string PresentationRtf(const std::string& bytes);
// The active sheet of a workbook as comma-separated values.
std::string ActiveSheetCsv(const std::string& bytes);
// The one picture an HTML page gets, a 1x1 GIF.
std::string PictureGif();

}  // namespace officesim
