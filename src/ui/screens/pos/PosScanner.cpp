#include "ui/screens/pos/PosScanner.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <chrono>

namespace tilva::ui {

namespace {

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isTextInput(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
           || qobject_cast<const QPlainTextEdit *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget)
           || (qobject_cast<const QComboBox *>(widget)
               && static_cast<const QComboBox *>(widget)->isEditable());
}

// Return, or the keypad's Enter, without another modifier.
bool isEnter(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A key that types a character, with no modifier beyond Shift (or the keypad).
bool isTyping(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers others
        = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (others != Qt::NoModifier || key->text().isEmpty()) {
        return false;
    }
    for (const QChar c : key->text()) {
        if (!c.isPrint()) {
            return false;
        }
    }
    return true;
}

} // namespace

PosScanner::PosScanner(QWidget *screen, QLineEdit *search, ScanLookup::FindFn find,
                       std::function<std::string()> businessId, ResolvedFn resolved)
    : QObject(screen)
    , screen_(screen)
    , search_(search)
    , businessId_(std::move(businessId))
    , resolved_(std::move(resolved))
{
    lookup_ = new ScanLookup(
        std::move(find),
        [this](const ScanCode &scan, const ScanAnswer &answer) {
            const Origin origin = origins_.front();
            origins_.erase(origins_.begin());
            resolved_(scan, origin, answer);
        },
        this);
    // Keys go to the focused widget first: only the application sees them all.
    qApp->installEventFilter(this);
}

PosScanner::~PosScanner()
{
    qApp->removeEventFilter(this);
}

void PosScanner::submit(const QString &text, Origin origin)
{
    ScanCode scan = ScanCode::parse(text.toStdString());
    if (scan.code.empty()) {
        return;
    }
    origins_.push_back(origin);
    lookup_->submit(std::move(scan), businessId_());
}

bool PosScanner::isScreenKey(QWidget *focus) const
{
    if (!screen_ || !screen_->isVisible() || !focus || isTextInput(focus)) {
        return false;
    }
    // The payment dialog and other windows above the screen keep their keys.
    return focus->window() == screen_->window() && screen_->isAncestorOf(focus);
}

bool PosScanner::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    auto *key = static_cast<QKeyEvent *>(event);
    QWidget *focus = QApplication::focusWidget();
    // Each key reaches the filter once per widget on its way up; only its first stop counts.
    if (watched != focus) {
        return QObject::eventFilter(watched, event);
    }
    if (focus == search_ && isEnter(key)) {
        const QString text = search_->text();
        if (!text.trimmed().isEmpty()) {
            // Emptied at once for the next scan; an unknown code is put back as the filter.
            search_->clear();
            submit(text, Origin::SearchField);
        }
        return true;
    }
    if (!isScreenKey(focus)) {
        return QObject::eventFilter(watched, event);
    }
    if (isEnter(key)) {
        if (const auto code = detector_.enter(nowMs())) {
            submit(QString::fromStdString(*code), Origin::Burst);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    // A space presses the focused button, unless a scan is under way.
    if (isTyping(key) && (key->key() != Qt::Key_Space || detector_.isCollecting())) {
        detector_.key(key->text().toStdString(), nowMs());
        // A character typed where no text is edited has no other use here.
        return true;
    }
    detector_.reset();
    return QObject::eventFilter(watched, event);
}

} // namespace tilva::ui
