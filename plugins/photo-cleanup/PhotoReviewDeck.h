#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace sorvi::photocleanup {

class PhotoCleanupModel;

// What the one-by-one review shows of the model's review: the position, the photo under review
// and the next one, their marks, the notice of the last decision, the end summary and the
// sheet's texts in the model's language; and how its card moves (decision distance, stamps,
// tilt, fly-out). Decisions go to the model's review operations; one made when its card
// started flying out is applied only while the same review still stands at the same photo.
class PhotoReviewDeck : public QObject {
    Q_OBJECT
    Q_PROPERTY(sorvi::photocleanup::PhotoCleanupModel* model READ model WRITE setModel NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    // The model's count of the reviews it started: a pending decision names its review by it.
    Q_PROPERTY(int reviewNumber READ reviewNumber NOTIFY changed)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString position READ position NOTIFY changed)
    Q_PROPERTY(QString categoryTitle READ categoryTitle NOTIFY changed)
    Q_PROPERTY(QString categorySymbol READ categorySymbol NOTIFY changed)
    // "" when the review is past its last photo (the end screen).
    Q_PROPERTY(QString currentId READ currentId NOTIFY changed)
    Q_PROPERTY(QString nextId READ nextId NOTIFY changed)
    Q_PROPERTY(bool currentMarked READ currentMarked NOTIFY changed)
    Q_PROPERTY(bool currentBest READ currentBest NOTIFY changed)
    Q_PROPERTY(bool nextMarked READ nextMarked NOTIFY changed)
    // The photo under review is one the removal road will refuse: it cannot be removed, and the
    // hint says why.
    Q_PROPERTY(bool currentLocked READ currentLocked NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    // Why the photo under review stays (locked), else the notice of the last decision, else the
    // drag hint.
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool hintIsNotice READ hintIsNotice NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(double decisionDistance READ decisionDistance CONSTANT)
    Q_PROPERTY(double flyOutDistance READ flyOutDistance CONSTANT)
    Q_PROPERTY(int flyOutMilliseconds READ flyOutMilliseconds CONSTANT)
    Q_PROPERTY(double minimumDrag READ minimumDrag CONSTANT)

public:
    explicit PhotoReviewDeck(QObject* parent = nullptr);

    [[nodiscard]] PhotoCleanupModel* model() const { return m_model; }
    void setModel(PhotoCleanupModel* model);

    [[nodiscard]] bool active() const;
    [[nodiscard]] int reviewNumber() const;
    [[nodiscard]] int index() const;
    [[nodiscard]] int count() const;
    [[nodiscard]] QString position() const;
    [[nodiscard]] QString categoryTitle() const;
    [[nodiscard]] QString categorySymbol() const;
    [[nodiscard]] QString currentId() const;
    [[nodiscard]] QString nextId() const;
    [[nodiscard]] bool currentMarked() const;
    [[nodiscard]] bool currentBest() const;
    [[nodiscard]] bool nextMarked() const;
    [[nodiscard]] bool currentLocked() const;
    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] QString hint() const;
    [[nodiscard]] bool hintIsNotice() const;
    [[nodiscard]] QString summary() const;
    [[nodiscard]] QVariantMap texts() const;
    [[nodiscard]] static double decisionDistance() noexcept;
    [[nodiscard]] static double flyOutDistance() noexcept;
    [[nodiscard]] static int flyOutMilliseconds() noexcept;
    [[nodiscard]] static double minimumDrag() noexcept;

    // The card's motion at a horizontal offset.
    Q_INVOKABLE [[nodiscard]] double keepStampOpacity(double offset) const;
    Q_INVOKABLE [[nodiscard]] double removeStampOpacity(double offset) const;
    Q_INVOKABLE [[nodiscard]] double rotation(double offset, bool reduceMotion) const;
    Q_INVOKABLE [[nodiscard]] double drop(double offset) const;
    // A drag released `dx` points right: "keep", "remove" or "" (springs back; a locked photo
    // is never removed).
    Q_INVOKABLE [[nodiscard]] QString release(double dx) const;

    // Applies a decision made on photo `index` of review `review`; dropped (false) when that
    // review has closed or moved on meanwhile.
    Q_INVOKABLE bool commit(int review, int index, bool remove);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

private:
    QPointer<PhotoCleanupModel> m_model;
};

}  // namespace sorvi::photocleanup
