/*
 * Builds the shared look of the settings sections: a framed card with an icon, heading and note,
 * and fields with a label on top. A section calls makeSettingsCard first, then adds what
 * labelledField returns to the layout it gets back. Nothing is kept between calls; the widgets
 * belong to their Qt parents.
 */
#include "ui/screens/settings/SettingsCard.h"

#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

namespace tilva::ui {

QWidget *labelledField(const QString &label, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *text = new QLabel(label, box);
    QFont strong = text->font();
    strong.setWeight(QFont::Medium);
    text->setFont(strong);
    text->setBuddy(field);
    // The box takes the field over, so deleting the box deletes the field too.
    field->setParent(box);
    field->setAccessibleName(label);
    layout->addWidget(text);
    layout->addWidget(field);
    return box;
}

QVBoxLayout *makeSettingsCard(QFrame *card, Icon icon, const QString &heading, const QString &note)
{
    makeCard(card);
    // This becomes the card's own layout, so the card must come in without one.
    auto *form = new QVBoxLayout(card);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *picture = new QLabel(card);
    picture->setPixmap(
        iconPixmap(icon, palette::emerald600, QSize(24, 24), card->devicePixelRatioF()));
    header->addWidget(picture, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *headingLabel = new QLabel(heading, card);
    setTextRole(headingLabel, TextRole::Heading);
    auto *noteLabel = new QLabel(note, card);
    setTextRole(noteLabel, TextRole::Muted);
    titles->addWidget(headingLabel);
    titles->addWidget(noteLabel);
    // The stretch gives the titles the width the icon leaves.
    header->addLayout(titles, 1);
    form->addLayout(header);
    return form;
}

} // namespace tilva::ui
