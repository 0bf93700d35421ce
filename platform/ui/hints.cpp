#include "platform/ui/hints.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace ui {

namespace {

constexpr const char* hintProperty = "pelburyHint";

// As on the old platform, a disabled menu item can be highlighted, by mouse
// and keyboard, so that its hint shows too; choosing it still does nothing.
class HighlightDisabledItems : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* menuStyle()
{
    static QStyle* style = new HighlightDisabledItems;
    return style;
}

// Follows the mouse over every widget and the highlighted items of every
// menu, through an event filter on the application.
class HintTracker : public QObject {
public:
    static HintTracker& instance()
    {
        static HintTracker* tracker = new HintTracker;
        return *tracker;
    }

    std::function<void(const std::string&)> handler;
    std::string current;

    void set(const std::string& hint)
    {
        if (hint == current) return;
        current = hint;
        if (handler) handler(current);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Enter && type != QEvent::Leave && type != QEvent::ActionAdded
            && type != QEvent::Polish && type != QEvent::Hide && type != QEvent::ToolTip)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        if (type == QEvent::ToolTip) {
            // As on the old platform, a disabled control pops up no hint: the
            // question passes on to the control that encloses it.
            if (w->isEnabled()) return false;
            event->ignore();
            return true;
        }
        auto* menu = qobject_cast<QMenu*>(w);
        if (menu || qobject_cast<QMenuBar*>(w)) {
            if (type == QEvent::ActionAdded || type == QEvent::Polish) watchMenu(w);
        }
        if (menu && type == QEvent::Hide) {
            // The last menu closed gives way to the control under the mouse.
            std::erase(openMenus_, menu);
            if (openMenus_.empty()) followMouse();
        } else if (type == QEvent::Enter || type == QEvent::Leave) {
            // Open menus report their highlighted items instead; opening one
            // makes the mouse leave the window beneath.
            std::erase_if(openMenus_, [](const QPointer<QMenu>& m) { return m.isNull(); });
            if (openMenus_.empty() && !QApplication::activePopupWidget())
                followMouse(type == QEvent::Enter ? w : nullptr);
        }
        return false;
    }

private:
    HintTracker()
    {
        qApp->installEventFilter(this);
        for (QWidget* w : QApplication::allWidgets())
            if (qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w)) watchMenu(w);
    }

    void watchMenu(QWidget* menu)
    {
        if (auto* m = qobject_cast<QMenu*>(menu)) {
            if (m->style() != menuStyle()) m->setStyle(menuStyle());
            connect(m, &QMenu::hovered, this, &HintTracker::actionHovered, Qt::UniqueConnection);
            connect(m, &QMenu::aboutToShow, this, &HintTracker::menuOpening, Qt::UniqueConnection);
        } else if (auto* bar = qobject_cast<QMenuBar*>(menu))
            connect(bar, &QMenuBar::hovered, this, &HintTracker::actionHovered, Qt::UniqueConnection);
    }

    void actionHovered(QAction* a) { set(hint(a)); }
    void menuOpening()
    {
        if (auto* m = qobject_cast<QMenu*>(sender())) openMenus_.emplace_back(m);
    }

    // The control under the mouse, looked up where the mouse is now: a move
    // from one control to another sends several Leave and Enter events, and
    // only the control finally entered counts. An Enter elsewhere than the
    // mouse is (sent by the program) names its control itself.
    void followMouse(QWidget* entered = nullptr)
    {
        QWidget* at = QApplication::widgetAt(QCursor::pos());
        if (entered && !(at && (at == entered || entered->isAncestorOf(at)))) at = entered;
        set(effectiveHint(at));
    }

    std::vector<QPointer<QMenu>> openMenus_;
};

std::string hintOf(const QObject* o)
{
    return o->property(hintProperty).toString().toStdString();
}

} // namespace

void setHint(QWidget* w, const std::string& text, bool showTooltip)
{
    w->setProperty(hintProperty, QString::fromStdString(text));
    w->setToolTip(showTooltip ? QString::fromStdString(text) : QString());
    HintTracker::instance();
}

void setHint(QAction* a, const std::string& text, bool showTooltip)
{
    a->setProperty(hintProperty, QString::fromStdString(text));
    if (showTooltip) a->setToolTip(QString::fromStdString(text));
    HintTracker::instance();
}

std::string hint(const QWidget* w)
{
    return w ? hintOf(w) : std::string();
}

std::string hint(const QAction* a)
{
    return a ? hintOf(a) : std::string();
}

std::string effectiveHint(const QWidget* w)
{
    // The search stops at the window: a dialog does not show its owner's hints.
    for (; w; w = w->parentWidget()) {
        std::string h = hintOf(w);
        if (!h.empty() || w->isWindow()) return h;
    }
    return {};
}

void setHintHandler(std::function<void(const std::string&)> handler)
{
    HintTracker::instance().handler = std::move(handler);
}

std::string currentHint()
{
    return HintTracker::instance().current;
}

} // namespace ui

