/*
 * Draws one QML page in a window and saves it as a PNG, driven by command-line options. The
 * constructor parses the options and makes the kit services; a load call then builds the backdrop,
 * the page and the window. A tool may queue timed steps, and render shows the window, runs them,
 * grabs the image and returns the exit code. Loading and queuing must come before render, which
 * refuses to run without a window and reads the queue once. All of this shares one State object,
 * and failures go through fail, which prints the message and gives 1.
 */
#include "ui-kit/tools/PageSnapshot.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "ui-kit/qml/KitServices.h"

// A static plugin is linked in only if something refers to it; without this line the import of
// Sorvi.Kit in the QML would not resolve.
Q_IMPORT_QML_PLUGIN(Sorvi_KitPlugin)

namespace sorvi::kit {

namespace {

// The canvas the page is drawn on; the kit's singletons take the language and the theme from it.
constexpr char backdropQml[] =
    "import QtQuick\nimport Sorvi.Kit\n"
    "Rectangle {\n"
    "  required property string language\n"
    "  required property bool dark\n"
    "  required property string themeName\n"
    "  color: Theme.canvas\n"
    "  Component.onCompleted: {\n"
    "    if (themeName.length > 0) Theme.theme = themeName\n"
    "    Localization.preference = language\n"
    "    Theme.dark = dark\n"
    "  }\n"
    "}\n";

// The window of a page that keeps its own size until it has settled (fitToImplicitSize).
constexpr int kUnsizedWidth = 1200;
// Stands in for a height that is zero or less; the width has its own default, so one dimension can
// be given without the other.
constexpr int kUnsizedHeight = 800;

}  // namespace

struct PageSnapshot::State {
    QGuiApplication* app = nullptr;
    // Kept as a pointer, not copied, so the caller's text must live as long as this object.
    const char* tool = "";
    QCommandLineParser parser;
    QCommandLineOption out{QStringLiteral("out"), QStringLiteral("PNG file."), QStringLiteral("file")};
    QCommandLineOption state{QStringLiteral("state"), QStringLiteral("Page state."), QStringLiteral("state")};
    QCommandLineOption language{QStringLiteral("language"), QStringLiteral("english or chinese."),
                                QStringLiteral("language"), QStringLiteral("english")};
    QCommandLineOption theme{QStringLiteral("theme"), QStringLiteral("light, dark, warm or ink."),
                             QStringLiteral("theme"), QStringLiteral("light")};
    QCommandLineOption scheme{QStringLiteral("scheme"), QStringLiteral("light or dark."), QStringLiteral("scheme"),
                              QStringLiteral("light")};
    QCommandLineOption width{QStringLiteral("width"), QStringLiteral("Width."), QStringLiteral("n")};
    QCommandLineOption height{QStringLiteral("height"), QStringLiteral("Height."), QStringLiteral("n")};
    // Declared ahead of the engine, so the services are destroyed after it and after the QML
    // objects.
    std::unique_ptr<KitServices> services;
    // Delay in milliseconds and the step to run, in the order they were added.
    std::vector<std::pair<int, std::function<void()>>> steps;
    QString refusal;  // why the image is not saved, found by a step
    // Declared in the order they are made, so they go in the reverse one.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQmlComponent> backdropComponent;
    std::unique_ptr<QObject> backdrop;
    std::unique_ptr<QQmlComponent> pageComponent;
    std::unique_ptr<QObject> page;
    std::unique_ptr<QQuickWindow> window;

    // Null when the created object is not a QQuickItem; makePage checks both casts before it makes
    // the window, so code that has a window may use them unchecked.
    QQuickItem* backdropItem() const { return qobject_cast<QQuickItem*>(backdrop.get()); }
    QQuickItem* pageItem() const { return qobject_cast<QQuickItem*>(page.get()); }
};

PageSnapshot::PageSnapshot(QGuiApplication& app, const char* tool, const QString& defaultState,
                           const QList<QCommandLineOption>& extra, QSize defaultSize)
    : m(std::make_unique<State>()) {
    m->app = &app;
    m->tool = tool;
    // The defaults must be set before addOptions, because the parser stores copies of the options.
    // Later lookups go by option name, so the members still serve as keys.
    m->state.setDefaultValue(defaultState);
    m->width.setDefaultValue(QString::number(defaultSize.width()));
    m->height.setDefaultValue(QString::number(defaultSize.height()));
    m->parser.addOptions({m->out, m->state, m->language, m->theme, m->scheme, m->width, m->height});
    m->parser.addOptions(extra);
    // Ends the process itself on an unknown option, so the services below are made for a valid
    // command line.
    m->parser.process(app);
    m->services = std::make_unique<KitServices>(KitServices::Options{nullptr, {}, KitServices::FollowDesktop::No});
}

PageSnapshot::~PageSnapshot() = default;

QString PageSnapshot::state() const { return m->parser.value(m->state); }

bool PageSnapshot::isState(const char* name) const { return state() == QLatin1String(name); }

QString PageSnapshot::language() const { return m->parser.value(m->language); }

// Any text but "chinese" counts as English here, while language() hands the raw text to the
// backdrop.
bool PageSnapshot::english() const { return language() != QLatin1String("chinese"); }

// Either option is enough: --theme warm --scheme dark gives the warm theme in its dark form, and
// --theme light --scheme dark is dark too.
bool PageSnapshot::dark() const {
    return m->parser.value(m->theme) == QLatin1String("dark") || m->parser.value(m->scheme) == QLatin1String("dark");
}

// Empty for light and dark, which tells the backdrop to leave Theme.theme as it is.
QString PageSnapshot::themeName() const {
    const QString theme = m->parser.value(m->theme);
    return theme == QLatin1String("warm") || theme == QLatin1String("ink") ? theme : QString();
}

// Text that is not a number becomes 0, which the sizing code treats as not given.
int PageSnapshot::width() const { return m->parser.value(m->width).toInt(); }

int PageSnapshot::height() const { return m->parser.value(m->height).toInt(); }

QString PageSnapshot::value(const QCommandLineOption& option) const { return m->parser.value(option); }

QStringList PageSnapshot::values(const QCommandLineOption& option) const { return m->parser.values(option); }

bool PageSnapshot::isSet(const QCommandLineOption& option) const { return m->parser.isSet(option); }

// Returns when no events are left or after about 20 ms, whichever comes first.
void PageSnapshot::processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }

QQuickItem* PageSnapshot::loadPage(const QUrl& component, QObject* pageModel) {
    return load(component, {{QStringLiteral("pageModel"), QVariant::fromValue(pageModel)}});
}

QQuickItem* PageSnapshot::load(const QUrl& component, const QVariantMap& properties) {
    m->pageComponent = std::make_unique<QQmlComponent>(&engine(), component);
    return makePage(properties);
}

QQuickItem* PageSnapshot::load(const QByteArray& qml, const QVariantMap& properties) {
    m->pageComponent = std::make_unique<QQmlComponent>(&engine());
    m->pageComponent->setData(qml, QUrl(QStringLiteral("page.qml")));
    return makePage(properties);
}

// Made on first use and prepared before a component is compiled on it, as the page's imports need
// the kit's setup.
QQmlEngine& PageSnapshot::engine() {
    if (!m->engine) {
        m->engine = std::make_unique<QQmlEngine>();
        KitServices::prepareEngine(*m->engine);
    }
    return *m->engine;
}

// The page's compile errors are reported first. The backdrop is then created before the page,
// because its onCompleted sets the language and theme on the kit's singletons; in the other order
// the page would be built with the old values.
QQuickItem* PageSnapshot::makePage(const QVariantMap& properties) {
    if (m->pageComponent->isError()) return failed(m->pageComponent->errorString());
    m->backdropComponent = std::make_unique<QQmlComponent>(&engine());
    m->backdropComponent->setData(QByteArray(backdropQml), QUrl(QStringLiteral("snapshot.qml")));
    m->backdrop.reset(m->backdropComponent->createWithInitialProperties(
        {{QStringLiteral("language"), language()}, {QStringLiteral("dark"), dark()}, {QStringLiteral("themeName"), themeName()}}));
    if (!m->backdrop) return failed(m->backdropComponent->errorString());
    m->page.reset(m->pageComponent->createWithInitialProperties(properties));
    if (!m->page) return failed(m->pageComponent->errorString());
    if (m->pageItem() == nullptr || m->backdropItem() == nullptr) return failed(QStringLiteral("the page is not an item"));
    m->window = std::make_unique<QQuickWindow>();
    // The parent item sets the place in the scene, not the ownership: the unique pointers in State
    // still delete the page and the backdrop.
    m->backdropItem()->setParentItem(m->window->contentItem());
    m->pageItem()->setParentItem(m->backdropItem());
    if (width() > 0 && height() > 0) {
        resize(width(), height());
    } else {
        // The page keeps its own size where none is given, until fitToImplicitSize measures it.
        const int windowWidth = width() > 0 ? width() : kUnsizedWidth;
        const int windowHeight = height() > 0 ? height() : kUnsizedHeight;
        m->window->resize(windowWidth, windowHeight);
        m->backdropItem()->setSize(QSizeF(windowWidth, windowHeight));
        // Sets just the dimension that was given, so the other stays implicit and can be measured
        // later.
        if (width() > 0) m->pageItem()->setWidth(width());
        if (height() > 0) m->pageItem()->setHeight(height());
    }
    return m->pageItem();
}

// Lets the loaders report an error and return null in one statement; the exit code is dropped
// here.
QQuickItem* PageSnapshot::failed(const QString& message) const {
    static_cast<void>(fail(message));
    return nullptr;
}

// Nothing binds the three sizes together, so they are set as one; otherwise the page could be cut
// off or leave bare canvas in the image.
void PageSnapshot::resize(int width, int height) {
    if (!m->window) return;
    m->window->resize(width, height);
    m->backdropItem()->setSize(QSizeF(width, height));
    m->pageItem()->setSize(QSizeF(width, height));
}

// A page without a fullHeight property reads as 0 and gets the minimum. With a minimum of 800 and
// a fullHeight of 1240 the height becomes 1240.
void PageSnapshot::growToFullHeight(int minimum) {
    if (!m->window) return;
    resize(m->window->width(), std::max(minimum, m->pageItem()->property("fullHeight").toInt()));
}

void PageSnapshot::fitToImplicitSize(int ms) {
    after(ms, [this] {
        if (!m->window) return;
        const QQuickItem* page = m->pageItem();
        const int fittedWidth = width() > 0 ? width() : static_cast<int>(std::ceil(page->implicitWidth()));
        const int fittedHeight = height() > 0 ? height() : static_cast<int>(std::ceil(page->implicitHeight()));
        if (fittedWidth <= 0 || fittedHeight <= 0) {
            // A step has no return value, so the reason is stored and the grab in render turns it
            // into a failure.
            m->refusal = QStringLiteral("the page has no size; pass --width and --height");
            return;
        }
        resize(fittedWidth, fittedHeight);
    });
}

// Only queues the step; its delay counts from render, not from this call.
void PageSnapshot::after(int ms, std::function<void()> step) { m->steps.emplace_back(ms, std::move(step)); }

int PageSnapshot::render(int grabAfterMs) {
    if (!m->parser.isSet(m->out)) return fail(QStringLiteral("--out is required"));
    if (!m->window) return fail(QStringLiteral("no page to render"));
    m->window->show();
    for (auto& [ms, step] : m->steps) {
        // Steps with no delay run at once, in order and before the event loop starts; the others
        // wait for their timers.
        if (ms == 0) {
            step();
        } else {
            QTimer::singleShot(ms, m->app, step);
        }
    }
    int status = 0;
    // The reference to status stays valid because exec blocks below until this callback quits the
    // loop. A stored refusal is checked first, so no file is written for a page that could not be
    // sized.
    QTimer::singleShot(grabAfterMs, m->app, [this, &status] {
        const QString out = m->parser.value(m->out);
        if (!m->refusal.isEmpty()) {
            status = fail(m->refusal);
        } else if (const QImage image = m->window->grabWindow(); image.isNull() || !image.save(out)) {
            status = fail(QStringLiteral("cannot write ") + out);
        }
        // Reached on failure as well, or exec would not return after an error.
        QCoreApplication::quit();
    });
    QGuiApplication::exec();
    // The page goes before the tool's model and services, which it reads, and before its window,
    // which its open sheets still read while they close.
    m->page.reset();
    m->backdrop.reset();
    m->window.reset();
    return status;
}

// The returned 1 serves as the tool's exit code, so callers can report and return in one
// statement.
int PageSnapshot::fail(const QString& message) const {
    std::fprintf(stderr, "%s: %s\n", m->tool, qPrintable(message));
    return 1;
}

}  // namespace sorvi::kit
