#include "HtmlSteps.h"

#include "LinkedDocuments.h"

namespace ebook {

const HtmlSteps& BuiltInHtmlSteps() {
    // The image steps are not part of this engine yet.
    static const HtmlSteps steps = [] {
        HtmlSteps s{};
        FillLinkSteps(s);
        return s;
    }();
    return steps;
}

}  // namespace ebook
