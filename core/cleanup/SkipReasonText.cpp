#include "core/cleanup/SkipReasonText.h"

#include "core/scan-model/AppLocalization.h"

namespace sorvi::cleanup {

TextChooser currentLanguageChooser() {
    return [](std::string_view zh, std::string_view en) {
        return scan::AppLocalization::currentLanguage() == scan::AppResolvedLanguage::Chinese ? zh : en;
    };
}

}  // namespace sorvi::cleanup
