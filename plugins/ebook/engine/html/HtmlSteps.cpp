/*
 * Builds the table of link and image steps once, on first use, and gives each caller a reference
 * to that same constant table.
 */
#include "HtmlSteps.h"

#include "ImagePass.h"
#include "LinkedDocuments.h"

namespace ebook {

const HtmlSteps& BuiltInHtmlSteps() {
    static const HtmlSteps steps = [] {
        // Value-initialised, so an entry nobody fills stays null.
        HtmlSteps s{};
        FillLinkSteps(s);
        s.addImageReference = &AddImageReference;
        s.addImageDocument = &AddImageDocument;
        s.convertImageReferences = &ConvertImageReferences;
        s.writeImageRecords = &WriteImageRecords;
        return s;
    }();
    return steps;
}

}  // namespace ebook
