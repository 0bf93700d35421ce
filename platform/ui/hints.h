// Hints: a short text kept with a control or a menu item. The application's
// current hint is the hint of the menu item highlighted or of the control under
// the mouse; a control without a hint of its own shows the hint of the nearest
// enclosing control that has one, and no hint anywhere is the empty text.
#pragma once

#include <functional>
#include <string>

class QAction;
class QWidget;

namespace ui {

// `showTooltip`: the hint also pops up as the control's tooltip (toolbar
// buttons), while the control is enabled; otherwise it only reaches the hint
// handler.
void setHint(QWidget* w, const std::string& hint, bool showTooltip = false);
void setHint(QAction* a, const std::string& hint, bool showTooltip = false);
// The control's or item's own hint (not inherited).
std::string hint(const QWidget* w);
std::string hint(const QAction* a);
// The hint a control shows: its own, else the nearest enclosing control's.
std::string effectiveHint(const QWidget* w);

// Called with the new current hint whenever it changes; an empty function
// removes the handler. Installing one starts the tracking of mouse and menus.
void setHintHandler(std::function<void(const std::string&)> handler);
std::string currentHint();

} // namespace ui
