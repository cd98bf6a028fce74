/*
 * Checks the application theme by its visible results: fonts, the style sheet, widget properties,
 * icon pixels and the focus ring. initTestCase() applies the theme once, and the later tests rely
 * on the font and style sheet it leaves on the application. The icon tests share the global pixmap
 * cache and a running count of icons drawn in place, so they clear the one and compare differences
 * of the other. The focus test grabs the same button twice and compares the pictures region by
 * region.
 */
#include "ui/frame/Theme.h"
#include "ui/frame/Icons.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Palette.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QPixmapCache>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextLayout>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace tilva::ui;

namespace {

// The opaque pixels of an icon picture and how many of them are off the expected colour.
struct Ink
{
    int opaque = 0;
    // Counted among the opaque pixels only, so it never exceeds them.
    int offColour = 0;
};

// Compares solid pixels only, as the half-transparent ones on smoothed edges carry less exact
// colours. A channel may be off by 2 for rounding: with 100 expected, 98 to 102 pass and 103
// counts as off.
Ink inkOf(const QImage &image, const QColor &expected)
{
    Ink ink;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            if (c.alpha() < 250)
                continue;
            ++ink.opaque;
            if (std::abs(c.red() - expected.red()) > 2 || std::abs(c.green() - expected.green()) > 2
                || std::abs(c.blue() - expected.blue()) > 2)
                ++ink.offColour;
        }
    }
    return ink;
}

// The pixels of `image` in `area` that differ from those of `other`.
int changedPixels(const QImage &image, const QImage &other, const QRect &area)
{
    int changed = 0;
    // right() and bottom() are the last pixels inside a QRect, so both ends are included and an
    // empty area gives 0. The area must lie within both images; callers clip it first.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            changed += image.pixel(x, y) != other.pixel(x, y);
    }
    return changed;
}

} // namespace

class ThemeTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the first test, when QTEST_MAIN has already made the application.
    void initTestCase() { applyTheme(*qApp); }

    void geistIsTheApplicationFontWithItsFourWeights()
    {
        QVERIFY(isGeistLoaded());
        QCOMPARE(uiFontFamily(), QStringLiteral("Geist"));
        // QFontInfo tells which font was really matched, where the QFont alone would only repeat
        // the family asked for.
        QCOMPARE(QFontInfo(qApp->font()).family(), QStringLiteral("Geist"));
        const QStringList styles = QFontDatabase::styles(QStringLiteral("Geist"));
        for (const char *style : {"Regular", "Medium", "SemiBold", "Bold"})
            QVERIFY2(styles.contains(QLatin1String(style)), style);

        // Every weight draws the narrow no-break space of the amounts itself, 0.2 em wide: an
        // amount is one run of Geist, with no system font behind its spaces.
        for (QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
            QFont font(QStringLiteral("Geist"));
            // At 100 pixels to the em, the expected 0.2 em is an advance of 20 pixels.
            font.setPixelSize(100);
            font.setWeight(weight);
            QTextLayout layout(QStringLiteral("12\u202F500 F CFA"), font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            // A change of font starts a new glyph run, so a single run means that no fallback font
            // supplied a character.
            const QList<QGlyphRun> runs = layout.glyphRuns();
            QCOMPARE(runs.size(), 1);
            const QRawFont raw = runs.first().rawFont();
            QCOMPARE(raw.familyName(), QStringLiteral("Geist"));
            QVERIFY(raw.supportsCharacter(QChar(0x202F)));
            const QList<QPointF> advances
                = raw.advancesForGlyphIndexes(raw.glyphIndexesForString(QStringLiteral("\u202F")));
            // value(0) gives a zero point for an empty list, so a missing glyph fails the
            // comparison instead of reading past the end.
            QCOMPARE(qRound(advances.value(0).x()), 20);
        }
    }

    void theStyleSheetResolvesEveryPaletteName()
    {
        const QString sheet = themeStyleSheet();
        QVERIFY(sheet.size() > 1000);
        // An @ still in the sheet marks a name that was not replaced; the failure message shows
        // the 40 characters from there.
        QVERIFY2(!sheet.contains(QLatin1Char('@')), qPrintable(sheet.mid(sheet.indexOf('@'), 40)));
        QVERIFY(sheet.contains(QStringLiteral("#059669")));
        QVERIFY(sheet.contains(QStringLiteral("#0d9488")));
        QCOMPARE(qApp->styleSheet(), sheet);
    }

    void styleHelpersSetTheProperties()
    {
        QPushButton button;
        setButtonVariant(&button, ButtonVariant::Primary);
        QCOMPARE(button.property("variant").toString(), QStringLiteral("primary"));
        QLabel label;
        setTextRole(&label, TextRole::Caption);
        QCOMPARE(label.property("textRole").toString(), QStringLiteral("caption"));
        QWidget card;
        makeCard(&card);
        // With this attribute a plain QWidget paints the background that the style sheet gives it.
        QVERIFY(card.testAttribute(Qt::WA_StyledBackground));
        setInvalid(&card, true);
        QCOMPARE(card.property("invalid").toString(), QStringLiteral("true"));
    }

    void everyIconRendersInItsColourAtBothRatios()
    {
        const QColor tint = palette::teal600;
        for (int i = 0; i < kIconCount; ++i) {
            // The cast needs the values of Icon to run from 0 to kIconCount - 1 without gaps.
            const Icon icon = static_cast<Icon>(i);
            const QByteArray name = iconName(icon).toLatin1();
            for (qreal dpr : {1.0, 2.0}) {
                const QPixmap pm = iconPixmap(icon, tint, QSize(24, 24), dpr);
                QCOMPARE(pm.size(), QSize(24, 24) * dpr);
                QCOMPARE(pm.devicePixelRatio(), dpr);
                const Ink ink = inkOf(pm.toImage(), tint);
                // An empty picture has no pixel of a wrong colour either, so this check must stand
                // beside the next one.
                QVERIFY2(ink.opaque > 10, name.constData());
                QVERIFY2(ink.offColour == 0, name.constData());
            }
        }
    }

    // Icons drawn ahead are the same pictures as icons drawn in place, whether the worker has
    // finished them, is drawing them, or has not reached them when they are asked for.
    void iconsDrawnAheadMatchIconsDrawnInPlace()
    {
        std::vector<IconRequest> requests;
        for (int i = 0; i < kIconCount; ++i)
            requests.push_back({static_cast<Icon>(i), palette::amber600, QSize(20, 20)});
        const auto draw = [&] {
            QList<QImage> images;
            for (const IconRequest &r : requests)
                images << iconPixmap(r.icon, r.color, r.logicalSize, 2.0).toImage();
            return images;
        };
        QPixmapCache::clear();
        // The count runs on for the whole process, so only its growth since this point means
        // anything.
        const int before = iconsDrawnInPlace();
        const QList<QImage> inPlace = draw();
        QCOMPARE(iconsDrawnInPlace() - before, kIconCount);

        // The first round lets the worker finish, so nothing may be drawn in place. The second
        // asks at once: how many icons are then drawn in place depends on timing, so only the
        // pictures are compared.
        for (bool waitForWorker : {true, false}) {
            QPixmapCache::clear();
            const int start = iconsDrawnInPlace();
            prepareIcons(requests, 2.0);
            if (waitForWorker)
                QThreadPool::globalInstance()->waitForDone();
            const QList<QImage> ahead = draw();
            // After a round that did not wait, work may still be running; it ends here so that it
            // cannot overlap the next round or test.
            QThreadPool::globalInstance()->waitForDone();
            if (waitForWorker)
                QCOMPARE(iconsDrawnInPlace(), start);
            for (int i = 0; i < kIconCount; ++i)
                QVERIFY2(ahead[i] == inPlace[i], qPrintable(iconName(requests[i].icon)));
        }
    }

    void themedIconsAreSharpAndFadeWhenDisabled()
    {
        const QIcon icon = themedIcon(Icon::ShoppingCart, palette::emerald600);
        const QPixmap sharp = icon.pixmap(QSize(16, 16), 2.0);
        QCOMPARE(sharp.size(), QSize(32, 32));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        QVERIFY(inkOf(sharp.toImage(), palette::emerald600).opaque > 10);

        const QImage disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
        // The strongest pixel decides: above 0 rules out an empty picture, and below 200 of 255
        // means that even the solid strokes are faded.
        int maxAlpha = 0;
        for (int y = 0; y < disabled.height(); ++y)
            for (int x = 0; x < disabled.width(); ++x)
                maxAlpha = std::max(maxAlpha, disabled.pixelColor(x, y).alpha());
        QVERIFY(maxAlpha > 0 && maxAlpha < 200);
    }

    void iconNamesAndAliases()
    {
        Icon icon{};
        QVERIFY(iconFromName(QStringLiteral("alert-circle"), &icon));
        QCOMPARE(icon, Icon::CircleAlert);
        QVERIFY(iconFromName(QStringLiteral("bar-chart-3"), &icon));
        QCOMPARE(icon, Icon::ChartColumn);
        QVERIFY(iconFromName(QStringLiteral("loader-2"), &icon));
        QCOMPARE(icon, Icon::LoaderCircle);
        QVERIFY(iconFromName(QStringLiteral("wifi-off"), &icon));
        QCOMPARE(icon, Icon::WifiOff);
        // Only the return value counts for an unknown name; what is left in the icon is not
        // checked.
        QVERIFY(!iconFromName(QStringLiteral("no-such-icon"), &icon));
    }

    // The bundled pictures are read as what they are: no image-format plugin is loaded for them
    // (each would bring its libraries into the GUI thread).
    void bundledPicturesLoadNoImagePlugin()
    {
        // A loaded plugin stays mapped in the process, so this also covers the tests that ran
        // before. Anything added ahead of it that loads one makes it fail here.
        QVERIFY(!imagePluginLoaded());
        const QImage logo = bundledPng(QStringLiteral(":/logo-icon.png"));
        QVERIFY(!logo.isNull());
        QCOMPARE(logo.width(), logo.height());
        const QIcon icon = applicationIcon();
        QList<int> sizes;
        for (const QSize &size : icon.availableSizes())
            sizes << size.width();
        // The order of availableSizes() is not relied on.
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, QList<int>({16, 24, 32, 48, 64, 256}));
        QCOMPARE(icon.pixmap(QSize(48, 48)).size(), QSize(48, 48));
        QVERIFY(!imagePluginLoaded());
        QVERIFY(bundledPng(QStringLiteral(":/no-such-picture.png")).isNull());
    }

    // A focused control shows one ring of the theme's own and nothing else: the style's focus
    // frame, an inner rectangle behind the label, is off for every kind of button.
    void aFocusedControlShowsOnlyTheThemesRing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("framed");
        // Six variants on two kinds of button, plus the three plain rows below, make 15 rows. A
        // variant of -1 leaves the control as it is made, and framed tells whether the ring is
        // expected around the whole button or around the indicator.
        const std::pair<const char *, ButtonVariant> variants[] = {
            {"outline", ButtonVariant::Outline},         {"primary", ButtonVariant::Primary},
            {"secondary", ButtonVariant::Secondary},     {"ghost", ButtonVariant::Ghost},
            {"destructive", ButtonVariant::Destructive}, {"link", ButtonVariant::Link},
        };
        for (const auto &[name, variant] : variants) {
            QTest::addRow("push button, %s", name) << "push" << int(variant) << true;
            QTest::addRow("tool button, %s", name) << "tool" << int(variant) << true;
        }
        QTest::addRow("plain tool button") << "tool" << -1 << true;
        QTest::addRow("check box") << "check" << -1 << false;
        QTest::addRow("radio button") << "radio" << -1 << false;
    }
    void aFocusedControlShowsOnlyTheThemesRing()
    {
        QFETCH(QString, kind);
        QFETCH(int, variant);
        QFETCH(bool, framed);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Holds the focus while the plain picture is taken, so the window is active in both
        // pictures and only the focus differs.
        auto *before = new QPushButton(QStringLiteral("Avant"), &window);
        layout->addWidget(before);
        QAbstractButton *button = nullptr;
        if (kind == "push")
            button = new QPushButton(QStringLiteral("Enregistrer"), &window);
        else if (kind == "tool")
            button = new QToolButton(&window);
        else if (kind == "check")
            button = new QCheckBox(QStringLiteral("Gérer les produits"), &window);
        else
            button = new QRadioButton(QStringLiteral("Espèces"), &window);
        // Replaces the constructor's text and gives the tool button its only one, so the label is
        // the same for all kinds.
        button->setText(QStringLiteral("Enregistrer"));
        button->setFocusPolicy(Qt::StrongFocus);
        if (variant >= 0)
            setButtonVariant(button, ButtonVariant(variant));
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // As after a press of Tab: the style draws what shows keyboard focus.
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        before->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(before->hasFocus());
        const QImage plain = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        const QImage focused = button->grab().toImage();
        QCOMPARE(focused.size(), plain.size());
        const qreal ratio = focused.devicePixelRatio();
        // Turns widget coordinates into image pixels. Position and size are scaled apart because a
        // QRect's right edge is inclusive: 10 by 10 at (3, 3) becomes 20 by 20 at (6, 6) at ratio
        // 2.
        const auto scaled = [ratio](const QRect &r) {
            return QRect((QRectF(r).topLeft() * ratio).toPoint(),
                         (QSizeF(r.size()) * ratio).toSize());
        };

        QRect ring;
        QRect inside;
        if (framed) {
            // The ring is the border; everything within it stays as it was.
            ring = scaled(button->rect());
            // Leaves 3 logical pixels on each side to the ring: a button of 100 by 36 keeps an
            // inside of 94 by 30.
            inside = scaled(button->rect().adjusted(3, 3, -3, -3));
        } else {
            // The style places the indicator from an option filled with the button's own geometry
            // and state, so the test follows the style instead of fixing a position.
            QStyleOptionButton option;
            option.initFrom(button);
            const bool check = kind == "check";
            ring = scaled(button->style()->subElementRect(check ? QStyle::SE_CheckBoxIndicator
                                                                : QStyle::SE_RadioButtonIndicator,
                                                          &option, button));
            // The ring is already in image pixels, so it is divided back before being scaled
            // again. With an indicator ending at 15 and a ratio of 1, the label's area starts at
            // 17 and takes the rest of the width.
            inside
                = scaled(QRect(ring.right() / ratio + 2, 0,
                               button->width() - int(ring.right() / ratio) - 2, button->height()));
        }
        // Clipping to the picture keeps the pixel reads in range. The whole ring need not change;
        // one differing pixel is enough.
        QVERIFY2(changedPixels(focused, plain, ring.intersected(focused.rect())) > 0,
                 "no ring shows the focus");
        QCOMPARE(changedPixels(focused, plain, inside.intersected(focused.rect())), 0);
    }

private:
    // Qt keeps its image-format plugins in a folder named imageformats, and a loaded library
    // appears with its path in the process's memory map. If the map cannot be opened, the answer
    // is false.
    static bool imagePluginLoaded()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
    }
};

QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
