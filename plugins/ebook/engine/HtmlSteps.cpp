#include "HtmlSteps.h"

namespace ebook {

const HtmlSteps& BuiltInHtmlSteps() {
    // Hyperlinks and images are not part of this engine yet.
    static const HtmlSteps steps = {};
    return steps;
}

}  // namespace ebook
