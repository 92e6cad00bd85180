#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariant>

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/scan-model/ScanProgress.h"
#include "plugin-kit/PluginResult.h"

namespace sorvi::pluginkit {

using scan::TaskState;

struct TaskSpec {
    LocalizedText title;
    std::optional<LocalizedText> detail;
    bool canCancel = false;
};

struct TaskFailure {
    struct Kind {
        enum class Case { UndeclaredChange, Busy, Failed };
        Case value = Case::Failed;
        std::optional<PluginChange> change;  // only for UndeclaredChange

        [[nodiscard]] static Kind undeclaredChange(PluginChange c) { return {Case::UndeclaredChange, c}; }
        [[nodiscard]] static Kind busy() { return {Case::Busy, std::nullopt}; }
        [[nodiscard]] static Kind failed() { return {Case::Failed, std::nullopt}; }
        friend bool operator==(const Kind&, const Kind&) = default;
    };

    Kind kind;
    std::string message;

    [[nodiscard]] static TaskFailure busy() { return {Kind::busy(), "Another task is running."}; }
    friend bool operator==(const TaskFailure&, const TaskFailure&) = default;
};

template <typename R>
struct TaskOutcome {
    enum class Case { Finished, Cancelled, Failed };
    Case kind = Case::Failed;
    std::optional<R> value;             // Finished: always; Cancelled: when the body returned one
    std::optional<TaskFailure> failure; // Failed only

    [[nodiscard]] static TaskOutcome finished(R v) { return {Case::Finished, std::move(v), std::nullopt}; }
    [[nodiscard]] static TaskOutcome cancelled(std::optional<R> v) { return {Case::Cancelled, std::move(v), std::nullopt}; }
    [[nodiscard]] static TaskOutcome failed(TaskFailure f) { return {Case::Failed, std::nullopt, std::move(f)}; }
};

// The value of a finished future's first result, moved out of the future instead of copied (a
// continuation that takes the value gets a copy, and takeResult() inside a chain of continuations
// breaks the chain in Qt 6.4); nothing when it has no result. Only for a future whose result
// nobody else reads: afterwards the future holds a moved-from value.
template <typename T>
[[nodiscard]] std::optional<T> takeOnlyResult(const QFuture<T>& future) {
    if (future.resultCount() == 0) return std::nullopt;
    // The result store keeps the value as a non-const object; only the accessor is const.
    return std::move(const_cast<T&>(*future.constBegin()));
}

// The outcome rules every task service keeps, applied to a body's result.
template <typename R>
[[nodiscard]] TaskOutcome<R> outcomeOf(PluginResult<R> bodyResult, bool cancelledWhenReturned) {
    if (bodyResult.ok()) {
        return cancelledWhenReturned ? TaskOutcome<R>::cancelled(std::move(bodyResult.value()))
                                     : TaskOutcome<R>::finished(std::move(bodyResult.value()));
    }
    const PluginError& error = bodyResult.error();
    switch (error.kind) {
        case PluginError::Kind::UndeclaredChange:
            return TaskOutcome<R>::failed(
                {TaskFailure::Kind::undeclaredChange(error.undeclared->change), error.undeclared->errorDescription()});
        case PluginError::Kind::Cancelled:
            return TaskOutcome<R>::cancelled(std::nullopt);
        case PluginError::Kind::Failed:
            break;
    }
    return TaskOutcome<R>::failed({TaskFailure::Kind::failed(), error.description()});
}

// The item-type-free half of a task handle. Every operation is safe from any thread.
class TaskControl {
public:
    virtual ~TaskControl() = default;
    [[nodiscard]] virtual bool isCancelled() = 0;
    // Fails with PluginError::cancelled() once the task is cancelled.
    [[nodiscard]] PluginStatus checkCancellation() {
        if (isCancelled()) return PluginError::cancelled();
        return {};
    }
    virtual void progress(std::int64_t done, std::int64_t total) = 0;
    virtual void detail(LocalizedText text) = 0;
    // Runs once at cancellation; at once on the calling thread when already cancelled.
    virtual void onCancel(std::function<void()> handler) = 0;
    virtual void reportProblem(LocalizedText /*problem*/) {}
    // Type-erased item delivery; TaskHandle<Item>::emit is the typed entry.
    virtual void emitAny(std::any item) = 0;
};

// What a task body gets: TaskControl plus typed items.
template <typename Item>
class TaskHandle {
public:
    explicit TaskHandle(TaskControl& control) : m_control(control) {}
    [[nodiscard]] bool isCancelled() { return m_control.isCancelled(); }
    [[nodiscard]] PluginStatus checkCancellation() { return m_control.checkCancellation(); }
    void emit(Item item) { m_control.emitAny(std::any(std::move(item))); }
    void progress(std::int64_t done, std::int64_t total) { m_control.progress(done, total); }
    void detail(LocalizedText text) { m_control.detail(std::move(text)); }
    void onCancel(std::function<void()> handler) { m_control.onCancel(std::move(handler)); }
    void reportProblem(LocalizedText problem) { m_control.reportProblem(std::move(problem)); }
    [[nodiscard]] TaskControl& control() noexcept { return m_control; }

private:
    TaskControl& m_control;
};

// A plugin's task status. Lives on the main thread; every property has a change signal, and
// a signal is emitted only when the value differs.
class PluginTaskStatus : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY currentChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentChanged)
    Q_PROPERTY(QString currentDetail READ currentDetail NOTIFY currentChanged)
    Q_PROPERTY(double currentProgress READ currentProgress NOTIFY currentChanged)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY currentChanged)
    Q_PROPERTY(bool isBlocked READ isBlocked NOTIFY blockingPluginChanged)
    Q_PROPERTY(QString blockingPlugin READ blockingPluginText NOTIFY blockingPluginChanged)
    Q_PROPERTY(QString blockingTaskTitle READ blockingTaskTitleText NOTIFY blockingTaskTitleChanged)
    Q_PROPERTY(bool hasProblem READ hasProblem NOTIFY problemChanged)
    // The running task as the kit's status view reads it: title, detail, progress (the fraction,
    // undefined while none is known) and canCancel.
    Q_PROPERTY(QString title READ currentTitle NOTIFY currentChanged)
    Q_PROPERTY(QString detail READ currentDetail NOTIFY currentChanged)
    Q_PROPERTY(QVariant progress READ progress NOTIFY currentChanged)

public:
    explicit PluginTaskStatus(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] const std::optional<TaskState>& current() const noexcept { return m_current; }
    [[nodiscard]] const std::optional<PluginID>& blockingPlugin() const noexcept { return m_blockingPlugin; }
    [[nodiscard]] const std::optional<std::string>& blockingTaskTitle() const noexcept { return m_blockingTaskTitle; }
    [[nodiscard]] const std::optional<LocalizedText>& problem() const noexcept { return m_problem; }

    [[nodiscard]] bool isRunning() const noexcept { return m_current.has_value(); }
    [[nodiscard]] bool isBlocked() const noexcept { return m_blockingPlugin.has_value(); }
    [[nodiscard]] QString currentTitle() const;
    [[nodiscard]] QString currentDetail() const;
    // -1 while no fraction is known.
    [[nodiscard]] double currentProgress() const;
    // The fraction, or nothing (undefined in QML) while none is known.
    [[nodiscard]] QVariant progress() const;
    [[nodiscard]] bool canCancel() const noexcept { return m_current && m_current->canCancel; }
    [[nodiscard]] QString blockingPluginText() const;
    [[nodiscard]] QString blockingTaskTitleText() const;
    [[nodiscard]] bool hasProblem() const noexcept { return m_problem.has_value(); }

    void setCurrent(std::optional<TaskState> value);
    void setBlockingPlugin(std::optional<PluginID> value);
    void setBlockingTaskTitle(std::optional<std::string> value);
    void setProblem(std::optional<LocalizedText> value);

Q_SIGNALS:
    void currentChanged();
    void blockingPluginChanged();
    void blockingTaskTitleChanged();
    void problemChanged();

private:
    std::optional<TaskState> m_current;
    std::optional<PluginID> m_blockingPlugin;
    std::optional<std::string> m_blockingTaskTitle;
    std::optional<LocalizedText> m_problem;
};

// A plugin's task service. Main thread only, except the body, which runs on a pool thread.
class PluginTasks {
public:
    using ErasedBody = std::function<PluginResult<std::any>(TaskControl&)>;
    using ErasedItemHandler = std::function<void(std::any&&)>;

    virtual ~PluginTasks() = default;
    [[nodiscard]] virtual PluginTaskStatus& status() = 0;
    // Never fails: every failure is an outcome. The future finishes on the main thread after
    // every item emitted before the body ended has reached `onItem`.
    [[nodiscard]] virtual QFuture<TaskOutcome<std::any>> runErased(TaskSpec spec, ErasedItemHandler onItem,
                                                                   ErasedBody body) = 0;
    virtual void cancel() = 0;

    [[nodiscard]] const std::optional<TaskState>& current() { return status().current(); }
    [[nodiscard]] bool isBlocked() { return status().isBlocked(); }
    void clearProblem() { status().setProblem(std::nullopt); }

    // R and Item must be copyable; the body runs off the main thread.
    template <typename R, typename Item>
    [[nodiscard]] QFuture<TaskOutcome<R>> run(TaskSpec spec, std::function<void(const Item&)> onItem,
                                              std::function<PluginResult<R>(TaskHandle<Item>&)> body) {
        ErasedItemHandler erasedItems = [onItem = std::move(onItem)](std::any&& item) {
            if (onItem) onItem(std::any_cast<const Item&>(item));
        };
        ErasedBody erasedBody = [body = std::move(body)](TaskControl& control) -> PluginResult<std::any> {
            TaskHandle<Item> handle(control);
            PluginResult<R> result = body(handle);
            if (!result.ok()) return result.error();
            return std::any(std::move(result.value()));
        };
        return runErased(std::move(spec), std::move(erasedItems), std::move(erasedBody))
            .then(QtFuture::Launch::Sync, [](QFuture<TaskOutcome<std::any>> done) {
                // Moved, not copied: the value can be a whole scan's report. This is the erased
                // future's only continuation.
                std::optional<TaskOutcome<std::any>> taken = takeOnlyResult(done);
                if (!taken) return TaskOutcome<R>::cancelled(std::nullopt);
                TaskOutcome<std::any>& erased = *taken;
                TaskOutcome<R> typed;
                typed.kind = static_cast<typename TaskOutcome<R>::Case>(erased.kind);
                typed.failure = std::move(erased.failure);
                if (erased.value) typed.value = std::any_cast<R>(std::move(*erased.value));
                return typed;
            });
    }

    // For bodies that emit nothing; no item handler is ever called.
    struct NoItem {};
    template <typename R>
    [[nodiscard]] QFuture<TaskOutcome<R>> run(TaskSpec spec, std::function<PluginResult<R>(TaskHandle<NoItem>&)> body) {
        return run<R, NoItem>(std::move(spec), nullptr, std::move(body));
    }
};

}  // namespace sorvi::pluginkit
