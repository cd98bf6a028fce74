/*
 * Swallows a plain Enter key press in a line edit through an event filter that is a child of the
 * field and dies with it.
 */
#include "ui/screens/products/ScanField.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace tilva::ui {

namespace {

class EnterKeeper final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Enter on the keypad carries KeypadModifier, so that flag is masked out first; Enter
            // with Shift or Ctrl still passes through.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void keepEnterInField(QLineEdit *field)
{
    field->installEventFilter(new EnterKeeper(field));
}

} // namespace tilva::ui
