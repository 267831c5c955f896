#include "app/ProjectContext.h"

#include <QQmlContext>
#include <QUrl>

ProjectContext::ProjectContext(QObject* parent) : QObject(parent), m_sampleListModel(this) { }

ProjectContext::~ProjectContext() = default;

void ProjectContext::openUrl(const QUrl& url) { Q_UNUSED(url) }

void ProjectContext::publishTo(QQmlContext* context)
{
    context->setContextProperty(QStringLiteral("c_sampleListModel"), &m_sampleListModel);
}

bool ProjectContext::hasUnsavedSamples() const { return m_sampleListModel.hasUnsavedSamples(); }
