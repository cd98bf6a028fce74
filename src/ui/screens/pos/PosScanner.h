#pragma once

#include "ui/screens/pos/ScanDetector.h"
#include "ui/screens/pos/ScanLookup.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAbstractItemView;
class QKeyEvent;
class QLineEdit;
class QTimer;
class QWidget;

namespace tilva::ui {

class ProductListModel;

// Reads barcodes at the point of sale: Enter in the search field looks its text up, and a
// scanner's burst typed while no text field has the focus (after a click on a card, say) is
// caught wherever it lands on the screen, so its Enter never presses a button. Keys typed there
// are held back only as long as they may still be a burst; once they turn out to be a person's
// (a pause, another key), they reach the focused widget in the order typed: the cart's + and −,
// a card's first letter. The codes are looked up in order on a worker; each answer goes to
// `resolved` on the GUI thread.
class PosScanner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosScanner)

public:
    // Where a code came from: the search field keeps an unknown code as its filter, and words
    // typed there that are no code (SearchWords) stay the filter without a warning.
    enum class Origin { SearchField, SearchWords, Burst };
    using ResolvedFn
        = std::function<void(const ScanCode &scan, Origin origin, const ScanAnswer &answer)>;
    // Milliseconds on a steady clock.
    using Clock = std::function<std::int64_t()>;

    PosScanner(QWidget *screen, QLineEdit *search, ScanLookup::FindFn find,
               std::function<std::string()> businessId, ResolvedFn resolved);
    ~PosScanner() override;

    // The cards the search shows: Enter on a text that is no barcode adds the only card shown,
    // else the highlighted one.
    void watchShownProducts(QAbstractItemView *grid, ProductListModel *products);
    // The time given to each key; the steady clock unless replaced.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Codes read and not answered yet.
    int pending() const { return lookup_->pending(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pending
    {
        Origin origin = Origin::Burst;
        // What Enter in the search adds when the text is no product's barcode.
        std::optional<domain::Product> pick;
        bool readsAsCode = true;
    };
    struct HeldKey
    {
        QEvent::Type type = QEvent::KeyPress;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat = false;
    };

    void submit(const QString &text, Pending pending);
    void submitSearch();
    // True when a key reaching `focus` belongs to the screen and no text field wants it.
    bool isScreenKey(QWidget *focus) const;
    bool screenKey(QKeyEvent *key);
    void hold(const QKeyEvent *key);
    bool holdsPressOf(int key) const;
    // The held keys were typed: they go to the focused widget, in order.
    void handOn();

    QPointer<QWidget> screen_;
    QPointer<QLineEdit> search_;
    QPointer<QAbstractItemView> grid_;
    QPointer<ProductListModel> products_;
    std::function<std::string()> businessId_;
    ResolvedFn resolved_;
    Clock clock_;
    ScanLookup *lookup_ = nullptr;
    ScanDetector detector_;
    std::vector<Pending> pending_;
    std::vector<HeldKey> held_;
    // Runs out when no key has followed the last held one within a burst's gap.
    QTimer *burstWindow_ = nullptr;
    bool handingOn_ = false;
};

} // namespace tilva::ui
