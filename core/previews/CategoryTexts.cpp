/*
 * Picks the text by passing both languages on to scan::AppLocalization at each call.
 */
#include "core/previews/CategoryTexts.h"

#include "core/scan-model/AppLocalization.h"

namespace sorvi::previews {

std::string chooseText(std::string_view zh, std::string_view en) { return scan::AppLocalization::currentText(zh, en); }

}  // namespace sorvi::previews
