/*
 * Clears the desktop clipboard before setting the text, and does nothing when Qt gives no
 * clipboard object.
 */
#include "app/model/models/GuiClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace sorvi::appmodel {

void GuiClipboard::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return;
    clipboard->clear();
    clipboard->setText(text);
}

}  // namespace sorvi::appmodel
