#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QtQuickTest/quicktest.h>

// What a user cannot see whole: controls and texts that reach outside their window, or texts
// cut short by eliding. A text that has just changed is laid out at the window's next polish,
// which is waited for first: until then its old width would count as cut short.
namespace LayoutCheck {

inline QString describe(const QQuickItem* item)
{
    const QString text = item->property("text").toString();
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(item->metaObject()->className()),
            text.isEmpty() ? item->property("title").toString() : text, item->objectName());
}

inline void collect(const QQuickItem* item, const QRectF& window, QStringList& problems)
{
    if (!item->isVisible() || item->opacity() == 0.0)
        return;
    const bool control = item->inherits("QQuickControl");
    const bool text = item->inherits("QQuickText");
    if ((control || text) && item->width() > 0 && item->height() > 0) {
        const QRectF onScreen = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (!window.adjusted(-0.5, -0.5, 0.5, 0.5).contains(onScreen))
            problems << describe(item) + QStringLiteral(" lies outside the window");
        if (text && item->property("truncated").toBool())
            problems << describe(item) + QStringLiteral(" is cut short");
        // A text neither elided nor wrapped runs on under whatever lies beside it.
        else if (text && item->property("contentWidth").toReal() > item->width() + 0.5)
            problems << describe(item) + QStringLiteral(" runs past its width");
    }
    // A popup's content lives elsewhere; a scrolling view may hold more than it shows.
    if (item->inherits("QQuickFlickable"))
        return;
    const auto children = item->childItems();
    for (const QQuickItem* child : children)
        collect(child, window, problems);
}

inline QStringList problems(const QQuickWindow* window)
{
    QStringList found;
    if (!QQuickTest::qWaitForPolish(window))
        found << QStringLiteral("the window's layout never settles");
    collect(window->contentItem(), QRectF(0, 0, window->width(), window->height()), found);
    return found;
}

// The same for what a scrolling view holds, against the part of the window it shows.
inline QStringList problems(const QQuickItem* content, const QQuickItem* view)
{
    QStringList found;
    if (view->window() && !QQuickTest::qWaitForPolish(view->window()))
        found << QStringLiteral("the window's layout never settles");
    collect(content, view->mapRectToScene(QRectF(0, 0, view->width(), view->height())), found);
    return found;
}

} // namespace LayoutCheck
