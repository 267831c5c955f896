#include "app/QmlRegistration.h"
#include "core/audiotypes/TimeFormat.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

// Registers the module the documents import and gives them a time format, as a main
// window's project would.
class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        registerQmlTypes();
        engine->rootContext()->setContextProperty(QStringLiteral("c_timeFormat"), &m_timeFormat);
    }

private:
    TimeFormat m_timeFormat;
};

// Runs every tst_*.qml of this folder against the QML documents of the source tree.
QUICK_TEST_MAIN_WITH_SETUP(ondrelle_qml, Setup)

#include "tst_qml.moc"
