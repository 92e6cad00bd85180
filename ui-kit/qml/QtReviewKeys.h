#pragma once

#include <Qt>

#include "ui-kit/rules/ReviewKeyMap.h"

namespace sorvi::kit {

// A Qt key code as a review list's key.
[[nodiscard]] inline ReviewKey reviewKeyOf(int key) {
    switch (key) {
    case Qt::Key_Down: return ReviewKey::Down;
    case Qt::Key_Up: return ReviewKey::Up;
    case Qt::Key_Space: return ReviewKey::Space;
    case Qt::Key_Escape: return ReviewKey::Escape;
    case Qt::Key_Y: return ReviewKey::Y;
    default: return ReviewKey::Other;
    }
}

// Qt modifiers as the review key map's. The designed Command key is Control here; Option is Alt
// and Control is Meta. The keypad flag is not a modifier the user chose and is dropped.
[[nodiscard]] inline unsigned reviewModifiersOf(int modifiers) {
    unsigned out = 0;
    const auto has = [&](Qt::KeyboardModifier m) { return (modifiers & m) != 0; };
    if (has(Qt::ShiftModifier)) out |= static_cast<unsigned>(KeyModifier::Shift);
    if (has(Qt::ControlModifier)) out |= static_cast<unsigned>(KeyModifier::Command);
    if (has(Qt::AltModifier)) out |= static_cast<unsigned>(KeyModifier::Option);
    if (has(Qt::MetaModifier)) out |= static_cast<unsigned>(KeyModifier::Control);
    return out;
}

}  // namespace sorvi::kit
