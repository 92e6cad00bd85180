#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment of a Sorvi started by a window benchmark: this process's environment with the
// home and every XDG folder inside `root`, so no benchmark reads or writes the user's own.
inline QProcessEnvironment benchHomeEnvironment(const QString& root) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    return environment;
}
