import QtQuick
import Sorvi.Kit

// Every text of the kit: plain text only, so outside data (file names, paths, errors) is shown
// exactly as written and never rendered as markup.
Text {
    textFormat: Text.PlainText
    color: Theme.ink
    font: Typography.body
}
