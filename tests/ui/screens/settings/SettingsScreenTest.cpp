/*
 * Drives the settings screen inside a real window and checks both what it shows and what ends up
 * stored. Each test gets its own data folder. The account, session and any shop record are written
 * there first, then a window is built over it and sent to /settings. Saves, reads and backups
 * finish through signals, so a test sets up its spy before it acts and then waits up to ten
 * seconds. The lookups of the stored shop go through the admin's id, so that account has to be set
 * before they are used.
 */
#include "../ScreenTestSupport.h"

#include "app/Shop.h"
#include "documents/PdfExports.h"
#include "domain/Sale.h"
#include "storage/Backup.h"
#include "storage/DatabaseService.h"
#include "storage/LocalStorage.h"
#include "sync/SyncService.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Frame.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/Router.h"
#include "ui/frame/Spinner.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/settings/BackupPanel.h"
#include "ui/screens/settings/LogoPicker.h"
#include "ui/screens/settings/SettingsScreen.h"
#include "ui/widgets/ConfirmDialog.h"
#include "ui/widgets/LoadErrorCard.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <set>

using namespace tilva;
using namespace tilva::testing;
using ui::SettingsScreen;

namespace {

// The business id given to accounts. It differs from the "biz-1" record id used by
// storeBusiness(), which does no harm because shop records are looked up by user id.
constexpr const char *kBusiness = "bus_1700000000000";

// A real PNG padded with trailing bytes to exactly `size` bytes.
QString logoFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    // The picture is tiny so that its PNG encoding is far shorter than the sizes asked for; the
    // padding length below must not be negative.
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    const QString path = dir.filePath(name);
    QFile file(path);
    // An empty path tells the caller that the file could not be written in full. On success the
    // QFile destructor flushes and closes it at return, so the picker reads every byte.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
        return {};
    return path;
}

// Types the text key by key, so the field also emits textEdited, which a plain QLineEdit::setText
// would not. Without the clear() the keys would be added to the old content.
void setText(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, text);
}

} // namespace

// Receives the addresses the desktop would be asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Has to be a slot: QDesktopServices finds the handler by its name, "open", and calls it with
    // the URL.
    void open(const QUrl &url) { urls << url; }
};

// Qt Test runs each private slot as a test, apart from the specially named set-up and tear-down
// ones. The helpers stay in the plain private section so that they are not run as tests.
class SettingsScreenTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DataFolder> folder_;
    std::unique_ptr<Window> window_;
    // The account that stored() and storeBusiness() look up. One test object serves the whole run,
    // so a value from an earlier test stays here until it is assigned again.
    domain::Cashier admin_;

    // Null while another screen is shown. Ask again after a navigation or a rebuild instead of
    // keeping an old pointer.
    SettingsScreen *current() const
    {
        return qobject_cast<SettingsScreen *>(window_->window->router()->currentScreen());
    }

    // The account and its session must be in the folder before open() builds the window, so that
    // the window starts signed in.
    SettingsScreen *openAsAdmin(QSize size = QSize(1200, 800))
    {
        admin_ = folder_->createAccount("patron", "secret1", true, kBusiness);
        folder_->storeSession(admin_);
        return open(size);
    }

    // Returns null if the screen has not loaded in time, which callers check with QVERIFY. A
    // window that is still held is destroyed only after the new one is built; reset window_ first
    // where the two must not overlap.
    SettingsScreen *open(QSize size = QSize(1200, 800))
    {
        window_ = std::make_unique<Window>(*folder_);
        window_->window->resize(size);
        window_->open(QStringLiteral("/settings"));
        // isLoaded() turns true after a failed read as well, so success here does not prove that
        // the shop's details were read.
        if (!QTest::qWaitFor([&] { return current() && current()->isLoaded(); }, 10000))
            return nullptr;
        return current();
    }

    // Tells only that saveFinished arrived, not how the save went. wait() counts signals that come
    // after it starts, so the save must end from the event loop and not inside the click. A
    // disabled button ignores the click and the call returns false after the full ten seconds.
    static bool save(SettingsScreen *screen)
    {
        QSignalSpy finished(screen, &SettingsScreen::saveFinished);
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        return finished.wait(10000);
    }

    // Reads through the services of the open window, so it needs both window_ and admin_. Empty
    // until a shop has been saved for this user.
    std::optional<domain::Business> stored() const
    {
        return window_->services->businessRepository()->getByUserId(admin_.id);
    }

    // Puts a shop in place before a window is opened. Set admin_ first, or the record belongs to
    // the wrong user.
    void storeBusiness(const std::string &name, const std::string &logo)
    {
        domain::Business b;
        b.id = "biz-1";
        b.name = name;
        b.userId = admin_.id;
        b.logo = logo;
        b.createdAt = common::now();
        // The Shop is a temporary and is gone at the end of this statement, before the test builds
        // its window.
        app::Shop(folder_->workspace()).businessRepository()->create(b);
    }

private slots:
    void initTestCase() { ui::applyTheme(*qApp); }
    void init() { folder_ = std::make_unique<DataFolder>(); }
    // Qt Test calls this even when a check has failed. The window goes first because it was built
    // over the folder.
    void cleanup()
    {
        window_.reset();
        folder_.reset();
    }

    // The line on backups: none yet, then the time of the newest automatic copy; the button's
    // copy is a whole database, and a place that cannot be written is said in French.
    void theBackupLineShowsTheLastCopyAndSavesWhereAsked()
    {
        SettingsScreen *screen = openAsAdmin();
        QVERIFY(screen);
        ui::BackupPanel *panel = screen->backupPanel();
        // Polled, since the text may be filled in a moment after the screen counts as loaded.
        QTRY_COMPARE(panel->lastBackupLabel()->text(),
                     QStringLiteral("Dernière sauvegarde : aucune"));
        QCOMPARE(panel->saveNowButton()->text(), QStringLiteral("Sauvegarder maintenant"));

        QTemporaryDir target;
        const QString file = target.filePath("caisse.db");
        QSignalSpy finished(panel, &ui::BackupPanel::saveFinished);
        // saveTo() takes the path directly, so no file chooser opens.
        panel->saveTo(file);
        QVERIFY(finished.wait(10000));
        // takeFirst() empties the spy, so the next result read is that of the second save.
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        storage::backup::checkRestorable(file.toStdString());
        ToastLog toasts;
        // The parent folders absent/dossier do not exist, so the copy cannot be written. The
        // failure still ends in saveFinished, with false.
        panel->saveTo(target.filePath("absent/dossier/caisse.db"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QVERIFY(toasts.has(QStringLiteral("Sauvegarde impossible")));

        storage::backup::backupDataFolder(folder_->path().toStdString());
        // Closed before open(), which would otherwise build the second window while the first is
        // still alive.
        window_.reset();
        screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(screen->backupPanel()->lastBackupLabel()->text().startsWith(
            QStringLiteral("Dernière sauvegarde : ")));
        // The text for "no backup" has the same beginning as the one with a time, so its ending
        // has to be ruled out too. The time itself varies and is not compared.
        QVERIFY(
            !screen->backupPanel()->lastBackupLabel()->text().endsWith(QStringLiteral("aucune")));
    }

    // "Sauvegarder maintenant": the chooser opens in the download folder, not the process's
    // working folder; once written, the line shows the new copy and the toast names its folder
    // with a button that opens it.
    void savingNowShowsTheCopyAndItsFolder()
    {
        SettingsScreen *screen = openAsAdmin();
        QVERIFY(screen);
        ui::BackupPanel *panel = screen->backupPanel();
        QTRY_COMPARE(panel->lastBackupLabel()->text(),
                     QStringLiteral("Dernière sauvegarde : aucune"));

        const QString downloads = QString::fromStdString(folder_->workspace().downloadDir.string());
        // The folder is made first so that the chooser has a real place to open in.
        QVERIFY(QDir().mkpath(downloads));
        QString chooserFolder;
        QTimer watch;
        // The click below does not return while the modal chooser is open. This zero timer fires
        // inside the chooser's own event loop, notes its folder and rejects it; without that the
        // test would hang. It stops itself first so that it does not act on the chooser twice.
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                watch.stop();
                chooserFolder = chooser->directory().absolutePath();
                chooser->reject();
            }
        });
        watch.start(0);
        QTest::mouseClick(panel->saveNowButton(), Qt::LeftButton);
        QCOMPARE(chooserFolder, QDir(downloads).absolutePath());

        // The toast service is shared by the whole process, so toasts of an earlier test may still
        // be listed. Their ids are noted here so that an old "Sauvegarde enregistrée" is not taken
        // for the new one.
        std::set<std::string> earlier;
        for (const ui::Toast &toast : ui::ToastService::shared().toasts())
            earlier.insert(toast.id);
        QTemporaryDir stick;
        QSignalSpy finished(panel, &ui::BackupPanel::saveFinished);
        // The chooser was rejected, so the click saved nothing; this call makes the copy whose
        // line and toast are checked.
        panel->saveTo(stick.filePath("caisse.db"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        const QString line = panel->lastBackupLabel()->text();
        QVERIFY2(line.startsWith(QStringLiteral("Dernière sauvegarde : "))
                     && !line.endsWith(QStringLiteral("aucune")),
                 qPrintable(line));

        std::optional<ui::Toast> saved;
        for (const ui::Toast &toast : ui::ToastService::shared().toasts()) {
            if (!earlier.contains(toast.id)
                && toast.title == std::optional<std::string>("Sauvegarde enregistrée"))
                saved = toast;
        }
        QVERIFY(saved);
        // The toast is text for the user, so the folder is compared with the platform's own
        // separators.
        QVERIFY2(QString::fromStdString(saved->description.value_or(""))
                     .contains(QDir::toNativeSeparators(stick.path())),
                 saved->description.value_or("").c_str());
        QVERIFY(saved->action);
        QCOMPARE(saved->action->label, std::string("Ouvrir le dossier"));
        UrlCatcher opened;
        // Takes over file URLs, so no file manager opens during the test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        // Declared after the catcher, so it runs before the catcher is destroyed, also when a
        // failed check returns early. Otherwise the desktop services would keep a handler that no
        // longer exists.
        const auto unset
            = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        saved->action->onClick();
        // Compares the whole list: the button opens one address, the folder and not the file in
        // it.
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(stick.path())});
    }

    // Does not use open(), which would wait ten seconds for a settings screen that a cashier never
    // gets. The route is polled because the redirect need not be finished when the call returns.
    void aCashierIsSentHomeWithoutSeeingTheForm()
    {
        folder_->storeSession(folder_->createAccount("awa", "secret1", false, kBusiness));
        window_ = std::make_unique<Window>(*folder_);
        window_->open(QStringLiteral("/settings"));
        QTRY_COMPARE(window_->route(), QStringLiteral("/"));
        QVERIFY(!current());
    }

    // A shop not stored yet: the account's e-mail is filled in, a name of spaces may be saved
    // and is stored as typed, Enter in a field saves nothing, and the first save creates it.
    void theFirstSaveCreatesTheShop()
    {
        SettingsScreen *screen = openAsAdmin();
        QVERIFY(screen);
        QCOMPARE(screen->emailField()->text(), QStringLiteral("patron@boutique.ci"));
        QCOMPARE(screen->nameField()->text(), QString());
        // The form is filled with the e-mail already, so it is the empty name that keeps the
        // button disabled.
        QVERIFY(!screen->saveButton()->isEnabled());
        QVERIFY(screen->contactsSideBySide());

        ToastLog toasts;
        // Three spaces are enough to enable the button: the name is tested as typed, without
        // trimming.
        setText(screen->nameField(), QStringLiteral("   "));
        QVERIFY(screen->saveButton()->isEnabled());
        QTest::keyClick(screen->nameField(), Qt::Key_Return);
        // Both checks are needed: this one catches a save that Enter has just started, the next
        // one a save that is already done.
        QVERIFY(!screen->isSaving());
        QVERIFY(!stored());

        screen->addressField()->setPlainText(QStringLiteral("12 Rue du Marché\nAbidjan"));
        QVERIFY(save(screen));
        const auto saved = toasts.find(QStringLiteral("Informations enregistrées"));
        QVERIFY(saved);
        QCOMPARE(saved->description,
                 QStringLiteral("Les informations du commerce ont été mises à jour"));
        // Kept so that the second save can be shown to have the same record id.
        const auto business = stored();
        QVERIFY(business);
        QCOMPARE(business->name.valueOr(std::string()), std::string("   "));
        QCOMPARE(business->email.valueOr(std::string()), std::string("patron@boutique.ci"));
        QCOMPARE(business->address.valueOr(std::string()),
                 std::string("12 Rue du Marché\nAbidjan"));
        // The form keeps what it shows, and a second save changes the same record.
        setText(screen->nameField(), QStringLiteral("Chez Awa"));
        QVERIFY(save(screen));
        QCOMPARE(stored()->id, business->id);
        QCOMPARE(stored()->name.valueOr(std::string()), std::string("Chez Awa"));
    }

    void theLogoMayBeAtMostTwoMebibytes()
    {
        SettingsScreen *screen = openAsAdmin();
        QVERIFY(screen);
        QTemporaryDir dir;
        // 2 x 1024 x 1024 = 2097152 bytes is still accepted and one byte more is refused. The
        // limit applies to the file, not to its base64 text, which for this file is 2796204
        // characters long.
        const QString atLimit = logoFile(dir, QStringLiteral("limit.png"), 2097152);
        const QString over = logoFile(dir, QStringLiteral("over.png"), 2097153);
        QVERIFY(!atLimit.isEmpty() && !over.isEmpty());
        ui::LogoPicker *picker = screen->logoPicker();
        QCOMPARE(picker->chooseButton()->text(), QStringLiteral("Ajouter un logo"));

        ToastLog toasts;
        QSignalSpy read(picker, &ui::LogoPicker::readFinished);
        picker->pickFile(atLimit);
        QVERIFY(read.wait(10000));
        // rfind() with start position 0 can match only at the front, so this is a "starts with"
        // test that does not search the long text.
        QVERIFY(picker->logo().rfind("data:image/png;base64,", 0) == 0);
        QVERIFY(picker->showsPreview());
        QCOMPARE(picker->chooseButton()->text(), QStringLiteral("Changer le logo"));
        QVERIFY(!toasts.has(QStringLiteral("Fichier trop volumineux")));
        const std::string accepted = picker->logo();

        // readFinished is emitted for a refused file too, so the same spy serves both picks.
        picker->pickFile(over);
        QVERIFY(read.wait(10000));
        const auto refused = toasts.find(QStringLiteral("Fichier trop volumineux"));
        QVERIFY(refused);
        QCOMPARE(refused->description, QStringLiteral("Le logo ne doit pas dépasser 2 MB"));
        QCOMPARE(refused->variant, ui::ToastVariant::Destructive);
        // A refusal leaves the logo chosen before untouched, and that logo is what the save below
        // stores.
        QCOMPARE(picker->logo(), accepted);

        setText(screen->nameField(), QStringLiteral("Chez Awa"));
        QVERIFY(save(screen));
        QCOMPARE(stored()->logo.valueOr(std::string()), accepted);
    }

    void theCrossRemovesTheLogo()
    {
        // The account comes first because storeBusiness() uses its id, and the window last so that
        // it loads both.
        admin_ = folder_->createAccount("patron", "secret1", true, kBusiness);
        storeBusiness("Chez Awa", "data:image/png;base64,iVBORw0KGgo=");
        folder_->storeSession(admin_);
        SettingsScreen *screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->nameField()->text(), QStringLiteral("Chez Awa"));
        QVERIFY(screen->logoPicker()->showsPreview());
        QTest::mouseClick(screen->logoPicker()->removeButton(), Qt::LeftButton);
        QVERIFY(!screen->logoPicker()->showsPreview());
        QVERIFY(save(screen));
        // The fallback "absent" tells a missing value from an empty one: removing the logo stores
        // an empty string, not null.
        QCOMPARE(stored()->logo.valueOr(std::string("absent")), std::string());
        QCOMPARE(stored()->name.valueOr(std::string()), std::string("Chez Awa"));
    }

    // The screen itself is resized, not the window. Stacked at 600 and side by side at 640 puts
    // the switch above 600 and at 640 or below. The checks follow at once, so the layout must
    // change during the resize and not in a later event.
    void theContactsAreStackedOnANarrowWindow()
    {
        SettingsScreen *screen = openAsAdmin(QSize(800, 600));
        QVERIFY(screen);
        screen->resize(600, 600);
        QVERIFY(!screen->contactsSideBySide());
        screen->resize(640, 600);
        QVERIFY(screen->contactsSideBySide());
    }

    // After the reset the mark is gone and the window, built again, still has the login.
    void resettingTheSyncKeepsTheLogin()
    {
        SettingsScreen *screen = openAsAdmin();
        QVERIFY(screen);
        // Written straight to local storage, so the test knows that there is a mark to lose
        // without running a sync.
        folder_->localStorage().setItem(sync::SyncService::LAST_SYNC_KEY,
                                        "2026-01-05T09:07:00.000Z");

        screen->askReset();
        // Looked up without waiting: askReset() must create the box before it returns and must not
        // block until it is answered.
        auto *box = screen->findChild<ui::ConfirmDialog *>();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Attention : Cela va réinitialiser l'historique de "
                                             "synchronisation. Êtes-vous sûr ?"));
        // Enter cancels: the destructive answer is never the default.
        QTRY_VERIFY(box->cancelButton()->hasFocus() || box->cancelButton()->isDefault());
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(folder_->localStorage().getItem(sync::SyncService::LAST_SYNC_KEY));
        // One build is the window's first one, so cancelling has rebuilt nothing.
        QCOMPARE(window_->frame->buildCount(), 1);

        screen->askReset();
        ui::ConfirmDialog *again = nullptr;
        // The cancelled box may still be a child of the screen while it waits for deletion, so the
        // visible one is picked instead of the first one found.
        QTRY_VERIFY([&] {
            for (ui::ConfirmDialog *shown : screen->findChildren<ui::ConfirmDialog *>()) {
                if (shown->isVisible())
                    again = shown;
            }
            return again != nullptr;
        }());
        // The spy watches the frame, which is still there after the rebuild, while the old screen
        // is not.
        QSignalSpy rebuilt(window_->frame, &ui::Frame::rebuilt);
        QCOMPARE(again->okButton()->text(), QStringLiteral("OK"));
        QTest::mouseClick(again->okButton(), Qt::LeftButton);
        QVERIFY(rebuilt.wait(10000));
        QVERIFY(!folder_->localStorage().getItem(sync::SyncService::LAST_SYNC_KEY));
        QTRY_VERIFY(window_->authReady());
        QVERIFY(window_->frame->auth().isAdmin());
        // The screen was made anew, so it is asked for again; the earlier pointer must not be used
        // from here on.
        QTRY_VERIFY(current() && current()->isLoaded());
        QCOMPARE(window_->route(), QStringLiteral("/settings"));
    }

    // A read of the shop's details that fails is no new shop: the load error stands in place of
    // the form and nothing is saved; once a read succeeds the stored shop shows, and a save
    // changes that record instead of making a second one.
    void aFailedReadShowsTheLoadErrorAndSavesNothing()
    {
        admin_ = folder_->createAccount("patron", "secret1", true, kBusiness);
        storeBusiness("Chez Awa", "");
        folder_->storeSession(admin_);
        window_ = std::make_unique<Window>(*folder_);
        // Starts at home so that sign-in and start-up finish on a whole database. Only the later
        // visit to the settings meets the renamed table.
        window_->open(QStringLiteral("/"));
        // Only an active window has a focus widget, which the focus check near the end depends on.
        QVERIFY(QTest::qWaitForWindowActive(window_->window.get()));
        QTRY_VERIFY(window_->authReady());
        // The live database loses the table; every read of it fails from now on.
        window_->services->database().execute("ALTER TABLE businesses RENAME TO businesses_away");

        ToastLog toasts;
        window_->window->navigate(QStringLiteral("/settings"));
        QTRY_VERIFY_WITH_TIMEOUT(current() && current()->isLoaded(), 10000);
        SettingsScreen *screen = current();
        QVERIFY(screen->loadErrorCard()->isVisible());
        QCOMPARE(screen->loadErrorCard()->messageLabel()->text(),
                 QStringLiteral("Impossible de charger les informations du commerce"));
        QVERIFY(!screen->businessCard()->isVisible());
        QVERIFY(!screen->saveButton()->isEnabled());
        const auto error = toasts.find(QStringLiteral("Erreur"));
        QVERIFY(error);
        QCOMPARE(error->description,
                 QStringLiteral("Impossible de charger les informations du commerce"));
        QCOMPARE(error->variant, ui::ToastVariant::Destructive);
        // A typed name would normally enable the button. Calling save() directly goes round the
        // disabled button and shows that save() itself refuses after a failed read.
        setText(screen->nameField(), QStringLiteral("Nouveau nom"));
        screen->save();
        QVERIFY(!screen->isSaving());

        // A retry that fails again keeps the error.
        QSignalSpy loaded(screen, &SettingsScreen::businessLoaded);
        QTest::mouseClick(screen->loadErrorCard()->retryButton(), Qt::LeftButton);
        QVERIFY(loaded.wait(10000));
        QVERIFY(screen->loadErrorCard()->isVisible());
        QVERIFY(!screen->saveButton()->isEnabled());

        // Renaming the table back returns the stored row unchanged, so the next retry finds the
        // shop.
        window_->services->database().execute("ALTER TABLE businesses_away RENAME TO businesses");
        QTest::mouseClick(screen->loadErrorCard()->retryButton(), Qt::LeftButton);
        QVERIFY(loaded.wait(10000));
        QVERIFY(!screen->loadErrorCard()->isVisible());
        QVERIFY(screen->businessCard()->isVisible());
        QCOMPARE(screen->nameField()->text(), QStringLiteral("Chez Awa"));
        // The retry button goes away with the error card, so the focus has to move into the form.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->nameField()));
        setText(screen->nameField(), QStringLiteral("Chez Awa Plateau"));
        QVERIFY(save(screen));
        // Lists the changed records from a default instant on, because a lookup by user gives one
        // shop at most and would hide a second record.
        const auto all = window_->services->businessRepository()->findChanges(common::Instant{});
        QCOMPARE(all.size(), std::size_t(1));
        QCOMPARE(all.front().id, std::string("biz-1"));
        QCOMPARE(all.front().name.valueOr(std::string()), std::string("Chez Awa Plateau"));
    }

    // The receipt printed after a save carries the new details.
    void aReceiptCarriesTheSavedName()
    {
        SettingsScreen *screen = openAsAdmin();
        QVERIFY(screen);
        setText(screen->nameField(), QStringLiteral("Boutique Awa Plateau"));
        setText(screen->phoneField(), QStringLiteral("+225 07 12 34 56"));
        QVERIFY(save(screen));

        QTemporaryDir downloads;
        // One line of 2 x 4500 = 9000, which agrees with the total.
        const domain::Sale sale({
            .id = "sale_3f0c3a6e-6b3b-4c1e-9a57-0f7d1a3b2c4d",
            .items = std::vector<domain::SaleLine>{{"prod_1", "Riz", 2, 4500, 9000}},
            .total = 9000.0,
            .paymentMethod = std::string("cash"),
            .cashierId = admin_.id,
            .businessId = std::string(kBusiness),
        });
        // Fetched through the use case and not copied from the form, so the receipt shows what was
        // really stored.
        const auto business = window_->services->getBusiness()->execute(admin_.id);
        const std::string pdf
            = documents::exportReceiptPDF(downloads.path().toStdString(), sale, {}, business)
                  .string();
        // Needs the pdftotext program on the path; "-" sends the text to standard output. If it
        // cannot start, waitForFinished() returns false and the test fails.
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"),
                     {QString::fromStdString(pdf), QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(20000));
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        // On failure the extracted text is printed, which shows whether the name is missing or
        // only broken up by the layout.
        QVERIFY2(text.contains(QStringLiteral("Boutique Awa Plateau")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("+225 07 12 34 56")), qPrintable(text));
    }
};

QTEST_MAIN(SettingsScreenTest)
#include "SettingsScreenTest.moc"
