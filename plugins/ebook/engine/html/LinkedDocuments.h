#pragma once
// The hyperlink steps of the HTML conversion: linked documents converted
// breadth first into one book, their links and anchors recorded, resolved
// and written as records.
#include "HtmlSteps.h"

namespace ebook {

void FillLinkSteps(HtmlSteps& steps);

}  // namespace ebook
