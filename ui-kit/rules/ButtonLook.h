#pragma once

namespace sorvi::kit {

enum class ButtonStyle { Pressable, Destructive, Quiet, Prominent };

struct ButtonState {
    bool enabled = true;
    bool pressed = false;
    bool reduceMotion = false;
};

// What a button style draws in one state. `opacity` dims the whole button, `labelOpacity`
// only its label, `backgroundOpacity` only its background.
struct ButtonLook {
    double scale = 1.0;
    double opacity = 1.0;
    double labelOpacity = 1.0;
    double backgroundOpacity = 1.0;
    bool animates = true;  // the pressed-state spring; off with reduce motion
    friend bool operator==(const ButtonLook&, const ButtonLook&) = default;
};

// `pressedScale` is used by the pressable style only (the others press to 0.98).
[[nodiscard]] ButtonLook buttonLook(ButtonStyle style, ButtonState state, double pressedScale = 0.975) noexcept;

}  // namespace sorvi::kit
