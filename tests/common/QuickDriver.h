#pragma once

#include "app/QmlRegistration.h"
#include "app/Translations.h"
#include "settings/OndrelleSettings.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <memory>

// Drives compiled-in QML documents as a user would: finds controls by object name and
// clicks and types into them through the window's own event delivery.
namespace QuickDriver {

// One engine for the whole run, as in the program: the settings singleton is registered as an
// instance, which only one engine may use. The catalogues are the system locale's, as at start-up.
inline std::unique_ptr<QQmlEngine> createEngine()
{
    static QTranslator language;
    static QTranslator pluralForms;
    installTranslations(language, pluralForms);
    registerQmlTypes();
    return std::make_unique<QQmlEngine>();
}

// Every test starts from default preferences, and the documents must build and run without a
// single QML warning.
inline void startTest()
{
    OndrelleSettings::instance()->store()->clear();
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qml/")));
}

// Depth-first search of the visual tree, which also reaches list delegates and the content
// of popups (they live under the window's overlay).
inline QQuickItem* findItem(QQuickItem* from, const QString& objectName)
{
    if (!from)
        return nullptr;
    if (from->objectName() == objectName)
        return from;
    const auto children = from->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

inline QQuickItem* findItem(QQuickWindow* window, const char* objectName)
{
    return window ? findItem(window->contentItem(), QLatin1String(objectName)) : nullptr;
}

// Every visible item of that name, in visual-tree order (list rows, for instance).
inline void collectItems(QQuickItem* from, const QString& objectName, QList<QQuickItem*>& found)
{
    if (!from || !from->isVisible())
        return;
    if (from->objectName() == objectName)
        found.append(from);
    const auto children = from->childItems();
    for (QQuickItem* child : children)
        collectItems(child, objectName, found);
}

inline QList<QQuickItem*> visibleItems(QQuickWindow* window, const char* objectName)
{
    QList<QQuickItem*> found;
    if (window)
        collectItems(window->contentItem(), QLatin1String(objectName), found);
    return found;
}

// The items of that name top to bottom, as a list shows its rows: a view keeps its
// delegates in creation order, not in row order.
inline QList<QQuickItem*> rows(QQuickWindow* window, const char* objectName)
{
    QList<QQuickItem*> found = visibleItems(window, objectName);
    std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    return found;
}

// The visible button showing exactly that text, such as an entry of an open choice list.
inline QQuickItem* buttonWithText(QQuickItem* from, const QString& wanted)
{
    if (!from || !from->isVisible())
        return nullptr;
    if (from->property("text").toString() == wanted && from->inherits("QQuickAbstractButton"))
        return from;
    const auto children = from->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = buttonWithText(child, wanted))
            return found;
    }
    return nullptr;
}

inline QString text(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

inline QVariant object(QObject* o) { return QVariant::fromValue(o); }

inline bool isOpen(QObject* popup) { return popup && popup->property("visible").toBool(); }

// The control must be on screen and enabled, as it must be for a user to click it.
inline bool click(QQuickItem* item, Qt::KeyboardModifiers modifiers = {})
{
    if (!item || !item->window() || !item->isVisible() || !item->isEnabled())
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, modifiers, centre.toPoint());
    return true;
}

inline bool click(QQuickWindow* window, const char* objectName)
{
    return click(findItem(window, objectName));
}

// Opens a combo box and clicks one of its entries, as a user picks a choice.
inline bool choose(QQuickWindow* window, const char* comboName, const QString& entry)
{
    QQuickItem* combo = findItem(window, comboName);
    if (!click(combo))
        return false;
    auto* popup = combo->property("popup").value<QObject*>();
    if (!popup || !QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }))
        return false;
    if (!click(buttonWithText(window->contentItem(), entry)))
        return false;
    return QTest::qWaitFor([popup] { return !popup->property("visible").toBool(); });
}

// Clicks a dialog's footer button by its text.
inline bool clickDialogButton(QObject* dialog, const QString& label)
{
    auto* footer = dialog ? dialog->property("footer").value<QQuickItem*>() : nullptr;
    return click(buttonWithText(footer, label));
}

// Types the text key by key into whatever has the window's keyboard focus.
inline void typeText(QQuickWindow* window, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(window, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), {});
    }
}

// Replaces the field's text by typing, then presses Return to finish the edit.
inline bool typeInto(QQuickItem* field, const QString& text)
{
    if (!click(field))
        return false;
    QQuickWindow* window = field->window();
    if (!field->hasActiveFocus())
        return false;
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Delete);
    typeText(window, text);
    QTest::keyClick(window, Qt::Key_Return);
    return true;
}

// A window of the document's own (an ApplicationWindow) or a plain window hosting an item.
struct LoadedDocument
{
    // Declared first so that the document goes before the window that hosts it.
    std::unique_ptr<QQuickWindow> host;
    std::unique_ptr<QObject> root;

    QQuickWindow* window() const
    {
        return host ? host.get() : qobject_cast<QQuickWindow*>(root.get());
    }
    QQuickItem* item() const { return qobject_cast<QQuickItem*>(root.get()); }
};

// Creates the document with the initial properties given; items are placed in a host
// window of the given size, windows are left hidden for the test to show.
inline LoadedDocument load(QQmlEngine& engine, const QString& url,
    const QVariantMap& properties = {}, QSize hostSize = QSize(640, 480))
{
    LoadedDocument document;
    QQmlComponent component(&engine, QUrl(url));
    if (component.isError()) {
        qWarning().noquote() << component.errorString();
        return document;
    }
    document.root.reset(component.createWithInitialProperties(properties));
    if (!document.root) {
        qWarning().noquote() << component.errorString();
        return document;
    }
    if (auto* item = qobject_cast<QQuickItem*>(document.root.get())) {
        document.host = std::make_unique<QQuickWindow>();
        document.host->resize(hostSize);
        item->setParentItem(document.host->contentItem());
        item->setSize(hostSize);
    }
    return document;
}

// Stands in for the main window of the tool windows: only its enabledActions flag is used.
inline std::unique_ptr<QObject> mainWindowStandIn(QQmlEngine& engine)
{
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { property bool enabledActions: false }",
        QUrl(QStringLiteral("qrc:/main-stand-in.qml")));
    std::unique_ptr<QObject> main(component.create());
    if (!main)
        qWarning().noquote() << component.errorString();
    return main;
}

inline bool showAndActivate(QQuickWindow* window)
{
    if (!window)
        return false;
    window->show();
    window->requestActivate();
    return QTest::qWaitForWindowActive(window);
}

} // namespace QuickDriver
