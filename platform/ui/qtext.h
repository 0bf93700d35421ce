// Byte strings as Qt text: the program's strings are UTF-8, as Qt reads them.
#pragma once

#include <QString>

#include <string>

namespace ui {

inline QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace ui
