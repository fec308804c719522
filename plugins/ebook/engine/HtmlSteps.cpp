#include "HtmlSteps.h"

#include "ImagePass.h"

namespace ebook {

const HtmlSteps& BuiltInHtmlSteps() {
    // Hyperlinks, the IMG handler's step and the image pass (which filters
    // URLs by kind and site) are not part of this engine yet.
    static const HtmlSteps steps = [] {
        HtmlSteps s{};
        s.addImageDocument = &AddImageDocument;
        s.writeImageRecords = &WriteImageRecords;
        return s;
    }();
    return steps;
}

}  // namespace ebook
