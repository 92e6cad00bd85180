#pragma once

#include "app/model/models/AppModelServices.h"

namespace sorvi::appmodel {

// The desktop clipboard (needs a QGuiApplication); replaces its contents with plain text.
class GuiClipboard final : public ClipboardWriter {
public:
    void setText(const QString& text) override;
};

}  // namespace sorvi::appmodel
