#pragma once

#include "samples/SampleListModel.h"

#include <QObject>

class QQmlContext;
class QUrl;

// Owns one window's native objects, built in dependency order and destroyed in reverse,
// and wires them together.
class ProjectContext : public QObject
{
    Q_OBJECT

public:
    explicit ProjectContext(QObject* parent = nullptr);
    ~ProjectContext() override;

    // Hands a session file to the session manager and anything else to the audio loader.
    void openUrl(const QUrl& url);
    void publishTo(QQmlContext* context);
    bool hasUnsavedSamples() const;

    SampleListModel* sampleListModel() { return &m_sampleListModel; }

private:
    SampleListModel m_sampleListModel;
};
