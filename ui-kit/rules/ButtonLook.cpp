/*
 * Maps a button style and its state to scale and opacities, starting from the defaults of a fully
 * visible button at rest.
 */
#include "ui-kit/rules/ButtonLook.h"

namespace sorvi::kit {

ButtonLook buttonLook(ButtonStyle style, ButtonState state, double pressedScale) noexcept {
    ButtonLook look;
    look.animates = !state.reduceMotion;
    const double styleScale = style == ButtonStyle::Pressable ? pressedScale : 0.98;
    // With reduced motion the size stays at 1.0, and a press shows only through the opacities
    // below.
    look.scale = state.pressed && !state.reduceMotion ? styleScale : 1.0;
    switch (style) {
    case ButtonStyle::Pressable:
        // Disabled is tested before pressed, so a button that is both gets 0.46, not 0.82.
        look.opacity = !state.enabled ? 0.46 : (state.pressed ? 0.82 : 1.0);
        break;
    case ButtonStyle::Destructive:
        look.labelOpacity = state.enabled ? 1.0 : 0.55;
        look.backgroundOpacity = !state.enabled ? 0.38 : (state.pressed ? 0.88 : 1.0);
        break;
    case ButtonStyle::Quiet:
        look.labelOpacity = state.enabled ? 1.0 : 0.45;
        look.opacity = state.pressed ? 0.82 : 1.0;
        break;
    case ButtonStyle::Prominent:
        look.opacity = !state.enabled ? 0.45 : (state.pressed ? 0.85 : 1.0);
        break;
    }
    return look;
}

}  // namespace sorvi::kit
