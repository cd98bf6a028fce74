#pragma once

#include <QFrame>

#include <string>

class QPushButton;
class QWidget;

namespace tilva::ui {

class FormField;
struct ScreenContext;

// The settings' section "Caisse": this workstation's name and the code its sale numbers start
// with. Two tills of one shop must not share a code, or they would print the same numbers.
class TillPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TillPanel)

public:
    TillPanel(ScreenContext &context, QWidget *parent = nullptr);

    // Whether the stored till has been read into the fields.
    bool isLoaded() const { return loaded_; }

signals:
    void loaded();
    void saved();
    void refused();

private:
    void show(const std::string &label, const std::string &code);
    void save();

    ScreenContext &context_;
    FormField *label_ = nullptr;
    FormField *code_ = nullptr;
    QPushButton *save_ = nullptr;
    bool loaded_ = false;
};

} // namespace tilva::ui
