/*
 * Checks that installing Qt's own translations turns Qt's built-in texts into Traditional Chinese.
 * It skips when the qtbase catalogue is not installed and first confirms the text is still
 * untranslated. It then installs through InstallQtTranslations and compares texts from several
 * contexts and a live dialog button. Finally it removes the translator so later tests see
 * untranslated texts.
 */
#include "GuiFixture.h"
#include "widgets/QtTranslations.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>

using oruk::test::App;

TEST(QtTranslations, QtsOwnTextsSpeakTraditionalChinese) {
    App();
    const QString catalogue = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_TW.qm";
    if (!QFileInfo::exists(catalogue))
        GTEST_SKIP() << "Qt's Traditional Chinese texts are not installed (qt6-translations-l10n): "
                     << catalogue.toStdString();
    // Before installing, the source text comes back unchanged, so the Chinese checked below can
    // only come from this translator.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

    QTranslator* translator = oruk::gui::InstallQtTranslations(App());
    ASSERT_NE(translator, nullptr);
    EXPECT_FALSE(translator->isEmpty());
    // The buttons of message boxes and dialogs, the file chooser, the text boxes' context menu.
    const struct {
        const char *context, *source, *chinese;
    } cases[] = {
        {"QPlatformTheme", "Cancel", "取消"},
        {"QPlatformTheme", "Save", "儲存"},
        {"QFileDialog", "Look in:", "尋找於："},
        {"QLineEdit", "&Copy", "複製(&C)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source), QString::fromUtf8(c.chinese)) << c.source;
    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    // A real button box picks up the translated Cancel, not just direct translate calls.
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));

    // Other tests look for Qt's texts as they come without it.
    QCoreApplication::removeTranslator(translator);
    // The test deletes the translator itself after taking it out of the application.
    delete translator;
}
