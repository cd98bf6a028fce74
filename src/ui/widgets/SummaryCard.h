#pragma once

#include "ui/frame/Icons.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace tilva::ui {

// A summary figure on a card: a caption, the value in large type, and a tinted icon.
class SummaryCard final : public QWidget
{
    Q_OBJECT

public:
    SummaryCard(const QString &label, Icon icon, const QColor &tint, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const;
    QString label() const;

private:
    QLabel *label_ = nullptr;
    QLabel *value_ = nullptr;
};

} // namespace tilva::ui
