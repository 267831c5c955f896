#include "app/ProjectContext.h"

#include <QQmlContext>
#include <QUrl>

ProjectContext::ProjectContext(QObject* parent) : QObject(parent) { }

ProjectContext::~ProjectContext() = default;

void ProjectContext::openUrl(const QUrl& url) { Q_UNUSED(url) }

void ProjectContext::publishTo(QQmlContext* context) { Q_UNUSED(context) }

bool ProjectContext::hasUnsavedSamples() const { return false; }
