/*
 * Tells a scanner's burst from a person's typing and sends both kinds of code, burst or search
 * text, through one lookup queue. An application-wide event filter sees the keys first; typed
 * characters that may belong to a burst are held in held_ while detector_ judges their timing.
 * Enter ends a burst and submits its code, and anything else replays the held keys through
 * handOn(). Each submitted code has one entry in pending_, matched to its answer by order alone.
 */
#include "ui/screens/pos/PosScanner.h"

#include "ui/screens/products/ProductListModel.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace tilva::ui {

namespace {

// A steady clock does not jump when the system time is set, so the gaps between keys stay true.
std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A combo box counts only when it is editable; on a plain one a burst is still caught.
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
    // The keypad's Enter carries KeypadModifier, which is masked out; Shift+Enter or Ctrl+Enter
    // does not count.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A key that types a character, with no modifier beyond Shift (or the keypad).
bool isTyping(const QKeyEvent *key)
{
    // Shift is let through because capitals, and digits on some layouts, need it.
    const Qt::KeyboardModifiers others
        = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (others != Qt::NoModifier || key->text().isEmpty()) {
        return false;
    }
    // Keys such as Tab or Backspace may carry a text too, but a control character, which is not
    // printable.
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
    , clock_(steadyMs)
{
    lookup_ = new ScanLookup(
        std::move(find),
        [this](const ScanCode &scan, const ScanAnswer &answer) {
            // Answers have to come in the order of submission, one for each code, since the front
            // entry is taken as this answer's. It is removed before resolved_ runs.
            const Pending pending = pending_.front();
            pending_.erase(pending_.begin());
            // A failed read says nothing about the code, so it does not fall back on the picked
            // card.
            const bool unknown = !answer.product && !answer.readFailed;
            if (unknown && pending.pick) {
                resolved_(scan, pending.origin, ScanAnswer{pending.pick, false});
                return;
            }
            const bool words
                = unknown && pending.origin == Origin::SearchField && !pending.readsAsCode;
            resolved_(scan, words ? Origin::SearchWords : pending.origin, answer);
        },
        this);
    burstWindow_ = new QTimer(this);
    burstWindow_->setSingleShot(true);
    connect(burstWindow_, &QTimer::timeout, this, &PosScanner::handOn);
    // Keys go to the focused widget first: only the application sees them all.
    qApp->installEventFilter(this);
}

PosScanner::~PosScanner()
{
    qApp->removeEventFilter(this);
}

void PosScanner::watchShownProducts(QAbstractItemView *grid, ProductListModel *products)
{
    grid_ = grid;
    products_ = products;
}

void PosScanner::submit(const QString &text, Pending pending)
{
    ScanCode scan = ScanCode::parse(text.toStdString());
    if (scan.code.empty()) {
        return;
    }
    // The entry goes in before the lookup starts, so it is there whenever the answer comes. An
    // empty code returned above and adds neither.
    pending_.push_back(std::move(pending));
    lookup_->submit(std::move(scan), businessId_());
}

void PosScanner::submitSearch()
{
    const QString text = search_->text();
    if (text.trimmed().isEmpty()) {
        return;
    }
    // What the search shows now, before it is emptied for the next scan.
    Pending pending{Origin::SearchField, std::nullopt, true};
    if (products_) {
        const int shown = products_->rowCount();
        const QModelIndex current = grid_ ? grid_->currentIndex() : QModelIndex();
        // A single card is taken even without a highlight; among several the highlighted one is,
        // and with none highlighted the row is -1 and nothing is picked.
        const int row = shown == 1 ? 0 : (current.isValid() ? current.row() : -1);
        if (const domain::Product *product = row >= 0 ? products_->productAt(row) : nullptr) {
            // Copied, because clearing the search below changes the cards shown before the answer
            // arrives.
            pending.pick = *product;
        }
        pending.readsAsCode = readsAsCode(ScanCode::parse(text.toStdString()).code, shown);
    }
    // Emptied at once for the next scan; an unknown code is put back as the filter.
    search_->clear();
    submit(text, std::move(pending));
}

bool PosScanner::isScreenKey(QWidget *focus) const
{
    if (!screen_ || !screen_->isVisible() || !focus || isTextInput(focus)) {
        return false;
    }
    // The payment dialog and other windows above the screen keep their keys.
    return focus->window() == screen_->window() && screen_->isAncestorOf(focus);
}

// Returning true swallows the key. The order of the tests matters: replayed events first, then the
// focused widget alone, then shortcuts and releases, and only then the presses.
bool PosScanner::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Events replayed by handOn() pass straight through; otherwise they would be held again and
    // not reach their widget.
    if (handingOn_
        || (type != QEvent::KeyPress && type != QEvent::KeyRelease
            && type != QEvent::ShortcutOverride)) {
        return QObject::eventFilter(watched, event);
    }
    auto *key = static_cast<QKeyEvent *>(event);
    QWidget *focus = QApplication::focusWidget();
    // Each key reaches the filter once per widget on its way up; only its first stop counts.
    if (watched != focus) {
        return QObject::eventFilter(watched, event);
    }
    if (type == QEvent::ShortcutOverride) {
        // A shortcut acts before its key press arrives: the keys typed before it go first.
        if (!held_.empty() && !isTyping(key) && !isEnter(key)) {
            handOn();
        }
        return QObject::eventFilter(watched, event);
    }
    if (type == QEvent::KeyRelease) {
        // A held key's release follows its press.
        if (holdsPressOf(key->key())) {
            hold(key);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    if (focus == search_ && isEnter(key)) {
        submitSearch();
        return true;
    }
    if (!isScreenKey(focus)) {
        handOn();
        return QObject::eventFilter(watched, event);
    }
    return screenKey(key) || QObject::eventFilter(watched, event);
}

// Returns true when the key was held or ended a scan, false when it should go on to the focused
// widget.
bool PosScanner::screenKey(QKeyEvent *key)
{
    const std::int64_t now = clock_();
    if (isEnter(key)) {
        // The burst's keys are dropped here, so neither they nor the Enter reach the focused
        // widget.
        if (const auto code = detector_.enter(now)) {
            held_.clear();
            burstWindow_->stop();
            submit(QString::fromStdString(*code), Pending{});
            return true;
        }
        // The keys typed before go out first; the Enter then follows by itself, as false lets it
        // through.
        handOn();
        return false;
    }
    // A space presses the focused button, unless a scan is under way.
    if (isTyping(key) && (key->key() != Qt::Key_Space || detector_.continues(now))) {
        // A key too late for the current burst ends it: the older keys are handed on, and this one
        // starts a new burst.
        if (!detector_.continues(now)) {
            handOn();
        }
        detector_.key(key->text().toStdString(), now);
        hold(key);
        // Restarted with each key, so it runs out one full gap after the last one.
        burstWindow_->start(static_cast<int>(ScanDetector::kMaxGapMs));
        return true;
    }
    handOn();
    return false;
}

void PosScanner::hold(const QKeyEvent *key)
{
    held_.push_back({key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat()});
}

bool PosScanner::holdsPressOf(int key) const
{
    // Searched from the newest: after press, release, press of one key the last is a press, so its
    // release is held too; after press and release, a further release is not.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
        if (it->key == key) {
            return it->type == QEvent::KeyPress;
        }
    }
    return false;
}

void PosScanner::handOn()
{
    burstWindow_->stop();
    detector_.reset();
    // held_ is emptied before sending, since a widget's reaction to a key may come back into this
    // class.
    const std::vector<HeldKey> keys = std::exchange(held_, {});
    handingOn_ = true;
    for (const HeldKey &held : keys) {
        // Asked again for each key, because the one before may have moved the focus. With no
        // focused widget the remaining keys are dropped.
        QWidget *target = QApplication::focusWidget();
        if (!target) {
            break;
        }
        QKeyEvent event(held.type, held.key, held.modifiers, held.text, held.autoRepeat);
        QApplication::sendEvent(target, &event);
    }
    handingOn_ = false;
}

} // namespace tilva::ui
