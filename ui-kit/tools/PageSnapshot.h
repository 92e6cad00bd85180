#pragma once

#include <QByteArray>
#include <QCommandLineOption>
#include <QFuture>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class QGuiApplication;
class QQmlEngine;
class QQuickItem;

namespace sorvi::kit {

// What the page snapshot tools share: their command line (--out FILE.png, --state, --language
// english|chinese, --theme light|dark|warm|ink, --scheme light|dark, --width, --height, plus the
// tool's own options), the kit's services with nothing persisted, a backdrop in the theme's canvas
// colour that sets the language and theme, the page made on it in a window of the asked size, the
// steps a state needs once the window is shown, and the grab saved to --out. A tool keeps only
// its fake services and its states.
//
// The look: --theme light or dark is the warm theme in that scheme; --theme warm or ink names
// the theme, with --scheme for light or dark (light unless given; --scheme dark darkens any).
class PageSnapshot {
public:
    // Reads the command line: the shared options, with `defaultState` and `defaultSize` where
    // --state, --width and --height are not given, and the tool's own `extra` options. A bad
    // option ends the program with a message; `tool` names the program in messages. A width or
    // height of 0 leaves the page its own size in that direction (see fitToImplicitSize).
    PageSnapshot(QGuiApplication& app, const char* tool, const QString& defaultState,
                 const QList<QCommandLineOption>& extra = {}, QSize defaultSize = QSize(1000, 760));
    ~PageSnapshot();
    PageSnapshot(const PageSnapshot&) = delete;
    PageSnapshot& operator=(const PageSnapshot&) = delete;

    [[nodiscard]] QString state() const;
    [[nodiscard]] bool isState(const char* name) const;
    [[nodiscard]] QString language() const;  // "english" or "chinese", as given
    [[nodiscard]] bool english() const;
    [[nodiscard]] bool dark() const;
    // "warm" or "ink" where the command line names one, else empty (the kit's default theme).
    [[nodiscard]] QString themeName() const;
    [[nodiscard]] int width() const;
    [[nodiscard]] int height() const;
    [[nodiscard]] QString value(const QCommandLineOption& option) const;
    [[nodiscard]] QStringList values(const QCommandLineOption& option) const;
    [[nodiscard]] bool isSet(const QCommandLineOption& option) const;

    // Runs the event loop until `future` has finished (a model's task over fake services), and
    // once more for what its end posted.
    template <typename T>
    void settle(const QFuture<T>& future) {
        while (!future.isFinished()) processEvents();
        processEvents();
    }

    // Makes the backdrop and, on it, the page from `component` (or from QML text) with `properties`
    // (its `pageModel`, say), sized to the window. Null after a message when either fails.
    [[nodiscard]] QQuickItem* load(const QUrl& component, const QVariantMap& properties);
    [[nodiscard]] QQuickItem* load(const QByteArray& qml, const QVariantMap& properties);
    // The page made with its model as `pageModel`.
    [[nodiscard]] QQuickItem* loadPage(const QUrl& component, QObject* pageModel);

    // Gives the window, the backdrop and the page another size.
    void resize(int width, int height);
    // Grows the window to the page's `fullHeight` (at least `minimum`), so the image shows every block.
    void growToFullHeight(int minimum);
    // Where --width or --height is 0, the page keeps its implicit size in that direction (in a
    // window of 1200 by 800 until then) and, `ms` after the window is shown, once its layouts
    // have settled, the window takes that size; the image is refused when the page has none.
    void fitToImplicitSize(int ms);

    // Runs `step` `ms` milliseconds after the window is shown (0: right after it is shown).
    void after(int ms, std::function<void()> step);

    // Shows the window, runs the steps and saves the window's image to --out (which must be given)
    // `grabAfterMs` after it was shown. The program's exit status.
    [[nodiscard]] int render(int grabAfterMs);

    // Prints `message` with the tool's name; 1.
    [[nodiscard]] int fail(const QString& message) const;

    // The engine pages are made in, prepared for the kit (for context properties a scene names).
    QQmlEngine& engine();

private:
    void processEvents();
    QQuickItem* makePage(const QVariantMap& properties);
    QQuickItem* failed(const QString& message) const;

    struct State;
    std::unique_ptr<State> m;
};

}  // namespace sorvi::kit
