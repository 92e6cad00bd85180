#pragma once

#include <QString>
#include <QUrl>

namespace sorvi::kit {

// The one spelling of a text (a path, a photo's id) inside an "image://<provider>/" address,
// shared by whoever writes such an address and the provider that reads it back. Written
// percent-encoded from UTF-8 with "/" encoded too, so the text is one step of the address.
// The engine hands the provider its id partly decoded (non-ASCII letters come back as text,
// the escapes of delimiters and of "%" stay), so the id is decoded from its UTF-8 bytes:
// decoded(encoded(text)) == text for any text, however much the engine decoded in between.
namespace ImageIds {

[[nodiscard]] inline QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

[[nodiscard]] inline QString decoded(const QString& id) { return QUrl::fromPercentEncoding(id.toUtf8()); }

}  // namespace ImageIds

}  // namespace sorvi::kit
