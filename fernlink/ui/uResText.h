#pragma once

#include <QString>
#include <string_view>

#include "fernlink/resources/uResourceStrings.h"

namespace fernlink {

// A UI text of the string table as a QString.
inline QString ResText(int id) {
    const std::string_view text = LoadResString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// 8-bit store text (names, paths) to and from the widgets.
inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string ToStdString(const QString& text) {
    return text.toStdString();
}

}  // namespace fernlink
