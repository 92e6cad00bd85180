// Renders the Notch Overview's tray item in one state, language and theme to a PNG: the icon at
// the usual tray sizes on a panel of the theme's colour, the tool tip text, and the menu.
//   sorvi-notch-tray-snapshot --state loading|normal|low --language english|chinese
//                             --theme light|dark --out file.png
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QMenu>
#include <QPainter>
#include <QPalette>

#include <cstdio>

#include "core/system-report/SystemReport.h"
#include "plugins/notch-overview/NotchTrayContent.h"
#include "plugins/notch-overview/desktop/TrayIconPainter.h"

using namespace sorvi;

// The tool's main, run by the program sorvi-snapshot when started as sorvi-notch-tray-snapshot.
int runNotchTraySnapshot(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"state", "loading, normal or low", "state", "normal"},
                       {"language", "english or chinese", "language", "english"},
                       {"theme", "light or dark", "theme", "light"},
                       {"out", "the PNG to write", "file", "notch-tray.png"}});
    // process() ends the program itself on an unknown option or a missing value. The values are
    // not checked further: a theme other than "dark" draws light, and a language other than
    // "chinese" gives English.
    parser.process(app);
    const bool dark = parser.value("theme") == QLatin1String("dark");
    const auto language = parser.value("language") == QLatin1String("chinese") ? scan::AppResolvedLanguage::Chinese
                                                                              : scan::AppResolvedLanguage::English;
    // Fixed figures keep the picture the same on every machine. The disk has 371.6 of 500 GB used,
    // which is 74.3 % and leaves 128.4 GB free.
    status::SystemReport report;
    report.healthScore = 87;
    report.disks = std::vector<status::SystemReport::Disk>{status::SystemReport::Disk{}};
    report.disks->front().mount = "/";
    report.disks->front().total = 500'000'000'000;
    report.disks->front().used = 371'600'000'000;
    report.memory = status::SystemReport::Memory{};
    report.memory->usedPercent = 63.4;
    const QString state = parser.value("state");
    // "loading" leaves the report out altogether. "low" uses the same figures as "normal" and
    // differs only in the flag passed along, so the disk numbers do not explain the change in the
    // picture.
    const notch::OverviewSnapshot snapshot =
        state == QLatin1String("loading")
            ? notch::OverviewSnapshot::empty()
            : notch::OverviewSnapshot::from(&report, state == QLatin1String("low"));
    const auto content = notch::NotchTrayContent::of(snapshot, notch::OverviewNotchMetric::Health,
                                                     notch::OverviewNotchMetric::Available, language);

    QPalette palette = app.palette();
    const QColor panelColour = dark ? QColor(0x2b, 0x2b, 0x2e) : QColor(0xec, 0xec, 0xee);
    palette.setColor(QPalette::Window, dark ? QColor(0x33, 0x33, 0x36) : QColor(0xf6, 0xf6, 0xf6));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Text, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Base, dark ? QColor(0x33, 0x33, 0x36) : Qt::white);
    // The setColor calls above name no group and so write all groups, disabled included. These
    // overrides have to come after them or they would be lost.
    palette.setColor(QPalette::Disabled, QPalette::Text, dark ? QColor(0xaa, 0xaa, 0xaa) : QColor(0x77, 0x77, 0x77));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, dark ? QColor(0xaa, 0xaa, 0xaa) : QColor(0x77, 0x77, 0x77));
    // No etched shadow under disabled entries.
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    // Set before the menu is built and grabbed, so that the menu is drawn in the chosen theme and
    // not in the desktop's.
    app.setPalette(palette);

    QMenu menu;
    for (const auto& entry : content.menu) {
        if (entry.kind == notch::NotchMenuEntry::Kind::Separator) {
            menu.addSeparator();
            continue;
        }
        menu.addAction(QString::fromStdString(entry.text))->setEnabled(entry.enabled);
    }
    // The menu is never shown, so it has to be given the size of its entries before grab() draws
    // it off screen.
    menu.adjustSize();
    const QPixmap menuImage = menu.grab();

    const auto variant = dark ? notch::TrayIconVariant::Dark : notch::TrayIconVariant::Light;
    const int sizes[] = {22, 32, 64};
    const int width = std::max(360, menuImage.width() + 32);
    // From the top: margin 16, icon row 64, gap 16, tool tip 24, gap 16, the menu, margin 16. A
    // menu 100 high gives 252. The drawing below repeats these sums, so change both together.
    const int height = 16 + 64 + 16 + 24 + 16 + menuImage.height() + 16;
    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(dark ? QColor(0x1c, 0x1c, 0x1e) : QColor(0xff, 0xff, 0xff));
    QPainter painter(&canvas);
    int x = 16;
    for (const int size : sizes) {
        // Icons share a bottom edge at y = 80, and each plate reaches 4 pixels beyond its icon.
        // The 22 icon sits at y = 58 on a 30 × 30 plate; the icons start at x = 16, 62 and 118.
        painter.fillRect(QRect(x - 4, 16 + 64 - size - 4, size + 8, size + 8), panelColour);
        painter.drawImage(QPoint(x, 16 + 64 - size), notch::drawTrayIcon(content, size, variant));
        x += size + 24;
    }
    painter.setPen(dark ? Qt::white : Qt::black);
    painter.drawText(QRect(16, 16 + 64 + 16, width - 32, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(content.toolTip));
    painter.drawPixmap(16, 16 + 64 + 16 + 24 + 16, menuImage);
    painter.end();
    // The image format follows from the file name's suffix, so an unknown suffix fails here just
    // as an unwritable path does.
    if (!canvas.save(parser.value("out"))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value("out")));
        return 1;
    }
    return 0;
}
