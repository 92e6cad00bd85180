#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <string>

#include "app/model/rules/BuiltInCatalogue.h"
#include "platform/testing/TempDir.h"

// The environment of a Sorvi started by a window benchmark: this process's environment with the
// home and every XDG folder inside `root`, so no benchmark reads or writes the user's own.
inline QProcessEnvironment benchHomeEnvironment(const QString& root) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    // The window draws as it chooses on this display, not as the caller's session asks.
    for (const char* name : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

// Fills `home` as a person's home after the first run who installed every built-in feature, in
// catalogue order.
inline void writeEveryFeatureInstalled(const sorvi::testing::TempDir& home) {
    std::string installed;
    for (const std::string& id : sorvi::appmodel::builtInCatalogue()) {
        installed += (installed.empty() ? "" : ", ") + std::string("{\"string\": \"") + id + "\"}";
    }
    home.writeFile("config/Sorvi/settings.json",
                   "{\"format\": \"sorvi-settings\", \"version\": 1, \"values\": {"
                   "\"plugins.installed\": {\"array\": [" + installed + "]}, "
                   "\"plugins.onboardingVersion\": {\"int\": 3}}}\n");
    home.makeDir("runtime");
}
