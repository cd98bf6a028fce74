#pragma once

#include "ui/screens/pos/ScanDetector.h"
#include "ui/screens/pos/ScanLookup.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>

class QLineEdit;
class QWidget;

namespace tilva::ui {

// Reads barcodes at the point of sale: Enter in the search field looks its text up, and a
// scanner's burst typed while no text field has the focus (after a click on a card, say) is
// caught wherever it lands on the screen, so its Enter never presses a button. The codes are
// looked up in order on a worker; each answer goes to `resolved` on the GUI thread.
class PosScanner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosScanner)

public:
    // Where a code came from: the search field keeps an unknown code as its filter.
    enum class Origin { SearchField, Burst };
    using ResolvedFn
        = std::function<void(const ScanCode &scan, Origin origin, const ScanAnswer &answer)>;

    PosScanner(QWidget *screen, QLineEdit *search, ScanLookup::FindFn find,
               std::function<std::string()> businessId, ResolvedFn resolved);
    ~PosScanner() override;

    // Codes read and not answered yet.
    int pending() const { return lookup_->pending(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void submit(const QString &text, Origin origin);
    // True when a key reaching `focus` belongs to the screen and no text field wants it.
    bool isScreenKey(QWidget *focus) const;

    QPointer<QWidget> screen_;
    QPointer<QLineEdit> search_;
    std::function<std::string()> businessId_;
    ResolvedFn resolved_;
    ScanLookup *lookup_ = nullptr;
    ScanDetector detector_;
    std::vector<Origin> origins_;
};

} // namespace tilva::ui
